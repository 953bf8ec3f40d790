#include "runtime/engine/chromium_notices.h"

#include <cstdlib>

namespace runtime::engine {

namespace {

// Where Chromium puts the notice: this far below the top of the client area.
constexpr int kNoticeTop = 45;

}  // namespace

bool IsExclusiveAccessNotice(const PopupWindow& popup,
                             pid_t chromium_pid,
                             const ScreenRect& browser) {
  if (chromium_pid <= 0 || popup.pid != chromium_pid || !popup.notification ||
      popup.bounds.width <= 0 || popup.bounds.height <= 0 ||
      popup.bounds.width > browser.width) {
    return false;
  }
  // Centred as Chromium centres it, rounding down; one pixel either way
  // allows for a client area of odd width reported one way or the other.
  const int centred_x = browser.x + (browser.width - popup.bounds.width) / 2;
  return std::abs(popup.bounds.x - centred_x) <= 1 &&
         popup.bounds.y == browser.y + kNoticeTop;
}

}  // namespace runtime::engine
