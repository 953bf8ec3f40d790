/*
 * Declares the CefBrowserHost side of a browser. The host and its BrowserImpl hold counted
 * references to each other: the browser's host_ holds the host, and the host's browser_ holds the
 * browser. BrowserImpl::Destroy calls Detach to break that cycle so both objects can be freed.
 * mutex_ sits beside browser_, client_ and windowless_ for the host's own use.
 */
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
  // Made only by the BrowserImpl constructor, which passes itself.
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
  // Zoom level 0 means 100%, as in BrowserImpl::zoom_level.
  double GetDefaultZoomLevel() override { return 0.0; }
  double GetZoomLevel() override;
  void SetZoomLevel(double zoomLevel) override;
  void ShowDevTools(const CefWindowInfo& windowInfo,
                    CefRefPtr<CefClient> client,
                    const CefBrowserSettings& settings,
                    const CefPoint& inspect_element_at) override;
  bool IsWindowRenderingDisabled() override;
  void WasResized() override;
  bool IsFullscreen() override;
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
