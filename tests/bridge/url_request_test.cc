// The background request with cookies, against a local HTTP server on
// 127.0.0.1 (http_test_server.py) that each test starts.

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "include/cef_request.h"
#include "include/cef_response.h"
#include "src/kiosk/common/url_request_client.h"
#include "src/kiosk/common/url_request_util.h"
#include "src/kiosk/message_handlers/kiosk_message_handler.h"
#include "src/shared/resource_util.h"
#include "tests/bridge/fake_kiosk.h"
#include "tests/bridge/fakes.h"
#include "tests/bridge/log_file.h"

// Handed to posix_spawn so the server process gets the test's own environment.
extern char** environ;

namespace {

using bridge_test::FakeCookieManager;
using namespace std::chrono_literals;

// The server, from its start to the end of the test.
class HttpServer {
 public:
  HttpServer() {
    // to_server carries the test's writes into the server's stdin, and from_server carries the
    // server's stdout back to the test.
    int to_server[2];
    int from_server[2];
    // With O_CLOEXEC the original pipe ends close when the child execs, and only the dup2 copies
    // on stdin and stdout stay open in it. That is why the server sees end of file once the test
    // closes stdin_.
    if (pipe2(to_server, O_CLOEXEC) != 0 ||
        pipe2(from_server, O_CLOEXEC) != 0) {
      // If a pipe cannot be made, the object keeps pid 0, stdin -1 and port 0. Each test that
      // needs the server checks port() against 0.
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_server[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, from_server[1], STDOUT_FILENO);
    char* argv[] = {const_cast<char*>(BRIDGE_PYTHON3),
                    const_cast<char*>(BRIDGE_HTTP_SERVER), nullptr};
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv, environ) != 0) {
      pid_ = 0;
    }
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to drop its copy of the child's stdout end. Otherwise a server that dies
    // before printing would never produce end of file, and the loop would block forever.
    close(to_server[0]);
    close(from_server[1]);
    // The write end stays open for the server's whole life, and closing it is the only stop signal
    // the server gets.
    stdin_ = to_server[1];
    // The first line is the port.
    std::string line;
    char c;
    // The read takes one byte at a time up to the first newline and blocks until the server
    // prints. For example, "40123\n" gives line "40123".
    while (read(from_server[0], &c, 1) == 1 && c != '\n') {
      line += c;
    }
    close(from_server[0]);
    // An empty line, from a server that never started or exited early, leaves the port at 0.
    port_ = line.empty() ? 0 : std::stoi(line);
  }
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;
  ~HttpServer() {
    if (stdin_ >= 0) {
      close(stdin_);  // the server ends when its input closes
    }
    if (pid_ > 0) {
      int status;
      // Blocks until the server has seen end of file and exited, so no server process outlives its
      // test.
      waitpid(pid_, &status, 0);
    }
  }

  int port() const { return port_; }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  pid_t pid_ = 0;
  int stdin_ = -1;
  int port_ = 0;
};

// What a request's receiver heard.
struct Outcome {
  // Guards every field below, because the handler writes them on the request's thread while the
  // test reads them.
  std::mutex mutex;
  std::condition_variable done;
  // Callbacks are counted rather than flagged so a test can tell a repeated callback from a single
  // one.
  int completions = 0;
  int failures = 0;
  std::string body;
  // Whether the byte just past the body handed to the handler is '\0'.
  bool nul_terminated = false;
  // Starts true and is overwritten by whichever callback runs.
  bool on_io_thread = true;

  // Returns true once any callback has arrived and false on timeout. The predicate also covers a
  // notify that came before the wait began.
  bool Wait(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex);
    return done.wait_for(lock, timeout,
                         [this] { return completions + failures > 0; });
  }
};

class RecordingHandler : public URLRequestHandler {
 public:
  explicit RecordingHandler(std::shared_ptr<Outcome> outcome)
      : outcome_(std::move(outcome)) {}

  // data[size] is read below, so this handler depends on the client passing one byte past the
  // body.
  void URLRequestComplete(scoped_refptr<CefURLRequest>,
                          const unsigned char* data,
                          int size) override {
    std::lock_guard<std::mutex> lock(outcome_->mutex);
    ++outcome_->completions;
    // The copy is by length, so embedded NUL bytes survive, which the testMonitor test relies on.
    outcome_->body.assign(reinterpret_cast<const char*>(data), size);
    outcome_->nul_terminated = data[size] == '\0';
    outcome_->on_io_thread = CefCurrentlyOn(TID_IO);
    outcome_->done.notify_all();
  }
  void URLRequestFailure(scoped_refptr<CefURLRequest>) override {
    std::lock_guard<std::mutex> lock(outcome_->mutex);
    ++outcome_->failures;
    outcome_->on_io_thread = CefCurrentlyOn(TID_IO);
    outcome_->done.notify_all();
  }

