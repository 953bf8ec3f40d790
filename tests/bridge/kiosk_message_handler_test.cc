// The "kiosk." commands, the test-monitor relay and the log lines they write.

#include "src/kiosk/message_handlers/kiosk_message_handler.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "src/kiosk/message_handlers/unhandled_message_handler.h"
#include "src/shared/resource_util.h"
#include "tests/bridge/fake_kiosk.h"
#include "tests/bridge/fakes.h"
#include "tests/bridge/log_file.h"

namespace {

using bridge_test::Answer;
using bridge_test::Failure;
using bridge_test::FakeBrowser;
using bridge_test::FakeCallback;
using bridge_test::LogFile;
using bridge_test::Success;

// The source path that each log entry records; HandlerLines keeps only entries whose file equals
// it, so lines written by the router or by other handlers never enter the comparison.
constexpr char kHandlerFile[] =
    "src/kiosk/message_handlers/kiosk_message_handler.cc";

// Fixture shared by the command table and the relay tests: a fake browser whose main frame sits at
// the test origin plus "student/", one kiosk handler, and an unhandled-message handler behind it
// that answers whatever the kiosk handler declines.
class KioskMessageHandlerTest : public testing::Test {
 protected:
  KioskMessageHandlerTest()
      : browser_(
            new FakeBrowser(std::string(shared::kTestOrigin) + "student/")) {
    // The fake kiosk and the handler's static callback map live for the whole process, so both are
    // reset before each test; otherwise a relay entry stored by one test could be found and
    // answered by the next.
    FakeKiosk::Reset();
    KioskMessageHandler::testMonitorLogEventCallbacks_.clear();
  }
  // Teardown repeats the reset so entries a test leaves open are dropped before any later test or
  // suite in the same process runs.
  ~KioskMessageHandlerTest() override {
    KioskMessageHandler::testMonitorLogEventCallbacks_.clear();
    FakeKiosk::Reset();
  }

  // Routes one query first to the kiosk handler, then to the unhandled handler, always from the
  // main frame. The default id 1 is enough for commands that ignore it; relay tests pass distinct
  // ids because stored callbacks are keyed by them. The returned fake callback records every
  // answer it receives.
  CefRefPtr<FakeCallback> Send(const std::string& request,
                               int64_t query_id = 1) {
    return bridge_test::Route({&handler_, &unhandled_}, browser_,
                              browser_->GetMainFrame(), query_id, request);
  }

  // The log texts written by the kiosk handler itself.
  std::vector<std::string> HandlerLines() const {
    std::vector<std::string> lines;
    // Entries keep log order, so the result compares against the expected lines in the order the
    // handler wrote them.
    for (const auto& entry : log_.Entries()) {
      if (entry.file == kHandlerFile) {
        lines.push_back(entry.text);
      }
    }
    return lines;
  }

