// Text that pages send reaches the log escaped: it can neither end a log line
// nor start one of its own.

#include "src/kiosk/common/log_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "src/kiosk/message_handlers/local_storage_message_handler.h"
#include "src/kiosk/message_handlers/unhandled_message_handler.h"
#include "src/kiosk/message_handlers/zoom_message_handler.h"
#include "src/shared/resource_util.h"
#include "tests/bridge/fake_kiosk.h"
#include "tests/bridge/fakes.h"
#include "tests/bridge/log_file.h"
#include "tests/support/temp_dir.h"

namespace {

struct LogTextCase {
  std::string text;
  std::string logged;
};

class LogTextTest : public testing::TestWithParam<LogTextCase> {};

TEST_P(LogTextTest, EscapesWhatCouldBreakTheLine) {
  EXPECT_EQ(ToLogText(GetParam().text), GetParam().logged);
}

INSTANTIATE_TEST_SUITE_P(
    Texts,
    LogTextTest,
    testing::Values(
        LogTextCase{"plain text, caf\xc3\xa9 \\n",
                    "plain text, caf\xc3\xa9 \\n"},
        LogTextCase{"a\nb\rc\td", "a\\nb\\rc\\td"},
        LogTextCase{std::string("nul\0end", 7), "nul\\x00end"},
        LogTextCase{"\x1b[2J\x7f", "\\x1b[2J\\x7f"},
        // U+0085 (next line), U+009F, U+2028, U+2029; U+00A0 and U+2027 stay.
        LogTextCase{"\xc2\x85|\xc2\x9f|\xe2\x80\xa8|\xe2\x80\xa9",
                    "\\u0085|\\u009f|\\u2028|\\u2029"},
        LogTextCase{"\xc2\xa0\xe2\x80\xa7", "\xc2\xa0\xe2\x80\xa7"},
        // Bytes that are not UTF-8 become U+FFFD, even a lone 0x85.
        LogTextCase{"\xff\x85x", "\xef\xbf\xbd\xef\xbf\xbdx"}));

// Requests and keys with line ends, through the handlers that log them.
class PageTextInTheLogTest : public testing::Test {
 protected:
  PageTextInTheLogTest()
      : browser_(
            new bridge_test::FakeBrowser(std::string(shared::kTestOrigin))) {
    FakeKiosk::Reset();
    FakeKiosk::Get().storage_directory = (dir_.path() / "storage").string();
    storage_ = std::make_unique<LocalStorageMessageHandler>();
  }

  void Send(const std::string& request) {
    bridge_test::Route({&unhandled_, &zoom_, storage_.get()}, browser_,
                       browser_->GetMainFrame(), ++query_id_, request);
  }

  bridge_test::LogFile log_;
  testing_support::TempDir dir_{"bridge-log-text"};
  CefRefPtr<bridge_test::FakeBrowser> browser_;
  UnhandledMessageHandler unhandled_;
  ZoomMessageHandler zoom_;
  std::unique_ptr<LocalStorageMessageHandler> storage_;
  int64_t query_id_ = 0;
};

TEST_F(PageTextInTheLogTest, EveryLineStaysOneEntry) {
  // No "/" in it, so that it may stand in a key.
  const std::string forged = "[1:1:0101.000000:INFO:forged.cc(1)] forged";
  // Line ends between JSON tokens, in a name nobody claims, and in a key.
  Send("zoom.zoomLevel:\r\n[1]\n");
  Send("no.such\n" + forged);
  Send("storage.setItem:" +
       nlohmann::json{{"key", "k\n" + forged}, {"value", "v"}}.dump());

  // A forged line would be read as an entry of its own from forged.cc.
  for (const bridge_test::LogEntry& entry : log_.Entries()) {
    EXPECT_NE(entry.file, "forged.cc") << entry.text;
  }
  const auto texts = log_.Texts();
  auto logged = [&](const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  };
  EXPECT_TRUE(logged("Handled message: zoom.zoomLevel:\\r\\n[1]\\n"))
      << log_.Content();
  EXPECT_TRUE(logged("UnhandledMessage: no.such\\n" + forged))
      << log_.Content();
  EXPECT_TRUE(logged(FakeKiosk::Get().storage_directory + "/k\\n" + forged))
      << log_.Content();
}

}  // namespace
