// A browser (CefBrowser) and its browser-process host (CefBrowserHost).

#ifndef CEF_INCLUDE_CEF_BROWSER_H_
#define CEF_INCLUDE_CEF_BROWSER_H_

#include <vector>

#include "include/cef_base.h"
#include "include/cef_frame.h"
#include "include/cef_request_context.h"
#include "include/cef_values.h"

class CefBrowserHost;
class CefClient;

// A browser window's content. Usable on any thread of the browser process
// unless noted; in the renderer process only on the main thread.
class CefBrowser : public virtual CefBaseRefCounted {
 public:
  // False once the browser has been closed (OnBeforeClose).
  virtual bool IsValid() = 0;

  // The host; browser process only.
  virtual CefRefPtr<CefBrowserHost> GetHost() = 0;

  virtual bool CanGoBack() = 0;
  virtual void GoBack() = 0;
  virtual bool CanGoForward() = 0;
  virtual void GoForward() = 0;
  virtual bool IsLoading() = 0;
  virtual void Reload() = 0;
  virtual void ReloadIgnoreCache() = 0;
  virtual void StopLoad() = 0;

  // A unique id of the browser in the process.
  virtual int GetIdentifier() = 0;
  virtual bool IsSame(CefRefPtr<CefBrowser> that) = 0;
  virtual bool IsPopup() = 0;
  virtual bool HasDocument() = 0;

  virtual CefRefPtr<CefFrame> GetMainFrame() = 0;
  // CEF's GetFocusedFrame is not declared: Chromium does not tell the
  // runtime which frame has the focus.
  virtual CefRefPtr<CefFrame> GetFrameByIdentifier(
      const CefString& identifier) = 0;
  virtual CefRefPtr<CefFrame> GetFrameByName(const CefString& name) = 0;
  virtual size_t GetFrameCount() = 0;
  virtual void GetFrameIdentifiers(std::vector<CefString>& identifiers) = 0;
  virtual void GetFrameNames(std::vector<CefString>& names) = 0;
};

// The browser-process side of a browser. Call on the UI thread unless
// noted.
class CefBrowserHost : public virtual CefBaseRefCounted {
 public:
  typedef cef_paint_element_type_t PaintElementType;
  typedef cef_mouse_button_type_t MouseButtonType;

  // Creates a browser asynchronously; OnAfterCreated reports it. Any thread.
  static bool CreateBrowser(const CefWindowInfo& windowInfo,
                            CefRefPtr<CefClient> client,
                            const CefString& url,
                            const CefBrowserSettings& settings,
                            CefRefPtr<CefDictionaryValue> extra_info,
                            CefRefPtr<CefRequestContext> request_context);

  // Creates a browser synchronously; UI thread only.
  static CefRefPtr<CefBrowser> CreateBrowserSync(
      const CefWindowInfo& windowInfo,
      CefRefPtr<CefClient> client,
      const CefString& url,
      const CefBrowserSettings& settings,
      CefRefPtr<CefDictionaryValue> extra_info,
      CefRefPtr<CefRequestContext> request_context);

  // The browser with |browser_id|; null when there is none. UI thread.
  static CefRefPtr<CefBrowser> GetBrowserByIdentifier(int browser_id);

  virtual CefRefPtr<CefBrowser> GetBrowser() = 0;

  // Asks the browser to close. Without |force_close| the page's unload
  // handlers may cancel it; the client's DoClose and OnBeforeClose follow.
  virtual void CloseBrowser(bool force_close) = 0;

  // Closes unless the page cancels; true when the close went ahead (or is
  // done), false while it is pending.
  virtual bool TryCloseBrowser() = 0;

  virtual bool IsReadyToBeClosed() = 0;

  virtual void SetFocus(bool focus) = 0;

  // The top-level native (X) window of the browser; 0 for windowless
  // browsers.
  virtual CefWindowHandle GetWindowHandle() = 0;
  virtual CefWindowHandle GetOpenerWindowHandle() = 0;
  virtual int GetOpenerIdentifier() = 0;

  virtual bool HasView() = 0;
  virtual CefRefPtr<CefClient> GetClient() = 0;
  virtual CefRefPtr<CefRequestContext> GetRequestContext() = 0;

  // Zoom: level L is a factor of 1.2^L; 0.0 is 100%.
  virtual bool CanZoom(cef_zoom_command_t command) = 0;
  virtual void Zoom(cef_zoom_command_t command) = 0;
  virtual double GetDefaultZoomLevel() = 0;
  virtual double GetZoomLevel() = 0;
  virtual void SetZoomLevel(double zoomLevel) = 0;

  // Opens the developer tools of this browser in a window of their own.
  virtual void ShowDevTools(const CefWindowInfo& windowInfo,
                            CefRefPtr<CefClient> client,
                            const CefBrowserSettings& settings,
                            const CefPoint& inspect_element_at) = 0;
  virtual bool IsWindowRenderingDisabled() = 0;
  virtual void WasResized() = 0;
  virtual bool IsFullscreen() = 0;

  virtual cef_runtime_style_t GetRuntimeStyle() = 0;
};

#endif  // CEF_INCLUDE_CEF_BROWSER_H_
