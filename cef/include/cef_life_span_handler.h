// Browser life-span events. Called on the UI thread unless noted.

#ifndef CEF_INCLUDE_CEF_LIFE_SPAN_HANDLER_H_
#define CEF_INCLUDE_CEF_LIFE_SPAN_HANDLER_H_

#include "include/cef_base.h"
#include "include/cef_browser.h"

class CefClient;

class CefLifeSpanHandler : public virtual CefBaseRefCounted {
 public:
  typedef cef_window_open_disposition_t WindowOpenDisposition;

  // A popup is about to be created. Return true to cancel it; otherwise the
  // window information, client, settings and extra information may be
  // changed. |popup_id| identifies the popup in OnBeforePopupAborted.
  virtual bool OnBeforePopup(CefRefPtr<CefBrowser> browser,
                             CefRefPtr<CefFrame> frame,
                             int popup_id,
                             const CefString& target_url,
                             const CefString& target_frame_name,
                             WindowOpenDisposition target_disposition,
                             bool user_gesture,
                             const CefPopupFeatures& popupFeatures,
                             CefWindowInfo& windowInfo,
                             CefRefPtr<CefClient>& client,
                             CefBrowserSettings& settings,
                             CefRefPtr<CefDictionaryValue>& extra_info,
                             bool* no_javascript_access) {
    return false;
  }

  // The browser exists.
  virtual void OnAfterCreated(CefRefPtr<CefBrowser> browser) {}

  // The browser's window is about to close. Return false to let the runtime
  // close it (the normal answer), true when the application closes the
  // top-level window itself.
  virtual bool DoClose(CefRefPtr<CefBrowser> browser) { return false; }

  // The browser is gone; release every reference to it here.
  virtual void OnBeforeClose(CefRefPtr<CefBrowser> browser) {}
};

#endif  // CEF_INCLUDE_CEF_LIFE_SPAN_HANDLER_H_
