// Copyright 2026 The Tarnwell Kiosk Authors.

#include "src/kiosk/client_callbacks.h"

#include "include/views/cef_browser_view.h"
#include "include/views/cef_window.h"
#include "src/shared/client_manager.h"
#include "src/shared/client_util.h"

namespace shared {

// Hands the new browser to the process-wide ClientManager, which keeps the list of open browsers.
void OnAfterCreated(scoped_refptr<CefBrowser> browser) {
  ClientManager::GetInstance()->OnAfterCreated(browser);
}

bool DoClose(scoped_refptr<CefBrowser> browser) {
  ClientManager::GetInstance()->DoClose(browser);
  // Returning false lets CEF go on closing the browser; the manager is only told that the close
  // has begun.
  return false;
}

void OnBeforeClose(scoped_refptr<CefBrowser> browser) {
  ClientManager::GetInstance()->OnBeforeClose(browser);
}

void OnTitleChange(scoped_refptr<CefBrowser> browser, const CefString& title) {
  scoped_refptr<CefBrowserView> browser_view =
      CefBrowserView::GetForBrowser(browser);
  if (!browser_view) {
    // Without a views window the title goes to PlatformTitleChange instead.
    PlatformTitleChange(browser, title);
    return;
  }
  // A browser view not yet added to a window has no window, and the title is then dropped.
  if (scoped_refptr<CefWindow> window = browser_view->GetWindow()) {
    window->SetTitle(title);
  }
}

}  // namespace shared
