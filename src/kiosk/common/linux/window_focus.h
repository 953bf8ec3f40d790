// The X side of the focus keeper: on the connection that the window-event
// listener reads, whether the kiosk window has the focus and is on top, and
// taking the focus back and raising the window. The raise is asked of the
// window manager as a pager would (the EWMH activation and restack requests
// with source indication 2), since a reparenting window manager stacks its
// frame, not the client window that the kiosk knows.

#ifndef SRC_KIOSK_COMMON_LINUX_WINDOW_FOCUS_H_
#define SRC_KIOSK_COMMON_LINUX_WINDOW_FOCUS_H_

#include "build_settings/build_profile.h"

#if KIOSK_PROFILE_WINDOW_LISTENER

#include <X11/Xlib.h>

namespace kiosk {

class WindowFocus {
 public:
  // Selects the desktop's property changes on |display|'s root window and
  // makes a hidden window that gives the X server's time; |display| must
  // outlive this object.
  explicit WindowFocus(::Display* display);
  WindowFocus(const WindowFocus&) = delete;
  WindowFocus& operator=(const WindowFocus&) = delete;
  ~WindowFocus();

  ::Window root() const { return root_; }

  // True for a change of the root window's active window, stacking order or
  // current workspace.
  bool IsDesktopChange(const XEvent& event) const;
  // True for an event of this object's own hidden window.
  bool IsOwnEvent(const XEvent& event) const;

  // The focus is on |window| or on a window inside it.
  bool HasFocus(::Window window) const;
  // |window| is on the current workspace (or on all), and no window that
  // the window manager lists is stacked above it. What the window manager
  // does not tell (no workspaces, no stacking order, |window| not listed)
  // counts as on top.
  bool IsOnTop(::Window window) const;

  // Gives |window| the focus and raises it, and asks the window manager to
  // activate it and stack it above every other window.
  void TakeBack(::Window window);

 private:
  // The X server's current time, or CurrentTime when it cannot be read.
  ::Time ServerTime();

  ::Display* const display_;
  const ::Window root_;
  ::Window time_window_ = 0;
  const ::Atom active_window_;
  const ::Atom client_list_stacking_;
  const ::Atom current_desktop_;
  const ::Atom wm_desktop_;
  const ::Atom restack_window_;
  const ::Atom time_property_;
};

}  // namespace kiosk

#endif  // KIOSK_PROFILE_WINDOW_LISTENER

#endif  // SRC_KIOSK_COMMON_LINUX_WINDOW_FOCUS_H_
