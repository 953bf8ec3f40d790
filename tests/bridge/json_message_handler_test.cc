// The request grammar, the strict parameter parse, the failure replies, the
// "Handled message" and "UnhandledMessage" log lines and the sender check.

#include "src/kiosk/common/json_message_handler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/kiosk/message_handlers/query_sender.h"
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
using bridge_test::FakeFrame;
using bridge_test::LogFile;
using bridge_test::Route;
using bridge_test::Success;
using nlohmann::json;

// These are the file names the log entries carry: the base class writes "Handled message" lines
// and the unhandled handler writes "UnhandledMessage" lines.
constexpr char kBaseFile[] = "src/kiosk/common/json_message_handler.cc";
constexpr char kUnhandledFile[] =
    "src/kiosk/message_handlers/unhandled_message_handler.cc";

// Claims the names it is given, answers "ok" and remembers what it saw.
class ProbeHandler : public JsonMessageHandler {
 public:
  using JsonMessageHandler::OnQuery;

  // |names| are claimed with the answer "ok"; for |quiet_names| DoLogParameters says no, so the
  // base logs only the name, as the secret.cmd entry shows below.
  explicit ProbeHandler(std::vector<std::string> names,
                        std::vector<std::string> quiet_names = {})
      : names_(std::move(names)), quiet_names_(std::move(quiet_names)) {}

  // The JSON-level overload, reached only once the base has accepted the query. It records the
  // name and parameters and counts the call before deciding, so calls stays 0 only when the base
  // stopped the query first.
  bool OnQuery(scoped_refptr<CefBrowser>,
               scoped_refptr<CefFrame>,
               int64_t,
               const CefString&,
               const std::string& message_name,
               const json& parameters,
               bool,
               scoped_refptr<Callback> callback) override {
    seen_name = message_name;
    seen_parameters = parameters;
    ++calls;
    for (const std::string& name : names_) {
      if (name == message_name) {
        callback->Success("ok");
        return true;
      }
    }
    return false;
  }

  bool DoLogParameters(const std::string& message_name) override {
    for (const std::string& name : quiet_names_) {
      if (name == message_name) {
        return false;
      }
    }
    return true;
  }

  std::optional<std::string> seen_name;
  json seen_parameters;
  int calls = 0;

 private:
  std::vector<std::string> names_;
  std::vector<std::string> quiet_names_;
};

class JsonMessageHandlerTest : public testing::Test {
 protected:
  // Reset comes first so fields such as startup_url start from the header defaults; browser_'s
  // main frame is on the kiosk origin and so passes the sender check.
  JsonMessageHandlerTest()
      : browser_(new FakeBrowser(std::string(shared::kTestOrigin) +
                                 "student/index.html")) {
    FakeKiosk::Reset();
  }

  // Offers |request| to the handlers in order like bridge_test::Route, using browser_'s main frame
  // when none is given.
  CefRefPtr<FakeCallback> Send(
      const std::vector<CefMessageRouterBrowserSide::Handler*>& handlers,
      const CefString& request,
      CefRefPtr<CefFrame> frame = nullptr) {
    CefRefPtr<FakeCallback> callback = new FakeCallback();
    if (!frame) {
      frame = browser_->GetMainFrame();
    }
    // Query ids are unique in the process, as the router's are.
    static int64_t last_query_id = 100;
    // Ids must differ between sends because the base logs a refused sender once per query id; the
    // static counter keeps them distinct across tests too.
    const int64_t query_id = ++last_query_id;
    for (auto* handler : handlers) {
      if (handler->OnQuery(browser_, frame, query_id, request, false,
                           callback)) {
        return callback;
      }
    }
    callback->Failure(-1, "The query has been canceled");
    return callback;
  }

  LogFile log_;
  CefRefPtr<FakeBrowser> browser_;
};

struct SplitCase {
  std::string request;
  std::string name;        // what the handler sees
  std::string parameters;  // as compact JSON
};

class RequestSplitTest : public JsonMessageHandlerTest,
                         public testing::WithParamInterface<SplitCase> {};

// Each case claims only the expected name, so an "ok" answer also proves that the split name
// matched exactly.
TEST_P(RequestSplitTest, HandlerSeesNameAndParameters) {
  ProbeHandler probe({GetParam().name});
  const auto callback = Send({&probe}, GetParam().request);
  EXPECT_EQ(callback->answer(), Success("ok"));
  ASSERT_TRUE(probe.seen_name);
  EXPECT_EQ(*probe.seen_name, GetParam().name);
  EXPECT_EQ(ToCompactJson(probe.seen_parameters), GetParam().parameters);
}

