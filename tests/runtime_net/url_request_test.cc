// CefURLRequest against a local HTTP server (test_server.py on a free port
// of 127.0.0.1), with the runtime's UI and IO threads running.

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "include/cef_request.h"
#include "include/cef_response.h"
#include "include/cef_urlrequest.h"
#include "runtime/core/threads.h"
#include "runtime/wrapper/function_task.h"

namespace runtime::net {
namespace {

using std::chrono::milliseconds;

// Runs test_server.py; its port is known once the constructor returns.
class TestServer {
 public:
  // Child stdin and stdout are wired to two pipes. The parent reads the child's first line as the
  // port number. On any failure port_ stays 0, and the fixture's SetUp then stops the test.
  TestServer() {
    int to_child[2];
    int from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) {
      // Leaves pid_ at -1 and stdin_fd_ at -1, so the destructor has nothing to close or kill.
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      // The script reads its standard input and prints its port on standard output, so the pipe
      // ends replace fds 0 and 1.
      dup2(to_child[0], 0);
      dup2(from_child[1], 1);
      close(to_child[1]);
      close(from_child[0]);
      execlp("python3", "python3", TEST_SERVER_SCRIPT, nullptr);
      // Reached only if exec fails. _exit keeps the forked copy from running the test process's
      // exit handlers or flushing its buffers a second time.
      _exit(127);
    }
    // Closing the parent's copy of the pipe's write end matters: if the child dies without
    // printing, fgets then sees end-of-file instead of blocking forever.
    close(to_child[0]);
    close(from_child[1]);
    stdin_fd_ = to_child[1];
    FILE* output = fdopen(from_child[0], "r");
    // One line, such as "43121\n", fits easily in 32 bytes. atoi turns it into 43121; text that is
    // not a number gives 0.
    char line[32] = {};
    if (output && fgets(line, sizeof(line), output)) {
      port_ = std::atoi(line);
    }
    if (output) {
      fclose(output);
    }
  }

  // Closing stdin first lets the server stop on its own. SIGTERM then covers a server that has
  // not, and waitpid reaps the child so no zombie remains.
  ~TestServer() {
    if (stdin_fd_ >= 0) {
      close(stdin_fd_);  // the server ends when its input closes
    }
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

  int port() const { return port_; }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  int port_ = 0;
};

// A port on which nothing listens.
int UnusedPort() {
  // sin_port is left 0, so bind gets a free port chosen by the kernel. getsockname reads that port
  // back, and close releases it before anything listens on it.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  socklen_t length = sizeof(address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// Records what the request tells its client, and on which thread.
class RecordingClient : public CefURLRequestClient {
 public:
  // Completion can only be observed through WaitForCompletion, which waits on done_ under the same
  // mutex.
  void OnRequestComplete(CefRefPtr<CefURLRequest> request) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++completions_;
    status_ = request->GetRequestStatus();
    error_ = request->GetRequestError();
    response_ = request->GetResponse();
    // Accumulated with &=, so a single callback on the wrong thread leaves the flag false for the
    // rest of the test.
    on_client_thread_ &= CefCurrentlyOn(thread_);
    done_.notify_all();
  }
  void OnUploadProgress(CefRefPtr<CefURLRequest>, int64_t, int64_t) override {}
  // Keeps only the latest byte count; the total is ignored.
  void OnDownloadProgress(CefRefPtr<CefURLRequest>,
                          int64_t current,
                          int64_t) override {
    std::lock_guard<std::mutex> lock(mutex_);
    last_progress_ = current;
  }
  // Chunks are kept separately so tests can check both their count and their joined content.
  void OnDownloadData(CefRefPtr<CefURLRequest> request,
                      const void* data,
                      size_t length) override {
    std::lock_guard<std::mutex> lock(mutex_);
    chunks_.emplace_back(static_cast<const char*>(data), length);
    on_client_thread_ &= CefCurrentlyOn(thread_);
    // Cancelling from inside the data callback is the path CancelEndsTheRequestOnce exercises.
    if (cancel_on_data_) {
      request->Cancel();
    }
  }
  // Returning false declines to supply credentials.
  bool GetAuthCredentials(bool,
                          const CefString&,
                          int,
                          const CefString&,
                          const CefString&,
                          CefRefPtr<CefAuthCallback>) override {
    return false;
  }

  // The predicate covers a completion that happened before the wait began, as well as spurious
  // wake-ups. The result is false only when the timeout expires first.
  bool WaitForCompletion(milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return done_.wait_for(lock, timeout, [this] { return completions_ > 0; });
  }

  // Joins the chunks in arrival order, under the lock, because callbacks may still be appending.
  std::string body() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string result;
    for (const auto& chunk : chunks_) {
      result += chunk;
    }
    return result;
  }

