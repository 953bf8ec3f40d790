#include "src/kiosk/common/linux/window_focus.h"

#if KIOSK_PROFILE_WINDOW_LISTENER

#include <X11/Xatom.h>

#include <vector>

#include "src/kiosk/common/linux/window_manager_message.h"
#include "src/kiosk/common/linux/x_properties.h"

namespace kiosk {

namespace {

// EWMH: the request comes from a pager, i.e. from the user; window managers
// honour it without their focus-stealing prevention.
constexpr long kSourcePager = 2;
// _NET_WM_DESKTOP of a window shown on every workspace.
constexpr unsigned long kAllWorkspaces = 0xFFFFFFFF;
// No window is nested deeper than this below the root window.
constexpr int kMaxDepth = 64;

::Window ParentOf(::Display* display, ::Window window) {
  ::Window root = 0;
  ::Window parent = 0;
  ::Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) {
    return 0;
  }
  if (children) {
    XFree(children);
  }
  return parent;
}

}  // namespace

WindowFocus::WindowFocus(::Display* display)
    : display_(display),
      root_(DefaultRootWindow(display)),
      active_window_(XInternAtom(display, "_NET_ACTIVE_WINDOW", False)),
      client_list_stacking_(
          XInternAtom(display, "_NET_CLIENT_LIST_STACKING", False)),
      current_desktop_(XInternAtom(display, "_NET_CURRENT_DESKTOP", False)),
      wm_desktop_(XInternAtom(display, "_NET_WM_DESKTOP", False)),
      restack_window_(XInternAtom(display, "_NET_RESTACK_WINDOW", False)),
      time_property_(XInternAtom(display, "_KIOSK_SERVER_TIME", False)) {
  // This connection selects nothing else on the root window.
  XSelectInput(display_, root_, PropertyChangeMask);
  XSetWindowAttributes attributes = {};
  attributes.event_mask = PropertyChangeMask;
  attributes.override_redirect = True;
  time_window_ = XCreateWindow(display_, root_, -10, -10, 1, 1, 0, 0, InputOnly,
                               CopyFromParent, CWEventMask | CWOverrideRedirect,
                               &attributes);
  XFlush(display_);
}

WindowFocus::~WindowFocus() {
  if (time_window_) {
    XDestroyWindow(display_, time_window_);
  }
  XSelectInput(display_, root_, NoEventMask);
  XFlush(display_);
}

bool WindowFocus::IsDesktopChange(const XEvent& event) const {
  if (event.type != PropertyNotify || event.xproperty.window != root_) {
    return false;
  }
  const ::Atom atom = event.xproperty.atom;
  return atom == active_window_ || atom == client_list_stacking_ ||
         atom == current_desktop_;
}

bool WindowFocus::IsOwnEvent(const XEvent& event) const {
  return event.xany.window == time_window_;
}

bool WindowFocus::HasFocus(::Window window) const {
  ::Window focus = 0;
  int revert_to = 0;
  XGetInputFocus(display_, &focus, &revert_to);
  for (int depth = 0; depth < kMaxDepth; ++depth) {
    if (focus == window) {
      return true;
    }
    // None and PointerRoot are no window; the root has no parent.
    if (focus == None || focus == PointerRoot || focus == root_) {
      return false;
    }
    focus = ParentOf(display_, focus);
  }
  return false;
}

bool WindowFocus::IsOnTop(::Window window) const {
  // A window manager may keep a window of another workspace mapped and
  // focused while it shows none of it.
  const std::vector<unsigned long> workspace =
      CardinalListProperty(display_, window, wm_desktop_);
  const std::vector<unsigned long> current =
      CardinalListProperty(display_, root_, current_desktop_);
  if (!workspace.empty() && !current.empty() &&
      workspace[0] != kAllWorkspaces && workspace[0] != current[0]) {
    return false;
  }
  const std::vector<::Window> stacking =
      WindowListProperty(display_, root_, client_list_stacking_);
  for (::Window listed : stacking) {
    if (listed == window) {
      return stacking.back() == window;
    }
  }
  return true;
}

void WindowFocus::TakeBack(::Window window) {
  const ::Time time = ServerTime();
  XWindowAttributes attributes = {};
  // A window that is not viewable (on another workspace, say) cannot take
  // the focus; the window manager's activation shows and focuses it.
  if (XGetWindowAttributes(display_, window, &attributes) &&
      attributes.map_state == IsViewable) {
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
  }
  XRaiseWindow(display_, window);
  SendWindowManagerMessage(display_, window, active_window_, kSourcePager,
                           static_cast<long>(time), 0);
  SendWindowManagerMessage(display_, window, restack_window_, kSourcePager,
                           None, Above);
  XFlush(display_);
}

::Time WindowFocus::ServerTime() {
  if (!time_window_) {
    return CurrentTime;
  }
  // Appending nothing to a property still makes the server report the
  // change, with its time.
  XChangeProperty(display_, time_window_, time_property_, XA_INTEGER, 32,
                  PropModeAppend, nullptr, 0);
  XSync(display_, False);
  XEvent event;
  ::Time time = CurrentTime;
  while (
      XCheckTypedWindowEvent(display_, time_window_, PropertyNotify, &event)) {
    time = event.xproperty.time;
  }
  return time;
}

}  // namespace kiosk

#endif  // KIOSK_PROFILE_WINDOW_LISTENER
