// Browsers, frames, hosts, query callbacks and a cookie manager that live in
// the test alone, and a router stand-in that offers a query to handlers the
// way the browser-side message router does.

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
#include "include/cef_client.h"
#include "include/cef_cookie.h"
#include "include/cef_frame.h"
#include "include/cef_urlrequest.h"
#include "include/wrapper/cef_message_router.h"

namespace bridge_test {

class FakeFrame : public CefFrame {
 public:
  FakeFrame(CefBrowser* browser, std::string url, bool is_main = true)
      : browser_(browser), url_(std::move(url)), is_main_(is_main) {}

  void set_url(const std::string& url) { url_ = url; }
  const std::vector<std::string>& loaded_urls() const { return loaded_urls_; }
  void clear_loaded_urls() { loaded_urls_.clear(); }
  void clear_sent_messages() { sent_messages_.clear(); }
  const std::vector<std::pair<CefProcessId, CefRefPtr<CefProcessMessage>>>&
  sent_messages() const {
    return sent_messages_;
  }

  bool IsValid() override { return true; }
  void Undo() override {}
  void Redo() override {}
  void Cut() override {}
  void Copy() override {}
  void Paste() override {}
  void PasteAndMatchStyle() override {}
  void Delete() override {}
  void SelectAll() override {}
  void ViewSource() override {}
  void GetSource(CefRefPtr<CefStringVisitor>) override {}
  void GetText(CefRefPtr<CefStringVisitor>) override {}
  void LoadRequest(CefRefPtr<CefRequest>) override {}
  void LoadURL(const CefString& url) override {
    loaded_urls_.push_back(url.ToString());
  }
  void ExecuteJavaScript(const CefString&, const CefString&, int) override {}
  bool IsMain() override { return is_main_; }
  bool IsFocused() override { return is_main_; }
  CefString GetName() override { return ""; }
  CefString GetIdentifier() override { return is_main_ ? "main" : "child"; }
  CefRefPtr<CefFrame> GetParent() override { return nullptr; }
  CefString GetURL() override { return url_; }
  CefRefPtr<CefBrowser> GetBrowser() override { return browser_; }
  CefRefPtr<CefV8Context> GetV8Context() override { return nullptr; }
  void VisitDOM(CefRefPtr<CefDOMVisitor>) override {}
  CefRefPtr<CefURLRequest> CreateURLRequest(
      CefRefPtr<CefRequest>,
      CefRefPtr<CefURLRequestClient>) override {
    return nullptr;
  }
  void SendProcessMessage(CefProcessId target,
                          CefRefPtr<CefProcessMessage> message) override {
    sent_messages_.emplace_back(target, message);
  }

 private:
  // The frame belongs to its browser, which outlives it in every test.
  CefBrowser* browser_;
  std::string url_;
  bool is_main_;
  std::vector<std::string> loaded_urls_;
  std::vector<std::pair<CefProcessId, CefRefPtr<CefProcessMessage>>>
      sent_messages_;

  IMPLEMENT_REFCOUNTING(FakeFrame);
};

class FakeBrowserHost : public CefBrowserHost {
 public:
  int try_close_requests() const { return try_close_requests_; }
  int close_requests() const { return close_requests_; }
  void set_zoom_level(double level) { zoom_level_ = level; }
  // Every level handed to SetZoomLevel, in order.
  const std::vector<double>& set_levels() const { return set_levels_; }

