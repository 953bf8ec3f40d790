// Copyright 2026 The Tarnwell Kiosk Authors.

#ifndef SRC_SHARED_CLIENT_UTIL_H_
#define SRC_SHARED_CLIENT_UTIL_H_

#include <X11/Xlib.h>

#include "include/cef_browser.h"

namespace shared {

// Logs an X protocol error as one warning line; never fatal.
int XErrorHandlerImpl(Display* display, XErrorEvent* event);

// Writes |title| into the _NET_WM_NAME and WM_NAME properties of the
// browser's X window; does nothing for a browser without one. Does not flush
// the runtime's X connection.
void PlatformTitleChange(scoped_refptr<CefBrowser> browser,
                         const CefStringBase<CefStringTraitsUTF16>& title);

}  // namespace shared

#endif  // SRC_SHARED_CLIENT_UTIL_H_
