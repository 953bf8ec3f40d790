#ifndef CEF_RUNTIME_ENGINE_BROWSER_HOST_IMPL_H_
#define CEF_RUNTIME_ENGINE_BROWSER_HOST_IMPL_H_

#include <mutex>
#include "include/cef_browser.h"

#include "include/cef_client.h"

namespace runtime::engine {

class BrowserImpl;

// The host side of a browser. Holds its browser until the browser is
// destroyed (after OnBeforeClose).
class BrowserHostImpl : public CefBrowserHost {
 public:
  explicit BrowserHostImpl(CefRefPtr<BrowserImpl> browser);
  ~BrowserHostImpl() override;

  void Detach();  // UI thread, when the browser is destroyed

  CefRefPtr<CefBrowser> GetBrowser() override;
  void CloseBrowser(bool force_close) override;
  bool TryCloseBrowser() override;
  bool IsReadyToBeClosed() override;
  void SetFocus(bool focus) override;
  CefWindowHandle GetWindowHandle() override;
  CefWindowHandle GetOpenerWindowHandle() override;
  int GetOpenerIdentifier() override;
  bool HasView() override;
  CefRefPtr<CefClient> GetClient() override;
  CefRefPtr<CefRequestContext> GetRequestContext() override;
  bool CanZoom(cef_zoom_command_t command) override;
  void Zoom(cef_zoom_command_t command) override;
  double GetDefaultZoomLevel() override { return 0.0; }
  double GetZoomLevel() override;
  void SetZoomLevel(double zoomLevel) override;
  void StartDownload(const CefString& /*url*/) override {}
  void Print() override {}
  void Find(const CefString& /*searchText*/,
            bool /*forward*/,
            bool /*matchCase*/,
            bool /*findNext*/) override {}
  void StopFinding(bool /*clearSelection*/) override {}
  void ShowDevTools(const CefWindowInfo& windowInfo,
                    CefRefPtr<CefClient> client,
                    const CefBrowserSettings& settings,
                    const CefPoint& inspect_element_at) override;
  void CloseDevTools() override {}
  bool HasDevTools() override;
  bool SendDevToolsMessage(const void* /*message*/,
                           size_t /*message_size*/) override {
    return false;
  }
  int ExecuteDevToolsMethod(int /*message_id*/,
                            const CefString& /*method*/,
                            CefRefPtr<CefDictionaryValue> /*params*/) override {
    return 0;
  }
  void ReplaceMisspelling(const CefString& /*word*/) override {}
  void AddWordToDictionary(const CefString& /*word*/) override {}
  bool IsWindowRenderingDisabled() override;
  void WasResized() override;
  void WasHidden(bool /*hidden*/) override {}
  void NotifyScreenInfoChanged() override {}
  void Invalidate(PaintElementType /*type*/) override {}
  void SendExternalBeginFrame() override {}
  void SendKeyEvent(const CefKeyEvent& /*event*/) override {}
  void SendMouseClickEvent(const CefMouseEvent& /*event*/,
                           MouseButtonType /*type*/,
                           bool /*mouseUp*/,
                           int /*clickCount*/) override {}
  void SendMouseMoveEvent(const CefMouseEvent& /*event*/,
                          bool /*mouseLeave*/) override {}
  void SendMouseWheelEvent(const CefMouseEvent& /*event*/,
                           int /*deltaX*/,
                           int /*deltaY*/) override {}
  void SendCaptureLostEvent() override {}
  void NotifyMoveOrResizeStarted() override {}
  int GetWindowlessFrameRate() override { return 30; }
  void SetWindowlessFrameRate(int /*frame_rate*/) override {}
  void SetAudioMuted(bool /*mute*/) override {}
  bool IsAudioMuted() override { return false; }
  bool IsFullscreen() override;
  void ExitFullscreen(bool /*will_cause_resize*/) override {}
  cef_runtime_style_t GetRuntimeStyle() override;

 private:
  CefRefPtr<BrowserImpl> browser();

  std::mutex mutex_;
  CefRefPtr<BrowserImpl> browser_;
  CefRefPtr<CefClient> client_;
  bool windowless_;

  IMPLEMENT_REFCOUNTING(BrowserHostImpl);
};

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_BROWSER_HOST_IMPL_H_
