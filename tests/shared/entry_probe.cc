// Copyright 2026 The Tarnwell Kiosk Authors.
//
// The generic process entry with applications that report what the entry
// asks of them, one line each on stdout:
//   "browser-app", "renderer-app", "other-app"  the factory that was called
//   "settings"                                   settings were asked for
//   "context"                                    CEF's context is ready
//   "exit manager=<gone|kept> app=<released|held>"
//                                                at exit of the browser
//                                                process: whether the entry
//                                                cleaned up after itself
// In the browser process the context handler provokes one X protocol error,
// then lists two browsers and closes them, which ends the message loop.

#include <cstdio>
#include <cstdlib>

#include "include/cef_app.h"
#include "include/wrapper/cef_closure_task.h"
#include "src/shared/app_factory.h"
#include "src/shared/client_manager.h"
#include "src/shared/main.h"
#include "support/fake_browser.h"

// Xlib last: it defines macros (Status, Bool) that CEF headers use as names.
#include <X11/Xlib.h>

namespace {

void Report(const char* line) {
  printf("%s\n", line);
  fflush(stdout);
}

bool g_app_released = false;

void ReportCleanUp() {
  printf("exit manager=%s app=%s\n",
         shared::ClientManager::GetInstance() ? "kept" : "gone",
         g_app_released ? "released" : "held");
  fflush(stdout);
}

class ProbeBrowserApp : public CefApp, public CefBrowserProcessHandler {
 public:
  ~ProbeBrowserApp() override { g_app_released = true; }

  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override {
    return this;
  }

  void OnContextInitialized() override {
    Report("context");
    ProvokeXError();

    // A, then a browser that is not listed, leave B listed: the loop goes
    // on until B closes too.
    shared::ClientManager* manager = shared::ClientManager::GetInstance();
    first_ = new testing_support::FakeBrowser(1);
    second_ = new testing_support::FakeBrowser(2);
    manager->OnAfterCreated(first_);
    manager->OnAfterCreated(second_);
    manager->DoClose(first_);
    manager->OnBeforeClose(first_);
    manager->OnBeforeClose(new testing_support::FakeBrowser(3));
    CefPostDelayedTask(
        TID_UI,
        CefCreateClosureTask(base::BindOnce(&ProbeBrowserApp::CloseLast, this)),
        100);
  }

 private:
  void CloseLast() {
    Report("still-running");
    shared::ClientManager* manager = shared::ClientManager::GetInstance();
    manager->DoClose(second_);
    Report(manager->IsClosing() ? "closing" : "not-closing");
    manager->OnBeforeClose(second_);
  }

  // A request on a window that does not exist: the server answers BadWindow.
  static void ProvokeXError() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
      Report("no-display");
      return;
    }
    XMapWindow(display, static_cast<Window>(0x7fffff));
    XSync(display, false);
    XCloseDisplay(display);
  }

  scoped_refptr<CefBrowser> first_;
  scoped_refptr<CefBrowser> second_;

  IMPLEMENT_REFCOUNTING(ProbeBrowserApp);
};

}  // namespace

namespace shared {

scoped_refptr<CefApp> CreateBrowserProcessApp(const CefMainArgs&) {
  Report("browser-app");
  std::atexit(ReportCleanUp);
  return new ProbeBrowserApp();
}

CefStructBase<CefSettingsTraits> CreateBrowserProcessAppSettings() {
  Report("settings");
  CefSettings settings;
  CefString(&settings.cache_path) = "cache";
  CefString(&settings.log_file) = "debug.log";
  settings.no_sandbox = true;
  return settings;
}

scoped_refptr<CefApp> CreateRendererProcessApp() {
  Report("renderer-app");
  return nullptr;
}

scoped_refptr<CefApp> CreateOtherProcessApp() {
  Report("other-app");
  return nullptr;
}

}  // namespace shared

int main(int argc, char* argv[]) {
  return shared::main(argc, argv);
}
