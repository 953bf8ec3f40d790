// cef_get_xdisplay: the application's own connection to the X server. The
// runtime opens it once, on first use, and never reads events from it or
// flushes it; the application flushes its own requests.

#include <X11/Xlib.h>

#include "include/internal/cef_types_linux.h"

XDisplay* cef_get_xdisplay() {
  static ::Display* const display = [] {
    // Its users may be on several threads (the kiosk's UI thread and its
    // window-event listener).
    XInitThreads();
    return XOpenDisplay(nullptr);
  }();
  return display;
}