// The request splits at its first colon: "a:\"1:2\"" gives name a. Without a colon the parameters
// are null, and the name keeps any spaces ("kiosk.version :{}" names "kiosk.version "). Whitespace
// around the JSON is allowed. Integers keep the full signed and unsigned 64-bit ranges;
// 123456789012345678901 exceeds both and becomes a double. 5.0 stays a float, and object keys come
// out sorted.
INSTANTIATE_TEST_SUITE_P(
    Requests,
    RequestSplitTest,
    testing::Values(
        SplitCase{"kiosk.version", "kiosk.version", "null"},
        SplitCase{"kiosk.version:null", "kiosk.version", "null"},
        SplitCase{"zoom.zoomIn: 0.25 ", "zoom.zoomIn", "0.25"},
        SplitCase{"kiosk.version :{}", "kiosk.version ", "{}"},
        SplitCase{" kiosk.version", " kiosk.version", "null"},
        SplitCase{":1", "", "1"},
        SplitCase{"a:\"1:2\"", "a", "\"1:2\""},
        SplitCase{"n:true", "n", "true"},
        SplitCase{"n:\"x\"", "n", "\"x\""},
        SplitCase{"n:18446744073709551615", "n", "18446744073709551615"},
        SplitCase{"n:-9223372036854775808", "n", "-9223372036854775808"},
        // Beyond 64 bits: a double.
        SplitCase{"n:123456789012345678901", "n", "1.2345678901234568e+20"},
        SplitCase{"n:5.0", "n", "5.0"},
        SplitCase{"n:{\"b\":1,\"a\":\"x\"}", "n", "{\"a\":\"x\",\"b\":1}"},
        SplitCase{"n:\"\\u00e9\\u0000\"", "n", "\"\xc3\xa9\\u0000\""},
        SplitCase{"n:\t[ 1 , 2 ]\n", "n", "[1,2]"}));

struct RefusedCase {
  std::string request;
  std::string message;
};

class UnparsableParameterTest
    : public JsonMessageHandlerTest,
      public testing::WithParamInterface<RefusedCase> {};

// The text after the first colon must be strict JSON; otherwise the query fails with 1101 and that
// text before any handler runs and before anything is logged, the unhandled handler included.
TEST_P(UnparsableParameterTest, FailsWith1101AndLogsNothing) {
  // The base answers before any name test: the handler is never called.
  ProbeHandler probe({"n", "a"});
  UnhandledMessageHandler unhandled;
  const auto callback = Send({&probe, &unhandled}, GetParam().request);
  EXPECT_EQ(callback->answer(), Failure(1101, GetParam().message));
  EXPECT_EQ(probe.calls, 0);
  EXPECT_TRUE(log_.Texts().empty());
}

// Refused cases: an empty parameter, extra text after a value, single quotes, comments, trailing
// commas, numbers beyond double range, an escaped lone surrogate, NaN and an unclosed object. The
// unknown.name case shows that the refusal does not depend on the name.
INSTANTIATE_TEST_SUITE_P(
    Requests,
    UnparsableParameterTest,
    testing::Values(
        RefusedCase{"n:", "Unable to parse parameter: "},
        RefusedCase{"a:1:2", "Unable to parse parameter: 1:2"},
        RefusedCase{"unknown.name:1:2", "Unable to parse parameter: 1:2"},
        RefusedCase{"n:'x'", "Unable to parse parameter: 'x'"},
        RefusedCase{"n:1 // note", "Unable to parse parameter: 1 // note"},
        RefusedCase{"n:/* c */ 1", "Unable to parse parameter: /* c */ 1"},
        RefusedCase{"n:[1,]", "Unable to parse parameter: [1,]"},
        RefusedCase{"n:1 2", "Unable to parse parameter: 1 2"},
        RefusedCase{"n:1e400", "Unable to parse parameter: 1e400"},
        RefusedCase{"n:-1e400", "Unable to parse parameter: -1e400"},
        RefusedCase{"n:\"\\ud800\"", "Unable to parse parameter: \"\\ud800\""},
        RefusedCase{"n:NaN", "Unable to parse parameter: NaN"},
        RefusedCase{"n:{\"a\":1", "Unable to parse parameter: {\"a\":1"}));

