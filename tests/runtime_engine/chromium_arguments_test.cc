// Chromium's command line as the runtime builds it from the program's own:
// switches for Chromium pass on, those only CEF or the runtime understand
// stay behind, and the profile and first window are the runtime's.

#include <algorithm>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "runtime/core/command_line.h"
#include "runtime/engine/chromium_arguments.h"

namespace runtime::engine {
namespace {

bool Has(const std::vector<std::string>& args, const std::string& arg) {
  return std::find(args.begin(), args.end(), arg) != args.end();
}

TEST(ChromiumArgumentsTest, PassesChromiumsSwitchesAndKeepsCefsOwn) {
  const char* const argv[] = {
      "program",
      "--enable-media-stream",
      "--use-fake-ui-for-media-stream",
      "--remote-debugging-port=9222",
      "--use-alloy-style",
      "--use-native",
      "--enable-speech-input",
      "--user-data-dir=/somewhere/else",
      "--remote-debugging-pipe",
      "--app=https://elsewhere.test/",
      "--single-process",
      "--lang=de",
      "--v=1",
  };
  runtime::core::InitGlobalCommandLine(static_cast<int>(std::size(argv)), argv);
  const auto args =
      ChromiumArguments("/cache", "exam-program", "https://start.test/");

  struct Case {
    const char* arg;
    bool passed;
  };
  const Case cases[] = {
      {"--enable-media-stream", true},
      {"--use-fake-ui-for-media-stream", true},
      {"--remote-debugging-port=9222", true},
      {"--use-alloy-style", false},
      {"--use-native", false},
      {"--enable-speech-input", false},
      {"--user-data-dir=/somewhere/else", false},
      {"--app=https://elsewhere.test/", false},
      {"--single-process", false},
      {"--lang=de", false},
      {"--v=1", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Has(args, c.arg), c.passed) << c.arg;
  }
  // The profile, the pipe and the first window are the runtime's, once each.
  EXPECT_EQ(std::count(args.begin(), args.end(), "--user-data-dir=/cache"), 1);
  EXPECT_EQ(std::count(args.begin(), args.end(), "--remote-debugging-pipe"), 1);
  EXPECT_EQ(args.back(), "--app=https://start.test/");
  EXPECT_TRUE(Has(args, "--class=exam-program"));
}

}  // namespace
}  // namespace runtime::engine
