// Copyright 2026 The Tarnwell Kiosk Authors.
//
// A browser, host and frame that live in the test alone: every call does
// nothing or answers a fixed value, except the few that tests look at
// (identity, window handle, close requests, zoom levels, developer tools
// requests, URL, loaded URLs, process messages sent, further frames).
// Tests that need a call to behave otherwise derive from these classes.

#ifndef TESTS_SUPPORT_FAKE_BROWSER_H_
#define TESTS_SUPPORT_FAKE_BROWSER_H_

#include <string>
#include <utility>
#include <vector>

#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "include/cef_process_message.h"
#include "include/cef_urlrequest.h"
#include "include/cef_v8.h"

namespace testing_support {

class FakeBrowser;

class FakeFrame : public CefFrame {
 public:
  FakeFrame(CefBrowser* browser, std::string url, bool is_main = true)
      : browser_(browser), url_(std::move(url)), is_main_(is_main) {}

  using SentMessage = std::pair<CefProcessId, CefRefPtr<CefProcessMessage>>;

  void set_url(const std::string& url) { url_ = url; }
  const std::vector<std::string>& loaded_urls() const { return loaded_urls_; }
  void clear_loaded_urls() { loaded_urls_.clear(); }
  // Every message sent from this frame, with its target, in order.
  const std::vector<SentMessage>& sent_messages() const {
    return sent_messages_;
  }
  void clear_sent_messages() { sent_messages_.clear(); }

  bool IsValid() override { return true; }
  void Undo() override {}
  void Redo() override {}
  void Cut() override {}
  void Copy() override {}
  void Paste() override {}
  void PasteAndMatchStyle() override {}
  void Delete() override {}
  void SelectAll() override {}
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
  std::vector<SentMessage> sent_messages_;

  IMPLEMENT_REFCOUNTING(FakeFrame);
};

class FakeBrowserHost : public CefBrowserHost {
 public:
  explicit FakeBrowserHost(CefWindowHandle window = 0) : window_(window) {}

  void set_window(CefWindowHandle window) { window_ = window; }
  int close_requests() const { return close_requests_; }
  bool last_force_close() const { return last_force_close_; }
  int try_close_requests() const { return try_close_requests_; }
  int devtools_requests() const { return devtools_requests_; }
  // Sets the level without recording it as one the code under test set.
  void set_zoom_level(double level) { zoom_level_ = level; }
  // Every level handed to SetZoomLevel, in order.
  const std::vector<double>& set_levels() const { return set_levels_; }

  CefRefPtr<CefBrowser> GetBrowser() override { return nullptr; }
  void CloseBrowser(bool force_close) override {
    ++close_requests_;
    last_force_close_ = force_close;
  }
  bool TryCloseBrowser() override {
    ++try_close_requests_;
    return true;
  }
  bool IsReadyToBeClosed() override { return true; }
  void SetFocus(bool) override {}
  CefWindowHandle GetWindowHandle() override { return window_; }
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
  void ShowDevTools(const CefWindowInfo&,
                    CefRefPtr<CefClient>,
                    const CefBrowserSettings&,
                    const CefPoint&) override {
    ++devtools_requests_;
  }
  bool IsWindowRenderingDisabled() override { return false; }
  void WasResized() override {}
  bool IsFullscreen() override { return false; }
  cef_runtime_style_t GetRuntimeStyle() override {
    return CEF_RUNTIME_STYLE_ALLOY;
  }

 private:
  CefWindowHandle window_;
  int close_requests_ = 0;
  bool last_force_close_ = false;
  int try_close_requests_ = 0;
  int devtools_requests_ = 0;
  double zoom_level_ = 0.0;
  std::vector<double> set_levels_;

  IMPLEMENT_REFCOUNTING(FakeBrowserHost);
};

// A browser whose main frame shows |url|; further frames can be added.
class FakeBrowser : public CefBrowser {
 public:
  explicit FakeBrowser(int id,
                       CefWindowHandle window = 0,
                       const std::string& url = "")
      : FakeBrowser(new FakeBrowserHost(window), id, url) {}
  // A browser on a host the test made, e.g. one that mocks some calls.
  explicit FakeBrowser(CefRefPtr<FakeBrowserHost> host,
                       int id = 1,
                       const std::string& url = "")
      : id_(id),
        host_(std::move(host)),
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

}  // namespace testing_support

#endif  // TESTS_SUPPORT_FAKE_BROWSER_H_
