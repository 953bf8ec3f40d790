// Copyright 2026 The Tarnwell Kiosk Authors.

#ifndef SRC_KIOSK_BROWSER_APP_H_
#define SRC_KIOSK_BROWSER_APP_H_

#include <atomic>

#include "include/cef_app.h"
#include "src/kiosk/kiosk_app.h"

namespace kiosk {

// The browser process's application. When CEF's context is ready it creates
// the hidden test-monitor browser, then the main browser in a top-level
// views window, and publishes the X display for the window-event listener.
class BrowserApp : public KioskApp,
                   public CefApp,
                   public CefBrowserProcessHandler {
 public:
  BrowserApp() = default;
  BrowserApp(const BrowserApp&) = delete;
  BrowserApp& operator=(const BrowserApp&) = delete;

  // KioskApp: null until OnContextInitialized has run; then always the CEF
  // runtime's X connection. Safe to call from any thread.
  Display* GetDisplay() override;

  // CefApp:
  scoped_refptr<CefBrowserProcessHandler> GetBrowserProcessHandler() override;
  void OnBeforeCommandLineProcessing(
      const CefString& process_type,
      scoped_refptr<CefCommandLine> command_line) override;

  // CefBrowserProcessHandler:
  void OnContextInitialized() override;
  bool OnAlreadyRunningAppRelaunch(scoped_refptr<CefCommandLine> command_line,
                                   const CefString& current_directory) override;

 private:
  // Written once on the UI thread, read by the listener thread.
  std::atomic<Display*> display_{nullptr};

  IMPLEMENT_REFCOUNTING(BrowserApp);
};

}  // namespace kiosk

#endif  // SRC_KIOSK_BROWSER_APP_H_
