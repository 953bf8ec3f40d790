// Sends the runtime's log lines to a file of the test's own and reads them
// back as (source file, text) entries.

#ifndef TESTS_BRIDGE_LOG_FILE_H_
#define TESTS_BRIDGE_LOG_FILE_H_

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/core/logging.h"
#include "tests/support/temp_dir.h"

namespace bridge_test {

struct LogEntry {
  std::string file;  // "src/kiosk/common/json_message_handler.cc"
  std::string text;
};

class LogFile {
 public:
  LogFile() {
    char name[] = "/tmp/bridge-log.XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) {
      close(fd);
    }
    path_ = name;
    runtime::core::LogConfig config;
    config.file = path_;
    config.to_stderr = false;
    runtime::core::ConfigureLogging(config);
  }
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;
  ~LogFile() {
    runtime::core::ShutdownLogging();
    unlink(path_.c_str());
  }

  // Every entry logged since the file was set up, in order. Lines that do
  // not start an entry (the empty line after a text that ends with a line
  // feed, for one) are left out.
  std::vector<LogEntry> Entries() const {
    std::vector<LogEntry> entries;
    std::ifstream in(path_);
    std::string line;
    while (std::getline(in, line)) {
      const std::size_t end = line.find("] ");
      if (line.empty() || line[0] != '[' || end == std::string::npos) {
        continue;
      }
      // [pid:tid:MMDD/HHMMSS.mmm:SEVERITY:file(line)] text
      const std::string prefix = line.substr(1, end - 1);
      const std::size_t file_start = prefix.rfind(':');
      std::string file = prefix.substr(file_start + 1);
      file = file.substr(0, file.rfind('('));
      entries.push_back(LogEntry{file, line.substr(end + 2)});
    }
    return entries;
  }

  // The texts of the entries, in order.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const LogEntry& entry : Entries()) {
      texts.push_back(entry.text);
    }
    return texts;
  }

  // The whole file.
  std::string Content() const { return testing_support::ReadFile(path_); }

 private:
  std::string path_;
};

}  // namespace bridge_test

#endif  // TESTS_BRIDGE_LOG_FILE_H_
