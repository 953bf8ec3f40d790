// Definitions of API functions whose implementation is not linked in yet.
// Each answers "nothing" (null, false, 0) and logs that it is not
// available. Delete a block when the real implementation lands.

#include "include/base/cef_logging.h"
#include "include/cef_browser.h"
#include "include/cef_cookie.h"
#include "include/cef_request_context.h"
#include "include/cef_urlrequest.h"
#include "include/cef_v8.h"
#include "include/views/cef_browser_view.h"
#include "include/views/cef_panel.h"
#include "include/views/cef_window.h"
#include "include/wrapper/cef_message_router.h"

namespace {

// Logs at error level on each call. Callers get no other sign than the null or false result.
void NotAvailable(const char* name) {
  LOG(ERROR) << name << " is not available";
}

}  // namespace

// CefPanel::CreatePanel
CefRefPtr<CefPanel> CefPanel::CreatePanel(
    CefRefPtr<CefPanelDelegate> delegate) {
  // Like each stub here, this ignores its arguments and returns a null reference, so a caller must
  // test the result before using it.
  NotAvailable("CefPanel::CreatePanel");
  return nullptr;
}

// CefRequestContext::GetGlobalContext
CefRefPtr<CefRequestContext> CefRequestContext::GetGlobalContext() {
  NotAvailable("CefRequestContext::GetGlobalContext");
  return nullptr;
}

// CefRequestContext::CreateContext (settings)
CefRefPtr<CefRequestContext> CefRequestContext::CreateContext(
    const CefRequestContextSettings& settings,
    CefRefPtr<CefRequestContextHandler> handler) {
  // Neither the settings nor the handler are kept.
  NotAvailable("CefRequestContext::CreateContext");
  return nullptr;
}

// CefRequestContext::CreateContext (shared)
CefRefPtr<CefRequestContext> CefRequestContext::CreateContext(
    CefRefPtr<CefRequestContext> other,
    CefRefPtr<CefRequestContextHandler> handler) {
  NotAvailable("CefRequestContext::CreateContext");
  return nullptr;
}

// CefRegisterExtension
bool CefRegisterExtension(const CefString& extension_name,
                          const CefString& javascript_code,
                          CefRefPtr<CefV8Handler> handler) {
  // False means the extension was not registered; the code and handler are dropped.
  NotAvailable("CefRegisterExtension");
  return false;
}

// CefV8Value::CreateArrayBuffer
CefRefPtr<CefV8Value> CefV8Value::CreateArrayBuffer(
    void* buffer,
    size_t length,
    CefRefPtr<CefV8ArrayBufferReleaseCallback> release_callback) {
  // The release callback is never invoked, so the caller keeps ownership of the buffer.
  NotAvailable("CefV8Value::CreateArrayBuffer");
  return nullptr;
}

// CefV8Value::CreateArrayBufferWithCopy
CefRefPtr<CefV8Value> CefV8Value::CreateArrayBufferWithCopy(void* buffer,
                                                            size_t length) {
  NotAvailable("CefV8Value::CreateArrayBufferWithCopy");
  return nullptr;
}

// CefV8Value::CreatePromise
CefRefPtr<CefV8Value> CefV8Value::CreatePromise() {
  // Always null, as are the other stubs in this group.
  NotAvailable("CefV8Value::CreatePromise");
  return nullptr;
}

// CefV8StackTrace::GetCurrent
CefRefPtr<CefV8StackTrace> CefV8StackTrace::GetCurrent(int frame_limit) {
  // The frame limit is ignored and no stack is captured.
  NotAvailable("CefV8StackTrace::GetCurrent");
  return nullptr;
}
