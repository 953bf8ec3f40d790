// The key combinations that the kiosk swallows before the page sees them.

#ifndef SRC_KIOSK_COMMON_LINUX_KEY_FILTER_H_
#define SRC_KIOSK_COMMON_LINUX_KEY_FILTER_H_

#include <cstdint>

#include "include/internal/cef_types.h"

namespace kiosk {

// One swallowed combination: |windows_key_code| with every bit of
// |required_modifiers| set (other modifier bits do not matter; 0 = any).
struct FilteredKey {
  uint32_t required_modifiers;
  int windows_key_code;
};

// Keys that would switch, close or capture windows or open the browser's own
// functions.
inline constexpr FilteredKey kLockdownKeys[] = {
    {EVENTFLAG_ALT_DOWN, 9},        // Alt+Tab
    {EVENTFLAG_ALT_DOWN, 27},       // Alt+Escape
    {EVENTFLAG_ALT_DOWN, 113},      // Alt+F2
    {EVENTFLAG_ALT_DOWN, 115},      // Alt+F4
    {0, 44},                        // Print Screen
    {0, 91},                        // left Windows key
    {0, 92},                        // right Windows key
    {0, 112},                       // F1
    {0, 114},                       // F3
    {0, 116},                       // F5
    {0, 118},                       // F7
    {0, 122},                       // F11
    {EVENTFLAG_CONTROL_DOWN, 115},  // Ctrl+F4
    {EVENTFLAG_CONTROL_DOWN, 116},  // Ctrl+F5
};

// Whether the lockdown filter swallows a key event. The event type is not
// looked at: key-down, key-up and character events are judged alike.
constexpr bool IsLockdownKey(uint32_t modifiers, int windows_key_code) {
  for (const FilteredKey& key : kLockdownKeys) {
    if (key.windows_key_code == windows_key_code &&
        (modifiers & key.required_modifiers) == key.required_modifiers) {
      return true;
    }
  }
  return false;
}

// Ctrl+Shift+I, raw key-down only: opens the developer tools.
constexpr bool IsDeveloperToolsKey(cef_key_event_type_t type,
                                   uint32_t modifiers,
                                   int windows_key_code) {
  constexpr uint32_t kCtrlShift = EVENTFLAG_SHIFT_DOWN | EVENTFLAG_CONTROL_DOWN;
  constexpr int kKeyI = 73;
  return type == KEYEVENT_RAWKEYDOWN &&
         (modifiers & kCtrlShift) == kCtrlShift && windows_key_code == kKeyI;
}

}  // namespace kiosk

#endif  // SRC_KIOSK_COMMON_LINUX_KEY_FILTER_H_
