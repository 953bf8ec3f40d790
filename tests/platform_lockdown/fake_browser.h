// A browser and host that stand in for the runtime's, so that the window
// functions can act on an X window the test made itself and the key filter's
// calls on the host can be seen.

#ifndef TESTS_PLATFORM_LOCKDOWN_FAKE_BROWSER_H_
#define TESTS_PLATFORM_LOCKDOWN_FAKE_BROWSER_H_

#include <gmock/gmock.h>

#include "include/cef_browser.h"
#include "include/cef_client.h"

namespace platform_test {

class FakeBrowserHost : public CefBrowserHost {
 public:
  explicit FakeBrowserHost(CefWindowHandle window) : window_(window) {}

  MOCK_METHOD(void,
              ShowDevTools,
              (const CefWindowInfo&,
               CefRefPtr<CefClient>,
               const CefBrowserSettings&,
               const CefPoint&),
              (override));

  CefWindowHandle GetWindowHandle() override { return window_; }

  CefRefPtr<CefBrowser> GetBrowser() override { return nullptr; }
  void CloseBrowser(bool) override {}
  bool TryCloseBrowser() override { return true; }
  bool IsReadyToBeClosed() override { return true; }
  void SetFocus(bool) override {}
  CefWindowHandle GetOpenerWindowHandle() override { return 0; }
  int GetOpenerIdentifier() override { return 0; }
  bool HasView() override { return false; }
  CefRefPtr<CefClient> GetClient() override { return nullptr; }
  CefRefPtr<CefRequestContext> GetRequestContext() override { return nullptr; }
  bool CanZoom(cef_zoom_command_t) override { return false; }
  void Zoom(cef_zoom_command_t) override {}
  double GetDefaultZoomLevel() override { return 0; }
  double GetZoomLevel() override { return 0; }
  void SetZoomLevel(double) override {}
  void StartDownload(const CefString&) override {}
  void Print() override {}
  void Find(const CefString&, bool, bool, bool) override {}
  void StopFinding(bool) override {}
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
  int GetWindowlessFrameRate() override { return 0; }
  void SetWindowlessFrameRate(int) override {}
  void SetAudioMuted(bool) override {}
  bool IsAudioMuted() override { return false; }
  bool IsFullscreen() override { return false; }
  void ExitFullscreen(bool) override {}
  cef_runtime_style_t GetRuntimeStyle() override {
    return CEF_RUNTIME_STYLE_DEFAULT;
  }

 private:
  const CefWindowHandle window_;
  IMPLEMENT_REFCOUNTING(FakeBrowserHost);
};

class FakeBrowser : public CefBrowser {
 public:
  explicit FakeBrowser(CefRefPtr<CefBrowserHost> host) : host_(host) {}

  CefRefPtr<CefBrowserHost> GetHost() override { return host_; }

  bool IsValid() override { return true; }
  bool CanGoBack() override { return false; }
  void GoBack() override {}
  bool CanGoForward() override { return false; }
  void GoForward() override {}
  bool IsLoading() override { return false; }
  void Reload() override {}
  void ReloadIgnoreCache() override {}
  void StopLoad() override {}
  int GetIdentifier() override { return 1; }
  bool IsSame(CefRefPtr<CefBrowser> that) override {
    return that.get() == this;
  }
  bool IsPopup() override { return false; }
  bool HasDocument() override { return false; }
  CefRefPtr<CefFrame> GetMainFrame() override { return nullptr; }
  CefRefPtr<CefFrame> GetFocusedFrame() override { return nullptr; }
  CefRefPtr<CefFrame> GetFrameByIdentifier(const CefString&) override {
    return nullptr;
  }
  CefRefPtr<CefFrame> GetFrameByName(const CefString&) override {
    return nullptr;
  }
  size_t GetFrameCount() override { return 0; }
  void GetFrameIdentifiers(std::vector<CefString>&) override {}
  void GetFrameNames(std::vector<CefString>&) override {}

 private:
  CefRefPtr<CefBrowserHost> host_;
  IMPLEMENT_REFCOUNTING(FakeBrowser);
};

}  // namespace platform_test

#endif  // TESTS_PLATFORM_LOCKDOWN_FAKE_BROWSER_H_
