// A request context: cookies, cache and settings shared by browsers.

#ifndef CEF_INCLUDE_CEF_REQUEST_CONTEXT_H_
#define CEF_INCLUDE_CEF_REQUEST_CONTEXT_H_

#include "include/cef_base.h"
#include "include/cef_callback.h"
#include "include/cef_cookie.h"
#include "include/cef_values.h"

class CefRequestContextHandler;

class CefRequestContext : public virtual CefBaseRefCounted {
 public:
  // The context that browsers use when none is given. Any thread, after
  // CefInitialize.
  static CefRefPtr<CefRequestContext> GetGlobalContext();

  virtual bool IsSame(CefRefPtr<CefRequestContext> other) = 0;
  virtual bool IsSharingWith(CefRefPtr<CefRequestContext> other) = 0;
  virtual bool IsGlobal() = 0;
  virtual CefRefPtr<CefRequestContextHandler> GetHandler() = 0;
  // The folder of the on-disk cache; empty for a context kept in memory.
  virtual CefString GetCachePath() = 0;
  // |callback|, when given, runs on the UI thread once the manager's store
  // is loaded.
  virtual CefRefPtr<CefCookieManager> GetCookieManager(
      CefRefPtr<CefCompletionCallback> callback) = 0;
};

#endif  // CEF_INCLUDE_CEF_REQUEST_CONTEXT_H_
