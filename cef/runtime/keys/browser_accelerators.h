#ifndef CEF_RUNTIME_KEYS_BROWSER_ACCELERATORS_H_
#define CEF_RUNTIME_KEYS_BROWSER_ACCELERATORS_H_

#include <cstdint>
#include <span>
#include <vector>

#include "include/internal/cef_types_wrappers.h"
#include "runtime/keys/key_grabber.h"
#include "runtime/keys/x_keysym_conversion.h"

namespace runtime::keys {

// One keyboard accelerator of Chromium's browser window on Linux. A browser
// in Alloy style has none of them: the runtime keeps these keys from
// Chromium and hands them to the page itself.
struct BrowserAccelerator {
  // The key: its Windows key code (the one Chromium's accelerators use), or
  // 0 for keys that only have an X keysym.
  int key_code;
  // Number of consecutive key codes the row covers (Digit1..Digit9).
  int key_code_count;
  // The key's X keysym: matched for rows without a key code, and grabbed
  // for rows that need no Ctrl or Alt.
  XKeysym keysym;
  // EVENTFLAG_SHIFT_DOWN / CONTROL_DOWN / ALT_DOWN / ALTGR_DOWN, exactly.
  uint32_t modifiers;
  const char* action;
};

// Every row of Chromium's accelerator table for the browser window.
std::span<const BrowserAccelerator> BrowserAccelerators();

// Whether a key press (its RAWKEYDOWN event and its unshifted keysym) is one
// of Chromium's accelerators. Caps Lock, Num Lock and the left/right bits
// are not looked at; Shift, Ctrl, Alt, AltGr and Super must match exactly.
bool IsBrowserAccelerator(const CefKeyEvent& event, XKeysym keysym);

// The grabs for accelerators that need neither Ctrl nor Alt held (F5,
// Shift+Escape, XF86Back, AltGr+Left, Alt itself, ...): a grab of every key
// pressed with Ctrl, Alt or Super alone would miss them.
std::vector<KeyGrab> KeyGrabsOfPlainAccelerators();

}  // namespace runtime::keys

#endif  // CEF_RUNTIME_KEYS_BROWSER_ACCELERATORS_H_
