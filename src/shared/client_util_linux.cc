// Copyright 2026 The Tarnwell Kiosk Authors.

#include "src/shared/client_util.h"

#include <X11/Xatom.h>

#include <string>

#include "include/base/cef_logging.h"

namespace shared {

int XErrorHandlerImpl(Display* /*display*/, XErrorEvent* event) {
  // The code fields are cast to int so that their byte values print as numbers rather than
  // characters.
  LOG(WARNING) << "X error received: "
               << "type " << event->type << ", "
               << "serial " << event->serial << ", "
               << "error_code " << static_cast<int>(event->error_code) << ", "
               << "request_code " << static_cast<int>(event->request_code)
               << ", "
               << "minor_code " << static_cast<int>(event->minor_code);
  // Returning lets the program go on after the error, which is only logged.
  return 0;
}

void PlatformTitleChange(scoped_refptr<CefBrowser> browser,
                         const CefStringBase<CefStringTraitsUTF16>& title) {
  // Converted to UTF-8 once; the same bytes feed both window properties.
  const std::string title_utf8 = title.ToString();

  ::Display* display = cef_get_xdisplay();
  ::Window window = browser->GetHost()->GetWindowHandle();
  // A windowless browser has no X window to name.
  if (!display || window == 0) {
    return;
  }

  const char* kAtoms[] = {"_NET_WM_NAME", "UTF8_STRING"};
  Atom atoms[2];
  // Both atoms are interned in one call; passing false for only_if_exists creates them if the
  // server lacks them.
  XInternAtoms(display, const_cast<char**>(kAtoms), 2, false, atoms);

  // Format 8 means the length is counted in bytes, not characters: "Café" is 4 characters but 5
  // UTF-8 bytes.
  XChangeProperty(display, window, atoms[0], atoms[1], 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title_utf8.c_str()),
                  static_cast<int>(title_utf8.size()));
  // Also sets the legacy WM_NAME property for window managers that read only that one.
  XStoreName(display, browser->GetHost()->GetWindowHandle(),
             title_utf8.c_str());
}

}  // namespace shared
