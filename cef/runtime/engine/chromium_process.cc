/*
 * Starts and stops Chromium as a child process. Launch checks the executable, makes two
 * close-on-exec pipes and builds argv and envp before fork, so the child only rearranges
 * descriptors and calls execve. The parent's pipe ends go into a DevToolsPipe. The child leads a
 * process group of its own and gets SIGKILL when its parent dies. Reap, HasExited and Terminate
 * share pid_ and reaped_: Terminate escalates from SIGTERM to SIGKILL, kills the group, sets pid_
 * to -1 and closes the pipe. SpawnDetached reuses the same builders for a child that a detached
 * thread reaps.
 */
#include "runtime/engine/chromium_process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "runtime/engine/devtools_pipe.h"

// The process environment that MakeEnvironment copies.
extern char** environ;

namespace runtime::engine {

namespace {

// storage owns the strings; the returned pointers stay valid only while storage is unchanged and
// alive, and the list ends in the null that execve needs.
std::vector<char*> MakeArgv(const std::string& executable,
                            const std::vector<std::string>& arguments,
                            std::vector<std::string>& storage) {
  storage.clear();
  storage.push_back(executable);
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& s : storage) {
    argv.push_back(s.data());
  }
  argv.push_back(nullptr);
  return argv;
}

// Our environment with `overrides` ("NAME=value") in place of the same
// names. Built before fork: the child may not allocate.
std::vector<char*> MakeEnvironment(const std::vector<std::string>& overrides,
                                   std::vector<std::string>& storage) {
  storage = overrides;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string text(*entry);
    // The name keeps its '=', so PATH= matches only overrides starting with PATH=, not PATHEXT=.
    const std::string name = text.substr(0, text.find('=') + 1);
    bool replaced = false;
    for (const auto& o : overrides) {
      // A matching override replaces the inherited entry; overrides sit first in storage.
      replaced = replaced || o.compare(0, name.size(), name) == 0;
    }
    if (!replaced) {
      storage.push_back(text);
    }
  }
  std::vector<char*> envp;
  for (auto& s : storage) {
    envp.push_back(s.data());
  }
  envp.push_back(nullptr);
  return envp;
}

// In the child between fork and exec: only async-signal-safe calls.
void CloseFrom(int first) {
  // close_range closes everything from first up; where it fails, the loop closes each descriptor
  // up to the open-file limit.
  if (syscall(SYS_close_range, first, ~0u, 0) == 0) {
    return;
  }
  long max = sysconf(_SC_OPEN_MAX);
  for (int fd = first; fd < max; ++fd) {
    close(fd);
  }
}

void ResetSignals() {
  sigset_t none;
  sigemptyset(&none);
  // The signal mask and ignored dispositions survive execve, so without this Chromium would
  // inherit ours.
  sigprocmask(SIG_SETMASK, &none, nullptr);
  signal(SIGPIPE, SIG_DFL);
}

}  // namespace

ChromiumProcess::ChromiumProcess() = default;

ChromiumProcess::~ChromiumProcess() {
  // Gives Chromium two seconds after SIGTERM.
  Terminate(2000);
}

