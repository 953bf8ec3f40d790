// Runs a program with arguments and collects its standard output.

#ifndef TESTS_ENVIRONMENT_RUN_COMMAND_H_
#define TESTS_ENVIRONMENT_RUN_COMMAND_H_

#include <chrono>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "support/run_process.h"

namespace environment_test {

// The standard output of |args| (looked up on PATH), fed |input| on its
// standard input; nothing when it cannot be started, does not take the whole
// input or does not exit with 0. What it writes to its standard error goes
// to the test's.
inline std::optional<std::string> RunCommand(
    const std::vector<std::string>& args,
    const std::string& input = std::string()) {
  const testing_support::ProcessResult result = testing_support::RunProcess(
      args, /*extra_env=*/{}, std::chrono::seconds(120), input);
  std::cerr << result.err;
  if (!result.started || result.exit_code != 0 || !result.input_written) {
    return std::nullopt;
  }
  return result.out;
}

}  // namespace environment_test

#endif  // TESTS_ENVIRONMENT_RUN_COMMAND_H_
