/*
 * Wraps an Xlib connection used to find, watch and steer top-level windows through ICCCM and EWMH
 * properties and through client messages sent to the root. Open must succeed before any other call
 * except fd, is_open and ProcessEvents, since the rest use display_ without checking it.
 * ProcessEvents drains queued events through HandleEvents, which sorts them into per-kind lists
 * while X errors are ignored, and only then calls the Observer callbacks. Queries read properties
 * inside an IgnoredXErrors scope, so a window that vanished mid-request gives an empty answer
 * instead of a fatal error. Setters change properties or send messages and flush at once.
 */
#include "runtime/engine/x_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>

namespace runtime::engine {

namespace {

// Action codes of a _NET_WM_STATE message, placed in its first data item.
constexpr long kNetWmStateRemove = 0;
constexpr long kNetWmStateAdd = 1;

// Reads a property of 32-bit items (CARDINAL, WINDOW, ATOM).
std::vector<unsigned long> GetLongProperty(Display* display,
                                           Window window,
                                           Atom property) {
  std::vector<unsigned long> values;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // Reads from offset 0 up to 4096 32-bit units without deleting the property; a missing property,
  // a failed read or an item size other than 32 bits gives an empty vector.
  if (XGetWindowProperty(display, window, property, 0, 4096, False,
                         AnyPropertyType, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    if (format == 32) {
      // Xlib hands 32-bit items to the client as an array of long, one per item, so count items
      // are copied as they come.
      const unsigned long* items = reinterpret_cast<unsigned long*>(data);
      values.assign(items, items + count);
    }
    XFree(data);
  }
  return values;
}

// Window operations on windows of other clients may fail when the window is
// gone; such errors are expected and must not end the program.
int IgnoreXError(Display*, XErrorEvent*) {
  return 0;
}

// Ignores X errors while it lives. Errors of requests without a reply reach
// the handler only once the server has answered a later request: sync before
// it ends where they matter.
class IgnoredXErrors {
 public:
  // Saves the handler it replaces and restores exactly that one, so nested scopes unwind correctly
  // as long as they end in reverse order, as scoped locals do.
  IgnoredXErrors() : old_handler_(XSetErrorHandler(IgnoreXError)) {}
  ~IgnoredXErrors() { XSetErrorHandler(old_handler_); }
  IgnoredXErrors(const IgnoredXErrors&) = delete;
  IgnoredXErrors& operator=(const IgnoredXErrors&) = delete;

 private:
  XErrorHandler old_handler_;
};

}  // namespace

XWindows::XWindows() = default;

XWindows::~XWindows() {
  if (display_) {
    XCloseDisplay(display_);
  }
}

bool XWindows::Open() {
  // Opening twice keeps the first connection.
  if (display_) {
    return true;
  }
  // A null name makes Xlib use the DISPLAY environment variable.
  display_ = XOpenDisplay(nullptr);
  if (!display_) {
    return false;
  }
  root_ = DefaultRootWindow(display_);
  // Substructure events tell of windows that bypass the window manager
  // being mapped and moved.
  XSelectInput(display_, root_, PropertyChangeMask | SubstructureNotifyMask);
  // Flushes so the root's input selection reaches the server before the caller starts polling
  // fd().
  Flush();
  return true;
}

int XWindows::fd() const {
  // -1 before Open succeeds, so a caller can tell there is nothing to poll.
  return display_ ? ConnectionNumber(display_) : -1;
}

unsigned long XWindows::InternAtom(const char* name) {
  return XInternAtom(display_, name, False);
}

void XWindows::Flush() {
  XFlush(display_);
}

bool XWindows::ProcessEvents() {
  // Returns false only when no connection is open.
  if (!display_) {
    return false;
  }
  // The observers make requests whose replies may bring further events into
  // Xlib's queue, which no readable socket announces: handle them too.
  do {
    HandleEvents();
  } while (XQLength(display_) > 0);
  return true;
}

void XWindows::HandleEvents() {
  const unsigned long client_list = InternAtom("_NET_CLIENT_LIST");
  const unsigned long wm_state = InternAtom("WM_STATE");
  const unsigned long net_wm_state = InternAtom("_NET_WM_STATE");
  bool list_changed = false;
  std::vector<XWindowId> iconified, destroyed, state_changed, popups,
      configured;
  {
    // Errors raised while classifying events, such as reading WM_STATE of a window already
    // destroyed, are dropped; the scope closes before the observers run, so their own requests go
    // to the normal handler.
    const IgnoredXErrors ignored;
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      switch (event.type) {
        case PropertyNotify:
          // Many client-list changes in one batch collapse into a single on_client_list_changed
          // call.
          if (event.xproperty.window == root_ &&
              event.xproperty.atom == client_list) {
            list_changed = true;
          } else if (event.xproperty.atom == wm_state ||
                     event.xproperty.atom == net_wm_state) {
            // A window can land in iconified more than once per batch, once per matching event;
            // only state_changed is deduplicated.
            if (IsIconified(event.xproperty.window)) {
              iconified.push_back(event.xproperty.window);
            }
            if (event.xproperty.atom == net_wm_state &&
                std::find(state_changed.begin(), state_changed.end(),
                          event.xproperty.window) == state_changed.end()) {
              state_changed.push_back(event.xproperty.window);
            }
          }
          break;
        case UnmapNotify:
          // Watched windows only, not every window of the screen.
          if (event.xunmap.window == event.xunmap.event &&
              IsIconified(event.xunmap.window)) {
            iconified.push_back(event.xunmap.window);
          }
          break;
        case MapNotify:
          // Only override_redirect windows reported through the root's substructure selection are
          // treated as popups.
          if (event.xmap.event == root_ && event.xmap.override_redirect) {
            popups.push_back(event.xmap.window);
          }
          break;
        case ConfigureNotify:
          // From the root's selection this concerns a child of the root; from a watched window's
          // own selection, event equals window.
          if (event.xconfigure.event == root_) {
            if (event.xconfigure.override_redirect) {
              popups.push_back(event.xconfigure.window);
            }
          } else if (event.xconfigure.event == event.xconfigure.window) {
            configured.push_back(event.xconfigure.window);
          }
          break;
        case DestroyNotify:
          if (event.xdestroywindow.window == event.xdestroywindow.event) {
            destroyed.push_back(event.xdestroywindow.window);
          }
          break;
        default:
          break;
      }
    }
  }
  // Observers run in a fixed order: client list, iconified, state, destroyed, configured, then
  // popups; an unset callback is skipped.
  if (list_changed && observer_.on_client_list_changed) {
    observer_.on_client_list_changed();
  }
  const auto tell = [](const std::vector<XWindowId>& windows,
                       const std::function<void(XWindowId)>& observer) {
    for (XWindowId window : windows) {
      if (observer) {
        observer(window);
      }
    }
  };
  tell(iconified, observer_.on_iconified);
  tell(state_changed, observer_.on_state_changed);
  tell(destroyed, observer_.on_destroyed);
  tell(configured, observer_.on_configured);
  tell(popups, observer_.on_popup_placed);
}

std::vector<XWindowId> XWindows::ClientWindowsOfPid(pid_t pid) {
  std::vector<XWindowId> result;
  if (!display_) {
    return result;
  }
  const IgnoredXErrors ignored;
  const unsigned long pid_atom = InternAtom("_NET_WM_PID");
  for (unsigned long window :
       GetLongProperty(display_, root_, InternAtom("_NET_CLIENT_LIST"))) {
    // Windows without _NET_WM_PID are skipped; only the first item of that property is compared.
    auto pids = GetLongProperty(display_, window, pid_atom);
    if (!pids.empty() && static_cast<pid_t>(pids[0]) == pid) {
      result.push_back(window);
    }
  }
  // Syncs before the scope ends so any error still in flight is taken by the ignoring handler and
  // not by the program's own.
  XSync(display_, False);
  return result;
}

std::optional<PopupWindow> XWindows::DescribePopup(XWindowId window) {
  const IgnoredXErrors ignored;
  XWindowAttributes attributes;
  std::optional<PopupWindow> popup;
  // Only a window that is override_redirect and currently viewable is described; otherwise the
  // result stays empty, as it does when the attribute read fails for a vanished window.
  if (XGetWindowAttributes(display_, window, &attributes) &&
      attributes.override_redirect && attributes.map_state == IsViewable) {
    popup.emplace();
    // A window that bypasses the window manager is a child of the root:
    // its place is its place on the screen.
    popup->bounds = {attributes.x, attributes.y, attributes.width,
                     attributes.height};
    auto pids = GetLongProperty(display_, window, InternAtom("_NET_WM_PID"));
    // pid is 0 when the window has no _NET_WM_PID.
    popup->pid = pids.empty() ? 0 : static_cast<pid_t>(pids[0]);
    const unsigned long notification =
        InternAtom("_NET_WM_WINDOW_TYPE_NOTIFICATION");
    for (unsigned long type :
         GetLongProperty(display_, window, InternAtom("_NET_WM_WINDOW_TYPE"))) {
      // Any one matching entry in _NET_WM_WINDOW_TYPE marks the window a notification.
      popup->notification = popup->notification || type == notification;
    }
  }
  XSync(display_, False);
  return popup;
}

std::optional<ScreenRect> XWindows::ScreenBounds(XWindowId window) {
  const IgnoredXErrors ignored;
  XWindowAttributes attributes;
  std::optional<ScreenRect> bounds;
  int x = 0, y = 0;
  Window child = None;
  // Translating the window's own origin (0, 0) to root coordinates gives its place on screen even
  // inside a parent; a window at 5,20 in a parent at 100,50 yields 105,70. Width and height are
  // the attributes' inner size.
  if (XGetWindowAttributes(display_, window, &attributes) &&
      XTranslateCoordinates(display_, window, root_, 0, 0, &x, &y, &child)) {
    bounds = ScreenRect{x, y, attributes.width, attributes.height};
  }
  return bounds;
}

ScreenRect XWindows::Screen() {
  // Covers the default screen only, from origin 0,0.
  const int screen = DefaultScreen(display_);
  return {0, 0, DisplayWidth(display_, screen),
          DisplayHeight(display_, screen)};
}

void XWindows::Unmap(XWindowId window) {
  const IgnoredXErrors ignored;
  XUnmapWindow(display_, window);
  // Syncs so that an error for an already gone window arrives while errors are still ignored.
  XSync(display_, False);
}

void XWindows::Watch(XWindowId window) {
  const IgnoredXErrors ignored;
  // PropertyChangeMask brings the WM_STATE and _NET_WM_STATE changes, StructureNotifyMask the
  // unmap, configure and destroy events that HandleEvents matches by event equal to window.
  XSelectInput(display_, window, PropertyChangeMask | StructureNotifyMask);
  XSync(display_, False);
}

void XWindows::SetTitle(XWindowId window, const std::string& title) {
  const unsigned long utf8 = InternAtom("UTF8_STRING");
  const auto* data = reinterpret_cast<const unsigned char*>(title.data());
  // Writes both the EWMH name and WM_NAME, each typed UTF8_STRING with 8-bit items, so readers of
  // either property see the same text.
  XChangeProperty(display_, window, InternAtom("_NET_WM_NAME"), utf8, 8,
                  PropModeReplace, data, static_cast<int>(title.size()));
  XChangeProperty(display_, window, XA_WM_NAME, utf8, 8, PropModeReplace, data,
                  static_cast<int>(title.size()));
  Flush();
}

void XWindows::SetClass(XWindowId window,
                        const std::string& name,
                        const std::string& class_name) {
  // WM_CLASS: the instance name, then the class, each NUL-terminated.
  std::string value = name;
  // For name "app" and class "App" the value is the 8 bytes a, p, p, NUL, A, p, p, NUL.
  value.push_back('\0');
  value += class_name;
  value.push_back('\0');
  XChangeProperty(display_, window, XA_WM_CLASS, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(value.data()),
                  static_cast<int>(value.size()));
  Flush();
}

void XWindows::SetBounds(XWindowId window,
                         bool move,
                         int x,
                         int y,
                         int width,
                         int height) {
  // X sizes are unsigned and must be non-zero, so a zero or negative size ends the call before the
  // cast can turn it into a huge value.
  if (width <= 0 || height <= 0) {
    return;
  }
  // Without move only the size changes and the window keeps its place.
  if (move) {
    XMoveResizeWindow(display_, window, x, y, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
  } else {
    XResizeWindow(display_, window, static_cast<unsigned>(width),
                  static_cast<unsigned>(height));
  }
  Flush();
}

void XWindows::SetMinimumSize(XWindowId window, int width, int height) {
  XSizeHints* hints = XAllocSizeHints();
  if (!hints) {
    return;
  }
  long supplied = 0;
  // Reads the existing hints first so other flags survive; without any, the zeroed hints from
  // XAllocSizeHints carry only the minimum.
  XGetWMNormalHints(display_, window, hints, &supplied);
  hints->flags |= PMinSize;
  hints->min_width = width;
  hints->min_height = height;
  XSetWMNormalHints(display_, window, hints);
  XFree(hints);
  Flush();
}

std::string XWindows::GetTitle(XWindowId window) {
  std::string title;
  ::Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const IgnoredXErrors ignored;
  // Reads up to 65536 32-bit units of _NET_WM_NAME as UTF8_STRING; a window without it, or a
  // failed read, gives an empty string.
  if (XGetWindowProperty(display_, window, InternAtom("_NET_WM_NAME"), 0, 65536,
                         False, InternAtom("UTF8_STRING"), &type, &format,
                         &count, &after, &data) == Success &&
      data) {
    if (format == 8) {
      title.assign(reinterpret_cast<char*>(data), count);
    }
    XFree(data);
  }
  return title;
}

void XWindows::SetDecorated(XWindowId window,
                            bool decorated,
                            bool can_minimize) {
  // Motif hints: flags (functions | decorations), functions, decorations,
  // input mode, status.
  constexpr unsigned long kHintsFunctions = 1 << 0;
  constexpr unsigned long kHintsDecorations = 1 << 1;
  constexpr unsigned long kFuncAll = 1 << 0;
  constexpr unsigned long kFuncMinimize = 1 << 3;
  // With the all-functions bit set, the other function bits name functions taken away, so kFuncAll
  // | kFuncMinimize offers everything but minimising; the decorations field is 1 for all
  // decorations or 0 for none.
  unsigned long hints[5] = {
      kHintsFunctions | kHintsDecorations,
      can_minimize ? kFuncAll : (kFuncAll | kFuncMinimize),
      decorated ? 1ul : 0ul, 0, 0};
  const unsigned long motif = InternAtom("_MOTIF_WM_HINTS");
  XChangeProperty(display_, window, motif, motif, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(hints), 5);
  Flush();
}

void XWindows::SendWmState(XWindowId window,
                           bool add,
                           const char* atom1,
                           const char* atom2) {
  // Data items follow the _NET_WM_STATE layout: action, first state atom, second state atom or 0,
  // and source indication 1 for an application.
  SendRootMessage(
      window, "_NET_WM_STATE",
      {add ? kNetWmStateAdd : kNetWmStateRemove,
       static_cast<long>(InternAtom(atom1)),
       atom2 ? static_cast<long>(InternAtom(atom2)) : 0, 1 /* application */});
}

void XWindows::SetFullscreen(XWindowId window, bool fullscreen) {
  SendWmState(window, fullscreen, "_NET_WM_STATE_FULLSCREEN", nullptr);
}

bool XWindows::IsFullscreen(XWindowId window) {
  return HasState(window, "_NET_WM_STATE_FULLSCREEN");
}

bool XWindows::HasState(XWindowId window, const char* state) {
  const IgnoredXErrors ignored;
  auto states = GetLongProperty(display_, window, InternAtom("_NET_WM_STATE"));
  const unsigned long wanted = InternAtom(state);
  for (unsigned long s : states) {
    if (s == wanted) {
      return true;
    }
  }
  return false;
}

bool XWindows::IsActive(XWindowId window) {
  const IgnoredXErrors ignored;
  auto active = GetLongProperty(display_, DefaultRootWindow(display_),
                                InternAtom("_NET_ACTIVE_WINDOW"));
  // Only the first item of _NET_ACTIVE_WINDOW is compared; an unset property means not active.
  return !active.empty() && active[0] == window;
}

void XWindows::SetMaximized(XWindowId window, bool maximized) {
  // Both maximised states travel in one message so the window manager changes them together.
  SendWmState(window, maximized, "_NET_WM_STATE_MAXIMIZED_VERT",
              "_NET_WM_STATE_MAXIMIZED_HORZ");
}

void XWindows::SetAbove(XWindowId window, bool above) {
  SendWmState(window, above, "_NET_WM_STATE_ABOVE", nullptr);
}

void XWindows::Iconify(XWindowId window) {
  // XIconifyWindow asks the window manager by a WM_CHANGE_STATE message to the root.
  XIconifyWindow(display_, window, DefaultScreen(display_));
  Flush();
}

void XWindows::Hide(XWindowId window) {
  // XWithdrawWindow unmaps and also sends the synthetic UnmapNotify that ICCCM asks for, so the
  // window manager withdraws the window.
  XWithdrawWindow(display_, window, DefaultScreen(display_));
  Flush();
}

bool XWindows::IsIconified(XWindowId window) {
  const IgnoredXErrors ignored;
  auto wm_state = GetLongProperty(display_, window, InternAtom("WM_STATE"));
  auto states = GetLongProperty(display_, window, InternAtom("_NET_WM_STATE"));
  // Either WM_STATE of IconicState or _NET_WM_STATE_HIDDEN counts as iconified; both properties
  // are read up front.
  if (!wm_state.empty() && wm_state[0] == IconicState) {
    return true;
  }
  const unsigned long hidden = InternAtom("_NET_WM_STATE_HIDDEN");
  for (unsigned long state : states) {
    if (state == hidden) {
      return true;
    }
  }
  return false;
}

void XWindows::Show(XWindowId window) {
  // Maps and raises in one request.
  XMapRaised(display_, window);
  Flush();
}

void XWindows::Activate(XWindowId window) {
  // Source indication 1 (application) comes first, then the timestamp.
  SendRootMessage(window, "_NET_ACTIVE_WINDOW",
                  {1 /* application */, CurrentTime});
}

void XWindows::Close(XWindowId window) {
  // For _NET_CLOSE_WINDOW the timestamp comes first, then the source indication.
  SendRootMessage(window, "_NET_CLOSE_WINDOW",
                  {CurrentTime, 1 /* application */});
}

void XWindows::SendRootMessage(XWindowId window,
                               const char* type,
                               std::initializer_list<long> data) {
  XEvent event;
  // Zeroing leaves unused data items 0, so a message given fewer than five values carries 0 for
  // the rest.
  memset(&event, 0, sizeof(event));
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = InternAtom(type);
  event.xclient.format = 32;
  size_t i = 0;
  for (long value : data) {
    // data.l holds five items; further values are dropped.
    if (i == std::size(event.xclient.data.l)) {
      break;
    }
    event.xclient.data.l[i++] = value;
  }
  // Sent to the root with the substructure masks, the EWMH route by which a client reaches the
  // window manager.
  XSendEvent(display_, root_, False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  Flush();
}

}  // namespace runtime::engine