 private:
  // The outcome is shared, so it stays valid for the test even if the client and this handler
  // outlive Fetch.
  std::shared_ptr<Outcome> outcome_;
};

class URLRequestTest : public testing::Test {
 protected:
  // Clears the fake kiosk's state so nothing from an earlier test carries over.
  URLRequestTest() { FakeKiosk::Reset(); }

  // Sends a GET for |url| with |cookies| and waits for the outcome.
  std::shared_ptr<Outcome> Fetch(
      const std::string& url,
      std::vector<FakeCookieManager::Cookie> cookies = {},
      URLRequestLimits limits = URLRequestLimits(),
      CefRefPtr<CefRequest> request = nullptr) {
    // The outcome is made before the client so that the handler and the caller share it.
    auto outcome = std::make_shared<Outcome>();
    // A request the caller passes in is reused, so the caller can inspect the headers the request
    // ended up with.
    if (!request) {
      request = CefRequest::Create();
    }
    request->SetURL(url);
    CefRefPtr<URLRequestClient> client = new URLRequestClient(
        std::make_unique<RecordingHandler>(outcome), limits);
    // The given cookies are served by a fake manager, and the bool tells whether the request was
    // started.
    EXPECT_TRUE(CreateURLRequestWithCookies(
        request, client, new FakeCookieManager(std::move(cookies))));
    // The 20 s bound turns a callback that never comes into a failure instead of a hang, and the
    // URL shows which fetch it was.
    EXPECT_TRUE(outcome->Wait(20s)) << url;
    return outcome;
  }

  bridge_test::LogFile log_;
  // Declared after log_, so the server is built after the log and shut down before it.
  HttpServer server_;
};

TEST_F(URLRequestTest, StatusOkHandsOverTheBody) {
  // A port of 0 means the server did not start, so every later step would be meaningless.
  ASSERT_NE(server_.port(), 0);
  auto outcome = Fetch(server_.Url("/body/abc"));
  EXPECT_EQ(outcome->completions, 1);
  EXPECT_EQ(outcome->failures, 0);
  EXPECT_EQ(outcome->body, "abc");
  EXPECT_TRUE(outcome->nul_terminated);
  EXPECT_TRUE(outcome->on_io_thread);

  // An empty body still comes with a NUL after it.
  outcome = Fetch(server_.Url("/empty"));
  EXPECT_EQ(outcome->completions, 1);
  EXPECT_EQ(outcome->body, "");
  EXPECT_TRUE(outcome->nul_terminated);
}

TEST_F(URLRequestTest, BodyInPiecesIsJoinedInOrder) {
  // The server sends the body in 25 pieces, "p0;" through "p24;", and they must arrive joined in
  // order.
  const auto outcome = Fetch(server_.Url("/pieces/25"));
  std::string expected;
  for (int i = 0; i < 25; ++i) {
    expected += "p" + std::to_string(i) + ";";
  }
  EXPECT_EQ(outcome->completions, 1);
  EXPECT_EQ(outcome->body, expected);
}

class FailedRequestTest : public URLRequestTest,
                          public testing::WithParamInterface<std::string> {};

// Any final status other than 200 counts as a failure. The redirect case shows that the status
// after following the redirect is the one judged.
TEST_P(FailedRequestTest, AnythingButStatus200Fails) {
  const auto outcome = Fetch(server_.Url(GetParam()));
  EXPECT_EQ(outcome->failures, 1);
  EXPECT_EQ(outcome->completions, 0);
  EXPECT_TRUE(outcome->on_io_thread);
}

INSTANTIATE_TEST_SUITE_P(Statuses,
                         FailedRequestTest,
                         testing::Values("/status/201",
                                         "/status/204",
                                         "/status/404",
                                         "/status/500",
                                         "/redirect?to=/status/404"));

TEST_F(URLRequestTest, ConnectionErrorFails) {
  // A port that nobody listens on: bind one, then let it go.
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  close(probe);
  const auto outcome =
      Fetch("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) +
            "/body/x");
  EXPECT_EQ(outcome->failures, 1);
}

