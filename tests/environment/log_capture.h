// Collects what the process writes to its standard error while it lives:
// before CEF is initialised, CEF's log lines go there.

#ifndef TESTS_ENVIRONMENT_LOG_CAPTURE_H_
#define TESTS_ENVIRONMENT_LOG_CAPTURE_H_

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace environment_test {

class LogCapture {
 public:
  LogCapture() {
    std::fflush(stderr);
    char name[] = "/tmp/kiosk-log-capture.XXXXXX";
    file_ = mkstemp(name);
    if (file_ >= 0) {
      unlink(name);
      saved_ = dup(STDERR_FILENO);
      dup2(file_, STDERR_FILENO);
    }
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  ~LogCapture() {
    Restore();
    if (file_ >= 0) {
      close(file_);
    }
  }

  // Everything written so far.
  std::string Text() const {
    std::fflush(stderr);
    std::string text;
    if (file_ < 0) {
      return text;
    }
    char buffer[4096];
    off_t offset = 0;
    ssize_t count;
    while ((count = pread(file_, buffer, sizeof(buffer), offset)) > 0) {
      text.append(buffer, static_cast<size_t>(count));
      offset += count;
    }
    return text;
  }

  // The lines written so far, each without its line end.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream stream(Text());
    std::string line;
    while (std::getline(stream, line)) {
      lines.push_back(line);
    }
    return lines;
  }

 private:
  void Restore() {
    if (saved_ >= 0) {
      std::fflush(stderr);
      dup2(saved_, STDERR_FILENO);
      close(saved_);
      saved_ = -1;
    }
  }

  int file_ = -1;
  int saved_ = -1;
};

}  // namespace environment_test

#endif  // TESTS_ENVIRONMENT_LOG_CAPTURE_H_
