/*
 * Holds Chromium's browser-window accelerator table and answers two questions about it: does a key
 * event hit a row, and which X grabs cover the rows that need neither Ctrl nor Alt.
 * IsBrowserAccelerator folds a side-specific modifier code into its neutral one, masks the event's
 * modifiers down to the five that rows name, and scans every row for an exact modifier match plus
 * a key match. KeyGrabsOfPlainAccelerators turns each row left after dropping Ctrl, Alt and
 * Command rows into keysym and X-state pairs.
 */
#include "runtime/keys/browser_accelerators.h"

#include <array>

#include "include/internal/cef_types.h"
#include "runtime/keys/keyboard_codes.h"

// Xlib last: it defines macros (Status, None, Bool) that clash with CEF names.
#include <X11/X.h>
#include <X11/XF86keysym.h>
#include <X11/keysym.h>

namespace runtime::keys {
namespace {

constexpr uint32_t kShift = EVENTFLAG_SHIFT_DOWN;
constexpr uint32_t kCtrl = EVENTFLAG_CONTROL_DOWN;
constexpr uint32_t kAlt = EVENTFLAG_ALT_DOWN;
constexpr uint32_t kAltGr = EVENTFLAG_ALTGR_DOWN;
// Any flag outside this mask, such as Caps Lock, Num Lock or the left, right and keypad flags, is
// cleared before comparing, so it never prevents a match.
constexpr uint32_t kMatchedModifiers =
    kShift | kCtrl | kAlt | kAltGr | EVENTFLAG_COMMAND_DOWN;

// Letter('d') is VKEY_A + 3; this relies on VKEY_A..VKEY_Z being consecutive codes and on a
// lowercase argument.
constexpr int Letter(char c) {
  return VKEY_A + (c - 'a');
}
// One-based: F(5) is VKEY_F1 + 4, and F(1) is VKEY_F1 itself.
constexpr int F(int n) {
  return VKEY_F1 + n - 1;
}

// Chromium's accelerator table for the browser window on Linux (desktop).
// Two rows are left out on purpose:
//  - Escape alone (stop loading, close the find bar) does nothing harmful,
//    and the page's own Escape (closing its dialogs and menus) must keep its
//    default actions;
//  - Alt pressed and released alone (focus the menu bar) does nothing in an
//    app window, and a grab of the lone Alt key would hold the keyboard with
//    Alt as its key, so that a key released after Alt would escape it.
constexpr BrowserAccelerator kAccelerators[] = {
    {Letter('d'), 1, XK_d, kCtrl, "bookmark this tab"},
    {Letter('d'), 1, XK_d, kCtrl | kShift, "bookmark all tabs"},
    {Letter('w'), 1, XK_w, kCtrl, "close tab"},
    {Letter('w'), 1, XK_w, kCtrl | kShift, "close window"},
    {Letter('f'), 1, XK_f, kCtrl, "find"},
    {Letter('a'), 1, XK_a, kCtrl | kShift, "tab search"},
    {Letter('g'), 1, XK_g, kCtrl, "find next"},
    {Letter('g'), 1, XK_g, kCtrl | kShift, "find previous"},
    {Letter('l'), 1, XK_l, kCtrl, "focus location"},
    {Letter('o'), 1, XK_o, kCtrl, "open file"},
    {Letter('p'), 1, XK_p, kCtrl, "print"},
    {Letter('p'), 1, XK_p, kCtrl | kShift, "basic print dialog"},
    {Letter('r'), 1, XK_r, kCtrl, "reload"},
    {Letter('r'), 1, XK_r, kCtrl | kShift, "reload bypassing cache"},
    {Letter('s'), 1, XK_s, kCtrl, "save page"},
    {Letter('s'), 1, XK_s, kCtrl | kShift, "layout extraction"},
    {VKEY_1, 9, XK_1, kCtrl, "select tab"},
    {VKEY_NUMPAD0 + 1, 9, XK_KP_1, kCtrl, "select tab"},
    {VKEY_1, 9, XK_1, kAlt, "select tab"},
    {VKEY_NUMPAD0 + 1, 9, XK_KP_1, kAlt, "select tab"},
    {VKEY_NEXT, 1, XK_Next, kCtrl | kShift, "move tab next"},
    {VKEY_PRIOR, 1, XK_Prior, kCtrl | kShift, "move tab previous"},
    {VKEY_TAB, 1, XK_Tab, kCtrl, "next tab"},
    {VKEY_NEXT, 1, XK_Next, kCtrl, "next tab"},
    {VKEY_TAB, 1, XK_Tab, kCtrl | kShift, "previous tab"},
    {VKEY_PRIOR, 1, XK_Prior, kCtrl, "previous tab"},
    {VKEY_BROWSER_FAVORITES, 1, XF86XK_Favorites, 0, "show bookmark bar"},
    {Letter('b'), 1, XK_b, kCtrl | kShift, "show bookmark bar"},
    {VKEY_OEM_MINUS, 1, XK_minus, kCtrl, "zoom out"},
    {VKEY_SUBTRACT, 1, XK_KP_Subtract, kCtrl, "zoom out"},
    {VKEY_OEM_MINUS, 1, XK_minus, kCtrl | kShift, "zoom out"},
    {VKEY_0, 1, XK_0, kCtrl, "zoom reset"},
    {VKEY_NUMPAD0, 1, XK_KP_0, kCtrl, "zoom reset"},
    {VKEY_OEM_PLUS, 1, XK_equal, kCtrl, "zoom in"},
    {VKEY_ADD, 1, XK_KP_Add, kCtrl, "zoom in"},
    {VKEY_OEM_PLUS, 1, XK_equal, kCtrl | kShift, "zoom in"},
    {F(1), 1, XK_F1, 0, "help page"},
    {F(3), 1, XK_F3, 0, "find next"},
    {F(3), 1, XK_F3, kShift, "find previous"},
    {F(4), 1, XK_F4, kCtrl, "close tab"},
    {F(4), 1, XK_F4, kAlt, "close window"},
    {F(5), 1, XK_F5, 0, "reload"},
    {F(5), 1, XK_F5, kCtrl, "reload bypassing cache"},
    {F(5), 1, XK_F5, kShift, "reload bypassing cache"},
    {F(6), 1, XK_F6, 0, "focus next pane"},
    {F(6), 1, XK_F6, kShift, "focus previous pane"},
    {F(6), 1, XK_F6, kCtrl, "focus web contents pane"},
    {F(7), 1, XK_F7, 0, "caret browsing toggle"},
    {F(10), 1, XK_F10, 0, "focus menu bar"},
    {F(11), 1, XK_F11, 0, "full screen toggle"},
    {Letter('m'), 1, XK_m, kCtrl | kShift, "avatar menu"},
    {VKEY_BROWSER_BACK, 1, XF86XK_Back, 0, "back"},
    {VKEY_BROWSER_FORWARD, 1, XF86XK_Forward, 0, "forward"},
    {VKEY_BROWSER_HOME, 1, XF86XK_HomePage, 0, "home"},
    {VKEY_BROWSER_REFRESH, 1, XF86XK_Reload, 0, "reload"},
    {VKEY_BROWSER_REFRESH, 1, XF86XK_Reload, kCtrl, "reload bypassing cache"},
    {VKEY_BROWSER_REFRESH, 1, XF86XK_Reload, kShift, "reload bypassing cache"},
    {0, 1, XF86XK_Close, 0, "close tab"},
    {0, 1, XF86XK_New, 0, "new tab"},
    {VKEY_DELETE, 1, XK_Delete, kCtrl | kShift, "clear browsing data"},
    {VKEY_ESCAPE, 1, XK_Escape, kShift, "task manager"},
    {VKEY_BROWSER_SEARCH, 1, XF86XK_Search, 0, "focus search"},
    {Letter('i'), 1, XK_i, kShift | kAlt, "feedback"},
    {Letter('n'), 1, XK_n, kCtrl | kShift, "new incognito window"},
    {Letter('t'), 1, XK_t, kCtrl, "new tab"},
    {Letter('n'), 1, XK_n, kCtrl, "new window"},
    {Letter('t'), 1, XK_t, kCtrl | kShift, "restore tab"},
    {VKEY_LEFT, 1, XK_Left, kAlt, "back"},
    {VKEY_LEFT, 1, XK_Left, kAltGr, "back"},
    {VKEY_RIGHT, 1, XK_Right, kAlt, "forward"},
    {VKEY_RIGHT, 1, XK_Right, kAltGr, "forward"},
    {VKEY_HOME, 1, XK_Home, kAlt, "home"},
    {Letter('b'), 1, XK_b, kShift | kAlt, "focus bookmarks"},
    {Letter('a'), 1, XK_a, kShift | kAlt, "focus inactive popup"},
    {Letter('d'), 1, XK_d, kAlt, "focus location"},
    {Letter('e'), 1, XK_e, kCtrl, "focus search"},
    {Letter('k'), 1, XK_k, kCtrl, "focus search"},
    {Letter('t'), 1, XK_t, kShift | kAlt, "focus toolbar"},
    {Letter('e'), 1, XK_e, kAlt, "app menu"},
    {Letter('f'), 1, XK_f, kAlt, "app menu"},
    {Letter('o'), 1, XK_o, kCtrl | kShift, "bookmark manager"},
    {Letter('j'), 1, XK_j, kCtrl, "downloads"},
    {Letter('h'), 1, XK_h, kCtrl, "history"},
    {F(12), 1, XK_F12, 0, "developer tools"},
    {Letter('i'), 1, XK_i, kCtrl | kShift, "developer tools"},
    {Letter('j'), 1, XK_j, kCtrl | kShift, "developer tools console"},
    {Letter('c'), 1, XK_c, kCtrl | kShift, "developer tools inspect"},
    {Letter('u'), 1, XK_u, kCtrl, "view source"},
};

// The side-neutral code of a located modifier key.
int Unlocated(int key_code) {
  // The comparison uses the folded code, so the left and right variants of Alt (VKEY_MENU),
  // Control and Shift are looked up the same way; every other code passes through unchanged.
  switch (key_code) {
    case VKEY_LMENU:
    case VKEY_RMENU:
      return VKEY_MENU;
    case VKEY_LCONTROL:
    case VKEY_RCONTROL:
      return VKEY_CONTROL;
    case VKEY_LSHIFT:
    case VKEY_RSHIFT:
      return VKEY_SHIFT;
    default:
      return key_code;
  }
}

// Rows with key code 0 (XF86Close, XF86New) match on the keysym alone. Every other row ignores the
// keysym and matches a half-open range of codes: {VKEY_1, 9} accepts VKEY_1 through VKEY_1 + 8,
// and nothing at or past VKEY_1 + 9.
bool KeyMatches(const BrowserAccelerator& row, int key_code, XKeysym keysym) {
  if (row.key_code == 0) {
    return keysym == row.keysym;
  }
  return key_code >= row.key_code &&
         key_code < row.key_code + row.key_code_count;
}

}  // namespace

std::span<const BrowserAccelerator> BrowserAccelerators() {
  // The span views the static table, so it stays valid for the whole run of the program.
  return kAccelerators;
}

bool IsBrowserAccelerator(const CefKeyEvent& event, XKeysym keysym) {
  const int key_code = Unlocated(event.windows_key_code);
  // Example: Ctrl+Shift+R with Caps Lock on masks to kCtrl | kShift and hits the
  // reload-bypassing-cache row. Ctrl+Shift+Alt+R hits no row, because modifiers must be equal, not
  // just included.
  const uint32_t modifiers = event.modifiers & kMatchedModifiers;
  for (const BrowserAccelerator& row : kAccelerators) {
    // The first matching row returns; a key listed under several modifier sets is several rows,
    // and only one of them can be equal to the masked modifiers.
    if (row.modifiers == modifiers && KeyMatches(row, key_code, keysym)) {
      return true;
    }
  }
  return false;
}

std::vector<KeyGrab> KeyGrabsOfPlainAccelerators() {
  std::vector<KeyGrab> grabs;
  for (const BrowserAccelerator& row : kAccelerators) {
    if (row.modifiers & (kCtrl | kAlt | EVENTFLAG_COMMAND_DOWN)) {
      continue;  // held Ctrl or Alt brings every key to the grab already
    }
    // The X state starts empty, so a row with no modifiers grabs the bare key, e.g. the F5 reload
    // row gives {XK_F5, 0}.
    KeyGrab grab{row.keysym, 0};
    // Shift becomes ShiftMask and AltGr is taken as Mod5Mask: the Shift+Escape row gives
    // {XK_Escape, ShiftMask} and the AltGr+Left row gives {XK_Left, Mod5Mask}.
    if (row.modifiers & kShift) {
      grab.x_state |= ShiftMask;
    }
    if (row.modifiers & kAltGr) {
      grab.x_state |= Mod5Mask;
    }
    // The keysym + i step would need consecutive keysyms, but each row with a count of 9 holds
    // Ctrl or Alt and is skipped above, so every grab made here comes from a single-key row.
    for (int i = 0; i < row.key_code_count; ++i) {
      grabs.push_back({row.keysym + static_cast<XKeysym>(i), grab.x_state});
    }
  }
  // None of the rows kept here share both keysym and modifiers, so the list holds no duplicate
  // grabs.
  return grabs;
}

}  // namespace runtime::keys
