// Delegate of a browser view. Called on the UI thread.

#ifndef CEF_INCLUDE_VIEWS_CEF_BROWSER_VIEW_DELEGATE_H_
#define CEF_INCLUDE_VIEWS_CEF_BROWSER_VIEW_DELEGATE_H_

#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "include/views/cef_view_delegate.h"

// Declared ahead because cef_browser_view.h includes this header; the full class comes from the
// include at the end of this file.
class CefBrowserView;

class CefBrowserViewDelegate : public CefViewDelegate {
 public:
  typedef cef_chrome_toolbar_type_t ChromeToolbarType;

  virtual void OnBrowserCreated(CefRefPtr<CefBrowserView> browser_view,
                                CefRefPtr<CefBrowser> browser) {}

  virtual void OnBrowserDestroyed(CefRefPtr<CefBrowserView> browser_view,
                                  CefRefPtr<CefBrowser> browser) {}

  // By default a popup's browser view gets this same delegate, whatever the settings, client or
  // devtools flag.
  virtual CefRefPtr<CefBrowserViewDelegate> GetDelegateForPopupBrowserView(
      CefRefPtr<CefBrowserView> browser_view,
      const CefBrowserSettings& settings,
      CefRefPtr<CefClient> client,
      bool is_devtools) {
    return this;
  }

  // The default asks for no toolbar.
  virtual ChromeToolbarType GetChromeToolbarType(
      CefRefPtr<CefBrowserView> browser_view) {
    return CEF_CTT_NONE;
  }

  // Default false, as for AllowMoveForPictureInPicture below.
  virtual bool UseFramelessWindowForPictureInPicture(
      CefRefPtr<CefBrowserView> browser_view) {
    return false;
  }

  // Takes no view, unlike the other hooks here, and by default leaves the choice to
  // CEF_RUNTIME_STYLE_DEFAULT.
  virtual cef_runtime_style_t GetBrowserRuntimeStyle() {
    return CEF_RUNTIME_STYLE_DEFAULT;
  }

  virtual bool AllowMoveForPictureInPicture(
      CefRefPtr<CefBrowserView> browser_view) {
    return false;
  }
};

// The class used in the default method bodies above.
#include "include/views/cef_browser_view.h"

#endif  // CEF_INCLUDE_VIEWS_CEF_BROWSER_VIEW_DELEGATE_H_
