// Runs a program to its end with a bounded time, feeds it a text on its
// standard input and collects what it printed.

#ifndef TESTS_SUPPORT_RUN_PROCESS_H_
#define TESTS_SUPPORT_RUN_PROCESS_H_

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace testing_support {

struct ProcessResult {
  bool started = false;
  bool timed_out = false;      // killed after the time limit
  int exit_code = -1;          // -1 unless the program exited normally
  bool input_written = false;  // the whole input reached the program
  std::string out;
  std::string err;
};

namespace internal {

inline std::vector<std::string> MergedEnvironment(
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

inline std::vector<char*> CStrings(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) {
    pointers.push_back(s.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

inline void ClosePipe(int pipe_fds[2]) {
  close(pipe_fds[0]);
  close(pipe_fds[1]);
}

// Keeps SIGPIPE from this thread while it lives, so that writing to a program
// that has stopped reading fails with EPIPE instead of ending the test; a
// SIGPIPE raised meanwhile is taken off before the mask is restored.
class ScopedSigpipeBlock {
 public:
  ScopedSigpipeBlock() {
    sigemptyset(&sigpipe_);
    sigaddset(&sigpipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &sigpipe_, &saved_);
  }
  ScopedSigpipeBlock(const ScopedSigpipeBlock&) = delete;
  ScopedSigpipeBlock& operator=(const ScopedSigpipeBlock&) = delete;
  ~ScopedSigpipeBlock() {
    const timespec no_wait = {0, 0};
    while (sigtimedwait(&sigpipe_, nullptr, &no_wait) == SIGPIPE) {
    }
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
  }

 private:
  sigset_t sigpipe_;
  sigset_t saved_;
};

}  // namespace internal

// Runs |argv| (found on PATH) with the current environment plus |extra_env|
// ("NAME=value" entries, which replace variables of the same name), with
// |input| on its standard input (which is /dev/null when |input| is empty).
// Waits until the program has closed its standard output and error and has
// ended. The program is killed when it runs longer than |limit|; the limit
// only guards against hangs.
inline ProcessResult RunProcess(
    const std::vector<std::string>& argv,
    const std::vector<std::string>& extra_env = {},
    std::chrono::seconds limit = std::chrono::seconds(120),
    const std::string& input = std::string()) {
  ProcessResult result;
  int out_pipe[2];
  int err_pipe[2];
  int in_pipe[2] = {-1, -1};
  if (pipe2(out_pipe, O_CLOEXEC) != 0) {
    return result;
  }
  if (pipe2(err_pipe, O_CLOEXEC) != 0) {
    internal::ClosePipe(out_pipe);
    return result;
  }
  if (!input.empty() && pipe2(in_pipe, O_CLOEXEC) != 0) {
    internal::ClosePipe(out_pipe);
    internal::ClosePipe(err_pipe);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
  if (input.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null",
                                     O_RDONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], STDIN_FILENO);
  }

  std::vector<std::string> args = argv;
  std::vector<std::string> env = internal::MergedEnvironment(extra_env);
  std::vector<char*> c_args = internal::CStrings(args);
  std::vector<char*> c_env = internal::CStrings(env);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, c_args[0], &actions, nullptr,
                                   c_args.data(), c_env.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (in_pipe[0] >= 0) {
    close(in_pipe[0]);
    fcntl(in_pipe[1], F_SETFL, O_NONBLOCK);
  }
  if (spawned != 0) {
    close(out_pipe[0]);
    close(err_pipe[0]);
    if (in_pipe[1] >= 0) {
      close(in_pipe[1]);
    }
    return result;
  }
  result.started = true;
  result.input_written = input.empty();

  const internal::ScopedSigpipeBlock sigpipe_block;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The output pipes first, then the input pipe while there is input left.
  pollfd fds[3] = {{out_pipe[0], POLLIN, 0},
                   {err_pipe[0], POLLIN, 0},
                   {in_pipe[1], POLLOUT, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  size_t written = 0;
  int open_pipes = 2;
  while (open_pipes > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      kill(pid, SIGKILL);
      break;
    }
    if (poll(fds, 3, static_cast<int>(left.count())) < 0) {
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
        continue;
      }
      char buffer[4096];
      const ssize_t count = read(fds[i].fd, buffer, sizeof(buffer));
      if (count > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(count));
      } else if (count == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
      }
    }
    if (fds[2].fd >= 0 && fds[2].revents) {
      const ssize_t count =
          write(fds[2].fd, input.data() + written, input.size() - written);
      if (count > 0) {
        written += static_cast<size_t>(count);
      }
      const bool failed = count < 0 && errno != EAGAIN && errno != EINTR;
      if (written == input.size() || failed) {
        result.input_written = written == input.size();
        close(fds[2].fd);
        fds[2].fd = -1;
      }
    }
  }
  for (const pollfd& fd : fds) {
    if (fd.fd >= 0) {
      close(fd.fd);
    }
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!result.timed_out && WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  }
  return result;
}

}  // namespace testing_support

#endif  // TESTS_SUPPORT_RUN_PROCESS_H_
