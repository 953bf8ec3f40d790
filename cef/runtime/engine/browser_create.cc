// CefBrowserHost's static entry points.

#include "include/base/cef_logging.h"
#include "include/cef_browser.h"
#include "runtime/engine/engine_context.h"

// Creates the browser on the UI thread and returns it to the caller. It returns null when no
// context is running or when called from another thread. Settings, extra info and the request
// context are not used.
CefRefPtr<CefBrowser> CefBrowserHost::CreateBrowserSync(
    const CefWindowInfo& windowInfo,
    CefRefPtr<CefClient> client,
    const CefString& url,
    const CefBrowserSettings& /*settings*/,
    CefRefPtr<CefDictionaryValue> /*extra_info*/,
    CefRefPtr<CefRequestContext> /*request_context*/) {
  using runtime::engine::Context;
  Context* context = Context::Get();
  if (!context || !CefCurrentlyOn(TID_UI)) {
    LOG(ERROR) << "CreateBrowser needs a running context and the UI thread";
    return nullptr;
  }
  // The flag passed to NewBrowser marks the browser windowless; such a browser goes through
  // CreateWindowless, and its runtime style is not set here.
  if (windowInfo.windowless_rendering_enabled) {
    auto browser = context->NewBrowser(client, url.ToString(), true);
    context->CreateWindowless(browser);
    return browser.get();
  }
  // A browser with a native window of its own is an app window without a
  // views window around it.
  auto browser = context->NewBrowser(client, url.ToString(), false);
  browser->set_runtime_style(windowInfo.runtime_style);
  context->CreateInWindow(browser, nullptr);
  return browser.get();
}

bool CefBrowserHost::CreateBrowser(
    const CefWindowInfo& windowInfo,
    CefRefPtr<CefClient> client,
    const CefString& url,
    const CefBrowserSettings& settings,
    CefRefPtr<CefDictionaryValue> extra_info,
    CefRefPtr<CefRequestContext> request_context) {
  // Reports success exactly when the synchronous path returned a browser.
  return CreateBrowserSync(windowInfo, client, url, settings, extra_info,
                           request_context) != nullptr;
}

// Null when no context exists or no browser has that id; unlike creation, this lookup does not
// check the thread.
CefRefPtr<CefBrowser> CefBrowserHost::GetBrowserByIdentifier(int browser_id) {
  using runtime::engine::Context;
  Context* context = Context::Get();
  auto browser = context ? context->FindBrowser(browser_id) : nullptr;
  return browser ? browser.get() : nullptr;
}