  CefRefPtr<CefBrowser> GetBrowser() override { return nullptr; }
  void CloseBrowser(bool) override { ++close_requests_; }
  bool TryCloseBrowser() override {
    ++try_close_requests_;
    return false;
  }
  bool IsReadyToBeClosed() override { return true; }
  void SetFocus(bool) override {}
  CefWindowHandle GetWindowHandle() override { return 0; }
  CefWindowHandle GetOpenerWindowHandle() override { return 0; }
  int GetOpenerIdentifier() override { return 0; }
  bool HasView() override { return false; }
  CefRefPtr<CefClient> GetClient() override { return nullptr; }
  CefRefPtr<CefRequestContext> GetRequestContext() override { return nullptr; }
  bool CanZoom(cef_zoom_command_t) override { return true; }
  void Zoom(cef_zoom_command_t) override {}
  double GetDefaultZoomLevel() override { return 0.0; }
  double GetZoomLevel() override { return zoom_level_; }
  void SetZoomLevel(double level) override {
    zoom_level_ = level;
    set_levels_.push_back(level);
  }
  void StartDownload(const CefString&) override {}
  void Print() override {}
  void Find(const CefString&, bool, bool, bool) override {}
  void StopFinding(bool) override {}
  void ShowDevTools(const CefWindowInfo&,
                    CefRefPtr<CefClient>,
                    const CefBrowserSettings&,
                    const CefPoint&) override {}
  void CloseDevTools() override {}
  bool HasDevTools() override { return false; }
  bool SendDevToolsMessage(const void*, size_t) override { return false; }
  int ExecuteDevToolsMethod(int,
                            const CefString&,
                            CefRefPtr<CefDictionaryValue>) override {
    return 0;
  }
  void ReplaceMisspelling(const CefString&) override {}
  void AddWordToDictionary(const CefString&) override {}
  bool IsWindowRenderingDisabled() override { return false; }
  void WasResized() override {}
  void WasHidden(bool) override {}
  void NotifyScreenInfoChanged() override {}
  void Invalidate(PaintElementType) override {}
  void SendExternalBeginFrame() override {}
  void SendKeyEvent(const CefKeyEvent&) override {}
  void SendMouseClickEvent(const CefMouseEvent&,
                           MouseButtonType,
                           bool,
                           int) override {}
  void SendMouseMoveEvent(const CefMouseEvent&, bool) override {}
  void SendMouseWheelEvent(const CefMouseEvent&, int, int) override {}
  void SendCaptureLostEvent() override {}
  void NotifyMoveOrResizeStarted() override {}
  int GetWindowlessFrameRate() override { return 30; }
  void SetWindowlessFrameRate(int) override {}
  void SetAudioMuted(bool) override {}
  bool IsAudioMuted() override { return false; }
  bool IsFullscreen() override { return false; }
  void ExitFullscreen(bool) override {}
  cef_runtime_style_t GetRuntimeStyle() override {
    return CEF_RUNTIME_STYLE_ALLOY;
  }

 private:
  int try_close_requests_ = 0;
  int close_requests_ = 0;
  double zoom_level_ = 0.0;
  std::vector<double> set_levels_;

  IMPLEMENT_REFCOUNTING(FakeBrowserHost);
};

// A browser whose main frame shows |url|; further frames can be added.
class FakeBrowser : public CefBrowser {
 public:
  explicit FakeBrowser(const std::string& url, int id = 1)
      : id_(id),
        host_(new FakeBrowserHost()),
        main_frame_(new FakeFrame(this, url)) {}

  FakeBrowserHost* fake_host() { return host_.get(); }
  FakeFrame* fake_main_frame() { return main_frame_.get(); }
  // A frame of this browser that is not the main frame.
  CefRefPtr<FakeFrame> AddFrame(const std::string& url) {
    CefRefPtr<FakeFrame> frame = new FakeFrame(this, url, false);
    frames_.push_back(frame);
    return frame;
  }
  void set_without_main_frame() { main_frame_ = nullptr; }

  bool IsValid() override { return true; }
  CefRefPtr<CefBrowserHost> GetHost() override { return host_; }
  bool CanGoBack() override { return false; }
  void GoBack() override {}
  bool CanGoForward() override { return false; }
  void GoForward() override {}
  bool IsLoading() override { return false; }
  void Reload() override {}
  void ReloadIgnoreCache() override {}
  void StopLoad() override {}
  int GetIdentifier() override { return id_; }
  bool IsSame(CefRefPtr<CefBrowser> that) override {
    return that && that->GetIdentifier() == id_;
  }
  bool IsPopup() override { return false; }
  bool HasDocument() override { return true; }
  CefRefPtr<CefFrame> GetMainFrame() override { return main_frame_; }
  CefRefPtr<CefFrame> GetFocusedFrame() override { return main_frame_; }
  CefRefPtr<CefFrame> GetFrameByIdentifier(const CefString&) override {
    return main_frame_;
  }
  CefRefPtr<CefFrame> GetFrameByName(const CefString&) override {
    return main_frame_;
  }
  size_t GetFrameCount() override { return 1 + frames_.size(); }
  void GetFrameIdentifiers(std::vector<CefString>& identifiers) override {
    identifiers.push_back("main");
  }
  void GetFrameNames(std::vector<CefString>& names) override {
    names.push_back(CefString());
  }

 private:
  int id_;
  CefRefPtr<FakeBrowserHost> host_;
  CefRefPtr<FakeFrame> main_frame_;
  std::vector<CefRefPtr<FakeFrame>> frames_;

  IMPLEMENT_REFCOUNTING(FakeBrowser);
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
