// The process-wide browser references, the switch queries and the shut-down
// of the environment, on a private X display. Built for kiosk-linux, which
// clears the clipboard at shut-down, and for kiosk-build-c, which does not.

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "environment/run_command.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "include/cef_app.h"
#include "src/kiosk/common/kiosk_helper.h"
#include "support/fake_browser.h"

namespace {

using environment_test::RunCommand;
using testing_support::FakeBrowser;

TEST(BrowserReferencesTest, RecordedUntilShutDown) {
  EXPECT_EQ(kiosk::GetTestMonitorBrowser(), nullptr);

  CefRefPtr<CefBrowser> first = new FakeBrowser(1);
  CefRefPtr<CefBrowser> second = new FakeBrowser(2);
  CefRefPtr<CefBrowser> main_browser = new FakeBrowser(3);

  kiosk::SetTestMonitorBrowser(first);
  EXPECT_EQ(kiosk::GetTestMonitorBrowser(), first);
  EXPECT_FALSE(first->HasOneRef());

  // Recording another browser releases the first.
  kiosk::SetTestMonitorBrowser(second);
  EXPECT_EQ(kiosk::GetTestMonitorBrowser(), second);
  EXPECT_TRUE(first->HasOneRef());

  kiosk::SetMainBrowser(main_browser);
  EXPECT_FALSE(main_browser->HasOneRef());

  // Shut-down drops both references and leaves the caller's own.
  kiosk::Uninitialize(main_browser);
  EXPECT_EQ(kiosk::GetTestMonitorBrowser(), nullptr);
  EXPECT_TRUE(second->HasOneRef());
  EXPECT_TRUE(main_browser->HasOneRef());
}

// Text copied while the kiosk ran is gone after the shut-down, except in
// kiosk-build-c.
TEST(ShutDownTest, ClipboardAfterShutDown) {
  ASSERT_TRUE(RunCommand({"sh", "-c",
                          "printf 'copied answer' | xclip -selection "
                          "clipboard -i >/dev/null 2>&1"}));
  // xclip serves the text from a process of its own once it has started.
  std::optional<std::string> before;
  for (int attempt = 0; attempt < 100 && before != "copied answer"; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    before = RunCommand({"xclip", "-o", "-selection", "clipboard"});
  }
  ASSERT_EQ(before, "copied answer");

  CefRefPtr<CefBrowser> main_browser = new FakeBrowser(1);
  kiosk::SetMainBrowser(main_browser);
  kiosk::Uninitialize(main_browser);

  const std::optional<std::string> after =
      RunCommand({"xclip", "-o", "-selection", "clipboard"});
#if defined(KIOSK_VARIANT_BUILD_C)
  EXPECT_EQ(after, "copied answer");
#else
  EXPECT_THAT(after, ::testing::AnyOf(std::nullopt, std::string()));
#endif
}

// The switch queries read CEF's global command line, which the browser
// process has once CEF has seen its arguments.
TEST(SwitchTest, ReadsGlobalCommandLine) {
  EXPECT_FALSE(kiosk::HasSwitch("start-maximized"));
  EXPECT_FALSE(kiosk::ShouldMaximizeWindow());

  std::string program = "kiosk";
  std::string maximized = "--start-maximized";
  std::string other = "--lang=de";
  char* argv[] = {program.data(), maximized.data(), other.data(), nullptr};
  ASSERT_EQ(CefExecuteProcess(CefMainArgs(3, argv), nullptr, nullptr), -1);

  EXPECT_TRUE(kiosk::ShouldMaximizeWindow());
  EXPECT_TRUE(kiosk::HasSwitch("start-maximized"));
  EXPECT_TRUE(kiosk::HasSwitch("lang"));
  EXPECT_FALSE(kiosk::HasSwitch("clearcache"));
  EXPECT_FALSE(kiosk::HasSwitch("kiosk"));
}

}  // namespace