// The third field marks a cookie as http-only. The server echoes the Cookie header, joined with ";
// " in the manager's order.
TEST_F(URLRequestTest, CookiesOfTheURLAreSentHttpOnlyIncluded) {
  const auto outcome =
      Fetch(server_.Url("/cookie"),
            {{"a", "1", false}, {"session", "s3", true}, {"b", "2", false}});
  EXPECT_EQ(outcome->body, "a=1; session=s3; b=2");
}

// Header names are matched exactly, so both "Cookie" entries give way to one, while lowercase
// "cookie" and X-Other are kept.
TEST_F(URLRequestTest, CookieHeaderReplacesTheCallersOnes) {
  CefRefPtr<CefRequest> request = CefRequest::Create();
  CefRequest::HeaderMap headers;
  headers.insert({"Cookie", "old=1"});
  headers.insert({"Cookie", "old=2"});
  headers.insert({"cookie", "lower=3"});
  headers.insert({"X-Other", "kept"});
  request->SetHeaderMap(headers);
  Fetch(server_.Url("/cookie"), {{"a", "1", false}}, URLRequestLimits(),
        request);

  request->GetHeaderMap(headers);
  std::vector<std::pair<std::string, std::string>> seen;
  for (const auto& [name, value] : headers) {
    seen.emplace_back(name.ToString(), value.ToString());
  }
  // The header map's order is not fixed, so the pairs are sorted. In byte order "Cookie" <
  // "X-Other" < "cookie".
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(
      seen,
      (std::vector<std::pair<std::string, std::string>>{
          {"Cookie", "a=1"}, {"X-Other", "kept"}, {"cookie", "lower=3"}}));
}

// With no cookies the header is still set, as an empty value, rather than removed.
TEST_F(URLRequestTest, WithoutCookiesTheHeaderIsEmpty) {
  CefRefPtr<CefRequest> request = CefRequest::Create();
  Fetch(server_.Url("/body/x"), {}, URLRequestLimits(), request);
  CefRequest::HeaderMap headers;
  request->GetHeaderMap(headers);
  ASSERT_EQ(headers.count("Cookie"), 1u);
  EXPECT_EQ(headers.find("Cookie")->second.ToString(), "");
}

TEST_F(URLRequestTest, CookiesDoNotFollowARedirectToAnotherOrigin) {
  HttpServer other;
  ASSERT_NE(other.port(), 0);
  const std::vector<FakeCookieManager::Cookie> cookies = {{"a", "1", true}};

  auto outcome =
      Fetch(server_.Url("/redirect?to=" + other.Url("/cookie")), cookies);
  EXPECT_EQ(outcome->completions, 1);
  EXPECT_EQ(outcome->body, "<none>");

  // A redirect within the same origin keeps the cookie.
  outcome = Fetch(server_.Url("/redirect?to=/cookie"), cookies);
  EXPECT_EQ(outcome->completions, 1);
  EXPECT_EQ(outcome->body, "a=1");
}

// The cap is inclusive: exactly 100000 bytes succeed, while 100001 fail.
TEST_F(URLRequestTest, BodyBeyondTheCapFails) {
  URLRequestLimits limits;
  limits.max_body_size = 100000;
  auto outcome = Fetch(server_.Url("/bytes/100000"), {}, limits);
  EXPECT_EQ(outcome->completions, 1);
  EXPECT_EQ(outcome->body.size(), 100000u);

  outcome = Fetch(server_.Url("/bytes/100001"), {}, limits);
  EXPECT_EQ(outcome->failures, 1);
  EXPECT_EQ(outcome->completions, 0);
}

// 64 MiB is 67108864 bytes, and the fetch asks for one byte more.
TEST_F(URLRequestTest, DefaultCapIs64MiB) {
  EXPECT_EQ(URLRequestLimits().max_body_size, 64u * 1024 * 1024);
  const auto outcome =
      Fetch(server_.Url("/bytes/" + std::to_string(64 * 1024 * 1024 + 1)));
  EXPECT_EQ(outcome->failures, 1);
}