bool ChromiumProcess::Launch(const std::string& executable,
                             const std::vector<std::string>& arguments,
                             const std::vector<std::string>& environment,
                             const std::string& log_path,
                             std::string* error) {
  // Catches a missing or non-executable program before fork, so the caller gets a message rather
  // than an exit status of 127.
  if (access(executable.c_str(), X_OK) != 0) {
    *error = executable + " cannot be run: " + strerror(errno);
    return false;
  }
  int to_child[2];    // we write, Chromium reads on fd 3
  int from_child[2];  // Chromium writes on fd 4, we read
  // O_CLOEXEC keeps these ends out of other children; in the child, the copies placed at 3 and 4
  // lose the flag when duplicated.
  if (pipe2(to_child, O_CLOEXEC) != 0) {
    *error = std::string("pipe: ") + strerror(errno);
    return false;
  }
  if (pipe2(from_child, O_CLOEXEC) != 0) {
    *error = std::string("pipe: ") + strerror(errno);
    close(to_child[0]);
    close(to_child[1]);
    return false;
  }
  std::vector<std::string> storage;
  std::vector<char*> argv = MakeArgv(executable, arguments, storage);
  std::vector<std::string> env_storage;
  std::vector<char*> envp = MakeEnvironment(environment, env_storage);
  // Taken before fork so the child can tell whether its parent died before PR_SET_PDEATHSIG took
  // effect.
  pid_t parent = getpid();
  // If the log cannot be opened, Chromium keeps our standard output and error.
  int log_fd = log_path.empty()
                   ? -1
                   : open(log_path.c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);

  pid_t pid = fork();
  if (pid < 0) {
    *error = std::string("fork: ") + strerror(errno);
    if (log_fd >= 0) {
      close(log_fd);
    }
    for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1]}) {
      close(fd);
    }
    return false;
  }
  if (pid == 0) {
    // Chromium leads a group whose id is its pid, the group that kill(-pid_) in Terminate reaches.
    setpgid(0, 0);
    // Chromium must not outlive us when we are killed outright.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent is already gone, so the death signal would never arrive.
    if (getppid() != parent) {
      _exit(127);
    }
    ResetSignals();
    // Move the pipe ends out of the way of 3 and 4 before placing them.
    int in = fcntl(to_child[0], F_DUPFD, 10);
    int out = fcntl(from_child[1], F_DUPFD, 10);
    int log = log_fd >= 0 ? fcntl(log_fd, F_DUPFD, 10) : -1;
    // If to_child[0] were 4 and from_child[1] were 3, placing the first at 3 directly would close
    // the second; copies at 10 or above avoid that.
    if (in < 0 || out < 0 || dup2(in, 3) < 0 || dup2(out, 4) < 0) {
      _exit(127);
    }
    if (log >= 0) {
      dup2(log, 1);
      dup2(log, 2);
    }
    // Only descriptors 0 to 4 reach Chromium.
    CloseFrom(5);
    execve(executable.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // Also from the parent, so that the group exists before we might signal it.
  setpgid(pid, pid);
  if (log_fd >= 0) {
    close(log_fd);
  }
  // The child's ends are closed here so that from_child[0] reads end of file once Chromium exits.
  close(to_child[0]);
  close(from_child[1]);
  pid_ = pid;
  reaped_ = false;
  pipe_ = std::make_shared<DevToolsPipe>(from_child[0], to_child[1]);
  return true;
}

bool ChromiumProcess::Reap(bool block) {
  // Nothing launched, already terminated or already reaped all count as exited.
  if (pid_ <= 0 || reaped_) {
    return true;
  }
  int status = 0;
  for (;;) {
    pid_t r = waitpid(pid_, &status, block ? 0 : WNOHANG);
    // ECHILD means there is no such child left to wait for, which is taken as reaped.
    if (r == pid_ || (r < 0 && errno == ECHILD)) {
      reaped_ = true;
      return true;
    }
    if (r < 0 && errno == EINTR) {
      continue;
    }
    // A non-blocking wait returns 0 while the child still runs.
    return false;
  }
}

bool ChromiumProcess::HasExited() {
  return Reap(false);
}

void ChromiumProcess::Terminate(int grace_ms) {
  if (pid_ <= 0) {
    return;
  }
  if (!Reap(false)) {
    kill(pid_, SIGTERM);
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(grace_ms);
    // Polls every 10 ms; a grace_ms of 2000 gives at most about 200 checks.
    while (!Reap(false) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!Reap(false)) {
      // Blocking reap after SIGKILL, so no zombie is left.
      kill(pid_, SIGKILL);
      Reap(true);
    }
  }
  // Helpers of the browser (zygote, renderers, GPU) share its group; they go
  // too, whatever state they are in.
  kill(-pid_, SIGKILL);
  // With pid_ at -1, later Terminate calls return at once and HasExited returns true.
  pid_ = -1;
  if (pipe_) {
    pipe_->Close();
  }
}

bool SpawnDetached(const std::string& executable,
                   const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment) {
  std::vector<std::string> storage;
  std::vector<char*> argv = MakeArgv(executable, arguments, storage);
  std::vector<std::string> env_storage;
  std::vector<char*> envp = MakeEnvironment(environment, env_storage);
  // Its chatter ("Opening in existing browser session.") is not ours.
  int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  pid_t pid = fork();
  if (pid < 0) {
    if (null_fd >= 0) {
      close(null_fd);
    }
    return false;
  }
  if (pid == 0) {
    // No PR_SET_PDEATHSIG here, so the helper outlives us if we exit first.
    setpgid(0, 0);
    ResetSignals();
    if (null_fd >= 0) {
      dup2(null_fd, 0);
      dup2(null_fd, 1);
      dup2(null_fd, 2);
    }
    // Standard descriptors point at /dev/null when it opened; every other inherited descriptor is
    // closed.
    CloseFrom(3);
    execve(executable.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  if (null_fd >= 0) {
    close(null_fd);
  }
  // The waiting thread keeps the helper from lingering as a zombie; it retries only on EINTR.
  std::thread([pid] {
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace runtime::engine
