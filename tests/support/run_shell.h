// Runs a shell command line and collects its standard output.

#ifndef TESTS_SUPPORT_RUN_SHELL_H_
#define TESTS_SUPPORT_RUN_SHELL_H_

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace testing_support {

struct ShellResult {
  bool started = false;
  std::string output;
  int status = -1;  // the shell's wait status

  // The exit code, or -1 when the shell did not start or did not exit.
  int exit_code() const {
    return started && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

// Runs |command| with /bin/sh and waits for it to end.
inline ShellResult RunShell(const std::string& command) {
  ShellResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    return result;
  }
  result.started = true;
  std::array<char, 4096> buffer;
  size_t read = 0;
  while ((read = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
    result.output.append(buffer.data(), read);
  }
  result.status = pclose(pipe);
  return result;
}

}  // namespace testing_support

#endif  // TESTS_SUPPORT_RUN_SHELL_H_
