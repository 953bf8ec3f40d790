#include "src/kiosk/common/linux/child_process.h"

#if KIOSK_PROFILE_PLATFORM_LOCKDOWN

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern char** environ;

namespace kiosk {

namespace {

using Clock = std::chrono::steady_clock;

// More output than any settings tool prints: a child that goes on is cut off
// and counted as failed.
constexpr size_t kOutputLimit = 1 << 20;
constexpr size_t kReadChunk = 256;

void CloseIfOpen(int fd) {
  if (fd >= 0) {
    close(fd);
  }
}

int MillisecondsUntil(Clock::time_point deadline) {
  const auto remaining =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<long long>(remaining.count(), 0));
}

void SleepFor(std::chrono::milliseconds duration) {
  timespec pause = {0, static_cast<long>(duration.count()) * 1000000L};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

// Reads |fd| to its end into |output|. False when the deadline passed, the
// output grew too large or reading failed.
bool ReadAll(int fd, std::string* output, Clock::time_point deadline) {
  char chunk[kReadChunk];
  for (;;) {
    const int wait_ms = MillisecondsUntil(deadline);
    if (wait_ms == 0) {
      return false;
    }
    pollfd readable = {fd, POLLIN, 0};
    const int ready = poll(&readable, 1, wait_ms);
    if (ready < 0 && errno != EINTR) {
      return false;
    }
    if (ready <= 0) {
      continue;
    }
    const ssize_t count = read(fd, chunk, sizeof(chunk));
    if (count == 0) {
      return true;
    }
    if (count < 0) {
      if (errno == EINTR || errno == EAGAIN) {
        continue;
      }
      return false;
    }
    if (output->size() + static_cast<size_t>(count) > kOutputLimit) {
      return false;
    }
    output->append(chunk, static_cast<size_t>(count));
  }
}

void TrimTrailingLineEnds(std::string* text) {
  while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) {
    text->pop_back();
  }
}

enum class ChildEnd { kExited, kGone, kStillRunning };

// Waits for |pid| until |deadline|. kGone: the child was reaped elsewhere,
// its status is unknown.
ChildEnd WaitUntil(pid_t pid, Clock::time_point deadline, int* status) {
  std::chrono::milliseconds pause{1};
  for (;;) {
    const pid_t result = waitpid(pid, status, WNOHANG);
    if (result == pid) {
      return ChildEnd::kExited;
    }
    if (result < 0 && errno != EINTR) {
      return ChildEnd::kGone;
    }
    if (Clock::now() >= deadline) {
      return ChildEnd::kStillRunning;
    }
    SleepFor(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(10));
  }
}

void KillAndReap(pid_t pid) {
  kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

bool RunChildProcess(const char* const argv[],
                     std::string* output,
                     std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;

  int pipe_fds[2] = {-1, -1};
  if (output && pipe2(pipe_fds, O_CLOEXEC) != 0) {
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
  if (output) {
    // Both pipe ends close on exec; the write end becomes standard output.
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  }

  pid_t pid = -1;
  const int spawn_error =
      posix_spawnp(&pid, argv[0], output ? &actions : nullptr, &attributes,
                   const_cast<char* const*>(argv), environ);
  if (output) {
    posix_spawn_file_actions_destroy(&actions);
  }
  posix_spawnattr_destroy(&attributes);
  CloseIfOpen(pipe_fds[1]);
  if (spawn_error != 0) {
    CloseIfOpen(pipe_fds[0]);
    return false;
  }

  bool in_time = true;
  if (output) {
    in_time = ReadAll(pipe_fds[0], output, deadline);
    close(pipe_fds[0]);
    TrimTrailingLineEnds(output);
  }

  int status = 0;
  const ChildEnd end =
      in_time ? WaitUntil(pid, deadline, &status) : ChildEnd::kStillRunning;
  if (end == ChildEnd::kStillRunning) {
    KillAndReap(pid);
    return false;
  }
  return end == ChildEnd::kExited && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

}  // namespace kiosk

#endif  // KIOSK_PROFILE_PLATFORM_LOCKDOWN
