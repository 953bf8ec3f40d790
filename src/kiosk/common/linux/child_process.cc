#include "src/kiosk/common/linux/child_process.h"

#if KIOSK_PROFILE_PLATFORM_LOCKDOWN

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

extern char** environ;

namespace kiosk {

namespace {

using Clock = std::chrono::steady_clock;

// More output than any settings tool prints: a child that goes on is cut off
// and counted as failed.
constexpr size_t kOutputLimit = 1 << 20;
constexpr size_t kReadChunk = 256;

// Where the kernel has no process descriptors (before Linux 5.3), a child
// whose end cannot be waited for is looked at this often.
constexpr int kNoPidfdRecheckMs = 10;

// A child that has been started and not yet reaped.
struct RunningChild {
  ChildJob* job = nullptr;
  pid_t pid = -1;
  int pidfd = -1;      // readable once the child has ended; -1: none
  int output_fd = -1;  // read end of the output pipe until its end
  bool output_ok = true;
  Clock::time_point deadline;
};

void CloseIfOpen(int* fd) {
  if (*fd >= 0) {
    close(*fd);
    *fd = -1;
  }
}

int MillisecondsUntil(Clock::time_point deadline) {
  const auto remaining =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::clamp<long long>(remaining.count(), 0, INT_MAX));
}

void TrimTrailingLineEnds(std::string* text) {
  while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) {
    text->pop_back();
  }
}

int OpenPidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  return -1;
#endif
}

// Starts the child of |job|; false when it could not be started.
bool StartChild(ChildJob* job,
                std::chrono::milliseconds timeout,
                RunningChild* child) {
  int pipe_fds[2] = {-1, -1};
  if (job->output && pipe2(pipe_fds, O_CLOEXEC) != 0) {
    return false;
  }

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t no_signals;
  sigemptyset(&no_signals);
  posix_spawnattr_setsigmask(&attributes, &no_signals);
  sigset_t default_signals;
  sigemptyset(&default_signals);
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) {
    sigaddset(&default_signals, signal_number);
  }
  posix_spawnattr_setsigdefault(&attributes, &default_signals);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  posix_spawn_file_actions_t actions;
  if (job->output) {
    // Both pipe ends close on exec, in this child and in every other child
    // started meanwhile; the write end becomes this child's standard output.
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  }

  pid_t pid = -1;
  const int spawn_error =
      posix_spawnp(&pid, job->argv[0], job->output ? &actions : nullptr,
                   &attributes, const_cast<char* const*>(job->argv), environ);
  if (job->output) {
    posix_spawn_file_actions_destroy(&actions);
  }
  posix_spawnattr_destroy(&attributes);
  CloseIfOpen(&pipe_fds[1]);
  if (spawn_error != 0) {
    CloseIfOpen(&pipe_fds[0]);
    return false;
  }

  child->job = job;
  child->pid = pid;
  child->pidfd = OpenPidfd(pid);
  child->output_fd = pipe_fds[0];
  child->output_ok = true;
  child->deadline = Clock::now() + timeout;
  return true;
}

// Reads what |child|'s output pipe holds now; at its end, or when it fails
// or grows too large, the pipe is closed.
void ReadOutput(RunningChild* child) {
  char chunk[kReadChunk];
  const ssize_t count = read(child->output_fd, chunk, sizeof(chunk));
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
    return;
  }
  std::string* output = child->job->output;
  if (count > 0 &&
      output->size() + static_cast<size_t>(count) <= kOutputLimit) {
    output->append(chunk, static_cast<size_t>(count));
    return;
  }
  child->output_ok = count == 0;
  CloseIfOpen(&child->output_fd);
  TrimTrailingLineEnds(output);
}

// Reaps |child| when it has ended; true when it is done with.
bool ReapIfEnded(RunningChild* child) {
  int status = 0;
  const pid_t result = waitpid(child->pid, &status, WNOHANG);
  if (result == 0 || (result < 0 && errno == EINTR)) {
    return false;
  }
  // Anything else than our child's status means it was reaped elsewhere and
  // its outcome is unknown.
  child->job->succeeded = result == child->pid && child->output_ok &&
                          WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return true;
}

void KillAndReap(RunningChild* child) {
  kill(child->pid, SIGKILL);
  int status = 0;
  while (waitpid(child->pid, &status, 0) < 0 && errno == EINTR) {
  }
  child->job->succeeded = false;
}

void Release(RunningChild* child) {
  CloseIfOpen(&child->output_fd);
  CloseIfOpen(&child->pidfd);
  if (child->job->output) {
    TrimTrailingLineEnds(child->job->output);
  }
}

}  // namespace

void RunChildProcesses(std::span<ChildJob> jobs,
                       size_t max_running,
                       std::chrono::milliseconds timeout) {
  max_running = std::clamp<size_t>(max_running, 1, kMaxConcurrentChildren);
  RunningChild running[kMaxConcurrentChildren];
  pollfd watched[kMaxConcurrentChildren];
  size_t running_count = 0;
  size_t next_job = 0;

  while (next_job < jobs.size() || running_count > 0) {
    while (running_count < max_running && next_job < jobs.size()) {
      ChildJob* job = &jobs[next_job++];
      job->succeeded = false;
      if (StartChild(job, timeout, &running[running_count])) {
        ++running_count;
      }
    }
    if (running_count == 0) {
      continue;
    }

    // Each child is watched through its output until that ends, then
    // through its process descriptor.
    int wait_ms = INT_MAX;
    for (size_t i = 0; i < running_count; ++i) {
      const RunningChild& child = running[i];
      const int fd = child.output_fd >= 0 ? child.output_fd : child.pidfd;
      watched[i] = {fd, POLLIN, 0};
      wait_ms = std::min(wait_ms, MillisecondsUntil(child.deadline));
      if (fd < 0) {
        wait_ms = std::min(wait_ms, kNoPidfdRecheckMs);
      }
    }
    if (poll(watched, running_count, wait_ms) < 0 && errno != EINTR) {
      // Not expected with valid descriptors; the deadlines still end it.
      std::fill_n(watched, running_count, pollfd{-1, 0, 0});
    }

    const Clock::time_point now = Clock::now();
    for (size_t i = running_count; i-- > 0;) {
      RunningChild& child = running[i];
      bool done = false;
      if (child.output_fd >= 0) {
        if (watched[i].revents != 0) {
          ReadOutput(&child);
          if (!child.output_ok) {
            KillAndReap(&child);
            done = true;
          }
        }
      } else if (watched[i].revents != 0 || child.pidfd < 0) {
        done = ReapIfEnded(&child);
      }
      if (!done && now >= child.deadline) {
        KillAndReap(&child);
        done = true;
      }
      if (done) {
        Release(&child);
        running[i] = running[--running_count];
      }
    }
  }
}

bool RunChildProcess(const char* const argv[],
                     std::string* output,
                     std::chrono::milliseconds timeout) {
  ChildJob job{argv, output, false};
  RunChildProcesses({&job, 1}, 1, timeout);
  return job.succeeded;
}

}  // namespace kiosk

#endif  // KIOSK_PROFILE_PLATFORM_LOCKDOWN