  // Declared first, so the log capture is built before the browser and handlers and destroyed only
  // after them, following C++ member order.
  LogFile log_;
  CefRefPtr<FakeBrowser> browser_;
  KioskMessageHandler handler_;
  UnhandledMessageHandler unhandled_;
};

// One row of the command table: the request text, the single expected answer or none, the recorded
// calls into the fake kiosk, the handler's own log lines, and how many times the browser host was
// asked to close. The defaulted fields let short rows leave out their trailing values.
struct CommandCase {
  std::string request;
  std::optional<Answer> answer;         // none: the query stays open
  std::vector<std::string> calls = {};  // into the environment and platform
  std::vector<std::string> lines = {};  // logged by the handler
  // Close requests counted by the fake host: 1 for the exit, restart and clearcache rows, 0 for
  // every other row.
  int try_close = 0;
};

class KioskCommandTest : public KioskMessageHandlerTest,
                         public testing::WithParamInterface<CommandCase> {};

// Each row is checked on four counts at once, so a command that answers correctly but also calls
// the platform, logs an extra line or closes the browser still fails.
TEST_P(KioskCommandTest, AnswersAsTheTableSays) {
  const CommandCase& expected = GetParam();
  const auto callback = Send(expected.request);
  // answers() holds every answer given, so comparing with a one-element vector also catches a
  // query that was answered twice.
  if (expected.answer) {
    EXPECT_EQ(callback->answers(), std::vector<Answer>{*expected.answer});
  } else {
    EXPECT_TRUE(callback->answers().empty());
  }
  // The fake kiosk records its calls in order, with the argument written into the string, as in
  // "Restart(true)" for clearcache.
  EXPECT_EQ(FakeKiosk::Get().calls, expected.calls);
  EXPECT_EQ(HandlerLines(), expected.lines);
  EXPECT_EQ(browser_->fake_host()->try_close_requests(), expected.try_close);
}

// Answer texts are JSON values, so these strings carry their own quotes, as returned for
// kiosk.version and kiosk.platformVersion by the fake kiosk.
const std::string kVersion = "\"v3.55.12.200224\"";
const std::string kPlatformVersion = "\"v3.55.12 #0b3c052 #224\"";

// Rows show that version ignores any parameter; accessibilityMode takes only a JSON boolean, so 1
// or no parameter (echoed as null) fails with 1101; challengeKiosk needs an object with string
// challenge and iv, ignores extra fields, and passes challenge before iv; testMonitor needs a
// string, and file, ftp or unparsable URLs fail with 1300; exit, clearClipboard and
// accessibilityMode leave the query open. Names that differ in case, carry a trailing blank or
// suffix, or are empty fall through to the unhandled handler, which cancels with -1.
INSTANTIATE_TEST_SUITE_P(
    Commands,
    KioskCommandTest,
    testing::Values(
        CommandCase{"kiosk.version", Success(kVersion)},
        CommandCase{"kiosk.version:{}", Success(kVersion)},
        CommandCase{"kiosk.version:[1,2]", Success(kVersion)},
        CommandCase{"kiosk.platformVersion", Success(kPlatformVersion)},
        CommandCase{"kiosk.isKioskEnabled:\"x\"", Success("true")},
        CommandCase{"kiosk.ps",
                    Success("[\"init\",\"kiosk\"]"),
                    {},
                    {"+ Request kiosk.ps"}},
        CommandCase{"kiosk.networkInfo",
                    Success("\"Hostname: box\\nIP Address: 10.0.0.2\\n\"")},
        CommandCase{"kiosk.exit:1",
                    std::nullopt,
                    {},
                    {"kisok custom message exiting..."},
                    1},
        CommandCase{"kiosk.clearClipboard",
                    std::nullopt,
                    {"AppClearPasteboard"}},
        CommandCase{"kiosk.accessibilityMode:true",
                    std::nullopt,
                    {"SetAccessibilityModeTesting(true)"}},
        CommandCase{"kiosk.accessibilityMode:false",
                    std::nullopt,
                    {"SetAccessibilityModeTesting(false)"}},
        CommandCase{"kiosk.accessibilityMode:1",
                    Failure(1101, "Invalid parameter: 1")},
        CommandCase{"kiosk.accessibilityMode",
                    Failure(1101, "Invalid parameter: null")},
        // A restart that returns has failed: close, then answer.
        CommandCase{"kiosk.restart",
                    Success("true"),
                    {"Restart(false)"},
                    {},
                    1},
        CommandCase{"kiosk.clearcache:{}",
                    Success("true"),
                    {"Restart(true)"},
                    {},
                    1},
        CommandCase{"kiosk.challengeKiosk:{\"iv\":\"I\",\"challenge\":\"C\","
                    "\"extra\":1}",
                    Success("\"answer==\""),
                    {"ChallengeKiosk(C,I)"},
                    {"+ Request kiosk.challengeKiosk"}},
        CommandCase{"kiosk.challengeKiosk:{\"challenge\":\"C\"}",
                    Failure(1101, "Invalid parameter: {\"challenge\":\"C\"}"),
                    {},
                    {"+ Request kiosk.challengeKiosk"}},
        CommandCase{"kiosk.challengeKiosk:[\"C\",\"I\"]",
                    Failure(1101, "Invalid parameter: [\"C\",\"I\"]"),
                    {},
                    {"+ Request kiosk.challengeKiosk"}},
        CommandCase{
            "kiosk.challengeKiosk:{\"challenge\":1,\"iv\":\"I\"}",
            Failure(1101, "Invalid parameter: {\"challenge\":1,\"iv\":\"I\"}"),
            {},
            {"+ Request kiosk.challengeKiosk"}},
        CommandCase{"kiosk.testMonitor",
                    Failure(1101, "Invalid parameter: null")},
        CommandCase{
            "kiosk.testMonitor:{\"url\":\"http://a/\"}",
            Failure(1101, "Invalid parameter: {\"url\":\"http://a/\"}")},
        // Only the web is fetched.
        CommandCase{"kiosk.testMonitor:\"file:///etc/passwd\"",
                    Failure(1300, "Request failed")},
        CommandCase{"kiosk.testMonitor:\"ftp://a.test/x\"",
                    Failure(1300, "Request failed")},
        CommandCase{"kiosk.testMonitor:\"not a url\"",
                    Failure(1300, "Request failed")},
        // Names are exact: case, blanks and prefixes matter.
        CommandCase{"kiosk.Version",
                    Failure(-1, "The query has been canceled")},
        CommandCase{"kiosk.version ",
                    Failure(-1, "The query has been canceled")},
        CommandCase{"kiosk.versions",
                    Failure(-1, "The query has been canceled")},
        CommandCase{"kiosk.", Failure(-1, "The query has been canceled")}));

// With an empty answer from the fake kiosk the reply is the JSON empty string, two quote
// characters, rather than an empty text or null.
TEST_F(KioskMessageHandlerTest, EmptyChallengeAnswerIsAnEmptyString) {
  FakeKiosk::Get().challenge_answer = "";
  EXPECT_EQ(
      Send("kiosk.challengeKiosk:{\"challenge\":\"C\",\"iv\":\"I\"}")->answer(),
      Success("\"\""));
}

// A null process list is answered as JSON null, and bytes that are not valid UTF-8 in process
// names or the network summary are each turned into a replacement character instead of failing the
// reply: "bad\xff" and the cut-off "h\xc3" each gain one.
TEST_F(KioskMessageHandlerTest, ProcessListAndNetworkSummaryMayHoldAnyBytes) {
  FakeKiosk::Get().process_info = nullptr;
  EXPECT_EQ(Send("kiosk.ps")->answer(), Success("null"));
  FakeKiosk::Get().process_info = nlohmann::json::array({"ok", "bad\xff"});
  EXPECT_EQ(Send("kiosk.ps")->answer(),
            Success("[\"ok\",\"bad\xef\xbf\xbd\"]"));
  FakeKiosk::Get().network_info = "Hostname: h\xc3";
  EXPECT_EQ(Send("kiosk.networkInfo")->answer(),
            Success("\"Hostname: h\xef\xbf\xbd\""));
}

// The query comes from an inner frame with id 3, yet the start URL loads in the main frame only;
// home leaves the query unanswered and ignores its parameter.
TEST_F(KioskMessageHandlerTest, HomeLoadsTheStartURLInTheMainFrame) {
  CefRefPtr<bridge_test::FakeFrame> inner =
      browser_->AddFrame(std::string(shared::kTestOrigin) + "inner.html");
  // Routed to the kiosk handler alone, so no fallback handler could answer in its place.
  const auto callback = bridge_test::Route({&handler_}, browser_, inner, 3,
                                           "kiosk.home:{\"x\":1}");
  EXPECT_TRUE(callback->answers().empty());
  EXPECT_EQ(browser_->fake_main_frame()->loaded_urls(),
            std::vector<std::string>{"https://start.tarnwell.test/student"});
  EXPECT_TRUE(inner->loaded_urls().empty());
}

// A full challenge, one missing iv and a version with a parameter are sent. The marker text must
// not appear anywhere in the log, and the "Handled message" lines drop the parameter of
// challengeKiosk while keeping that of version, so the leaving out is per command.
TEST_F(KioskMessageHandlerTest, ChallengeIsNeverLogged) {
  Send("kiosk.challengeKiosk:{\"challenge\":\"SECRETC\",\"iv\":\"SECRETIV\"}");
  Send("kiosk.challengeKiosk:{\"challenge\":\"SECRETC\"}");
  Send("kiosk.version:{\"shown\":true}");
  EXPECT_EQ(log_.Content().find("SECRET"), std::string::npos);
  std::vector<std::string> handled;
  for (const std::string& text : log_.Texts()) {
    if (text.starts_with("Handled message: ")) {
      handled.push_back(text);
    }
  }
  EXPECT_EQ(handled, (std::vector<std::string>{
                         "Handled message: kiosk.challengeKiosk",
                         "Handled message: kiosk.challengeKiosk",
                         "Handled message: kiosk.version:{\"shown\":true}"}));
}

// The test-monitor relay.

class TestMonitorRelayTest : public KioskMessageHandlerTest {
 protected:
  // A second fake browser stands for the test-monitor background browser; placing it in the fake
  // kiosk gives kiosk.logTestMonitorEvent a target to forward to.
  TestMonitorRelayTest()
      : test_monitor_(new FakeBrowser("http://testmonitor/", 2)) {
    FakeKiosk::Get().test_monitor_browser = test_monitor_;
  }

