/*
 * Runs a command as a child in its own process group, with its standard output on a pipe, and lets
 * tests wait for its output lines and its exit. The constructor forks and starts a reader thread
 * that splits the pipe's bytes into lines; that thread and WaitFor share `lines_` and `eof_` under
 * `mutex_`, and each change wakes waiters through `changed_`. WaitExit polls waitpid and keeps the
 * exit code. The destructor kills the whole group, reaps the child, then joins the reader, which
 * ends only once no process holds the pipe's write end. TempFolder makes a unique directory and
 * deletes it with its content.
 */
#include "runtime_engine/probe_process.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

// If pipe fails, `pid_` stays -1 and no reader starts, so the destructor does nothing. `argv`
// points into the strings of `args`, which live until execv because `args` is a by-value
// parameter.
ProbeProcess::ProbeProcess(std::vector<std::string> args) {
  int fds[2];
  if (pipe(fds) != 0) {
    return;
  }
  std::vector<char*> argv;
  for (auto& arg : args) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    // The child starts its own process group, so kill(-pid_) also reaches the processes it starts.
    // Its standard output goes to the pipe, and if execv fails it exits with 127.
    setpgid(0, 0);
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // The parent closes its copy of the write end, so the reader sees end of file once the child and
  // all of its descendants have closed theirs.
  close(fds[1]);
  reader_ = std::thread([this, fd = fds[0]] { ReadLoop(fd); });
}

ProbeProcess::~ProbeProcess() {
  if (pid_ > 0) {
    // The probe's group, Chromium's group and what is left of them.
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    // The wait reaps the child. The join comes last because the reader ends only when the pipe
    // closes.
    WaitExit(std::chrono::seconds(10));
  }
  if (reader_.joinable()) {
    reader_.join();
  }
}

void ProbeProcess::ReadLoop(int fd) {
  std::string pending;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof(buffer));
    if (n <= 0) {
      break;
    }
    // Bytes collect in `pending` until a newline arrives. Each complete line is stored under the
    // lock and wakes the waiters.
    pending.append(buffer, static_cast<size_t>(n));
    size_t newline;
    while ((newline = pending.find('\n')) != std::string::npos) {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back(pending.substr(0, newline));
      pending.erase(0, newline + 1);
      changed_.notify_all();
    }
  }
  close(fd);
  std::lock_guard<std::mutex> lock(mutex_);
  // An output tail with no final newline still becomes a last line.
  if (!pending.empty()) {
    lines_.push_back(pending);
  }
  eof_ = true;
  changed_.notify_all();
}

std::optional<std::string> ProbeProcess::WaitFor(
    const std::string& prefix,
    std::chrono::milliseconds timeout,
    const std::vector<std::string>& parts) {
  auto matches = [&](const std::string& line) {
    if (!line.starts_with(prefix)) {
      return false;
    }
    for (const auto& part : parts) {
      if (line.find(part) == std::string::npos) {
        return false;
      }
    }
    return true;
  };
  std::unique_lock<std::mutex> lock(mutex_);
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // `checked` keeps lines that were already scanned from being scanned again after each wake-up.
  size_t checked = 0;
  for (;;) {
    for (; checked < lines_.size(); ++checked) {
      if (matches(lines_[checked])) {
        return lines_[checked];
      }
    }
    if (eof_) {
      return std::nullopt;
    }
    // A time-out ends the wait only when no new lines arrived; if some did, the loop scans them
    // once more before returning nullopt.
    if (changed_.wait_until(lock, deadline) == std::cv_status::timeout &&
        checked == lines_.size()) {
      return std::nullopt;
    }
  }
}

std::vector<std::string> ProbeProcess::Lines() {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

std::optional<int> ProbeProcess::WaitExit(std::chrono::milliseconds timeout) {
  if (exit_code_) {
    return exit_code_;
  }
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      // The result is cached in `exit_code_`. A death by signal becomes 128 plus the signal
      // number, so SIGKILL (9) gives 137. The loop polls every 20 ms, and a waitpid error returns
      // nullopt.
      exit_code_ =
          WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      pid_ = -1;
      return exit_code_;
    }
    if (r < 0) {
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

TempFolder::TempFolder() {
  char name[] = "/tmp/runtime-engine-test-XXXXXX";
  // mkdtemp replaces the XXXXXX in place. If it fails, `path_` stays empty and the destructor
  // removes nothing.
  if (mkdtemp(name)) {
    path_ = name;
  }
}

TempFolder::~TempFolder() {
  std::error_code error;
  if (!path_.empty()) {
    // The error_code overload records a failure instead of throwing from the destructor.
    std::filesystem::remove_all(path_, error);
  }
}
