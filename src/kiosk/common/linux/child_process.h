// Running helper programs as child processes, with bounded waits.

#ifndef SRC_KIOSK_COMMON_LINUX_CHILD_PROCESS_H_
#define SRC_KIOSK_COMMON_LINUX_CHILD_PROCESS_H_

#include "build_settings/build_profile.h"

#if KIOSK_PROFILE_PLATFORM_LOCKDOWN

#include <chrono>
#include <cstddef>
#include <span>
#include <string>

namespace kiosk {

// The most children that RunChildProcesses keeps running at once.
inline constexpr size_t kMaxConcurrentChildren = 32;

// One child for RunChildProcesses.
struct ChildJob {
  // The program, looked up along PATH, and its arguments; null-terminated.
  const char* const* argv = nullptr;
  // Collects the child's standard output, trailing line ends removed; null:
  // the child shares the kiosk's standard output.
  std::string* output = nullptr;
  // Set by RunChildProcesses: the child ended normally with exit status 0 in
  // time.
  bool succeeded = false;
};

// Runs the child of every job, starting them in the order of |jobs| with at
// most |max_running| (1 to kMaxConcurrentChildren) running at once, and
// returns when all have ended. Each child gets the kiosk's environment,
// standard input and standard error, and the default disposition and an
// empty mask for every signal the kiosk handles or blocks.
//
// Each child may take at most |timeout| from its start for its output and
// its end; a child still running then is killed. Waiting blocks until a
// child writes, ends or reaches its deadline: nothing is polled.
//
// Without outputs the call allocates nothing and uses only async-signal-safe
// calls, so a signal handler may make it.
void RunChildProcesses(std::span<ChildJob> jobs,
                       size_t max_running,
                       std::chrono::milliseconds timeout);

// One child, as RunChildProcesses runs it; true when it succeeded.
bool RunChildProcess(const char* const argv[],
                     std::string* output,
                     std::chrono::milliseconds timeout);

}  // namespace kiosk

#endif  // KIOSK_PROFILE_PLATFORM_LOCKDOWN

#endif  // SRC_KIOSK_COMMON_LINUX_CHILD_PROCESS_H_
