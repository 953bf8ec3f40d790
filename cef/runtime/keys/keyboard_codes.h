/*
 * Defines, as plain integer constants, the Windows virtual-key codes that the X key conversion
 * writes into CefKeyEvent::windows_key_code and that the flag and control-character logic compares
 * against. Several ranges are named only by their first or last member, and the codes in between
 * are reached by adding an offset, so those ranges must stay contiguous.
 */
#ifndef CEF_RUNTIME_KEYS_KEYBOARD_CODES_H_
#define CEF_RUNTIME_KEYS_KEYBOARD_CODES_H_

// Windows virtual-key codes, as CefKeyEvent::windows_key_code carries them on
// every platform. Only the codes that the X key mapping produces are listed.
namespace runtime::keys {

inline constexpr int VKEY_UNKNOWN = 0;
inline constexpr int VKEY_BACK = 0x08;
inline constexpr int VKEY_TAB = 0x09;
inline constexpr int VKEY_CLEAR = 0x0C;
inline constexpr int VKEY_RETURN = 0x0D;
inline constexpr int VKEY_SHIFT = 0x10;
inline constexpr int VKEY_CONTROL = 0x11;
// VKEY_MENU is the Alt key; the Menu (context menu) key maps to VKEY_APPS instead.
inline constexpr int VKEY_MENU = 0x12;  // Alt
inline constexpr int VKEY_PAUSE = 0x13;
inline constexpr int VKEY_CAPITAL = 0x14;
inline constexpr int VKEY_KANA = 0x15;
// Shares 0x15 with VKEY_KANA, so the two can never be separate case labels in one switch, and the
// code alone cannot tell which key produced it.
inline constexpr int VKEY_HANGUL = 0x15;
inline constexpr int VKEY_HANJA = 0x19;
// Same value as VKEY_HANJA, with the same limit on switches and reverse lookups.
inline constexpr int VKEY_KANJI = 0x19;
inline constexpr int VKEY_ESCAPE = 0x1B;
inline constexpr int VKEY_CONVERT = 0x1C;
inline constexpr int VKEY_NONCONVERT = 0x1D;
inline constexpr int VKEY_SPACE = 0x20;
inline constexpr int VKEY_PRIOR = 0x21;
inline constexpr int VKEY_NEXT = 0x22;
inline constexpr int VKEY_END = 0x23;
inline constexpr int VKEY_HOME = 0x24;
inline constexpr int VKEY_LEFT = 0x25;
inline constexpr int VKEY_UP = 0x26;
inline constexpr int VKEY_RIGHT = 0x27;
inline constexpr int VKEY_DOWN = 0x28;
inline constexpr int VKEY_SELECT = 0x29;
inline constexpr int VKEY_PRINT = 0x2A;
inline constexpr int VKEY_EXECUTE = 0x2B;
inline constexpr int VKEY_SNAPSHOT = 0x2C;  // Print Screen
inline constexpr int VKEY_INSERT = 0x2D;
inline constexpr int VKEY_DELETE = 0x2E;
inline constexpr int VKEY_HELP = 0x2F;
// The digit codes equal the ASCII digits, so XK_7 gives VKEY_0 + 7 = 0x37.
inline constexpr int VKEY_0 = 0x30;
inline constexpr int VKEY_1 = 0x31;
inline constexpr int VKEY_2 = 0x32;
inline constexpr int VKEY_3 = 0x33;
inline constexpr int VKEY_4 = 0x34;
inline constexpr int VKEY_5 = 0x35;
inline constexpr int VKEY_6 = 0x36;
inline constexpr int VKEY_7 = 0x37;
inline constexpr int VKEY_8 = 0x38;
inline constexpr int VKEY_9 = 0x39;
// Letters run without gaps from 0x41 to 0x5A, the ASCII capitals, and only the ends are named: 'c'
// gives VKEY_A + 2 = 0x43, and ControlCharacter turns that index into Ctrl+A = 1 through Ctrl+Z =
// 26.
inline constexpr int VKEY_A = 0x41;
inline constexpr int VKEY_Z = 0x5A;
inline constexpr int VKEY_LWIN = 0x5B;
inline constexpr int VKEY_RWIN = 0x5C;
inline constexpr int VKEY_APPS = 0x5D;
inline constexpr int VKEY_SLEEP = 0x5F;
// Keypad 1 to 9 are VKEY_NUMPAD0 + 1 to + 9, that is 0x61 to 0x69.
inline constexpr int VKEY_NUMPAD0 = 0x60;
inline constexpr int VKEY_MULTIPLY = 0x6A;
inline constexpr int VKEY_ADD = 0x6B;
inline constexpr int VKEY_SEPARATOR = 0x6C;
inline constexpr int VKEY_SUBTRACT = 0x6D;
inline constexpr int VKEY_DECIMAL = 0x6E;
inline constexpr int VKEY_DIVIDE = 0x6F;
// F1 to F24 fill 0x70 to 0x87; F13, for instance, is VKEY_F1 + 12 = 0x7C.
inline constexpr int VKEY_F1 = 0x70;
inline constexpr int VKEY_F24 = 0x87;
inline constexpr int VKEY_NUMLOCK = 0x90;
inline constexpr int VKEY_SCROLL = 0x91;
inline constexpr int VKEY_WLAN = 0x97;
inline constexpr int VKEY_POWER = 0x98;
// The sided modifier codes go only into windows_key_code; the flag logic matches the unsided
// VKEY_SHIFT, VKEY_CONTROL and VKEY_MENU.
inline constexpr int VKEY_LSHIFT = 0xA0;
inline constexpr int VKEY_RSHIFT = 0xA1;
inline constexpr int VKEY_LCONTROL = 0xA2;
inline constexpr int VKEY_RCONTROL = 0xA3;
inline constexpr int VKEY_LMENU = 0xA4;
inline constexpr int VKEY_RMENU = 0xA5;
inline constexpr int VKEY_BROWSER_BACK = 0xA6;
inline constexpr int VKEY_BROWSER_FORWARD = 0xA7;
inline constexpr int VKEY_BROWSER_REFRESH = 0xA8;
inline constexpr int VKEY_BROWSER_STOP = 0xA9;
inline constexpr int VKEY_BROWSER_SEARCH = 0xAA;
inline constexpr int VKEY_BROWSER_FAVORITES = 0xAB;
inline constexpr int VKEY_BROWSER_HOME = 0xAC;
inline constexpr int VKEY_VOLUME_MUTE = 0xAD;
inline constexpr int VKEY_VOLUME_DOWN = 0xAE;
inline constexpr int VKEY_VOLUME_UP = 0xAF;
inline constexpr int VKEY_MEDIA_NEXT_TRACK = 0xB0;
inline constexpr int VKEY_MEDIA_PREV_TRACK = 0xB1;
inline constexpr int VKEY_MEDIA_STOP = 0xB2;
inline constexpr int VKEY_MEDIA_PLAY_PAUSE = 0xB3;
inline constexpr int VKEY_MEDIA_LAUNCH_MAIL = 0xB4;
inline constexpr int VKEY_MEDIA_LAUNCH_MEDIA_SELECT = 0xB5;
inline constexpr int VKEY_MEDIA_LAUNCH_APP1 = 0xB6;
inline constexpr int VKEY_MEDIA_LAUNCH_APP2 = 0xB7;
// A US key cap's unshifted and shifted symbols map to the same OEM code.
inline constexpr int VKEY_OEM_1 = 0xBA;       // ;:
inline constexpr int VKEY_OEM_PLUS = 0xBB;    // =+
inline constexpr int VKEY_OEM_COMMA = 0xBC;   // ,<
inline constexpr int VKEY_OEM_MINUS = 0xBD;   // -_
inline constexpr int VKEY_OEM_PERIOD = 0xBE;  // .>
inline constexpr int VKEY_OEM_2 = 0xBF;       // /?
inline constexpr int VKEY_OEM_3 = 0xC0;       // `~
inline constexpr int VKEY_BRIGHTNESS_DOWN = 0xD8;
inline constexpr int VKEY_BRIGHTNESS_UP = 0xD9;
inline constexpr int VKEY_KBD_BRIGHTNESS_DOWN = 0xDA;
inline constexpr int VKEY_OEM_4 = 0xDB;  // [{
inline constexpr int VKEY_OEM_5 = 0xDC;  // \|
inline constexpr int VKEY_OEM_6 = 0xDD;  // ]}
inline constexpr int VKEY_OEM_7 = 0xDE;  // '"
inline constexpr int VKEY_OEM_8 = 0xDF;
inline constexpr int VKEY_ALTGR = 0xE1;
inline constexpr int VKEY_OEM_102 = 0xE2;  // <> on ISO keyboards
inline constexpr int VKEY_COMPOSE = 0xE6;
inline constexpr int VKEY_KBD_BRIGHTNESS_UP = 0xE8;
inline constexpr int VKEY_DBE_DBCSCHAR = 0xF4;

}  // namespace runtime::keys

#endif  // CEF_RUNTIME_KEYS_KEYBOARD_CODES_H_
