/*
 * Builds the DOM KeyboardEvent fields key, code, keyCode and location for a CEF key event from an
 * X key. Keys with names come from a fixed table keyed by the located Windows code. Other keys
 * take key from the keysym's character, and code from the key's position: the keypad table when
 * the keysym is a keypad one, otherwise the US-layout Windows code of the X keycode, falling back
 * to the event's own code.
 */
#include "runtime/keys/dom_key_names.h"

#include "include/internal/cef_types.h"
#include "runtime/keys/keyboard_codes.h"

// Xlib last: it defines macros (Status, None, Bool) that clash with CEF names.
#include <X11/XF86keysym.h>
#include <X11/keysym.h>

namespace runtime::keys {
namespace {

// One table row: a located Windows key code with its DOM key name and its DOM code.
struct Named {
  int key_code;
  const char* key;
  const char* code;
};

// Keys whose DOM key is a name rather than a character. Modifier codes are
// the located ones (CEF's windows_key_code carries the side).
constexpr Named kNamedKeys[] = {
    {VKEY_BACK, "Backspace", "Backspace"},
    {VKEY_TAB, "Tab", "Tab"},
    {VKEY_RETURN, "Enter", "Enter"},
    {VKEY_PAUSE, "Pause", "Pause"},
    {VKEY_CAPITAL, "CapsLock", "CapsLock"},
    {VKEY_ESCAPE, "Escape", "Escape"},
    {VKEY_PRIOR, "PageUp", "PageUp"},
    {VKEY_NEXT, "PageDown", "PageDown"},
    {VKEY_END, "End", "End"},
    {VKEY_HOME, "Home", "Home"},
    {VKEY_LEFT, "ArrowLeft", "ArrowLeft"},
    {VKEY_UP, "ArrowUp", "ArrowUp"},
    {VKEY_RIGHT, "ArrowRight", "ArrowRight"},
    {VKEY_DOWN, "ArrowDown", "ArrowDown"},
    {VKEY_SNAPSHOT, "PrintScreen", "PrintScreen"},
    {VKEY_INSERT, "Insert", "Insert"},
    {VKEY_DELETE, "Delete", "Delete"},
    {VKEY_LWIN, "Meta", "MetaLeft"},
    {VKEY_RWIN, "Meta", "MetaRight"},
    {VKEY_APPS, "ContextMenu", "ContextMenu"},
    {VKEY_NUMLOCK, "NumLock", "NumLock"},
    {VKEY_SCROLL, "ScrollLock", "ScrollLock"},
    {VKEY_LSHIFT, "Shift", "ShiftLeft"},
    {VKEY_RSHIFT, "Shift", "ShiftRight"},
    {VKEY_LCONTROL, "Control", "ControlLeft"},
    {VKEY_RCONTROL, "Control", "ControlRight"},
    {VKEY_LMENU, "Alt", "AltLeft"},
    {VKEY_RMENU, "Alt", "AltRight"},
    {VKEY_ALTGR, "AltGraph", "AltRight"},
    {VKEY_BROWSER_BACK, "BrowserBack", "BrowserBack"},
    {VKEY_BROWSER_FORWARD, "BrowserForward", "BrowserForward"},
    {VKEY_BROWSER_REFRESH, "BrowserRefresh", "BrowserRefresh"},
    {VKEY_BROWSER_STOP, "BrowserStop", "BrowserStop"},
    {VKEY_BROWSER_SEARCH, "BrowserSearch", "BrowserSearch"},
    {VKEY_BROWSER_FAVORITES, "BrowserFavorites", "BrowserFavorites"},
    {VKEY_BROWSER_HOME, "BrowserHome", "BrowserHome"},
};

// Codes by key position for the keys that type characters.
std::string PositionCode(int us_key_code) {
  // Letters map by offset: VKEY_A + 17 gives "KeyR".
  if (us_key_code >= VKEY_A && us_key_code <= VKEY_Z) {
    return std::string("Key") + static_cast<char>('A' + us_key_code - VKEY_A);
  }
  if (us_key_code >= VKEY_0 && us_key_code <= VKEY_9) {
    return std::string("Digit") + static_cast<char>('0' + us_key_code - VKEY_0);
  }
  if (us_key_code >= VKEY_NUMPAD0 && us_key_code <= VKEY_NUMPAD0 + 9) {
    return std::string("Numpad") +
           static_cast<char>('0' + us_key_code - VKEY_NUMPAD0);
  }
  // to_string handles two-digit numbers: VKEY_F1 + 11 gives "F12".
  if (us_key_code >= VKEY_F1 && us_key_code <= VKEY_F24) {
    return "F" + std::to_string(us_key_code - VKEY_F1 + 1);
  }
  // The OEM codes are read as US-layout positions; for that reason the caller passes the US code
  // of the X keycode whenever it has one.
  switch (us_key_code) {
    case VKEY_SPACE:
      return "Space";
    case VKEY_OEM_MINUS:
      return "Minus";
    case VKEY_OEM_PLUS:
      return "Equal";
    case VKEY_OEM_COMMA:
      return "Comma";
    case VKEY_OEM_PERIOD:
      return "Period";
    case VKEY_OEM_1:
      return "Semicolon";
    case VKEY_OEM_2:
      return "Slash";
    case VKEY_OEM_3:
      return "Backquote";
    case VKEY_OEM_4:
      return "BracketLeft";
    case VKEY_OEM_5:
      return "Backslash";
    case VKEY_OEM_6:
      return "BracketRight";
    case VKEY_OEM_7:
      return "Quote";
    case VKEY_OEM_102:
      return "IntlBackslash";
    case VKEY_ADD:
      return "NumpadAdd";
    case VKEY_SUBTRACT:
      return "NumpadSubtract";
    case VKEY_MULTIPLY:
      return "NumpadMultiply";
    case VKEY_DIVIDE:
      return "NumpadDivide";
    case VKEY_DECIMAL:
      return "NumpadDecimal";
  }
  // Any other code gives an empty string; DomKeyboardEventOf then leaves code empty.
  return std::string();
}

// The keypad's keys by position, whatever Num Lock says.
std::string KeypadCode(XKeysym keysym) {
  constexpr struct {
    XKeysym with_num_lock;
    XKeysym without_num_lock;
    const char* code;
  } kKeypad[] = {
      {XK_KP_0, XK_KP_Insert, "Numpad0"},
      {XK_KP_1, XK_KP_End, "Numpad1"},
      {XK_KP_2, XK_KP_Down, "Numpad2"},
      {XK_KP_3, XK_KP_Next, "Numpad3"},
      {XK_KP_4, XK_KP_Left, "Numpad4"},
      {XK_KP_5, XK_KP_Begin, "Numpad5"},
      {XK_KP_6, XK_KP_Right, "Numpad6"},
      {XK_KP_7, XK_KP_Home, "Numpad7"},
      {XK_KP_8, XK_KP_Up, "Numpad8"},
      {XK_KP_9, XK_KP_Prior, "Numpad9"},
      {XK_KP_Decimal, XK_KP_Delete, "NumpadDecimal"},
      {XK_KP_Enter, XK_KP_Enter, "NumpadEnter"},
  };
  // The Num Lock state does not change the result: XK_KP_1 and XK_KP_End both give "Numpad1".
  // XK_KP_Enter fills both columns because it has one symbol.
  for (const auto& key : kKeypad) {
    if (keysym == key.with_num_lock || keysym == key.without_num_lock) {
      return key.code;
    }
  }
  // Keysyms not in the table, such as XK_KP_Add, give an empty string, and the caller keeps the
  // code it already had.
  return std::string();
}

int Unlocated(int key_code) {
  switch (key_code) {
    case VKEY_LSHIFT:
    case VKEY_RSHIFT:
      return VKEY_SHIFT;
    case VKEY_LCONTROL:
    case VKEY_RCONTROL:
      return VKEY_CONTROL;
    case VKEY_LMENU:
    case VKEY_RMENU:
      return VKEY_MENU;
  }
  return key_code;
}

// Encodes one UTF-16 unit as 1 to 3 UTF-8 bytes: 0xE9 gives C3 A9 and 0x20AC gives E2 82 AC.
std::string Utf8(char16_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

}  // namespace

DomKeyboardEvent DomKeyboardEventOf(const CefKeyEvent& event,
                                    XKeysym keysym,
                                    unsigned int x_keycode) {
  DomKeyboardEvent dom;
  const int key_code = event.windows_key_code;
  // keyCode is side-neutral; the side goes into location.
  dom.key_code = Unlocated(key_code);
  // The checks run in order left, right, keypad; with none of these flags set, location stays 0
  // (standard).
  if (event.modifiers & EVENTFLAG_IS_LEFT) {
    dom.location = 1;
  } else if (event.modifiers & EVENTFLAG_IS_RIGHT) {
    dom.location = 2;
  } else if (event.modifiers & EVENTFLAG_IS_KEY_PAD) {
    dom.location = 3;
  }
  // The loop does not stop at a match. Each code appears in the table only once, so at most one
  // row sets key and code.
  for (const Named& named : kNamedKeys) {
    if (named.key_code == key_code) {
      dom.key = named.key;
      dom.code = named.code;
    }
  }
  if (dom.key.empty()) {
    if (key_code >= VKEY_F1 && key_code <= VKEY_F24) {
      // A function key has no character, so its key is its position name: VKEY_F1 + 4 gives key
      // "F5".
      dom.key = PositionCode(key_code);
    } else if (keysym == XF86XK_New) {
      dom.key = "New";
    } else if (keysym == XF86XK_Close) {
      dom.key = "Close";
    } else {
      const char16_t c = CharacterFromXKeysym(keysym);
      // A result below 0x20, such as 0, or DEL (0x7F) gives "Unidentified" instead of a control
      // character.
      dom.key = c >= 0x20 && c != 0x7F ? Utf8(c) : "Unidentified";
    }
  }
  // This runs after the table lookup and overrides its code. Keypad Enter, whose Windows code is
  // VKEY_RETURN, first gets code "Enter" and then "NumpadEnter". Keypad Home without Num Lock
  // keeps key "Home" but gets code "Numpad7".
  if (IsKeypadKeysym(keysym)) {
    if (std::string code = KeypadCode(keysym); !code.empty()) {
      dom.code = code;
    }
  }
  if (dom.code.empty()) {
    // The physical key's US-layout code decides the position, so on a layout that types 'z' on the
    // US Y key, code is "KeyY". Only when that code is unknown is the event's own code used, and
    // code may still end up empty.
    const int us_key_code = KeyboardCodeFromXKeycodeUs(x_keycode);
    dom.code =
        PositionCode(us_key_code != VKEY_UNKNOWN ? us_key_code : key_code);
  }
  return dom;
}

}  // namespace runtime::keys
