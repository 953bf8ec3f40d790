/*
 * Wraps one Xlib connection for tests. It reads what the X server reports about windows, and it
 * sends window-manager requests and XTest synthetic key and button events. The constructor opens
 * the connection, every method shares it, and the destructor closes it. The constructor also
 * installs a process-wide handler that ignores X errors, so a request on a window that has
 * vanished does not end the process. Facts gathers geometry and EWMH properties for one window,
 * and ClientWindowsOfPid runs Facts on each entry of the root's client list.
 */
#include "runtime_engine/x_helpers.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstring>

namespace {
// Returning 0 drops the error, and callers go by each request's own return value.
int IgnoreErrors(Display*, XErrorEvent*) {
  return 0;
}
}  // namespace

XTestDisplay::XTestDisplay() {
  display_ = XOpenDisplay(nullptr);
  XSetErrorHandler(IgnoreErrors);
}

XTestDisplay::~XTestDisplay() {
  if (display_) {
    XCloseDisplay(display_);
  }
}

WindowFacts XTestDisplay::Facts(unsigned long window) {
  WindowFacts facts;
  XWindowAttributes attributes;
  // A missing display, or a window the server does not know, leaves every field at its default, so
  // exists stays false.
  if (!display_ || !XGetWindowAttributes(display_, window, &attributes)) {
    return facts;
  }
  facts.exists = true;
  facts.viewable = attributes.map_state == IsViewable;
  facts.width = attributes.width;
  facts.height = attributes.height;
  Window child;
  // Maps the window's origin into root coordinates, so x and y include the offset of any frame the
  // window manager reparented it into.
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0,
                        &facts.x, &facts.y, &child);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  // Asks for one 32-bit item. Xlib returns format-32 data as C longs, which is why it is read as
  // unsigned long.
  if (XGetWindowProperty(display_, window,
                         XInternAtom(display_, "_NET_WM_PID", False), 0, 1,
                         False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    // Fewer items leave pid at -1.
    if (count == 1) {
      facts.pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    }
    XFree(data);
  }
  XClassHint hint;
  if (XGetClassHint(display_, window, &hint)) {
    // Example: res_name "xterm" and res_class "XTerm" give "xterm XTerm". A missing part leaves
    // that side of the space empty.
    facts.wm_class = std::string(hint.res_name ? hint.res_name : "") + " " +
                     (hint.res_class ? hint.res_class : "");
    XFree(hint.res_name);
    XFree(hint.res_class);
  }
  // Reset so the null check below reflects only the next request.
  data = nullptr;
  if (XGetWindowProperty(display_, window,
                         XInternAtom(display_, "_NET_FRAME_EXTENTS", False), 0,
                         4, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    auto* extents = reinterpret_cast<unsigned long*>(data);
    // Copies whatever count the server returned, at most the four requested, so a window manager
    // that sets no extents leaves the vector empty.
    for (unsigned long i = 0; i < count; ++i) {
      facts.frame_extents.push_back(static_cast<long>(extents[i]));
    }
    XFree(data);
  }
  data = nullptr;
  // At most 64 atoms are read, and each name costs one more round trip.
  if (XGetWindowProperty(display_, window,
                         XInternAtom(display_, "_NET_WM_STATE", False), 0, 64,
                         False, XA_ATOM, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    auto* atoms = reinterpret_cast<Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      char* name = XGetAtomName(display_, atoms[i]);
      if (name) {
        facts.states.push_back(name);
        XFree(name);
      }
    }
    XFree(data);
  }
  return facts;
}

void XTestDisplay::ScreenSize(int* width, int* height) {
  *width = DisplayWidth(display_, DefaultScreen(display_));
  *height = DisplayHeight(display_, DefaultScreen(display_));
}

// Sent to the root with the substructure masks, so the window manager that redirects the root's
// substructure receives the request.
void XTestDisplay::RequestClose(unsigned long window) {
  XEvent event;
  std::memset(&event, 0, sizeof(event));
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type =
      XInternAtom(display_, "_NET_CLOSE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = CurrentTime;
  event.xclient.data.l[1] = 2;  // a pager or user action
  XSendEvent(display_, DefaultRootWindow(display_), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display_);
}

void XTestDisplay::Iconify(unsigned long window) {
  // Xlib buffers requests, so the flush is what makes the iconify request reach the server before
  // the method returns.
  XIconifyWindow(display_, window, DefaultScreen(display_));
  XFlush(display_);
}

void XTestDisplay::PressKey(const char* keysym_name) {
  // An unknown keysym name gives NoSymbol, which maps to key code 0.
  KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(keysym_name));
  XTestFakeKeyEvent(display_, code, True, 0);
  XTestFakeKeyEvent(display_, code, False, 0);
  XFlush(display_);
}

void XTestDisplay::PressChord(const std::vector<const char*>& keysym_names) {
  std::vector<KeyCode> codes;
  for (const char* name : keysym_names) {
    codes.push_back(XKeysymToKeycode(display_, XStringToKeysym(name)));
  }
  for (KeyCode code : codes) {
    XTestFakeKeyEvent(display_, code, True, 0);
  }
  // Releases in reverse order, so the first-pressed modifier is still held when the last key goes
  // up.
  for (auto it = codes.rbegin(); it != codes.rend(); ++it) {
    XTestFakeKeyEvent(display_, *it, False, 0);
  }
  XFlush(display_);
}

void XTestDisplay::RightClick(int x, int y) {
  // Moves the pointer to root coordinates on the default screen, then presses and releases button
  // 3 there.
  XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, 0);
  XTestFakeButtonEvent(display_, 3, True, 0);
  XTestFakeButtonEvent(display_, 3, False, 0);
  XFlush(display_);
}

// Only direct children of the root are listed, so under a reparenting window manager these are
// frames, not client windows.
std::vector<unsigned long> XTestDisplay::MappedTopLevels() {
  std::vector<unsigned long> result;
  Window root, parent;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent,
                  &children, &count)) {
    return result;
  }
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    // A child destroyed after the query fails here and is skipped, because the error handler only
    // drops the error.
    if (XGetWindowAttributes(display_, children[i], &attributes) &&
        attributes.map_state == IsViewable) {
      result.push_back(children[i]);
    }
  }
  if (children) {
    XFree(children);
  }
  return result;
}

std::vector<unsigned long> XTestDisplay::ClientWindowsOfPid(long pid) {
  std::vector<unsigned long> result;
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  // Reads at most 1024 window ids from the root's _NET_CLIENT_LIST.
  if (XGetWindowProperty(display_, DefaultRootWindow(display_),
                         XInternAtom(display_, "_NET_CLIENT_LIST", False), 0,
                         1024, False, XA_WINDOW, &type, &format, &count, &after,
                         &data) != Success ||
      !data) {
    return result;
  }
  auto* windows = reinterpret_cast<Window*>(data);
  for (unsigned long i = 0; i < count; ++i) {
    // Each candidate costs a full Facts call, which makes several round trips per window.
    if (Facts(windows[i]).pid == pid) {
      result.push_back(windows[i]);
    }
  }
  XFree(data);
  return result;
}
