// Runs a helper program with a bounded time and collects what it printed.

#ifndef TESTS_PLATFORM_SERVICES_SUBPROCESS_H_
#define TESTS_PLATFORM_SERVICES_SUBPROCESS_H_

#include <chrono>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace platform_services_test {

struct ProcessResult {
  bool started = false;
  bool timed_out = false;  // killed after the time limit
  int exit_code = -1;      // -1 unless the program exited normally
  std::string out;
  std::string err;
};

// Runs |argv| (found on PATH) with the current environment plus |extra_env|
// ("NAME=value" entries, which replace variables of the same name). The
// program is killed when it runs longer than |limit|; the limit only guards
// against hangs.
ProcessResult RunProcess(
    const std::vector<std::string>& argv,
    const std::vector<std::string>& extra_env = {},
    std::chrono::seconds limit = std::chrono::seconds(120));

using testing_support::TempDir;

}  // namespace platform_services_test

#endif  // TESTS_PLATFORM_SERVICES_SUBPROCESS_H_