  std::mutex mutex_;
  std::condition_variable done_;
  // Fetch creates every request on TID_IO, so that is where the callbacks are expected.
  CefThreadId thread_ = TID_IO;
  int completions_ = 0;
  cef_urlrequest_status_t status_ = UR_UNKNOWN;
  cef_errorcode_t error_ = ERR_NONE;
  CefRefPtr<CefResponse> response_;
  std::vector<std::string> chunks_;
  int64_t last_progress_ = 0;
  bool on_client_thread_ = true;
  bool cancel_on_data_ = false;

  IMPLEMENT_REFCOUNTING(RecordingClient);
};

// The runtime's threads run once for the whole program: once stopped they
// refuse every task.
class RuntimeThreads : public ::testing::Environment {
 public:
  // StopThreads is called only in TearDown, after every test, because stopped threads refuse every
  // later task.
  void SetUp() override { core::StartThreads(/*with_workers=*/true); }
  void TearDown() override { core::StopThreads(); }
};
// gtest takes ownership of the environment. The pointer is kept only so that registration runs
// during static initialization, before main.
const auto* const kRuntimeThreads =
    ::testing::AddGlobalTestEnvironment(new RuntimeThreads);

class URLRequestTest : public ::testing::Test {
 protected:
  // A port of 0 means the server never reported one, so every test using the fixture fails right
  // away.
  void SetUp() override { ASSERT_GT(server_.port(), 0) << "no test server"; }

  // Starts a GET on the IO thread, as the kiosk's background request does.
  CefRefPtr<RecordingClient> Fetch(const std::string& url,
                                   CefRequest::HeaderMap headers = {},
                                   bool cancel_on_data = false) {
    CefRefPtr<RecordingClient> client = new RecordingClient;
    client->cancel_on_data_ = cancel_on_data;
    CefRefPtr<CefRequest> request = CefRequest::Create();
    request->SetURL(url);
    request->SetMethod("GET");
    request->SetHeaderMap(headers);
    // The request is created on the IO thread, not on the test thread. Storing it in request_
    // keeps it referenced after the posted task ends.
    PostFunction(TID_IO, [this, request, client] {
      request_ = CefURLRequest::Create(request, client, nullptr);
    });
    return client;
  }

