/*
 * Builds one 32-bit EWMH client message about a window and sends it to the root window, where the
 * window manager listens for such requests; it does not flush the connection.
 */
#include "src/kiosk/common/linux/window_manager_message.h"

namespace kiosk {

void SendWindowManagerMessage(::Display* display,
                              ::Window window,
                              ::Atom message,
                              long data0,
                              long data1,
                              long data2) {
  // Zeroing the event leaves the two unused data fields at zero.
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = message;
  event.xclient.format = 32;
  event.xclient.data.l[0] = data0;
  event.xclient.data.l[1] = data1;
  event.xclient.data.l[2] = data2;
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureNotifyMask | SubstructureRedirectMask, &event);
}

}  // namespace kiosk
