// A program that includes every API header and takes the address of each
// free function and static factory, so that all of them link.

#include <gtest/gtest.h>

#include "include/base/cef_bind.h"
#include "include/base/cef_callback.h"
#include "include/base/cef_lock.h"
#include "include/base/cef_logging.h"
#include "include/cef_app.h"
#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "include/cef_cookie.h"
#include "include/cef_menu_model.h"
#include "include/cef_parser.h"
#include "include/cef_process_message.h"
#include "include/cef_request.h"
#include "include/cef_request_context.h"
#include "include/cef_response.h"
#include "include/cef_stream.h"
#include "include/cef_task.h"
#include "include/cef_urlrequest.h"
#include "include/cef_v8.h"
#include "include/cef_values.h"
#include "include/cef_zip_reader.h"
#include "include/views/cef_browser_view.h"
#include "include/views/cef_window.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"
#include "include/wrapper/cef_message_router.h"
#include "include/wrapper/cef_stream_resource_handler.h"
#include "include/wrapper/cef_zip_archive.h"

namespace {

// A client with every handler, as a CEF program writes one.
class FullClient : public CefClient,
                   public CefContextMenuHandler,
                   public CefDisplayHandler,
                   public CefKeyboardHandler,
                   public CefLifeSpanHandler,
                   public CefLoadHandler,
                   public CefRenderHandler,
                   public CefRequestHandler,
                   public CefResourceRequestHandler {
 public:
  CefRefPtr<CefContextMenuHandler> GetContextMenuHandler() override {
    return this;
  }
  CefRefPtr<CefRenderHandler> GetRenderHandler() override { return this; }
  // Reports a 1x1 view. GetViewRect and OnPaint are pure virtual in CefRenderHandler, and
  // overriding both lets FullClient be constructed.
  void GetViewRect(CefRefPtr<CefBrowser> browser, CefRect& rect) override {
    rect = CefRect(0, 0, 1, 1);
  }
  void OnPaint(CefRefPtr<CefBrowser> browser,
               PaintElementType type,
               const RectList& dirtyRects,
               const void* buffer,
               int width,
               int height) override {}

 private:
  // Supplies the reference counting that CefRefPtr relies on for this object. It is placed in the
  // private section, as CEF classes usually do.
  IMPLEMENT_REFCOUNTING(FullClient);
};

class App : public CefApp,
            public CefBrowserProcessHandler,
            public CefRenderProcessHandler {
 public:
  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override {
    return this;
  }

 private:
  IMPLEMENT_REFCOUNTING(App);
};

class WindowDelegate : public CefWindowDelegate {
 private:
  IMPLEMENT_REFCOUNTING(WindowDelegate);
};

class ViewDelegate : public CefBrowserViewDelegate {
 private:
  IMPLEMENT_REFCOUNTING(ViewDelegate);
};

class RouterHandler : public CefMessageRouterBrowserSide::Handler {};

TEST(RuntimeCoreHeaders, EveryEntryPointLinks) {
  // CefPostTask and CefPostDelayedTask are overloaded. The static_cast picks one signature so that
  // its address can be taken.
  const void* entry_points[] = {
      reinterpret_cast<const void*>(&CefExecuteProcess),
      reinterpret_cast<const void*>(&CefInitialize),
      reinterpret_cast<const void*>(&CefShutdown),
      reinterpret_cast<const void*>(&CefRunMessageLoop),
      reinterpret_cast<const void*>(&CefQuitMessageLoop),
      reinterpret_cast<const void*>(&CefDoMessageLoopWork),
      reinterpret_cast<const void*>(&CefGetExitCode),
      reinterpret_cast<const void*>(&CefCurrentlyOn),
      reinterpret_cast<const void*>(
          static_cast<bool (*)(CefThreadId, CefRefPtr<CefTask>)>(&CefPostTask)),
      reinterpret_cast<const void*>(
          static_cast<bool (*)(CefThreadId, CefRefPtr<CefTask>, int64_t)>(
              &CefPostDelayedTask)),
      reinterpret_cast<const void*>(&CefCreateClosureTask),
      reinterpret_cast<const void*>(&CefTaskRunner::GetForCurrentThread),
      reinterpret_cast<const void*>(&CefTaskRunner::GetForThread),
      reinterpret_cast<const void*>(&CefCommandLine::CreateCommandLine),
      reinterpret_cast<const void*>(&CefCommandLine::GetGlobalCommandLine),
      reinterpret_cast<const void*>(&CefBrowserHost::CreateBrowser),
      reinterpret_cast<const void*>(&CefBrowserHost::CreateBrowserSync),
      reinterpret_cast<const void*>(&CefBrowserHost::GetBrowserByIdentifier),
      reinterpret_cast<const void*>(&CefBrowserView::CreateBrowserView),
      reinterpret_cast<const void*>(&CefBrowserView::GetForBrowser),
      reinterpret_cast<const void*>(&CefWindow::CreateTopLevelWindow),
      reinterpret_cast<const void*>(&CefCookieManager::GetGlobalManager),
      reinterpret_cast<const void*>(&CefRequestContext::GetGlobalContext),
      reinterpret_cast<const void*>(&CefURLRequest::Create),
      reinterpret_cast<const void*>(&CefMenuModel::CreateMenuModel),
      reinterpret_cast<const void*>(&CefV8Context::GetCurrentContext),
      reinterpret_cast<const void*>(&CefV8Context::GetEnteredContext),
      reinterpret_cast<const void*>(&CefV8Context::InContext),
      reinterpret_cast<const void*>(&CefV8Value::CreateUndefined),
      reinterpret_cast<const void*>(&CefV8Value::CreateNull),
      reinterpret_cast<const void*>(&CefV8Value::CreateBool),
      reinterpret_cast<const void*>(&CefV8Value::CreateInt),
      reinterpret_cast<const void*>(&CefV8Value::CreateUInt),
      reinterpret_cast<const void*>(&CefV8Value::CreateDouble),
      reinterpret_cast<const void*>(&CefV8Value::CreateDate),
      reinterpret_cast<const void*>(&CefV8Value::CreateString),
      reinterpret_cast<const void*>(&CefV8Value::CreateObject),
      reinterpret_cast<const void*>(&CefV8Value::CreateArray),
      reinterpret_cast<const void*>(&CefV8Value::CreateFunction),
      reinterpret_cast<const void*>(&CefValue::Create),
      reinterpret_cast<const void*>(&CefBinaryValue::Create),
      reinterpret_cast<const void*>(&CefDictionaryValue::Create),
      reinterpret_cast<const void*>(&CefListValue::Create),
      reinterpret_cast<const void*>(&CefProcessMessage::Create),
      reinterpret_cast<const void*>(&CefRequest::Create),
      reinterpret_cast<const void*>(&CefPostData::Create),
      reinterpret_cast<const void*>(&CefPostDataElement::Create),
      reinterpret_cast<const void*>(&CefResponse::Create),
      reinterpret_cast<const void*>(&CefStreamReader::CreateForFile),
      reinterpret_cast<const void*>(&CefStreamReader::CreateForData),
      reinterpret_cast<const void*>(&CefStreamReader::CreateForHandler),
      reinterpret_cast<const void*>(&CefStreamWriter::CreateForFile),
      reinterpret_cast<const void*>(&CefStreamWriter::CreateForHandler),
      reinterpret_cast<const void*>(&CefZipReader::Create),
      reinterpret_cast<const void*>(&CefParseURL),
      reinterpret_cast<const void*>(&CefCreateURL),
      reinterpret_cast<const void*>(&CefFormatUrlForSecurityDisplay),
      reinterpret_cast<const void*>(&CefGetMimeType),
      reinterpret_cast<const void*>(&CefGetExtensionsForMimeType),
      reinterpret_cast<const void*>(&CefBase64Encode),
      reinterpret_cast<const void*>(&CefBase64Decode),
      reinterpret_cast<const void*>(&CefURIEncode),
      reinterpret_cast<const void*>(&CefURIDecode),
      reinterpret_cast<const void*>(&CefParseJSONAndReturnError),
      reinterpret_cast<const void*>(&CefWriteJSON),
      reinterpret_cast<const void*>(&CefMessageRouterBrowserSide::Create),
      reinterpret_cast<const void*>(&CefMessageRouterRendererSide::Create),
      reinterpret_cast<const void*>(&cef_get_xdisplay),
      reinterpret_cast<const void*>(&cef_string_utf8_to_utf16),
      reinterpret_cast<const void*>(&cef_string_utf16_to_utf8),
      reinterpret_cast<const void*>(&cef_string_userfree_utf16_free),
      reinterpret_cast<const void*>(&cef_time_now),
  };
  // Taking each address makes the linker resolve every symbol. Using the array in this loop also
  // keeps it from being unused.
  for (const void* entry_point : entry_points) {
    EXPECT_NE(entry_point, nullptr);
  }

  // Objects of the program's own classes can be made and released.
  CefRefPtr<FullClient> client = new FullClient();
  // Each object lives only through its CefRefPtr and is released when that pointer leaves scope at
  // the end of the test.
  CefRefPtr<App> app = new App();
  CefRefPtr<WindowDelegate> window_delegate = new WindowDelegate();
  CefRefPtr<ViewDelegate> view_delegate = new ViewDelegate();
  RouterHandler router_handler;
  CefMessageRouterConfig config;
  // These are the default JavaScript function names of a CefMessageRouterConfig built without
  // arguments.
  EXPECT_EQ(config.js_query_function.ToString(), "cefQuery");
  EXPECT_EQ(config.js_cancel_function.ToString(), "cefQueryCancel");
  // Only `client` holds a reference at this point. The CefRefPtr temporary that GetRenderHandler
  // returns on the next line is released at the end of that statement.
  EXPECT_TRUE(client->HasOneRef());
  EXPECT_EQ(client->GetRenderHandler().get(), client.get());
  EXPECT_EQ(app->GetBrowserProcessHandler().get(), app.get());
  EXPECT_EQ(app->GetRenderProcessHandler(), nullptr);
  EXPECT_FALSE(window_delegate->IsFrameless(nullptr));
  EXPECT_TRUE(window_delegate->CanMinimize(nullptr));
  // ViewDelegate does not override GetBrowserRuntimeStyle, so the base default is returned.
  EXPECT_EQ(view_delegate->GetBrowserRuntimeStyle(), CEF_RUNTIME_STYLE_DEFAULT);
}

}  // namespace
