#ifndef TESTS_RUNTIME_ENGINE_PROBE_PROCESS_H_
#define TESTS_RUNTIME_ENGINE_PROBE_PROCESS_H_

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Runs the engine probe as a child and collects its output lines.
class ProbeProcess {
 public:
  explicit ProbeProcess(std::vector<std::string> args);
  ~ProbeProcess();

  ProbeProcess(const ProbeProcess&) = delete;
  ProbeProcess& operator=(const ProbeProcess&) = delete;

  // The first line (seen so far or arriving within `timeout`) that starts
  // with `prefix` and contains every text of `parts`.
  std::optional<std::string> WaitFor(
      const std::string& prefix,
      std::chrono::milliseconds timeout = std::chrono::seconds(30),
      const std::vector<std::string>& parts = {});

  // Every line so far.
  std::vector<std::string> Lines();

  // Waits for the exit; the exit code, or nullopt on time-out.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout);

  pid_t pid() const { return pid_; }

 private:
  void ReadLoop(int fd);

  pid_t pid_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
  bool eof_ = false;
  std::optional<int> exit_code_;
};

// A fresh temporary folder, removed with its content at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

#endif  // TESTS_RUNTIME_ENGINE_PROBE_PROCESS_H_
