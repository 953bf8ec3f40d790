#ifndef CEF_RUNTIME_KEYS_DOM_KEY_NAMES_H_
#define CEF_RUNTIME_KEYS_DOM_KEY_NAMES_H_

#include <string>

#include "include/internal/cef_types_wrappers.h"
#include "runtime/keys/x_keysym_conversion.h"

namespace runtime::keys {

// What a page's KeyboardEvent says about a key.
struct DomKeyboardEvent {
  std::string key;   // KeyboardEvent.key: "r", "R", "F5", "ArrowLeft", ...
  std::string code;  // KeyboardEvent.code: "KeyR", "F5", "AltLeft", ...
  int key_code = 0;  // KeyboardEvent.keyCode (side-neutral)
  int location = 0;  // KeyboardEvent.location: 0 standard, 1 left, 2 right,
                     // 3 numpad
};

// The DOM view of a CEF key event (RAWKEYDOWN or KEYUP) of the X key with
// `keysym` (at its shift level) and X key code `x_keycode`.
DomKeyboardEvent DomKeyboardEventOf(const CefKeyEvent& event,
                                    XKeysym keysym,
                                    unsigned int x_keycode);

}  // namespace runtime::keys

#endif  // CEF_RUNTIME_KEYS_DOM_KEY_NAMES_H_
