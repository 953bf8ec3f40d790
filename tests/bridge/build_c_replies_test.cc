// The replies that kiosk-build-c's settings change: version texts, the
// kiosk-enabled flag and the process list, which that program does not read.

#include <gtest/gtest.h>

#include <string>

#include "src/kiosk/message_handlers/kiosk_message_handler.h"
#include "src/shared/resource_util.h"
#include "tests/bridge/fake_kiosk.h"
#include "tests/bridge/fakes.h"
#include "tests/bridge/log_file.h"

namespace {

using bridge_test::Success;

TEST(BuildCRepliesTest, AnswersWithTheProgramsSettings) {
  bridge_test::LogFile log;
  FakeKiosk::Reset();
  FakeKiosk::Get().process_info = nlohmann::json::array({"must not show"});
  CefRefPtr<bridge_test::FakeBrowser> browser =
      new bridge_test::FakeBrowser(std::string(shared::kTestOrigin));
  KioskMessageHandler handler;
  auto send = [&](const std::string& request) {
    return bridge_test::Route({&handler}, browser, browser->GetMainFrame(), 1,
                              request)
        ->answer();
  };
  EXPECT_EQ(send("kiosk.version"), Success("\"v3.55.12.200227\""));
  EXPECT_EQ(send("kiosk.platformVersion"),
            Success("\"v3.55.12 #e7639b8 #227\""));
  EXPECT_EQ(send("kiosk.isKioskEnabled"), Success("false"));
  EXPECT_EQ(send("kiosk.ps"), Success("[]"));
  // No "+ Request kiosk.ps" line of its own.
  EXPECT_EQ(log.Texts(),
            (std::vector<std::string>{"Handled message: kiosk.version",
                                      "Handled message: kiosk.platformVersion",
                                      "Handled message: kiosk.isKioskEnabled",
                                      "Handled message: kiosk.ps"}));
}

}  // namespace
