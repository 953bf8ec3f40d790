// Key events for the key filter tests.

#ifndef TESTS_PLATFORM_LOCKDOWN_KEY_EVENT_CASES_H_
#define TESTS_PLATFORM_LOCKDOWN_KEY_EVENT_CASES_H_

#include <cstdint>
#include <ostream>

#include "include/internal/cef_types_wrappers.h"

namespace platform_test {

// Windows virtual-key codes.
enum Key : int {
  // The values are the numbers the filter compares with the event's windows_key_code, so each must
  // match the code a key event carries for that key.
  kTab = 9,
  kEscape = 27,
  kPrintScreen = 44,
  kKeyI = 73,
  kKeyN = 78,
  kKeyQ = 81,
  kKeyR = 82,
  kKeyW = 87,
  kLeftWindows = 91,
  kRightWindows = 92,
  // From kF1 = 112 each following enumerator counts up by one, so kF2 is 113, kF4 is 115 and kF12
  // is 123.
  kF1 = 112,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
};

// The masks are ORed together in a case's modifiers; kCapsLock and kNumLock mark lock states
// rather than keys held.
constexpr uint32_t kShift = EVENTFLAG_SHIFT_DOWN;
constexpr uint32_t kCtrl = EVENTFLAG_CONTROL_DOWN;
constexpr uint32_t kAlt = EVENTFLAG_ALT_DOWN;
constexpr uint32_t kCapsLock = EVENTFLAG_CAPS_LOCK_ON;
constexpr uint32_t kNumLock = EVENTFLAG_NUM_LOCK_ON;

// The four types a test runs a key through, one event each.
constexpr cef_key_event_type_t kAllEventTypes[] = {
    KEYEVENT_RAWKEYDOWN, KEYEVENT_KEYDOWN, KEYEVENT_KEYUP, KEYEVENT_CHAR};

// swallowed is the filter's expected return for the key, taken alike for each event type.
struct KeyCase {
  const char* name;
  uint32_t modifiers;
  int key;
  bool swallowed;
};

inline std::ostream& operator<<(std::ostream& out, const KeyCase& key) {
  return out << key.name;
}

// Only type, modifiers and windows_key_code are set; every other field keeps what a
// default-constructed CefKeyEvent holds.
inline CefKeyEvent MakeKeyEvent(cef_key_event_type_t type,
                                uint32_t modifiers,
                                int key) {
  CefKeyEvent event;
  event.type = type;
  event.modifiers = modifiers;
  event.windows_key_code = key;
  return event;
}

}  // namespace platform_test

#endif  // TESTS_PLATFORM_LOCKDOWN_KEY_EVENT_CASES_H_
