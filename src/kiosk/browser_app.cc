// Copyright 2026 The Tarnwell Kiosk Authors.

#include "src/kiosk/browser_app.h"

#include <string>

#include "build_settings/build_profile.h"
#include "include/base/cef_logging.h"
#include "include/cef_browser.h"
#include "include/views/cef_browser_view.h"
#include "include/views/cef_window.h"
#include "src/kiosk/client.h"
#include "src/kiosk/common/kiosk_helper.h"
#include "src/kiosk/test_monitor_origin.h"
#include "src/kiosk/window_delegates.h"

namespace kiosk {

namespace {

// Switches of the browser process, appended in this order.
constexpr const char* kBrowserProcessSwitches[] = {
    "use-native",
    "use-alloy-style",
    "enable-media-stream",
    "enable-speech-input",
    "use-fake-ui-for-media-stream",
};

void CreateTestMonitorBrowser() {
  CefWindowInfo window_info;
  window_info.SetAsWindowless(0);
  window_info.runtime_style = CEF_RUNTIME_STYLE_ALLOY;
  CefBrowserSettings browser_settings;
  scoped_refptr<CefClient> client =
      new Client(kTestMonitorBrowserRole, kTestMonitorOrigin);
  // The browser comes into being later; its client records it.
  CefBrowserHost::CreateBrowser(window_info, client, kTestMonitorOrigin,
                                browser_settings, nullptr, nullptr);
}

void CreateMainWindow(const std::string& url) {
  scoped_refptr<CefBrowserViewDelegate> view_delegate =
      new KioskBrowserViewDelegate();
  CefBrowserSettings browser_settings;
  scoped_refptr<CefClient> client = new Client(kMainBrowserRole, url);
  scoped_refptr<CefBrowserView> browser_view =
      CefBrowserView::CreateBrowserView(client, url, browser_settings, nullptr,
                                        nullptr, view_delegate);
  // The window lives on inside CEF; its delegate adds and shows the view.
  CefWindow::CreateTopLevelWindow(new KioskWindowDelegate(browser_view));
}

}  // namespace

Display* BrowserApp::GetDisplay() {
  return display_.load(std::memory_order_acquire);
}

scoped_refptr<CefBrowserProcessHandler> BrowserApp::GetBrowserProcessHandler() {
  return this;
}

void BrowserApp::OnBeforeCommandLineProcessing(
    const CefString& process_type,
    scoped_refptr<CefCommandLine> command_line) {
  if (!process_type.empty()) {
    return;
  }
  for (const char* name : kBrowserProcessSwitches) {
    command_line->AppendSwitch(name);
  }
  if constexpr (BuildProfile::kFullscreenWindow) {
    // Chromium's kiosk mode: no address of the link under the pointer at the
    // foot of the full-screen window.
    command_line->AppendSwitch("kiosk");
  }
  if constexpr (BuildProfile::kRemoteDebuggingPort.has_value()) {
    command_line->AppendSwitchWithValue(
        "remote-debugging-port",
        std::string(*BuildProfile::kRemoteDebuggingPort));
  }
}

void BrowserApp::OnContextInitialized() {
  CreateTestMonitorBrowser();

  const std::string url = GetStartupURL();
  VLOG(0) << "Load startup url: " << url;
  CreateMainWindow(url);

  display_.store(cef_get_xdisplay(), std::memory_order_release);
}

bool BrowserApp::OnAlreadyRunningAppRelaunch(
    scoped_refptr<CefCommandLine> /*command_line*/,
    const CefString& /*current_directory*/) {
  // The running kiosk stays the only one: no further window opens.
  return true;
}

}  // namespace kiosk