  TestServer server_;
  CefRefPtr<CefURLRequest> request_;
};

TEST_F(URLRequestTest, GetsStatusHeadersAndBody) {
  CefRefPtr<RecordingClient> client = Fetch(server_.Url("/hello"));
  // ASSERT so a request that never completes does not lead to reading fields that were never
  // filled in.
  ASSERT_TRUE(client->WaitForCompletion(milliseconds(10000)));
  EXPECT_EQ(client->completions_, 1);
  EXPECT_EQ(client->status_, UR_SUCCESS);
  EXPECT_EQ(client->error_, ERR_NONE);
  EXPECT_EQ(client->body(), "hello world");
  EXPECT_TRUE(client->on_client_thread_);
  // The body "hello world" is 11 bytes, so the last progress report equals the whole length.
  EXPECT_EQ(client->last_progress_, 11);
  ASSERT_TRUE(client->response_);
  EXPECT_EQ(client->response_->GetStatus(), 200);
  EXPECT_EQ(client->response_->GetStatusText().ToString(), "OK");
  EXPECT_EQ(client->response_->GetMimeType().ToString(), "text/plain");
  EXPECT_EQ(client->response_->GetCharset().ToString(), "utf-8");
  EXPECT_EQ(client->response_->GetHeaderByName("X-Test").ToString(), "yes");
}

// A 404 is still a completed transfer: the status is UR_SUCCESS, and the HTTP status and body come
// through the response.
TEST_F(URLRequestTest, NotFoundIsATransportSuccess) {
  CefRefPtr<RecordingClient> client = Fetch(server_.Url("/missing"));
  ASSERT_TRUE(client->WaitForCompletion(milliseconds(10000)));
  EXPECT_EQ(client->status_, UR_SUCCESS);
  ASSERT_TRUE(client->response_);
  EXPECT_EQ(client->response_->GetStatus(), 404);
  EXPECT_EQ(client->response_->GetStatusText().ToString(), "Not Found");
  EXPECT_EQ(client->body(), "not here");
}

TEST_F(URLRequestTest, DeliversTheBodyInChunksInOrder) {
  CefRefPtr<RecordingClient> client = Fetch(server_.Url("/chunks"));
  ASSERT_TRUE(client->WaitForCompletion(milliseconds(10000)));
  EXPECT_EQ(client->status_, UR_SUCCESS);
  EXPECT_EQ(client->body(), "first,second,third");
  // At least two chunks confirm that the body really arrived in pieces and that body() joins them
  // in order.
  EXPECT_GE(client->chunks_.size(), 2u);
}

// A Cookie header set by the caller, across a redirect.
struct RedirectCase {
  const char* path;
  const char* expected_cookie;
};

class URLRequestRedirectTest
    : public URLRequestTest,
      public ::testing::WithParamInterface<RedirectCase> {};

// The body is the Cookie value the final target received, or "(none)". A caller-set Cookie header
// must survive a same-origin redirect and be dropped on a cross-origin one.
TEST_P(URLRequestRedirectTest, CookieOnlyFollowsToTheSameOrigin) {
  CefRequest::HeaderMap headers;
  headers.emplace("Cookie", "session=secret");
  CefRefPtr<RecordingClient> client =
      Fetch(server_.Url(GetParam().path), headers);
  ASSERT_TRUE(client->WaitForCompletion(milliseconds(10000)));
  EXPECT_EQ(client->status_, UR_SUCCESS);
  ASSERT_TRUE(client->response_);
  EXPECT_EQ(client->response_->GetStatus(), 200);
  EXPECT_EQ(client->body(), GetParam().expected_cookie);
}

INSTANTIATE_TEST_SUITE_P(
    Origins,
    URLRequestRedirectTest,
    ::testing::Values(RedirectCase{"/redirect-same", "session=secret"},
                      RedirectCase{"/redirect-cross", "(none)"}));

// UnusedPort gives a port nobody listens on, so the connection is refused and no data arrives.
TEST_F(URLRequestTest, RefusedConnectionFails) {
  CefRefPtr<RecordingClient> client =
      Fetch("http://127.0.0.1:" + std::to_string(UnusedPort()) + "/anything");
  ASSERT_TRUE(client->WaitForCompletion(milliseconds(10000)));
  EXPECT_EQ(client->status_, UR_FAILED);
  EXPECT_EQ(client->error_, ERR_CONNECTION_REFUSED);
  EXPECT_TRUE(client->chunks_.empty());
}

// file and ftp are recognised but not allowed, gopher is not recognised, and text with no scheme
// is not a URL. Each case fails with its own error code. The timeout is shorter because no network
// traffic is expected.
TEST_F(URLRequestTest, OtherSchemesFailAtOnce) {
  const struct {
    const char* url;
    cef_errorcode_t error;
  } cases[] = {
      {"file:///etc/passwd", ERR_DISALLOWED_URL_SCHEME},
      {"ftp://127.0.0.1/x", ERR_DISALLOWED_URL_SCHEME},
      {"gopher://127.0.0.1/x", ERR_UNKNOWN_URL_SCHEME},
      {"not a url", ERR_INVALID_URL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    CefRefPtr<RecordingClient> client = Fetch(c.url);
    ASSERT_TRUE(client->WaitForCompletion(milliseconds(5000)));
    EXPECT_EQ(client->status_, UR_FAILED);
    EXPECT_EQ(client->error_, c.error);
    // Even an immediate failure must report completion exactly once.
    EXPECT_EQ(client->completions_, 1);
  }
}

TEST_F(URLRequestTest, CancelEndsTheRequestOnce) {
  // The server sends one byte, then stalls: the client cancels on the data.
  CefRefPtr<RecordingClient> client =
      Fetch(server_.Url("/slow"), {}, /*cancel_on_data=*/true);
  ASSERT_TRUE(client->WaitForCompletion(milliseconds(5000)));
  // The short wait gives a second, unwanted completion callback time to arrive before the count is
  // checked.
  std::this_thread::sleep_for(milliseconds(200));
  EXPECT_EQ(client->completions_, 1);
  EXPECT_EQ(client->status_, UR_CANCELED);
  EXPECT_EQ(client->error_, ERR_ABORTED);
  // Only the one byte sent before the server stalls is delivered, because the cancel happens
  // inside the data callback.
  EXPECT_EQ(client->body(), "x");
}

}  // namespace
}  // namespace runtime::net
