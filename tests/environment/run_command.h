// Runs a program with arguments and collects its standard output.

#ifndef TESTS_ENVIRONMENT_RUN_COMMAND_H_
#define TESTS_ENVIRONMENT_RUN_COMMAND_H_

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace environment_test {

// The standard output of |args| (looked up on PATH), fed |input| on its
// standard input; nothing when it cannot be started or does not exit with 0.
inline std::optional<std::string> RunCommand(
    const std::vector<std::string>& args,
    const std::string& input = std::string()) {
  int to_child[2];
  int from_child[2];
  if (pipe2(to_child, O_CLOEXEC) != 0) {
    return std::nullopt;
  }
  if (pipe2(from_child, O_CLOEXEC) != 0) {
    close(to_child[0]);
    close(to_child[1]);
    return std::nullopt;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);

  std::vector<char*> argv;
  for (const std::string& arg : args) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned =
      posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(to_child[0]);
  close(from_child[1]);
  if (spawned != 0) {
    close(to_child[1]);
    close(from_child[0]);
    return std::nullopt;
  }

  // The inputs are small: written whole before the output is read.
  const bool written = write(to_child[1], input.data(), input.size()) ==
                       static_cast<ssize_t>(input.size());
  close(to_child[1]);
  std::string output;
  char buffer[4096];
  ssize_t count;
  while ((count = read(from_child[0], buffer, sizeof(buffer))) > 0) {
    output.append(buffer, static_cast<size_t>(count));
  }
  close(from_child[0]);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0 || !written) {
    return std::nullopt;
  }
  return output;
}

}  // namespace environment_test

#endif  // TESTS_ENVIRONMENT_RUN_COMMAND_H_