  // Process messages sent to the test-monitor main frame, in send order; returned by reference, so
  // each call sees the sends made so far.
  const std::vector<std::pair<CefProcessId, CefRefPtr<CefProcessMessage>>>&
  Sent() {
    return test_monitor_->fake_main_frame()->sent_messages();
  }

  CefRefPtr<FakeBrowser> test_monitor_;
};

// Each round runs the full relay: logTestMonitorEvent sends a renderer message and leaves its
// query open with the callback stored under the query id; loggedTestMonitorEvent with that id
// answers the stored query (true, or 4002 when success is false) and answers itself true. Ids 17
// and 18 keep the two rounds apart.
TEST_F(TestMonitorRelayTest, LogRelayAndAnswer) {
  for (const bool success : {true, false}) {
    const int64_t id = success ? 17 : 18;
    const auto logged = Send(
        "kiosk.logTestMonitorEvent:{\"testMonitorUrl\":\"https://tm.test/\","
        "\"event\":\"{\\\"a\\\":1}\",\"other\":2}",
        id);
    EXPECT_TRUE(logged->answers().empty());
    // Sent() accumulates across rounds, so the second round expects two messages and checks only
    // the last.
    ASSERT_EQ(Sent().size(), success ? 1u : 2u);
    const auto& [target, message] = Sent().back();
    EXPECT_EQ(target, PID_RENDERER);
    EXPECT_EQ(message->GetName().ToString(), "logTestMonitorEvent");
    CefRefPtr<CefListValue> args = message->GetArgumentList();
    // Three arguments: the URL, the event unescaped from its JSON string, and the query id; the
    // extra field "other" is dropped.
    ASSERT_EQ(args->GetSize(), 3u);
    EXPECT_EQ(args->GetString(0).ToString(), "https://tm.test/");
    EXPECT_EQ(args->GetString(1).ToString(), "{\"a\":1}");
    EXPECT_EQ(args->GetInt(2), id);

    // The answering query uses its own id, 99, so it cannot be mistaken for the stored entry.
    const auto answering = Send(
        "kiosk.loggedTestMonitorEvent:{\"query_id\":" + std::to_string(id) +
            ",\"success\":" + (success ? "true" : "false") + "}",
        99);
    EXPECT_EQ(answering->answer(), Success("true"));
    EXPECT_EQ(
        logged->answer(),
        success ? Success("true")
                : Failure(4002, "No connection could be made to TestMonitor"));

    // The entry is gone.
    EXPECT_EQ(Send("kiosk.loggedTestMonitorEvent:{\"query_id\":" +
                   std::to_string(id) + ",\"success\":true}")
                  ->answer(),
              Failure(4003, "Callback could not be found"));
  }
  // The handler writes two lines per forwarded event and none for the answering command.
  EXPECT_EQ(HandlerLines(),
            (std::vector<std::string>{
                "kiosk.logTestMonitorEvent", "g_testmonitor_client exists",
                "kiosk.logTestMonitorEvent", "g_testmonitor_client exists"}));
}

// The message argument is a 32-bit int: 4294967297 is 2^32 + 1, so it arrives as 1, and 0xffffffff
// arrives as -1. The stored key stays the full 64-bit id, so a reply naming 1 finds nothing while
// the full id is answered.
TEST_F(TestMonitorRelayTest, QueryIdIsCutToItsLow32Bits) {
  Send("kiosk.logTestMonitorEvent:{\"testMonitorUrl\":\"u\",\"event\":\"e\"}",
       4294967297);
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(Sent()[0].second->GetArgumentList()->GetInt(2), 1);
  Send("kiosk.logTestMonitorEvent:{\"testMonitorUrl\":\"u\",\"event\":\"e\"}",
       0xffffffffLL);
  EXPECT_EQ(Sent()[1].second->GetArgumentList()->GetInt(2), -1);

  // The full id is the key: the cut id finds nothing.
  EXPECT_EQ(
      Send("kiosk.loggedTestMonitorEvent:{\"query_id\":1,\"success\":true}")
          ->answer(),
      Failure(4003, "Callback could not be found"));
  EXPECT_EQ(Send("kiosk.loggedTestMonitorEvent:{\"query_id\":4294967297,"
                 "\"success\":true}")
                ->answer(),
            Success("true"));
}

// The entry is stored under -2; a reply whose query_id is 18446744073709551614, that is 2^64 - 2,
// still reaches it because the reply's unsigned value wraps to the signed key.
TEST_F(TestMonitorRelayTest, UnsignedIdAboveTheSignedRangeWraps) {
  Send("kiosk.logTestMonitorEvent:{\"testMonitorUrl\":\"u\",\"event\":\"e\"}",
       -2);
  EXPECT_EQ(Send("kiosk.loggedTestMonitorEvent:{\"query_id\":"
                 "18446744073709551614,\"success\":true}")
                ->answer(),
            Success("true"));
}

// A second log under id 5 overwrites the first entry: the reply answers only the second query, and
// the first stays unanswered.
TEST_F(TestMonitorRelayTest, SameIdReplacesTheStoredCallback) {
  const std::string log =
      "kiosk.logTestMonitorEvent:{\"testMonitorUrl\":\"u\",\"event\":\"e\"}";
  const auto first = Send(log, 5);
  const auto second = Send(log, 5);
  Send("kiosk.loggedTestMonitorEvent:{\"query_id\":5,\"success\":true}");
  EXPECT_TRUE(first->answers().empty());
  EXPECT_EQ(second->answer(), Success("true"));
}

// With no test-monitor browser the log query fails at once with 4001, nothing is stored, and the
// handler logs its "not exists" line instead of "exists".
TEST_F(TestMonitorRelayTest, WithoutTestMonitorBrowserFails4001) {
  FakeKiosk::Get().test_monitor_browser = nullptr;
  EXPECT_EQ(Send("kiosk.logTestMonitorEvent:{\"testMonitorUrl\":\"u\","
                 "\"event\":\"e\"}",
                 8)
                ->answer(),
            Failure(4001, "TestMonitor background browser doesn't exist"));
  EXPECT_TRUE(KioskMessageHandler::testMonitorLogEventCallbacks_.empty());
  EXPECT_EQ(HandlerLines(),
            (std::vector<std::string>{"kiosk.logTestMonitorEvent",
                                      "g_testmonitor_client not exists"}));
}

// A malformed relay request and the 1101 text it should produce.
struct RefusedRelayCase {
  std::string request;
  std::string message;
};

class RefusedRelayTest : public TestMonitorRelayTest,
                         public testing::WithParamInterface<RefusedRelayCase> {
};

// An entry under id 5 is stored first; each malformed request, sent as id 6, must fail without
// sending a message and without adding or removing entries, so the map still holds exactly the one
// entry.
TEST_P(RefusedRelayTest, Fails1101AndChangesNothing) {
  Send("kiosk.logTestMonitorEvent:{\"testMonitorUrl\":\"u\",\"event\":\"e\"}",
       5);
  const auto callback = Send(GetParam().request, 6);
  EXPECT_EQ(callback->answer(), Failure(1101, GetParam().message));
  EXPECT_EQ(Sent().size(), 1u);
  EXPECT_EQ(KioskMessageHandler::testMonitorLogEventCallbacks_.size(), 1u);
}

// event must be a string and both fields present, and a non-object is refused; query_id must be an
// integer, so 5.0 and "5" fail, and success must be a boolean. The echoed parameter is
// re-serialized, so in the second row the keys come out sorted, event before testMonitorUrl.
INSTANTIATE_TEST_SUITE_P(
    Requests,
    RefusedRelayTest,
    testing::Values(
        RefusedRelayCase{"kiosk.logTestMonitorEvent:{\"testMonitorUrl\":\"u\"}",
                         "Invalid parameter: {\"testMonitorUrl\":\"u\"}"},
        RefusedRelayCase{
            "kiosk.logTestMonitorEvent:{\"testMonitorUrl\":\"u\",\"event\":1}",
            "Invalid parameter: {\"event\":1,\"testMonitorUrl\":\"u\"}"},
        RefusedRelayCase{"kiosk.logTestMonitorEvent:\"u\"",
                         "Invalid parameter: \"u\""},
        RefusedRelayCase{
            "kiosk.loggedTestMonitorEvent:{\"query_id\":5.0,\"success\":true}",
            "Invalid parameter: {\"query_id\":5.0,\"success\":true}"},
        RefusedRelayCase{
            "kiosk.loggedTestMonitorEvent:{\"query_id\":\"5\",\"success\":"
            "true}",
            "Invalid parameter: {\"query_id\":\"5\",\"success\":true}"},
        RefusedRelayCase{
            "kiosk.loggedTestMonitorEvent:{\"query_id\":5,\"success\":1}",
            "Invalid parameter: {\"query_id\":5,\"success\":1}"},
        RefusedRelayCase{"kiosk.loggedTestMonitorEvent:{\"query_id\":5}",
                         "Invalid parameter: {\"query_id\":5}"},
        RefusedRelayCase{"kiosk.loggedTestMonitorEvent",
                         "Invalid parameter: null"}));

// Canceling the stored query does not erase its map entry: a later reply naming id 30 still
// answers true.
TEST_F(TestMonitorRelayTest, CanceledQueryKeepsItsEntry) {
  const auto logged = Send(
      "kiosk.logTestMonitorEvent:{\"testMonitorUrl\":\"u\",\"event\":\"e\"}",
      30);
  // Called through the CefMessageRouterBrowserSide::Handler reference, the interface through which
  // the router reports cancellations.
  CefMessageRouterBrowserSide::Handler& router_side = handler_;
  router_side.OnQueryCanceled(browser_, browser_->GetMainFrame(), 30);
  EXPECT_EQ(
      Send("kiosk.loggedTestMonitorEvent:{\"query_id\":30,\"success\":true}")
          ->answer(),
      Success("true"));
}

}  // namespace
