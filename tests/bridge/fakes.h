// Query callbacks and a cookie manager that live in the test alone, the
// shared browser, frame and host fakes under the names these tests use, and a
// router stand-in that offers a query to handlers the way the browser-side
// message router does.

#ifndef TESTS_BRIDGE_FAKES_H_
#define TESTS_BRIDGE_FAKES_H_

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "include/cef_browser.h"
#include "include/cef_cookie.h"
#include "include/cef_frame.h"
#include "include/wrapper/cef_message_router.h"
#include "src/kiosk/message_handlers/query_sender.h"
#include "tests/support/fake_browser.h"

namespace bridge_test {

using testing_support::FakeBrowserHost;
using testing_support::FakeFrame;

// A browser whose main frame shows |url|; further frames can be added.
// Each frame's document has told its origin, as the renderer does: the
// URL's, unless the test names another.
class FakeBrowser : public testing_support::FakeBrowser {
 public:
  explicit FakeBrowser(const std::string& url, int id = 1)
      : testing_support::FakeBrowser(id, 0, url) {
    RememberDocumentOrigin(id, "main", GetURLOrigin(url));
  }

  CefRefPtr<FakeFrame> AddFrame(const std::string& url,
                                const std::string& origin = "") {
    CefRefPtr<FakeFrame> frame = testing_support::FakeBrowser::AddFrame(url);
    RememberDocumentOrigin(GetIdentifier(), frame->GetIdentifier().ToString(),
                           origin.empty() ? GetURLOrigin(url) : origin);
    return frame;
  }
};

// One answer given to a query.
struct Answer {
  bool success = false;
  std::string text;  // the success text or the failure message
  int code = 0;      // failure code; 0 for a success

  bool operator==(const Answer&) const = default;
};

inline Answer Success(std::string text) {
  return Answer{true, std::move(text), 0};
}
inline Answer Failure(int code, std::string message) {
  return Answer{false, std::move(message), code};
}
inline std::ostream& operator<<(std::ostream& out, const Answer& answer) {
  if (answer.success) {
    return out << "Success(\"" << answer.text << "\")";
  }
  return out << "Failure(" << answer.code << ", \"" << answer.text << "\")";
}

// Records every answer; may be answered from any thread.
class FakeCallback : public CefMessageRouterBrowserSide::Callback {
 public:
  void Success(const CefString& response) override {
    Add(Answer{true, response.ToString(), 0});
  }
  void Success(const void* data, size_t size) override {
    Add(Answer{true, std::string(static_cast<const char*>(data), size), 0});
  }
  void Failure(int error_code, const CefString& error_message) override {
    Add(Answer{false, error_message.ToString(), error_code});
  }

  std::vector<Answer> answers() {
    std::lock_guard<std::mutex> lock(mutex_);
    return answers_;
  }
  // The only answer, or none when the query has not been answered (or was
  // answered more than once, which the test then sees in answers()).
  std::optional<Answer> answer() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (answers_.size() != 1) {
      return std::nullopt;
    }
    return answers_.front();
  }
  // Waits until the query has been answered at least once.
  std::optional<Answer> WaitForAnswer(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!answered_.wait_for(lock, timeout,
                            [this] { return !answers_.empty(); })) {
      return std::nullopt;
    }
    return answers_.front();
  }

 private:
  void Add(Answer answer) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      answers_.push_back(std::move(answer));
    }
    answered_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable answered_;
  std::vector<Answer> answers_;

  IMPLEMENT_REFCOUNTING(FakeCallback);
};

// Offers a query to |handlers| in order until one claims it, as the message
// router does; a query that none claims is failed with -1. Returns the
// query's callback.
inline CefRefPtr<FakeCallback> Route(
    const std::vector<CefMessageRouterBrowserSide::Handler*>& handlers,
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    int64_t query_id,
    const std::string& request) {
  CefRefPtr<FakeCallback> callback = new FakeCallback();
  const CefString request_text(request);
  for (CefMessageRouterBrowserSide::Handler* handler : handlers) {
    if (handler->OnQuery(browser, frame, query_id, request_text, false,
                         callback)) {
      return callback;
    }
  }
  callback->Failure(-1, "The query has been canceled");
  return callback;
}

// The cookies of one URL, visited in order, as a cookie manager would.
class FakeCookieManager : public CefCookieManager {
 public:
  struct Cookie {
    std::string name;
    std::string value;
    bool httponly = false;
  };

  explicit FakeCookieManager(std::vector<Cookie> cookies)
      : cookies_(std::move(cookies)) {}

  // The URLs whose cookies were asked for.
  const std::vector<std::string>& visited_urls() const { return urls_; }

  bool VisitAllCookies(CefRefPtr<CefCookieVisitor>) override { return false; }
  bool VisitUrlCookies(const CefString& url,
                       bool include_http_only,
                       CefRefPtr<CefCookieVisitor> visitor) override {
    urls_.push_back(url.ToString());
    int index = 0;
    for (const Cookie& cookie : cookies_) {
      if (cookie.httponly && !include_http_only) {
        continue;
      }
      CefCookie cef_cookie;
      CefString(&cef_cookie.name) = cookie.name;
      CefString(&cef_cookie.value) = cookie.value;
      cef_cookie.httponly = cookie.httponly;
      bool delete_cookie = false;
      if (!visitor->Visit(cef_cookie, index++,
                          static_cast<int>(cookies_.size()), delete_cookie)) {
        break;
      }
    }
    return true;
  }
  bool SetCookie(const CefString&,
                 const CefCookie&,
                 CefRefPtr<CefSetCookieCallback>) override {
    return false;
  }
  bool DeleteCookies(const CefString&,
                     const CefString&,
                     CefRefPtr<CefDeleteCookiesCallback>) override {
    return false;
  }
  bool FlushStore(CefRefPtr<CefCompletionCallback>) override { return false; }

 private:
  std::vector<Cookie> cookies_;
  std::vector<std::string> urls_;

  IMPLEMENT_REFCOUNTING(FakeCookieManager);
};

}  // namespace bridge_test

#endif  // TESTS_BRIDGE_FAKES_H_
