/*
 * Starts a program through posix_spawnp with a merged environment, stdin from /dev/null, and
 * stdout and stderr written to numbered files in a given folder. Child owns the pid: Wait reaps it
 * and forgets it, and otherwise the destructor kills and reaps it. WaitForLine polls the output
 * file, and Run combines start, bounded wait and reading both files. WaitUntil and RetryUntil are
 * polling loops on the steady clock.
 */
#include "platform_lockdown/child_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

// The test's own environment, which is the base the overrides are applied to.
extern char** environ;

namespace platform_test {

namespace {

using Clock = std::chrono::steady_clock;

// Entries without "=" are dropped. Overrides win, and an empty value erases the name. The map
// sorts the result by name, so {"HOME":"/x","DISPLAY":""} yields HOME=/x and no DISPLAY at all.
std::vector<std::string> BuildEnvironment(const Environment& overrides) {
  Environment merged;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text(*entry);
    const size_t equals = text.find('=');
    if (equals != std::string::npos) {
      merged[text.substr(0, equals)] = text.substr(equals + 1);
    }
  }
  for (const auto& [name, value] : overrides) {
    if (value.empty()) {
      merged.erase(name);
    } else {
      merged[name] = value;
    }
  }
  std::vector<std::string> result;
  for (const auto& [name, value] : merged) {
    result.push_back(name + "=" + value);
  }
  return result;
}

// The pointers point into |texts| and stay valid only while it lives unchanged; the trailing null
// is the terminator posix_spawnp needs.
std::vector<char*> CStrings(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (std::string& text : texts) {
    result.push_back(text.data());
  }
  result.push_back(nullptr);
  return result;
}

}  // namespace

Child::Child(const std::vector<std::string>& argv,
             const Environment& env,
             const std::filesystem::path& dir) {
  // Counts across the whole program, so successive children in one folder get child1, child2 and
  // so on rather than overwriting each other's files.
  static int serial = 0;
  const std::string stem = "child" + std::to_string(++serial);
  out_path_ = dir / (stem + ".out");
  err_path_ = dir / (stem + ".err");

  // Copied because CStrings needs writable buffers.
  std::vector<std::string> args = argv;
  std::vector<std::string> env_texts = BuildEnvironment(env);
  std::vector<char*> c_args = CStrings(args);
  std::vector<char*> c_env = CStrings(env_texts);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A child that reads its input sees end-of-file at once instead of waiting.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null",
                                   O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path_.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path_.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The lookup along PATH uses the test's PATH: name programs by their
  // full path where the child's PATH differs.
  if (posix_spawnp(&pid_, c_args[0], &actions, nullptr, c_args.data(),
                   c_env.data()) != 0) {
    // A failed spawn leaves started() false and makes the destructor do nothing.
    pid_ = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
}

// A child still running is killed and reaped here, so no process outlives its Child.
Child::~Child() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
}

bool Child::WaitForLine(const std::string& line,
                        std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // Rereads the whole output file on each poll; getline also matches a final line that has no
  // newline yet.
  while (Clock::now() < deadline) {
    std::istringstream out(StandardOutput());
    for (std::string text; std::getline(out, text);) {
      if (text == line) {
        return true;
      }
    }
    if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG | WNOWAIT) == pid_) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::optional<int> Child::Wait(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // pid_ becomes -1 once reaped, so the destructor never signals a pid the system may have reused;
  // the raw wait status is returned.
  while (pid_ > 0) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return status;
    }
    if (Clock::now() >= deadline) {
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return std::nullopt;
}

void Child::Signal(int signal_number) {
  if (pid_ > 0) {
    kill(pid_, signal_number);
  }
}

std::string Child::StandardOutput() const {
  return ReadFile(out_path_);
}

std::string Child::StandardError() const {
  return ReadFile(err_path_);
}

// -1 marks a timeout; WIFEXITED rules out death by a signal.
bool Result::ExitedWith(int code) const {
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == code;
}

Result Run(const std::vector<std::string>& argv,
           const Environment& env,
           const std::filesystem::path& dir,
           std::chrono::milliseconds timeout) {
  // On timeout the child is still running when the output is read; the destructor kills it as Run
  // returns.
  Child child(argv, env, dir);
  Result result;
  if (!child.started()) {
    result.err = "could not start " + argv[0];
    return result;
  }
  result.status = child.Wait(timeout).value_or(-1);
  result.out = child.StandardOutput();
  result.err = child.StandardError();
  return result;
}

void WriteExecutable(const std::filesystem::path& path,
                     const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  // Replaces every permission bit, leaving mode 0700.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// A condition that already holds returns true without sleeping; past the deadline it returns false
// without one last check.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!condition()) {
    if (Clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

bool RetryUntil(const std::function<bool()>& condition,
                const std::function<void()>& attempt,
                std::chrono::milliseconds every,
                std::chrono::milliseconds timeout) {
  // next starts at now, so the first failed check runs |attempt| at once; with every = 100 ms,
  // attempts follow roughly at 0, 100 and 200 ms until the condition holds or time runs out.
  auto next = Clock::now();
  return WaitUntil(
      [&] {
        if (condition()) {
          return true;
        }
        if (Clock::now() >= next) {
          attempt();
          next = Clock::now() + every;
        }
        return false;
      },
      timeout);
}

}  // namespace platform_test
