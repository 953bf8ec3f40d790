// Copyright 2026 The Tarnwell Kiosk Authors.

#ifndef SRC_KIOSK_RENDERER_APP_H_
#define SRC_KIOSK_RENDERER_APP_H_

#include "include/cef_app.h"
#include "include/wrapper/cef_message_router.h"
#include "src/kiosk/test_monitor_v8_handler.h"

namespace kiosk {

// The application of every renderer process. In every JavaScript context of
// every frame it installs the page functions of the message router
// (cefQuery, cefQueryCancel) and "registerTestMonitorEventHandler", and it
// delivers the browser process's "logTestMonitorEvent" messages to the
// functions registered through the latter.
class RendererApp : public CefApp, public CefRenderProcessHandler {
 public:
  RendererApp() = default;
  RendererApp(const RendererApp&) = delete;
  RendererApp& operator=(const RendererApp&) = delete;

  // CefApp:
  scoped_refptr<CefRenderProcessHandler> GetRenderProcessHandler() override;

  // CefRenderProcessHandler:
  void OnWebKitInitialized() override;
  void OnContextCreated(scoped_refptr<CefBrowser> browser,
                        scoped_refptr<CefFrame> frame,
                        scoped_refptr<CefV8Context> context) override;
  void OnContextReleased(scoped_refptr<CefBrowser> browser,
                         scoped_refptr<CefFrame> frame,
                         scoped_refptr<CefV8Context> context) override;
  bool OnProcessMessageReceived(
      scoped_refptr<CefBrowser> browser,
      scoped_refptr<CefFrame> frame,
      CefProcessId source_process,
      scoped_refptr<CefProcessMessage> message) override;

  // One per renderer process: made with the process's first context.
  static scoped_refptr<TestMonitorV8Handler> testMonitorV8Handler_;

 private:
  scoped_refptr<CefMessageRouterRendererSide> message_router_;

  IMPLEMENT_REFCOUNTING(RendererApp);
};

}  // namespace kiosk

#endif  // SRC_KIOSK_RENDERER_APP_H_
