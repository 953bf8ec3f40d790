// An EWMH request to the window manager: a 32-bit client message about a
// window, sent to the root window as the window manager listens for it.

#ifndef SRC_KIOSK_COMMON_LINUX_WINDOW_MANAGER_MESSAGE_H_
#define SRC_KIOSK_COMMON_LINUX_WINDOW_MANAGER_MESSAGE_H_

#include <X11/Xlib.h>

namespace kiosk {

// Sends |message| about |window| with the first three data fields to
// |display|'s default root window. The caller flushes the connection.
void SendWindowManagerMessage(::Display* display,
                              ::Window window,
                              ::Atom message,
                              long data0,
                              long data1,
                              long data2);

}  // namespace kiosk

#endif  // SRC_KIOSK_COMMON_LINUX_WINDOW_MANAGER_MESSAGE_H_
