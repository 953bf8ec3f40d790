#ifndef CEF_RUNTIME_ENGINE_CHROMIUM_NOTICES_H_
#define CEF_RUNTIME_ENGINE_CHROMIUM_NOTICES_H_

#include <sys/types.h>

namespace runtime::engine {

// A rectangle in root-window (screen) coordinates.
struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// A window that bypasses the window manager (a menu, a tooltip, a list of
// suggestions, a notice), as the X server describes it.
struct PopupWindow {
  pid_t pid = 0;
  // _NET_WM_WINDOW_TYPE is _NET_WM_WINDOW_TYPE_NOTIFICATION.
  bool notification = false;
  ScreenRect bounds;
};

// Whether `popup` is Chromium's exclusive-access notice over the browser
// window whose client area is `browser`: the few-second hint to press Esc
// that Chromium shows when a page enters element full screen or locks the
// pointer. Nothing else tells it apart from other notification popups of
// Chromium's (a <datalist>'s suggestions are one): Chromium centres it over
// the client area, 45 pixels below its top. (That is at a device scale
// factor of 1; on a display that Chromium scales, the notice is not known.)
bool IsExclusiveAccessNotice(const PopupWindow& popup,
                             pid_t chromium_pid,
                             const ScreenRect& browser);

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_CHROMIUM_NOTICES_H_
