/*
 * Runs a command as a child process and collects what it prints. posix_spawnp starts it with
 * stdout and stderr sent into two pipes, stdin read from /dev/null, and an environment made of
 * this process's variables with `extra_env` applied on top. Both pipes are read with poll until
 * both reach end-of-file or `limit` runs out; in the second case the child gets SIGKILL. The child
 * is then reaped. `exit_code` is filled only when the child exited normally and was not killed for
 * the time limit.
 */
#include "platform_services/subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>

extern char** environ;

namespace platform_services_test {

namespace {

// Keys each entry by the text before its first '='. An entry without '=' is keyed by its whole
// text. A later entry with the same key replaces an earlier one, so `extra_env` wins over
// inherited values: PATH=/bin from environ and PATH=/x in extra_env leave only PATH=/x. The result
// comes out sorted by name.
std::vector<std::string> MergedEnvironment(
    const std::vector<std::string>& extra_env) {
  std::map<std::string, std::string> variables;
  auto add = [&variables](const std::string& entry) {
    const size_t equals = entry.find('=');
    variables[entry.substr(0, equals)] = entry;
  };
  for (char** entry = environ; *entry; ++entry) {
    add(*entry);
  }
  for (const std::string& entry : extra_env) {
    add(entry);
  }
  std::vector<std::string> merged;
  for (const auto& [name, entry] : variables) {
    merged.push_back(entry);
  }
  return merged;
}

// The pointers point into `strings`, so those strings must outlive the result and must not change.
// The trailing nullptr ends the array, as exec-style argv and envp arrays require.
std::vector<char*> CStrings(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) {
    pointers.push_back(s.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::vector<std::string>& extra_env,
                         std::chrono::seconds limit) {
  ProcessResult result;
  int out_pipe[2];
  int err_pipe[2];
  // O_CLOEXEC keeps the parent's pipe ends out of the child. Only the copies that dup2 places on
  // stdout and stderr stay open there.
  if (pipe2(out_pipe, O_CLOEXEC) != 0) {
    return result;
  }
  if (pipe2(err_pipe, O_CLOEXEC) != 0) {
    close(out_pipe[0]);
    close(out_pipe[1]);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null",
                                   O_RDONLY, 0);

  std::vector<std::string> args = argv;
  std::vector<std::string> env = MergedEnvironment(extra_env);
  std::vector<char*> c_args = CStrings(args);
  std::vector<char*> c_env = CStrings(env);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, c_args[0], &actions, nullptr,
                                   c_args.data(), c_env.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to drop its own write ends. Otherwise read would never see end-of-file, and the
  // loop would run until the deadline.
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (spawned != 0) {
    close(out_pipe[0]);
    close(err_pipe[0]);
    return result;
  }
  result.started = true;

  const auto deadline = std::chrono::steady_clock::now() + limit;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_pipes = 2;
  // Each pass works out the time left afresh, so a poll that returns early never extends the
  // overall limit.
  while (open_pipes > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      kill(pid, SIGKILL);
      break;
    }
    // When poll fails, for example when a signal interrupts it, the loop retries with a recomputed
    // timeout.
    if (poll(fds, 2, static_cast<int>(left.count())) < 0) {
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      // POLLHUP or POLLERR with no data left makes read return 0 or -1. That closes the pipe and
      // counts it as finished.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
        continue;
      }
      char buffer[4096];
      const ssize_t count = read(fds[i].fd, buffer, sizeof(buffer));
      if (count > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(count));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  // Only the timeout path can leave a pipe open at this point.
  for (const pollfd& fd : fds) {
    if (fd.fd >= 0) {
      close(fd.fd);
    }
  }
  int status = 0;
  // Reaping is retried across EINTR. A child killed by a signal, or killed here on timeout, leaves
  // `exit_code` at its default value.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!result.timed_out && WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  }
  return result;
}

}  // namespace platform_services_test