// Nesting is counted in brackets: 512 opening plus 512 closing is the deepest accepted, and 513
// fails with 1101 and the whole text.
TEST_F(JsonMessageHandlerTest, NestingUpTo512LevelsParses) {
  ProbeHandler probe({"n"});
  const std::string deep = std::string(512, '[') + std::string(512, ']');
  EXPECT_EQ(Send({&probe}, "n:" + deep)->answer(), Success("ok"));

  const std::string deeper = std::string(513, '[') + std::string(513, ']');
  EXPECT_EQ(Send({&probe}, "n:" + deeper)->answer(),
            Failure(1101, "Unable to parse parameter: " + deeper));

  // Brackets inside strings do not count.
  const std::string in_string =
      "[\"" + std::string(600, '[') + "\\\"" + std::string(600, '{') + "\"]";
  // One string holding 600 '[', an escaped quote and 600 '{' is a single level: the escaped quote
  // does not end the string.
  EXPECT_EQ(Send({&probe}, "n:" + in_string)->answer(), Success("ok"));

  // Far too deep for any stack: refused without a crash.
  const std::string huge(1 << 20, '[');
  // 1 << 20 = 1048576 unclosed brackets; only the failure code is compared.
  EXPECT_EQ(Send({&probe}, "n:" + huge)->answer()->code, 1101);
}

// A UTF-16 request with an unpaired surrogate is still parsed: the bad unit reaches the handler as
// three replacement bytes between a and b.
TEST_F(JsonMessageHandlerTest, RequestThatIsNotUtf16IsCarriedWithReplacements) {
  ProbeHandler probe({"n"});
  std::u16string request = u"n:\"a";
  request.push_back(static_cast<char16_t>(0xd800));  // unpaired surrogate
  request += u"b\"";
  EXPECT_EQ(Send({&probe}, CefString(request))->answer(), Success("ok"));
  EXPECT_EQ(probe.seen_parameters, json("a\xef\xbf\xbd"
                                        "b"));
}

// OnInvalidParameter fails with the given code and "Invalid parameter: " plus compact JSON with
// sorted keys; an absent parameter shows as null, and 2.0 keeps its decimal point.
TEST_F(JsonMessageHandlerTest, InvalidParameterShowsCompactSortedJson) {
  class Refuser : public ProbeHandler {
   public:
    Refuser() : ProbeHandler({}) {}
    bool OnQuery(scoped_refptr<CefBrowser>,
                 scoped_refptr<CefFrame>,
                 int64_t,
                 const CefString&,
                 const std::string& name,
                 const json& parameters,
                 bool,
                 scoped_refptr<Callback> callback) override {
      return OnInvalidParameter(name, parameters, callback, 1101);
    }
  } refuser;
  EXPECT_EQ(Send({&refuser}, "n:{ \"b\": 1, \"a\": \"x\" }")->answer(),
            Failure(1101, "Invalid parameter: {\"a\":\"x\",\"b\":1}"));
  EXPECT_EQ(Send({&refuser}, "n")->answer(),
            Failure(1101, "Invalid parameter: null"));
  EXPECT_EQ(Send({&refuser}, "n:[1.5,2.0,\"\\u00e9\"]")->answer(),
            Failure(1101, "Invalid parameter: [1.5,2.0,\"\xc3\xa9\"]"));
}

// ToCompactJson replaces bytes that are not UTF-8 rather than failing, both a stray byte inside a
// string and a lead byte with nothing after it.
TEST_F(JsonMessageHandlerTest, CompactJsonReplacesBytesThatAreNotUtf8) {
  EXPECT_EQ(ToCompactJson(json("a\xff"
                               "b")),
            "\"a\xef\xbf\xbd"
            "b\"");
  EXPECT_EQ(ToCompactJson(json::array({"\xc3"})), "[\"\xef\xbf\xbd\"]");
}

// Only the queries the probe claims are logged, once each, by the base: the name, a colon and the
// compact parameters, or just the name for a quiet name. The unclaimed not.claimed query adds no
// line.
TEST_F(JsonMessageHandlerTest, ClaimedQueryLogsHandledMessage) {
  ProbeHandler probe({"kiosk.version", "secret.cmd"}, {"secret.cmd"});
  Send({&probe}, "kiosk.version:{\"x\":1}");
  Send({&probe}, "secret.cmd:{\"password\":\"hunter2\"}");
  Send({&probe}, "not.claimed:1");

  const auto entries = log_.Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].file, kBaseFile);
  EXPECT_EQ(entries[0].text, "Handled message: kiosk.version:{\"x\":1}");
  EXPECT_EQ(entries[1].file, kBaseFile);
  EXPECT_EQ(entries[1].text, "Handled message: secret.cmd");
  // The quiet parameters appear nowhere in the log file, not merely not in the entry text.
  EXPECT_EQ(log_.Content().find("hunter2"), std::string::npos);
}

