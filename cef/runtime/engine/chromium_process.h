#ifndef CEF_RUNTIME_ENGINE_CHROMIUM_PROCESS_H_
#define CEF_RUNTIME_ENGINE_CHROMIUM_PROCESS_H_

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace runtime::engine {

class DevToolsPipe;

// The Chromium browser process, started as a child in a process group of its
// own with the DevTools pipe on its descriptors 3 (commands in) and 4
// (replies and events out).
class ChromiumProcess {
 public:
  static constexpr const char kDefaultExecutable[] =
      "/usr/lib/chromium/chromium";

  ChromiumProcess();
  ~ChromiumProcess();

  ChromiumProcess(const ChromiumProcess&) = delete;
  ChromiumProcess& operator=(const ChromiumProcess&) = delete;

  // Starts `executable` with `arguments` (without argv[0]) and our
  // environment plus `environment` ("NAME=value", replacing ours); its
  // standard output and error go to `log_path`. On success the pipe is
  // ready and pid() is the child's pid.
  bool Launch(const std::string& executable,
              const std::vector<std::string>& arguments,
              const std::vector<std::string>& environment,
              const std::string& log_path,
              std::string* error);

  pid_t pid() const { return pid_; }
  const std::shared_ptr<DevToolsPipe>& pipe() { return pipe_; }

  // True once the child has been reaped.
  bool HasExited();

  // Asks the child (and its process group) to end: SIGTERM, then SIGKILL
  // after `grace_ms`; reaps it. Safe to call more than once.
  void Terminate(int grace_ms);

 private:
  bool Reap(bool block);

  pid_t pid_ = -1;
  bool reaped_ = false;
  std::shared_ptr<DevToolsPipe> pipe_;
};

// Runs `executable` with `arguments` as a detached helper (own process group,
// no pipe) and reaps it in the background. Used to hand a second app window
// to an already running Chromium.
bool SpawnDetached(const std::string& executable,
                   const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment);

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_CHROMIUM_PROCESS_H_
