// The shared process runner and temporary folder under the names these tests
// use.

#ifndef TESTS_PLATFORM_SERVICES_SUBPROCESS_H_
#define TESTS_PLATFORM_SERVICES_SUBPROCESS_H_

#include "support/run_process.h"
#include "support/temp_dir.h"

namespace platform_services_test {

using testing_support::ProcessResult;
using testing_support::RunProcess;
using testing_support::TempDir;

}  // namespace platform_services_test

#endif  // TESTS_PLATFORM_SERVICES_SUBPROCESS_H_