// UnhandledMessageHandler logs each query offered to it. The empty request and unknown.name end in
// the -1 cancel failure, and when it comes first, known is still claimed by the probe after it.
TEST_F(JsonMessageHandlerTest, UnclaimedQueryIsLoggedAndCanceled) {
  ProbeHandler probe({"known"});
  UnhandledMessageHandler unhandled;
  EXPECT_EQ(Send({&probe, &unhandled}, "")->answer(),
            Failure(-1, "The query has been canceled"));
  EXPECT_EQ(Send({&probe, &unhandled}, "unknown.name:{}")->answer(),
            Failure(-1, "The query has been canceled"));
  // Logged by the unhandled-query handler when it comes before the one that
  // claims the query.
  EXPECT_EQ(Send({&unhandled, &probe}, "known")->answer(), Success("ok"));

  const auto entries = log_.Entries();
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].file, kUnhandledFile);
  EXPECT_EQ(entries[0].text, "UnhandledMessage: ");
  EXPECT_EQ(entries[1].text, "UnhandledMessage: unknown.name:{}");
  EXPECT_EQ(entries[2].text, "UnhandledMessage: known");
  // The order follows the handler order: the unhandled line precedes the base's line for the same
  // query.
  EXPECT_EQ(entries[3].text, "Handled message: known");
}

// The binary-buffer OnQuery overload, reached through the base reference, declines the query.
TEST_F(JsonMessageHandlerTest, BinaryQueriesAreNeverClaimed) {
  ProbeHandler probe({"n"});
  CefMessageRouterBrowserSide::Handler& handler = probe;
  EXPECT_FALSE(handler.OnQuery(browser_, browser_->GetMainFrame(), 1,
                               CefRefPtr<const CefBinaryBuffer>(), false,
                               new FakeCallback()));
}

// The kiosk web origin, as Chromium writes it.
const std::string kKioskOrigin(shared::kTestOrigin,
                               std::strlen(shared::kTestOrigin) - 1);

// A frame's URL and the security origin its document told (empty: none).
struct SenderCase {
  std::string kind;
  std::string url;
  // The origin the frame's document told; an empty value puts the frame on a browser that told
  // none.
  std::string document_origin;
  bool accepted;
  std::string origin;  // as logged when refused
};

// Prints only the label so that failure output stays short.
void PrintTo(const SenderCase& sender, std::ostream* out) {
  *out << sender.kind;
}

class SenderCheckTest : public JsonMessageHandlerTest,
                        public testing::WithParamInterface<SenderCase> {};

// The handlers are ordered so the claiming one comes last: a refused query must be stopped before
// the JSON overload of any of them, and the unhandled handler must not log it either.
TEST_P(SenderCheckTest, OnlyDocumentsOfKioskOriginsMayAsk) {
  // Set explicitly because the start-page cases are accepted by matching this URL's origin.
  FakeKiosk::Get().startup_url = "https://start.tarnwell.test/student";
  ProbeHandler first({"kiosk.version"});
  ProbeHandler second({});
  UnhandledMessageHandler unhandled;
  // A browser whose frames never told their documents' origins.
  CefRefPtr<testing_support::FakeBrowser> silent =
      new testing_support::FakeBrowser(9, 0, GetParam().url);
  // The sender check goes by the document's told origin, not the frame URL: a kiosk URL on the
  // silent browser is refused and logged as null.
  CefRefPtr<FakeFrame> frame =
      GetParam().document_origin.empty()
          ? silent->AddFrame(GetParam().url)
          : browser_->AddFrame(GetParam().url, GetParam().document_origin);

  const auto callback = Send({&second, &unhandled, &first},
                             "kiosk.version:{\"token\":\"s3cr3t\"}", frame);
  if (GetParam().accepted) {
    EXPECT_EQ(callback->answer(), Success("ok"));
    return;
  }
  EXPECT_EQ(callback->answer(), Failure(-1, "The query has been canceled"));
  // Zero calls means the query was stopped before either probe's JSON overload.
  EXPECT_EQ(first.calls + second.calls, 0);
  // One line for the three handlers, naming the origin and nothing else.
  EXPECT_EQ(log_.Texts(),
            std::vector<std::string>{"Page query refused from origin " +
                                     GetParam().origin});
  // Neither the parameter value nor the message name is written for a refused query.
  EXPECT_EQ(log_.Content().find("s3cr3t"), std::string::npos);
  EXPECT_EQ(log_.Content().find("kiosk.version"), std::string::npos);
}

