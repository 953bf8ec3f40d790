// Copyright 2026 The Tarnwell Kiosk Authors.
//
// A browser, host and frame that live in the test alone: every call does
// nothing or answers a fixed value, except the few that tests look at
// (identity, window handle, close requests, zoom, URL, loaded URLs).

#ifndef TESTS_SUPPORT_FAKE_BROWSER_H_
#define TESTS_SUPPORT_FAKE_BROWSER_H_

#include <string>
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

  void set_url(const std::string& url) { url_ = url; }
  const std::vector<std::string>& loaded_urls() const { return loaded_urls_; }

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
  void SendProcessMessage(CefProcessId,
                          CefRefPtr<CefProcessMessage> message) override {
    sent_messages_.push_back(message);
  }
  const std::vector<CefRefPtr<CefProcessMessage>>& sent_messages() const {
    return sent_messages_;
  }

 private:
  // The frame belongs to its browser, which outlives it in every test.
  CefBrowser* browser_;
  std::string url_;
  bool is_main_;
  std::vector<std::string> loaded_urls_;
  std::vector<CefRefPtr<CefProcessMessage>> sent_messages_;

  IMPLEMENT_REFCOUNTING(FakeFrame);
};

class FakeBrowserHost : public CefBrowserHost {
 public:
  explicit FakeBrowserHost(CefWindowHandle window) : window_(window) {}

  void set_window(CefWindowHandle window) { window_ = window; }
  int close_requests() const { return close_requests_; }
  bool last_force_close() const { return last_force_close_; }
  int devtools_requests() const { return devtools_requests_; }

  CefRefPtr<CefBrowser> GetBrowser() override { return nullptr; }
  void CloseBrowser(bool force_close) override {
    ++close_requests_;
    last_force_close_ = force_close;
  }
  bool TryCloseBrowser() override { return true; }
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
  void SetZoomLevel(double level) override { zoom_level_ = level; }
  void StartDownload(const CefString&) override {}
  void Print() override {}
  void Find(const CefString&, bool, bool, bool) override {}
  void StopFinding(bool) override {}
  void ShowDevTools(const CefWindowInfo&,
                    CefRefPtr<CefClient>,
                    const CefBrowserSettings&,
                    const CefPoint&) override {
    ++devtools_requests_;
  }
  void CloseDevTools() override {}
  bool HasDevTools() override { return devtools_requests_ > 0; }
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
  CefWindowHandle window_;
  int close_requests_ = 0;
  bool last_force_close_ = false;
  int devtools_requests_ = 0;
  double zoom_level_ = 0.0;

  IMPLEMENT_REFCOUNTING(FakeBrowserHost);
};

class FakeBrowser : public CefBrowser {
 public:
  explicit FakeBrowser(int id,
                       CefWindowHandle window = 0,
                       const std::string& url = "")
      : id_(id),
        host_(new FakeBrowserHost(window)),
        main_frame_(new FakeFrame(this, url)) {}

  FakeBrowserHost* fake_host() { return host_.get(); }
  FakeFrame* fake_main_frame() { return main_frame_.get(); }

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
  size_t GetFrameCount() override { return 1; }
  void GetFrameIdentifiers(std::vector<CefString>& identifiers) override {
    identifiers.push_back(main_frame_->GetIdentifier());
  }
  void GetFrameNames(std::vector<CefString>& names) override {
    names.push_back(CefString());
  }

 private:
  int id_;
  CefRefPtr<FakeBrowserHost> host_;
  CefRefPtr<FakeFrame> main_frame_;

  IMPLEMENT_REFCOUNTING(FakeBrowser);
};

}  // namespace testing_support

#endif  // TESTS_SUPPORT_FAKE_BROWSER_H_
