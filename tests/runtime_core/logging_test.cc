// Log lines in Chromium's format, written to the log file and filtered by
// severity and verbose level.

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "include/base/cef_logging.h"
#include "include/cef_command_line.h"
#include "runtime/core/logging.h"
#include "support/temp_dir.h"

namespace {

// Each test writes to its own log file, named after the test. The file is removed before and after
// the test, so Contents sees only that test's lines.
class LoggingTest : public testing::Test {
 protected:
  void SetUp() override {
    path_ = testing::TempDir() + "runtime_core_logging_" +
            testing::UnitTest::GetInstance()->current_test_info()->name() +
            ".log";
    std::remove(path_.c_str());
  }
  void TearDown() override {
    // Restores the default configuration so that later tests neither write into this file nor
    // inherit its levels.
    runtime::core::ConfigureLogging(runtime::core::LogConfig());
    std::remove(path_.c_str());
  }

  void Configure(int min_level, int vlog_level) {
    runtime::core::LogConfig config;
    config.file = path_;
    config.min_level = min_level;
    config.vlog_level = vlog_level;
    // Turning stderr off keeps the lines only in the file under test.
    config.to_stderr = false;
    runtime::core::ConfigureLogging(config);
  }

  std::string Contents() { return testing_support::ReadFile(path_); }

  std::string path_;
};

TEST_F(LoggingTest, WritesChromiumsLineFormat) {
  Configure(0, 0);
  // __LINE__ + 1 is the line of the LOG statement below, which the output must report, so the two
  // lines have to stay adjacent.
  const int line = __LINE__ + 1;
  LOG(INFO) << "Load startup url: " << 42;
  LOG(WARNING) << "X error received: type 0";
  const std::string text = Contents();
  // The expected prefix is two numbers, then a 4-digit and a 6-digit time field with milliseconds,
  // then the severity and the file(line), followed by the message and a newline.
  const std::regex info(
      "\\[[0-9]+:[0-9]+:[0-9]{4}/[0-9]{6}\\.[0-9]{3}:INFO:"
      "tests/runtime_core/logging_test\\.cc\\(" +
      std::to_string(line) + "\\)\\] Load startup url: 42\n");
  EXPECT_TRUE(std::regex_search(text, info)) << text;
  EXPECT_NE(text.find(":WARNING:tests/runtime_core/logging_test.cc("),
            std::string::npos)
      << text;
}

TEST_F(LoggingTest, NamesSourcesFromTheSourceRootWhateverPathTheCompilerGot) {
  Configure(0, 0);
  // Leading ../ and ./ components are stripped, so both sources appear relative to the source
  // root.
  cef_log("../../src/kiosk/client.cc", 7, cef::logging::LOG_INFO, "a");
  cef_log("./cef/runtime/x.cc", 8, cef::logging::LOG_INFO, "b");
  const std::string text = Contents();
  EXPECT_NE(text.find(":INFO:src/kiosk/client.cc(7)] a\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find(":INFO:cef/runtime/x.cc(8)] b\n"), std::string::npos)
      << text;
}

TEST_F(LoggingTest, FiltersBySeverityAndVerboseLevel) {
  // min_level 1 drops INFO (level 0) and keeps WARNING and ERROR. vlog_level 1 keeps VLOG(1) but
  // not VLOG(2). Verbose lines are tagged VERBOSE followed by their level.
  Configure(1, 1);
  LOG(INFO) << "hidden info";
  LOG(ERROR) << "shown error";
  VLOG(1) << "shown verbose";
  VLOG(2) << "hidden verbose";
  EXPECT_FALSE(LOG_IS_ON(INFO));
  EXPECT_TRUE(LOG_IS_ON(WARNING));
  EXPECT_TRUE(VLOG_IS_ON(1));
  EXPECT_FALSE(VLOG_IS_ON(2));
  const std::string text = Contents();
  EXPECT_EQ(text.find("hidden"), std::string::npos) << text;
  EXPECT_NE(text.find(":ERROR:"), std::string::npos) << text;
  EXPECT_NE(text.find(":VERBOSE1:"), std::string::npos) << text;
}

TEST_F(LoggingTest, DoesNotEvaluateDisabledStreams) {
  // With min_level 2, INFO is off, and vlog_level -1 turns off even VLOG(0). LOG_IF with a false
  // condition is off as well. The streamed expressions are never evaluated, so their side effects
  // do not happen.
  Configure(2, -1);
  int evaluated = 0;
  LOG(INFO) << ++evaluated;
  VLOG(0) << ++evaluated;
  LOG_IF(ERROR, false) << ++evaluated;
  EXPECT_EQ(evaluated, 0);
}

// Default settings give debug.log with levels 0 and 0. A WARNING severity maps to min_level 1 and
// turns verbose logging off (-1). Switches then take over: --v=3 sets the verbose level, and
// --log-severity=disable leaves no log file.
TEST(LogConfigTest, ComesFromSettingsAndSwitches) {
  CefSettings settings;
  runtime::core::LogConfig config =
      runtime::core::MakeLogConfig(settings, nullptr);
  EXPECT_EQ(config.file, "debug.log");
  EXPECT_EQ(config.min_level, 0);
  EXPECT_EQ(config.vlog_level, 0);

  settings.log_severity = LOGSEVERITY_WARNING;
  CefString(&settings.log_file) = "/tmp/x.log";
  config = runtime::core::MakeLogConfig(settings, nullptr);
  EXPECT_EQ(config.file, "/tmp/x.log");
  EXPECT_EQ(config.min_level, 1);
  EXPECT_EQ(config.vlog_level, -1);

  CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
  const char* argv[] = {"/opt/kiosk", "--v=3", "--log-severity=disable"};
  command_line->InitFromArgv(3, argv);
  config = runtime::core::MakeLogConfig(settings, command_line);
  EXPECT_EQ(config.vlog_level, 3);
  EXPECT_EQ(config.file, "");
}

}  // namespace
