// Unit tests of the engine's pieces that need no Chromium: the pipe
// framing, the net error table, the process-message value encoding and the
// bridge script's options.

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "include/cef_process_message.h"
#include "include/cef_values.h"
#include "runtime/engine/bridge_script.h"
#include "runtime/engine/page_key_event.h"
#include "runtime/engine/devtools_pipe.h"
#include "runtime/engine/net_errors.h"
#include "runtime/engine/value_json.h"

namespace runtime::engine {
namespace {

// Two pipes joined into one DevToolsPipe end, with the far ends kept for
// the test: `peer_in` reads what the pipe sends, `peer_out` feeds it.
struct PipePair {
  // `to_peer` carries what the DevToolsPipe writes and `from_peer` what it reads; the pipe gets
  // one end of each and the test keeps the other two.
  PipePair() {
    int to_peer[2], from_peer[2];
    EXPECT_EQ(pipe(to_peer), 0);
    EXPECT_EQ(pipe(from_peer), 0);
    end = std::make_unique<DevToolsPipe>(from_peer[0], to_peer[1]);
    peer_in = to_peer[0];
    peer_out = from_peer[1];
  }
  // Only the two kept ends are closed here; `peer_out` is -1 when a test has already closed it, so
  // it is not closed twice.
  ~PipePair() {
    close(peer_in);
    if (peer_out >= 0) {
      close(peer_out);
    }
  }
  // A short write fails the test, but ASSERT_EQ here returns only from this helper, not from the
  // calling test.
  void Feed(const std::string& bytes) {
    ASSERT_EQ(write(peer_out, bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
  }
  std::unique_ptr<DevToolsPipe> end;
  int peer_in = -1;
  int peer_out = -1;
};

TEST(DevToolsPipeTest, SendsEachMessageWithItsNul) {
  PipePair pair;
  // Each Send adds a NUL after the message, so the peer reads 12 bytes: 8 for `{"id":1}`, a NUL, 2
  // for `{}` and a NUL. Both sends finish before the read, so one 64-byte read gets them both.
  ASSERT_TRUE(pair.end->Send("{\"id\":1}"));
  ASSERT_TRUE(pair.end->Send("{}"));
  char buffer[64];
  ssize_t n = read(pair.peer_in, buffer, sizeof(buffer));
  EXPECT_EQ(std::string(buffer, n), std::string("{\"id\":1}\0{}\0", 12));
}

TEST(DevToolsPipeTest, SplitsMessagesAtNulsAcrossReads) {
  PipePair pair;
  std::vector<std::string> messages;
  // These 12 bytes are the 7-byte `{"a":1}`, its NUL and 4 bytes of the next message. Read hands
  // on only the complete frame and keeps `{"b"` until the rest arrives. `messages` is appended to,
  // not cleared, as the second check shows.
  pair.Feed(std::string("{\"a\":1}\0{\"b\"", 12));
  EXPECT_EQ(pair.end->Read(messages), DevToolsPipe::ReadState::kOpen);
  EXPECT_EQ(messages, std::vector<std::string>{"{\"a\":1}"});
  pair.Feed(std::string(":2}\0\0", 5));  // an empty frame is skipped
  EXPECT_EQ(pair.end->Read(messages), DevToolsPipe::ReadState::kOpen);
  EXPECT_EQ(messages, (std::vector<std::string>{"{\"a\":1}", "{\"b\":2}"}));
}

TEST(DevToolsPipeTest, ReportsTheOtherSideClosing) {
  PipePair pair;
  std::vector<std::string> messages;
  // The 4-byte "last", a NUL and the 7-byte "partial" that has no NUL. After the writer closes,
  // Read reports kClosed, hands on "last" and drops "partial".
  pair.Feed(std::string("last\0partial", 12));
  close(pair.peer_out);
  pair.peer_out = -1;
  EXPECT_EQ(pair.end->Read(messages), DevToolsPipe::ReadState::kClosed);
  EXPECT_EQ(messages, std::vector<std::string>{"last"});
}

TEST(DevToolsPipeTest, SendFailsOnceTheReaderIsGone) {
  PipePair pair;
  close(pair.peer_in);
  // An open /dev/null descriptor leaves the destructor something valid to close, while the pipe
  // itself has no reader left.
  pair.peer_in = open("/dev/null", O_RDONLY);
  // With SIGPIPE ignored, writing to a pipe without a reader fails with EPIPE instead of ending
  // the test process. The second Send checks that later sends fail too.
  signal(SIGPIPE, SIG_IGN);
  EXPECT_FALSE(pair.end->Send("{}"));
  EXPECT_FALSE(pair.end->Send("{}"));
}

struct NetErrorCase {
  const char* text;
  int code;
};

class NetErrorTest : public ::testing::TestWithParam<NetErrorCase> {};

TEST_P(NetErrorTest, MapsChromiumsTextToCefsCode) {
  EXPECT_EQ(NetErrorCodeFromText(GetParam().text), GetParam().code);
}

// The "net::" prefix is optional: "ERR_CERT_AUTHORITY_INVALID" maps the same as with it. Empty
// text gives 0, and both an unknown ERR_ name and text of any other form give -2.
INSTANTIATE_TEST_SUITE_P(
    Table,
    NetErrorTest,
    ::testing::Values(NetErrorCase{"net::ERR_ABORTED", -3},
                      NetErrorCase{"net::ERR_CONNECTION_REFUSED", -102},
                      NetErrorCase{"net::ERR_NAME_NOT_RESOLVED", -105},
                      NetErrorCase{"ERR_CERT_AUTHORITY_INVALID", -202},
                      NetErrorCase{"net::ERR_TOO_MANY_REDIRECTS", -310},
                      NetErrorCase{"", 0},
                      NetErrorCase{"net::ERR_SOMETHING_NEW", -2},
                      NetErrorCase{"Load failed", -2}));

TEST(NetErrorTest, FailReasonsNameTheProtocolsReasons) {
  EXPECT_EQ(FetchErrorReasonForCode(-3), "Aborted");
  EXPECT_EQ(FetchErrorReasonForCode(-102), "ConnectionRefused");
  EXPECT_EQ(FetchErrorReasonForCode(-105), "NameNotResolved");
  // A code that has no name of its own, such as -999, falls back to "Failed".
  EXPECT_EQ(FetchErrorReasonForCode(-999), "Failed");
}

// Each kind of CEF value makes the round trip through MessageToJson and JsonToMessage. Entries 1
// and 2 hold the same number, 42, as an int and as a double, so the type checks show that the
// encoding keeps the two kinds apart.
TEST(ValueJsonTest, ProcessMessagesKeepTheirTypes) {
  auto message = CefProcessMessage::Create("probe");
  auto args = message->GetArgumentList();
  args->SetString(0, "text");
  args->SetInt(1, 42);
  args->SetDouble(2, 42.0);
  args->SetBool(3, true);
  args->SetNull(4);
  auto nested = CefListValue::Create();
  nested->SetInt(0, -1);
  args->SetList(5, nested);
  auto dict = CefDictionaryValue::Create();
  dict->SetString("k", "v");
  args->SetDictionary(6, dict);

  auto back = JsonToMessage(MessageToJson(message));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetName(), "probe");
  auto got = back->GetArgumentList();
  ASSERT_EQ(got->GetSize(), 7u);
  EXPECT_EQ(got->GetString(0), "text");
  EXPECT_EQ(got->GetType(1), VTYPE_INT);
  EXPECT_EQ(got->GetInt(1), 42);
  EXPECT_EQ(got->GetType(2), VTYPE_DOUBLE);
  EXPECT_EQ(got->GetBool(3), true);
  EXPECT_EQ(got->GetType(4), VTYPE_NULL);
  EXPECT_EQ(got->GetList(5)->GetInt(0), -1);
  EXPECT_EQ(got->GetDictionary(6)->GetString("k"), "v");
}

// Two inputs give no message at all: a top-level array, and a name that is not a string. In the
// argument list, an entry whose value does not fit its key, an entry with an unknown key and a
// bare number each become null, yet the list keeps all four entries.
TEST(ValueJsonTest, MalformedInputGivesNullsOrNoMessage) {
  EXPECT_FALSE(JsonToMessage(nlohmann::json::array()));
  EXPECT_FALSE(JsonToMessage({{"name", 5}}));
  auto message = JsonToMessage(
      {{"name", "m"},
       {"args", {{{"i", "not a number"}}, {{"x", 1}}, 3, {{"l", 7}}}}});
  ASSERT_TRUE(message);
  auto args = message->GetArgumentList();
  ASSERT_EQ(args->GetSize(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(args->GetType(i), VTYPE_NULL) << i;
  }
  // Missing index or wrong type: an empty value, never a crash.
  EXPECT_EQ(args->GetString(9), "");
  // GetInt on a null entry gives 0.
  EXPECT_EQ(args->GetInt(0), 0);
}

TEST(BridgeScriptTest, ListenersOnlyWhenAsked) {
  BridgeOptions options;
  // The functions are written into the script as JSON triples; kCheckQuery and kCheckCancel appear
  // as "query" and "cancel".
  options.functions = {{"cefQuery", 0, kCheckQuery},
                       {"cefQueryCancel", 0, kCheckCancel}};
  std::string plain = BridgeScript(options);
  EXPECT_NE(plain.find("[[\"cefQuery\",0,\"query\"],"
                       "[\"cefQueryCancel\",0,\"cancel\"]]"),
            std::string::npos);
  EXPECT_EQ(plain.find("contextmenu"), std::string::npos);
  EXPECT_EQ(plain.find("mouseup"), std::string::npos);
  options.suppress_context_menu = true;
  options.block_history_buttons = true;
  std::string both = BridgeScript(options);
  EXPECT_NE(both.find("contextmenu"), std::string::npos);
  EXPECT_NE(both.find("mouseup"), std::string::npos);
}

// The page gets the key's names as JSON: a name the key mapping gives can
// never turn into script of its own.
TEST(PageKeyEventScriptTest, CarriesTheKeyAsData) {
  // Control and Shift are down, so ctrlKey and shiftKey are true and altKey is false. The key text
  // holds a double quote, an apostrophe and a closing script tag, and it must come out as a JSON
  // string with only the double quote escaped. key_code 0x52 is written in decimal as 82.
  CefKeyEvent event;
  event.type = KEYEVENT_KEYUP;
  event.modifiers = EVENTFLAG_CONTROL_DOWN | EVENTFLAG_SHIFT_DOWN;
  keys::DomKeyboardEvent dom;
  dom.key = "\"'</script>";
  dom.code = "KeyR";
  dom.key_code = 0x52;
  const std::string script = PageKeyEventScript(event, dom);
  EXPECT_NE(script.find("\"type\":\"keyup\""), std::string::npos) << script;
  EXPECT_NE(script.find("\"key\":\"\\\"'</script>\""), std::string::npos)
      << script;
  EXPECT_NE(script.find("\"ctrlKey\":true"), std::string::npos);
  EXPECT_NE(script.find("\"shiftKey\":true"), std::string::npos);
  EXPECT_NE(script.find("\"altKey\":false"), std::string::npos);
  EXPECT_NE(script.find("\"keyCode\":82"), std::string::npos);
  // A raw key-down event is reported to the page as "keydown".
  event.type = KEYEVENT_RAWKEYDOWN;
  EXPECT_NE(PageKeyEventScript(event, dom).find("\"type\":\"keydown\""),
            std::string::npos);
}

TEST(BridgeScriptTest, CallTokenIsReadFromTheEndOfAnyText) {
  // 2147483650 does not fit in 32 bits, so the token needs int64_t. A lone surrogate escape and a
  // stray 0xff byte earlier in the text do not affect it. A missing or empty "tk", a value past
  // the int64 range, empty text, and text with no "tk" at all each give 0.
  const std::pair<std::string, int64_t> cases[] = {
      {R"({"k":"cefQuery","a":[],"tk":2147483650})", 2147483650},
      {"{\"k\":\"cefQuery\",\"a\":[\"\\ud800\xff\"],\"tk\":7}", 7},
      {R"({"k":"f","a":[]})", 0},
      {R"({"k":"f","a":[],"tk":})", 0},
      {R"("tk":12345678901234567890})", 0},
      {"", 0},
      {"12}", 0},
  };
  for (const auto& [text, token] : cases) {
    EXPECT_EQ(CallToken(text), token) << text;
  }
}

}  // namespace
}  // namespace runtime::engine
