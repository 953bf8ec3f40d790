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

void NotAvailable(const char* name) {
  LOG(ERROR) << name << " is not available";
}

}  // namespace

// CefPanel::CreatePanel
CefRefPtr<CefPanel> CefPanel::CreatePanel(
    CefRefPtr<CefPanelDelegate> delegate) {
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
  NotAvailable("CefRegisterExtension");
  return false;
}

// CefV8Context::GetCurrentContext
CefRefPtr<CefV8Context> CefV8Context::GetCurrentContext() {
  NotAvailable("CefV8Context::GetCurrentContext");
  return nullptr;
}

// CefV8Context::GetEnteredContext
CefRefPtr<CefV8Context> CefV8Context::GetEnteredContext() {
  NotAvailable("CefV8Context::GetEnteredContext");
  return nullptr;
}

// CefV8Context::InContext
bool CefV8Context::InContext() {
  NotAvailable("CefV8Context::InContext");
  return false;
}

// CefV8Value::CreateUndefined
CefRefPtr<CefV8Value> CefV8Value::CreateUndefined() {
  NotAvailable("CefV8Value::CreateUndefined");
  return nullptr;
}

// CefV8Value::CreateNull
CefRefPtr<CefV8Value> CefV8Value::CreateNull() {
  NotAvailable("CefV8Value::CreateNull");
  return nullptr;
}

// CefV8Value::CreateBool
CefRefPtr<CefV8Value> CefV8Value::CreateBool(bool value) {
  NotAvailable("CefV8Value::CreateBool");
  return nullptr;
}

// CefV8Value::CreateInt
CefRefPtr<CefV8Value> CefV8Value::CreateInt(int32_t value) {
  NotAvailable("CefV8Value::CreateInt");
  return nullptr;
}

// CefV8Value::CreateUInt
CefRefPtr<CefV8Value> CefV8Value::CreateUInt(uint32_t value) {
  NotAvailable("CefV8Value::CreateUInt");
  return nullptr;
}

// CefV8Value::CreateDouble
CefRefPtr<CefV8Value> CefV8Value::CreateDouble(double value) {
  NotAvailable("CefV8Value::CreateDouble");
  return nullptr;
}

// CefV8Value::CreateDate
CefRefPtr<CefV8Value> CefV8Value::CreateDate(CefBaseTime date) {
  NotAvailable("CefV8Value::CreateDate");
  return nullptr;
}

// CefV8Value::CreateString
CefRefPtr<CefV8Value> CefV8Value::CreateString(const CefString& value) {
  NotAvailable("CefV8Value::CreateString");
  return nullptr;
}

// CefV8Value::CreateObject
CefRefPtr<CefV8Value> CefV8Value::CreateObject(
    CefRefPtr<CefV8Accessor> accessor,
    CefRefPtr<CefV8Interceptor> interceptor) {
  NotAvailable("CefV8Value::CreateObject");
  return nullptr;
}

// CefV8Value::CreateArray
CefRefPtr<CefV8Value> CefV8Value::CreateArray(int length) {
  NotAvailable("CefV8Value::CreateArray");
  return nullptr;
}

// CefV8Value::CreateArrayBuffer
CefRefPtr<CefV8Value> CefV8Value::CreateArrayBuffer(
    void* buffer,
    size_t length,
    CefRefPtr<CefV8ArrayBufferReleaseCallback> release_callback) {
  NotAvailable("CefV8Value::CreateArrayBuffer");
  return nullptr;
}

// CefV8Value::CreateArrayBufferWithCopy
CefRefPtr<CefV8Value> CefV8Value::CreateArrayBufferWithCopy(void* buffer,
                                                            size_t length) {
  NotAvailable("CefV8Value::CreateArrayBufferWithCopy");
  return nullptr;
}

// CefV8Value::CreateFunction
CefRefPtr<CefV8Value> CefV8Value::CreateFunction(
    const CefString& name,
    CefRefPtr<CefV8Handler> handler) {
  NotAvailable("CefV8Value::CreateFunction");
  return nullptr;
}

// CefV8Value::CreatePromise
CefRefPtr<CefV8Value> CefV8Value::CreatePromise() {
  NotAvailable("CefV8Value::CreatePromise");
  return nullptr;
}

// CefV8StackTrace::GetCurrent
CefRefPtr<CefV8StackTrace> CefV8StackTrace::GetCurrent(int frame_limit) {
  NotAvailable("CefV8StackTrace::GetCurrent");
  return nullptr;
}