// Accepted: the kiosk origin, whatever path, query or fragment the URL has; the startup URL's
// origin, also written with an uppercase host and the default port 443; and about:blank,
// about:srcdoc and blob: frames whose documents inherited the kiosk origin. Refused: opaque null
// origins, foreign origins even behind about:blank, http instead of https, another port, and a
// host that only starts with the startup host.
INSTANTIATE_TEST_SUITE_P(
    Frames,
    SenderCheckTest,
    testing::Values(
        SenderCase{"kiosk page", std::string(kKioskOrigin) + "/x/y.html?q#f",
                   kKioskOrigin, true, ""},
        SenderCase{"start page", "https://start.tarnwell.test/student",
                   "https://start.tarnwell.test", true, ""},
        SenderCase{"start origin written otherwise",
                   "https://start.tarnwell.test/other",
                   "https://START.tarnwell.test:443", true, ""},
        SenderCase{"about:blank of the kiosk page", "about:blank", kKioskOrigin,
                   true, ""},
        SenderCase{"srcdoc of the kiosk page", "about:srcdoc", kKioskOrigin,
                   true, ""},
        SenderCase{"blob: of the kiosk page",
                   "blob:" + std::string(kKioskOrigin) + "/8c1f-uuid",
                   kKioskOrigin, true, ""},
        SenderCase{"sandboxed kiosk page",
                   std::string(kKioskOrigin) + "/student", "null", false,
                   "null"},
        SenderCase{"about:blank of a sandboxed page", "about:blank", "null",
                   false, "null"},
        SenderCase{"data: page", "data:text/html,<p>hi</p>", "null", false,
                   "null"},
        SenderCase{"foreign page", "https://evil.test/student",
                   "https://evil.test", false, "https://evil.test"},
        SenderCase{"about:blank of a foreign page", "about:blank",
                   "https://evil.test", false, "https://evil.test"},
        SenderCase{"start host over http", "http://start.tarnwell.test/student",
                   "http://start.tarnwell.test", false,
                   "http://start.tarnwell.test"},
        SenderCase{"start host on another port",
                   "https://start.tarnwell.test:8443/student",
                   "https://start.tarnwell.test:8443", false,
                   "https://start.tarnwell.test:8443"},
        SenderCase{"start host as a prefix",
                   "https://start.tarnwell.test.evil.test/",
                   "https://start.tarnwell.test.evil.test", false,
                   "https://start.tarnwell.test.evil.test"},
        SenderCase{"kiosk URL of a document that never told its origin",
                   std::string(kKioskOrigin) + "/student", "", false, "null"}),
    [](const testing::TestParamInfo<SenderCase>& info) {
      // Names by index because the labels hold spaces, which test names do not allow.
      return "Case" + std::to_string(info.index);
    });

// A query with no frame is declined and left unanswered.
TEST_F(JsonMessageHandlerTest, QueryWithoutFrameIsRefused) {
  ProbeHandler probe({"n"});
  CefRefPtr<FakeCallback> callback = new FakeCallback();
  EXPECT_FALSE(
      static_cast<CefMessageRouterBrowserSide::Handler&>(probe).OnQuery(
          browser_, nullptr, 7, "n", false, callback));
  EXPECT_TRUE(callback->answers().empty());
}

// Three offers of query 41 from a foreign frame write one line, and query 42 writes a second, so
// refusals are logged per query id, not per offer.
TEST_F(JsonMessageHandlerTest, RefusedSenderIsLoggedOncePerQuery) {
  ProbeHandler probe({"n"});
  CefRefPtr<FakeFrame> frame = browser_->AddFrame("https://evil.test/");
  CefRefPtr<FakeCallback> callback = new FakeCallback();
  CefMessageRouterBrowserSide::Handler& handler = probe;
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(handler.OnQuery(browser_, frame, 41, "n", false, callback));
  }
  EXPECT_FALSE(handler.OnQuery(browser_, frame, 42, "n", false, callback));
  EXPECT_EQ(log_.Texts().size(), 2u);
}

// GetURLOrigin lowercases the scheme and host, drops the default ports 443 and 80 but keeps 8080,
// and gives null for text that is not a URL and for file URLs.
TEST(URLOriginTest, OriginsOfURLs) {
  EXPECT_EQ(GetURLOrigin("https://a.test/x"), "https://a.test");
  EXPECT_EQ(GetURLOrigin("https://a.test:443/x"), "https://a.test");
  EXPECT_EQ(GetURLOrigin("http://a.test:80/x"), "http://a.test");
  EXPECT_EQ(GetURLOrigin("http://a.test:8080/x"), "http://a.test:8080");
  EXPECT_EQ(GetURLOrigin("HTTPS://A.TEST/"), "https://a.test");
  EXPECT_EQ(GetURLOrigin("not a url"), "null");
  EXPECT_EQ(GetURLOrigin("file:///etc/passwd"), "null");
}

}  // namespace
