// Starting a program with its own environment for the platform tests, with
// its standard output and error kept in files, and bounded waits.

#ifndef TESTS_PLATFORM_LOCKDOWN_CHILD_RUNNER_H_
#define TESTS_PLATFORM_LOCKDOWN_CHILD_RUNNER_H_

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace platform_test {

// The test's own environment with |overrides| applied; an empty value
// removes the variable.
using Environment = std::map<std::string, std::string>;

class Child {
 public:
  // Starts |argv| (argv[0] looked up along the PATH of |env|, or the test's
  // own PATH when |env| has none) with its output in files below |dir|.
  Child(const std::vector<std::string>& argv,
        const Environment& env,
        const std::filesystem::path& dir);
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child();

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // Waits until the standard output holds |line| as a whole line.
  bool WaitForLine(const std::string& line, std::chrono::milliseconds timeout);
  // The wait status, or nothing when it did not end in time.
  std::optional<int> Wait(std::chrono::milliseconds timeout);
  void Signal(int signal_number);

  std::string StandardOutput() const;
  std::string StandardError() const;

 private:
  pid_t pid_ = -1;
  std::filesystem::path out_path_;
  std::filesystem::path err_path_;
};

struct Result {
  int status = -1;  // wait status; -1 when the program did not end in time
  std::string out;
  std::string err;
  bool ExitedWith(int code) const;
};

// Runs |argv| to its end (at most |timeout|).
Result Run(const std::vector<std::string>& argv,
           const Environment& env,
           const std::filesystem::path& dir,
           std::chrono::milliseconds timeout = std::chrono::seconds(60));

void WriteExecutable(const std::filesystem::path& path,
                     const std::string& text);

// Waits until |condition| holds, checking it every millisecond.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout);
// The same, running |attempt| at once and again every |every| while
// |condition| does not hold.
bool RetryUntil(const std::function<bool()>& condition,
                const std::function<void()>& attempt,
                std::chrono::milliseconds every,
                std::chrono::milliseconds timeout);

using testing_support::ReadFile;
using testing_support::TempDir;

}  // namespace platform_test

#endif  // TESTS_PLATFORM_LOCKDOWN_CHILD_RUNNER_H_