// /hang never answers. Failing well within 15 s, far below the 60000 ms default, shows that the
// 300 ms limit was applied.
TEST_F(URLRequestTest, RequestThatTakesTooLongFails) {
  EXPECT_EQ(URLRequestLimits().timeout_ms, 60000);
  URLRequestLimits limits;
  limits.timeout_ms = 300;
  const auto start = std::chrono::steady_clock::now();
  const auto outcome = Fetch(server_.Url("/hang"), {}, limits);
  EXPECT_EQ(outcome->failures, 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
}

// Keeps the visitor until told to let it go.
class SlowCookieManager : public FakeCookieManager {
 public:
  SlowCookieManager() : FakeCookieManager({}) {}
  // Keeps the visitor and reports success, so the visit stays open until Finish.
  bool VisitUrlCookies(const CefString&,
                       bool,
                       CefRefPtr<CefCookieVisitor> visitor) override {
    held_ = visitor;
    return true;
  }
  // Delivers one cookie, late=1, as index 0 of a total of 1, then drops the manager's reference to
  // the visitor.
  void Finish() {
    CefCookie cookie;
    CefString(&cookie.name) = "late";
    CefString(&cookie.value) = "1";
    bool delete_cookie = false;
    held_->Visit(cookie, 0, 1, delete_cookie);
    held_ = nullptr;
  }

 private:
  CefRefPtr<CefCookieVisitor> held_;
};

TEST_F(URLRequestTest, RequestLeavesOnlyOnceTheVisitHasEnded) {
  auto outcome = std::make_shared<Outcome>();
  CefRefPtr<CefRequest> request = CefRequest::Create();
  request->SetURL(server_.Url("/cookie"));
  CefRefPtr<SlowCookieManager> manager = new SlowCookieManager();
  ASSERT_TRUE(CreateURLRequestWithCookies(
      request,
      new URLRequestClient(std::make_unique<RecordingHandler>(outcome)),
      manager));
  // While the visit is held open no request goes out, so no callback can come within 500 ms.
  EXPECT_FALSE(outcome->Wait(500ms));
  manager->Finish();
  ASSERT_TRUE(outcome->Wait(20s));
  EXPECT_EQ(outcome->body, "late=1");
}

TEST_F(URLRequestTest, WithoutCookieManagerNothingIsSent) {
  auto outcome = std::make_shared<Outcome>();
  CefRefPtr<CefRequest> request = CefRequest::Create();
  request->SetURL(server_.Url("/body/x"));
  // With no cookie manager the call returns false and no callback ever fires.
  EXPECT_FALSE(CreateURLRequestWithCookies(
      request,
      new URLRequestClient(std::make_unique<RecordingHandler>(outcome)),
      nullptr));
  EXPECT_FALSE(outcome->Wait(300ms));
}

// The client on its own: slots, joining and the success rule.

class FakeURLRequest : public CefURLRequest {
 public:
  // An http_status of 0 or less leaves the request with no response object, so GetResponse returns
  // null.
  FakeURLRequest(Status status, int http_status) : status_(status) {
    if (http_status > 0) {
      response_ = CefResponse::Create();
      response_->SetStatus(http_status);
    }
  }
  int cancels() const { return cancels_; }

  CefRefPtr<CefRequest> GetRequest() override { return nullptr; }
  CefRefPtr<CefURLRequestClient> GetClient() override { return nullptr; }
  Status GetRequestStatus() override { return status_; }
  ErrorCode GetRequestError() override { return ERR_NONE; }
  CefRefPtr<CefResponse> GetResponse() override { return response_; }
  bool ResponseWasCached() override { return false; }
  // Only counts calls, so a test can check how often the client cancelled.
  void Cancel() override { ++cancels_; }

 private:
  Status status_;
  CefRefPtr<CefResponse> response_;
  int cancels_ = 0;

  IMPLEMENT_REFCOUNTING(FakeURLRequest);
};

// buffer_size is read after each piece. With one piece per slot, the 11th piece doubles 10 to 20
// and the 21st doubles 20 to 40.
TEST(URLRequestClientTest, SlotsDoubleAndPiecesJoinInArrivalOrder) {
  auto outcome = std::make_shared<Outcome>();
  CefRefPtr<URLRequestClient> client =
      new URLRequestClient(std::make_unique<RecordingHandler>(outcome));
  CefRefPtr<FakeURLRequest> request = new FakeURLRequest(UR_SUCCESS, 200);
  std::vector<int> sizes;
  std::string expected;
  for (int i = 0; i < 25; ++i) {
    const std::string piece = std::to_string(i) + ",";
    expected += piece;
    client->OnDownloadData(request, piece.data(), piece.size());
    sizes.push_back(client->buffer_size());
  }
  EXPECT_EQ(sizes[9], 10);
  EXPECT_EQ(sizes[10], 20);
  EXPECT_EQ(sizes[19], 20);
  EXPECT_EQ(sizes[20], 40);
  EXPECT_EQ(sizes[24], 40);
  client->OnRequestComplete(request);
  EXPECT_EQ(outcome->completions, 1);
  EXPECT_EQ(outcome->body, expected);
  // Handing the body over leaves the client with an empty buffer.
  EXPECT_EQ(client->buffer_size(), 0);
}

struct StatusCase {
  cef_urlrequest_status_t status;
  int http_status;  // 0: no response
  bool success;
};

class SuccessRuleTest : public testing::TestWithParam<StatusCase> {};

// Whatever the case, exactly one callback arrives, even though completion is signalled twice.
TEST_P(SuccessRuleTest, OnlyStatusSuccessWith200Succeeds) {
  auto outcome = std::make_shared<Outcome>();
  CefRefPtr<URLRequestClient> client =
      new URLRequestClient(std::make_unique<RecordingHandler>(outcome));
  CefRefPtr<FakeURLRequest> request =
      new FakeURLRequest(GetParam().status, GetParam().http_status);
  client->OnDownloadData(request, "body", 4);
  client->OnRequestComplete(request);
  // A second completion is not passed on.
  client->OnRequestComplete(request);
  EXPECT_EQ(outcome->completions, GetParam().success ? 1 : 0);
  EXPECT_EQ(outcome->failures, GetParam().success ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Outcomes,
                         SuccessRuleTest,
                         testing::Values(StatusCase{UR_SUCCESS, 200, true},
                                         StatusCase{UR_SUCCESS, 201, false},
                                         StatusCase{UR_SUCCESS, 0, false},
                                         StatusCase{UR_FAILED, 200, false},
                                         StatusCase{UR_CANCELED, 200, false},
                                         StatusCase{UR_IO_PENDING, 200,
                                                    false}));

// After 5 bytes of an 8-byte cap, a piece claiming SIZE_MAX bytes cannot fit. It must cancel the
// request once, and completion then reports failure.
TEST(URLRequestClientTest, OversizedPieceCancelsWithoutCopying) {
  auto outcome = std::make_shared<Outcome>();
  URLRequestLimits limits;
  limits.max_body_size = 8;
  CefRefPtr<URLRequestClient> client =
      new URLRequestClient(std::make_unique<RecordingHandler>(outcome), limits);
  CefRefPtr<FakeURLRequest> request = new FakeURLRequest(UR_SUCCESS, 200);
  client->OnDownloadData(request, "12345", 5);
  // A length that no buffer could hold; nothing is read from it.
  client->OnDownloadData(request, "", static_cast<size_t>(-1));
  EXPECT_EQ(request->cancels(), 1);
  client->OnRequestComplete(request);
  EXPECT_EQ(outcome->failures, 1);
}

// "kiosk.testMonitor" through the kiosk handler, with the browser's cookie
// manager (which has no cookies while no browser runs).

TEST_F(URLRequestTest, TestMonitorAnswersWithTheRawBody) {
  // A browser at the test origin, which the kiosk handler serves.
  CefRefPtr<bridge_test::FakeBrowser> browser =
      new bridge_test::FakeBrowser(std::string(shared::kTestOrigin));
  KioskMessageHandler handler;
  // The URL is wrapped in JSON quotes as the command's parameter and routed with query id 1.
  auto send = [&](const std::string& url) {
    return bridge_test::Route({&handler}, browser, browser->GetMainFrame(), 1,
                              "kiosk.testMonitor:\"" + url + "\"")
        ->WaitForAnswer(20s);
  };
  // %22 and %00 are the URL escapes of '"' and NUL. The server returns them raw, so the answer
  // carries 5 bytes including the NUL.
  EXPECT_EQ(send(server_.Url("/body/a%22b%00c")),
            bridge_test::Success(std::string("a\"b\0c", 5)));
  EXPECT_EQ(send(server_.Url("/empty")), bridge_test::Success(""));
  // A non-200 reply becomes error 1300.
  EXPECT_EQ(send(server_.Url("/status/404")),
            bridge_test::Failure(1300, "Request failed"));
  // The kiosk logs nothing of it but the base's line.
  for (const auto& entry : log_.Entries()) {
    // Only entries from files under src/ are checked, since test helpers may log too.
    if (entry.file.starts_with("src/")) {
      EXPECT_TRUE(entry.text.starts_with("Handled message: kiosk.testMonitor:"))
          << entry.text;
    }
  }
}

}  // namespace
