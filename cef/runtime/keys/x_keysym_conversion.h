#ifndef CEF_RUNTIME_KEYS_X_KEYSYM_CONVERSION_H_
#define CEF_RUNTIME_KEYS_X_KEYSYM_CONVERSION_H_

#include <cstdint>

namespace runtime::keys {

// X keysyms are plain numbers here so that the tables can be used and tested
// without an X connection (KeySym is an unsigned long in Xlib).
using XKeysym = unsigned long;

// The Windows virtual-key code of a keysym, as Chromium computes it on X11
// (KeyboardCodeFromXKeysym). Modifier keys give their side-neutral code
// (VKEY_SHIFT, VKEY_CONTROL, VKEY_MENU); unknown keysyms give VKEY_UNKNOWN.
int KeyboardCodeFromXKeysym(XKeysym keysym);

// The code of a key by its position on a US keyboard, from the X key code
// (evdev code + 8). Used when the layout's keysym has no code of its own
// (letters of non-Latin layouts). VKEY_UNKNOWN for keys outside the main
// block.
int KeyboardCodeFromXKeycodeUs(unsigned int x_keycode);

// The code that CEF reports: left/right variants for Shift, Control, Alt and
// the Windows keys.
int LocatedKeyboardCode(int key_code, XKeysym keysym);

// The UTF-16 code unit that the keysym types, 0 when it types nothing (or a
// character outside the Basic Multilingual Plane). Return, Tab, BackSpace,
// Escape and Delete give their control characters.
char16_t CharacterFromXKeysym(XKeysym keysym);

// The control character that Ctrl+key types (Ctrl+A = 0x01 ... Ctrl+Z =
// 0x1A, Ctrl+[ = 0x1B, ...), 0 when there is none.
char16_t ControlCharacter(int key_code, bool shift);

// Whether the keysym is a key of the numeric keypad.
bool IsKeypadKeysym(XKeysym keysym);

// Whether the keysym is one of Shift, Control, Alt, AltGr, Meta, Super.
bool IsModifierKeysym(XKeysym keysym);

}  // namespace runtime::keys

#endif  // CEF_RUNTIME_KEYS_X_KEYSYM_CONVERSION_H_
