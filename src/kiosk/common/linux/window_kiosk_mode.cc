// The main window's locked form: maximised through the window manager when
// asked, the X events the window-event listener waits for selected on the
// browser's X window, full screen, and the key filter that swallows the keys
// that would leave or escape the kiosk.

#include <X11/Xlib.h>

#include "build_settings/build_profile.h"
#include "include/cef_browser.h"
#include "include/views/cef_browser_view.h"
#include "include/views/cef_window.h"
#include "src/kiosk/common/kiosk_helper.h"
#include "src/kiosk/common/linux/key_filter.h"
#include "src/kiosk/common/linux/kiosk.h"
#include "src/kiosk/common/linux/window_manager_message.h"

namespace kiosk {

namespace {

// EWMH _NET_WM_STATE action: add the listed states.
constexpr long kNetWmStateAdd = 1;

// StructureNotifyMask brings DestroyNotify; FocusChangeMask brings FocusIn
// and FocusOut for the window-event listener.
constexpr long kKioskWindowEventMask =
    BuildProfile::kFocusEvents ? (StructureNotifyMask | FocusChangeMask)
                               : StructureNotifyMask;

// The browser's top-level X window, or 0 when the browser has none.
::Window GetBrowserXWindow(const scoped_refptr<CefBrowser>& browser) {
  if (!browser) {
    return 0;
  }
  CefRefPtr<CefBrowserHost> host = browser->GetHost();
  return host ? static_cast<::Window>(host->GetWindowHandle()) : 0;
}

}  // namespace

void MaximizeWindow(scoped_refptr<CefBrowser> browser) {
  if (!ShouldMaximizeWindow()) {
    return;
  }
  ::Display* display = cef_get_xdisplay();
  const ::Window window = GetBrowserXWindow(browser);
  if (!display || !window) {
    return;
  }

  const Atom wm_state = XInternAtom(display, "_NET_WM_STATE", False);
  const Atom max_vert =
      XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False);
  const Atom max_horz =
      XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False);

  SendWindowManagerMessage(display, window, wm_state, kNetWmStateAdd,
                           static_cast<long>(max_vert),
                           static_cast<long>(max_horz));
  // CEF's connection is dedicated to the kiosk: nothing else flushes it.
  XFlush(display);
}

void SetupWindowKioskMode(scoped_refptr<CefBrowser> browser) {
  ::Display* display = cef_get_xdisplay();
  const ::Window window = GetBrowserXWindow(browser);

  MaximizeWindow(browser);

  if (display && window) {
    XSelectInput(display, window, kKioskWindowEventMask);
    // The selection must reach the server before the listener can receive
    // the focus and destroy events.
    XFlush(display);
  }

  if constexpr (BuildProfile::kFullscreenWindow) {
    if (!browser) {
      return;
    }
    CefRefPtr<CefBrowserView> view = CefBrowserView::GetForBrowser(browser);
    if (!view) {
      return;
    }
    CefRefPtr<CefWindow> views_window = view->GetWindow();
    if (views_window) {
      views_window->SetFullscreen(true);
    }
  }
}

bool HandlePreKeyEvent(scoped_refptr<CefBrowser> browser,
                       const CefKeyEvent& event) {
  if constexpr (BuildProfile::kKeyFilter ==
                build_settings::KeyFilter::kLockdown) {
    return IsLockdownKey(event.modifiers, event.windows_key_code);
  } else if constexpr (BuildProfile::kKeyFilter ==
                       build_settings::KeyFilter::kDeveloperTools) {
    if (!IsDeveloperToolsKey(event.type, event.modifiers,
                             event.windows_key_code)) {
      return false;
    }
    if (browser) {
      CefRefPtr<CefBrowserHost> host = browser->GetHost();
      if (host) {
        host->ShowDevTools(CefWindowInfo(), nullptr, CefBrowserSettings(),
                           CefPoint(0, 0));
      }
    }
    return true;
  } else {
    return false;
  }
}

}  // namespace kiosk
