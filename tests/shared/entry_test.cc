// Copyright 2026 The Tarnwell Kiosk Authors.
//
// Runs the generic process entry as a whole program (the entry probe) and
// checks the order of its steps, its exit codes and the X error line.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "support/run_shell.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct RunResult {
  std::string output;
  int exit_code = -1;
};

class EntryTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(temp_.valid()); }

  RunResult Run(const std::string& args, const std::string& env = "") {
    const testing_support::ShellResult shell = testing_support::RunShell(
        "cd '" + dir_.string() + "' && " + env + ENTRY_PROBE_PATH + " " + args +
        " 2>/dev/null");
    return RunResult{shell.output, shell.exit_code()};
  }

  std::string Log() { return testing_support::ReadFile(dir_ / "debug.log"); }

  testing_support::TempDir temp_{"entry-test"};
  const fs::path dir_ = temp_.path();
};

// The lines of the browser process: the runtime's renderer helper, a copy of
// the same program, writes its own "renderer-app" line to the same output.
std::string BrowserProcessLines(std::string output) {
  const std::string renderer = "renderer-app\n";
  for (size_t at; (at = output.find(renderer)) != std::string::npos;) {
    output.erase(at, renderer.size());
  }
  return output;
}

TEST_F(EntryTest, BrowserProcessRunsTheLoopUntilTheListEmpties) {
  const RunResult result = Run("");
  EXPECT_EQ(result.exit_code, 0);
  // The factory runs first; settings only once CEF confirmed the browser
  // process; the last listed browser's close marks the list as closing.
  EXPECT_EQ(BrowserProcessLines(result.output),
            "browser-app\nsettings\ncontext\nstill-running\nclosing\n"
            "exit manager=gone app=released\n");
}

// No browser engine where the runtime looks for one: CefInitialize fails.
TEST_F(EntryTest, FailedInitializeReturnsOneAfterCleaningUp) {
  const RunResult result = Run(
      "", "CEF_RUNTIME_CHROMIUM='" + (dir_ / "no-such-engine").string() + "' ");
  EXPECT_EQ(result.exit_code, 1);
  // No loop ran; the browser list is gone and the application released.
  EXPECT_EQ(result.output,
            "browser-app\nsettings\nexit manager=gone app=released\n");
}

TEST_F(EntryTest, XProtocolErrorIsOneWarningLine) {
  const RunResult result = Run("");
  EXPECT_EQ(result.exit_code, 0);
  // BadWindow (3) for X_MapWindow (8); the serial varies.
  const std::regex line(
      R"(\[\d+:\d+:\d{4}/\d{6}\.\d{3}:WARNING:[^\]]+\] X error received: )"
      R"(type 0, serial \d+, error_code 3, request_code 8, minor_code 0\n)");
  const std::string log = Log();
  const auto begin = std::sregex_iterator(log.begin(), log.end(), line);
  EXPECT_EQ(std::distance(begin, std::sregex_iterator()), 1) << log;
}

TEST_F(EntryTest, SubProcessReturnsAtOnceWithoutBrowserSteps) {
  const RunResult other = Run("--type=gpu-process");
  EXPECT_EQ(other.exit_code, 0);
  EXPECT_EQ(other.output, "other-app\n");
  EXPECT_FALSE(fs::exists(dir_ / "cache"));
}

}  // namespace
