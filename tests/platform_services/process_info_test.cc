// kiosk::GetProcessInfo against the process table: a PID namespace with
// chosen command lines, the real /proc of the machine, a /proc with nothing
// readable, and processes that end while the list is read.

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform_services/subprocess.h"
#include "src/kiosk/common/linux/kiosk.h"

namespace platform_services_test {
namespace {

using ::testing::ElementsAreArray;

nlohmann::json ParseProbeOutput(const ProcessResult& run) {
  EXPECT_TRUE(run.started);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  return nlohmann::json::parse(run.out, nullptr, /*allow_exceptions=*/false);
}

// Every case of the name reduction, each by a real process whose command
// line is set with exec; a zombie (empty command line) adds nothing. Names
// are listed in PID order, duplicates kept.
TEST(ProcessInfoTest, NamesOfProcessesInAFreshPidNamespace) {
  const ProcessResult run =
      RunProcess({"unshare", "--pid", "--fork", "--mount-proc",
                  PLATFORM_SERVICES_PROBE, "ps-fixture"});
  const nlohmann::json list = ParseProbeOutput(run);
  ASSERT_TRUE(list.is_array()) << run.out;
  const std::vector<std::string> expected = {
      "platform_services_probe",  // PID 1, the probe itself
      "bash",                     // /usr/bin/bash
      "guide.pdf",  // last "/" of the whole line, in the first argument
      "prog",       // one rewritten text, cut before " --"
      "",           // a command line that ends in "/"
      "bash",       // the same name again
      "tool.exe",   // after the last backslash
      "\xEF\xBF\xBD\xEF\xBF\xBD-odd",  // bytes that are not UTF-8 replaced
      "first",                         // only the first line
  };
  EXPECT_THAT(list.get<std::vector<std::string>>(), ElementsAreArray(expected));
}

TEST(ProcessInfoTest, NullWhenNoProcessCanBeRead) {
  const ProcessResult run = RunProcess(
      {"unshare", "--mount", PLATFORM_SERVICES_PROBE, "ps-empty-proc"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "null");
}

// The name of one /proc entry's command line, as the kiosk reports it.
std::string ReducedName(const std::string& command_line) {
  std::string line = command_line.substr(0, command_line.find('\n'));
  std::string name = line.substr(line.find_last_of('/') + 1);
  name = name.substr(0, name.find('\0'));
  name = name.substr(name.find_last_of('\\') + 1);
  return name.substr(0, name.find(" --"));
}

// PID -> name of every process with a non-empty command line.
std::map<int, std::string> ReadProcessTable() {
  std::map<int, std::string> table;
  DIR* proc = opendir("/proc");
  if (!proc) {
    return table;
  }
  while (const dirent* entry = readdir(proc)) {
    const int pid = std::atoi(entry->d_name);
    if (pid <= 0) {
      continue;
    }
    std::ifstream file(std::string("/proc/") + entry->d_name + "/cmdline",
                       std::ios::binary);
    const std::string command_line{std::istreambuf_iterator<char>(file),
                                   std::istreambuf_iterator<char>()};
    if (!command_line.empty() && command_line[0] != '\n') {
      table[pid] = ReducedName(command_line);
    }
  }
  closedir(proc);
  return table;
}

bool IsValidUtf8(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false,
                                   nlohmann::json::error_handler_t::ignore) ==
         nlohmann::json(text).dump(-1, ' ', false,
                                   nlohmann::json::error_handler_t::replace);
}

// Against the machine's own /proc: every process that lives through the
// call and keeps its command line is listed. (Processes that start and end
// within the call may be listed too; the PID namespace case above checks
// the whole list.)
TEST(ProcessInfoTest, MatchesTheProcessTable) {
  const std::map<int, std::string> before = ReadProcessTable();
  const nlohmann::json list = kiosk::GetProcessInfo();
  const std::map<int, std::string> after = ReadProcessTable();
  ASSERT_TRUE(list.is_array());

  std::multiset<std::string> listed;
  for (const auto& name : list) {
    ASSERT_TRUE(name.is_string());
    listed.insert(name.get<std::string>());
  }
  std::multiset<std::string> stable;
  for (const auto& [pid, name] : before) {
    const auto later = after.find(pid);
    if (later != after.end() && later->second == name) {
      stable.insert(name);
    }
  }
  for (const std::string& name : stable) {
    if (IsValidUtf8(name)) {
      EXPECT_GE(listed.count(name), stable.count(name)) << name;
    }
  }
  // The test process itself.
  EXPECT_GE(listed.count("platform_services_test"), 1u);
}

// Processes that end between the listing of /proc and the reading of their
// command line leave no entry and never break the call.
TEST(ProcessInfoTest, ProcessesEndingDuringTheCall) {
  std::atomic<bool> done{false};
  std::thread churn([&done] {
    while (!done.load()) {
      const pid_t pid = fork();
      if (pid == 0) {
        _exit(0);
      }
      if (pid > 0) {
        waitpid(pid, nullptr, 0);
      }
    }
  });
  for (int i = 0; i < 200; ++i) {
    const nlohmann::json list = kiosk::GetProcessInfo();
    ASSERT_TRUE(list.is_array());
    for (const auto& name : list) {
      ASSERT_TRUE(name.is_string());
    }
    EXPECT_NO_THROW(list.dump());
  }
  done.store(true);
  churn.join();
}

}  // namespace
}  // namespace platform_services_test
