// Running a helper program as a child process, with bounded waits.

#ifndef SRC_KIOSK_COMMON_LINUX_CHILD_PROCESS_H_
#define SRC_KIOSK_COMMON_LINUX_CHILD_PROCESS_H_

#include "build_settings/build_profile.h"

#if KIOSK_PROFILE_PLATFORM_LOCKDOWN

#include <chrono>
#include <string>

namespace kiosk {

// Runs the program |argv[0]|, looked up along PATH, with the null-terminated
// argument vector |argv|, the kiosk's environment, standard input and
// standard error, and the default disposition and an empty mask for every
// signal the kiosk handles or blocks. With |output|, the child's standard
// output is collected into it and trailing line ends are removed; without,
// the child shares the kiosk's standard output.
//
// Waits at most |timeout| in all for the output and the child's end; a child
// still running then is killed. True when the child ended normally with exit
// status 0 in time.
//
// With a null |output| the call allocates nothing and uses only
// async-signal-safe calls, so a signal handler may make it.
bool RunChildProcess(const char* const argv[],
                     std::string* output,
                     std::chrono::milliseconds timeout);

}  // namespace kiosk

#endif  // KIOSK_PROFILE_PLATFORM_LOCKDOWN

#endif  // SRC_KIOSK_COMMON_LINUX_CHILD_PROCESS_H_
