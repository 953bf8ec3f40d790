// Chromium's browser accelerators as the runtime keeps them from an
// Alloy-style window, and the DOM names of the keys it hands to the page.

#include <cstdint>
#include <string>

#include "gtest/gtest.h"
#include "include/internal/cef_types.h"
#include "runtime/keys/browser_accelerators.h"
#include "runtime/keys/dom_key_names.h"
#include "runtime/keys/keyboard_codes.h"

// X headers last: they define None, which gtest uses as a name.
#include <X11/X.h>
#include <X11/XF86keysym.h>
#include <X11/keysym.h>

namespace runtime::keys {
namespace {

// Short names for the CEF modifier flags used in the case tables.
constexpr uint32_t kShift = EVENTFLAG_SHIFT_DOWN;
constexpr uint32_t kCtrl = EVENTFLAG_CONTROL_DOWN;
constexpr uint32_t kAlt = EVENTFLAG_ALT_DOWN;

// Builds a raw key-down event carrying only a Windows key code and modifiers, while every other
// CefKeyEvent field keeps its default.
CefKeyEvent Press(int key_code, uint32_t modifiers) {
  CefKeyEvent event;
  event.type = KEYEVENT_RAWKEYDOWN;
  event.windows_key_code = key_code;
  event.modifiers = modifiers;
  return event;
}

// One row pairs the CEF key code and X keysym of the same key with the modifiers held and the
// expected answer. name becomes the gtest case name.
struct AcceleratorCase {
  const char* name;
  int key_code;
  XKeysym keysym;
  uint32_t modifiers;
  bool accelerator;
};

class BrowserAcceleratorTest
    : public testing::TestWithParam<AcceleratorCase> {};

TEST_P(BrowserAcceleratorTest, MatchesChromiumsTable) {
  const AcceleratorCase& c = GetParam();
  // Each row is checked on its own, with the keysym passed beside the event as it would come from
  // X.
  EXPECT_EQ(IsBrowserAccelerator(Press(c.key_code, c.modifiers), c.keysym),
            c.accelerator);
}

// Letters, digits and function keys are written as offsets: VKEY_A + 17 is R and VKEY_F1 + 4 is
// F5. Example: CtrlR and CtrlAltR differ only by Alt, and that extra modifier turns the expected
// answer from true to false.
INSTANTIATE_TEST_SUITE_P(
    Keys,
    BrowserAcceleratorTest,
    testing::Values(
        AcceleratorCase{"CtrlR", VKEY_A + 17, XK_r, kCtrl, true},
        AcceleratorCase{"CtrlShiftR", VKEY_A + 17, XK_R, kCtrl | kShift, true},
        // Lock keys and the key's side are not looked at.
        AcceleratorCase{"CtrlRWithLocks", VKEY_A + 17, XK_r,
                        kCtrl | EVENTFLAG_CAPS_LOCK_ON | EVENTFLAG_NUM_LOCK_ON,
                        true},
        // Other modifiers than the row's: no accelerator.
        AcceleratorCase{"CtrlAltR", VKEY_A + 17, XK_r, kCtrl | kAlt, false},
        AcceleratorCase{"SuperR", VKEY_A + 17, XK_r,
                        kCtrl | EVENTFLAG_COMMAND_DOWN, false},
        AcceleratorCase{"PlainR", VKEY_A + 17, XK_r, 0, false},
        // Editing keys stay the page's own.
        AcceleratorCase{"CtrlA", VKEY_A, XK_a, kCtrl, false},
        AcceleratorCase{"CtrlC", VKEY_A + 2, XK_c, kCtrl, false},
        AcceleratorCase{"CtrlV", VKEY_A + 21, XK_v, kCtrl, false},
        AcceleratorCase{"CtrlShiftC", VKEY_A + 2, XK_C, kCtrl | kShift, true},
        AcceleratorCase{"CtrlDigit9", VKEY_9, XK_9, kCtrl, true},
        AcceleratorCase{"AltNumpad5", VKEY_NUMPAD0 + 5, XK_KP_5, kAlt, true},
        AcceleratorCase{"CtrlDigit0", VKEY_0, XK_0, kCtrl, true},
        AcceleratorCase{"AltDigit0", VKEY_0, XK_0, kAlt, false},
        AcceleratorCase{"CtrlTab", VKEY_TAB, XK_Tab, kCtrl, true},
        AcceleratorCase{"Tab", VKEY_TAB, XK_Tab, 0, false},
        AcceleratorCase{"F5", VKEY_F1 + 4, XK_F5, 0, true},
        AcceleratorCase{"ShiftF5", VKEY_F1 + 4, XK_F5, kShift, true},
        AcceleratorCase{"AltF5", VKEY_F1 + 4, XK_F5, kAlt, false},
        AcceleratorCase{"F2", VKEY_F1 + 1, XK_F2, 0, false},
        AcceleratorCase{"Escape", VKEY_ESCAPE, XK_Escape, 0, false},
        AcceleratorCase{"ShiftEscape", VKEY_ESCAPE, XK_Escape, kShift, true},
        AcceleratorCase{"LoneAlt", VKEY_LMENU, XK_Alt_L, kAlt, false},
        AcceleratorCase{"AltLeft", VKEY_LEFT, XK_Left, kAlt, true},
        AcceleratorCase{"AltGrLeft", VKEY_LEFT, XK_Left, EVENTFLAG_ALTGR_DOWN,
                        true},
        AcceleratorCase{"BrowserBack", VKEY_BROWSER_BACK, XF86XK_Back, 0, true},
        AcceleratorCase{"BrowserRefreshCtrl", VKEY_BROWSER_REFRESH,
                        XF86XK_Reload, kCtrl, true},
        // Keys without a Windows key code are matched by keysym.
        AcceleratorCase{"XF86Close", VKEY_UNKNOWN, XF86XK_Close, 0, true},
        AcceleratorCase{"XF86New", VKEY_UNKNOWN, XF86XK_New, 0, true},
        AcceleratorCase{"UnknownKey", VKEY_UNKNOWN, XF86XK_Mail, 0, false}),
    [](const testing::TestParamInfo<AcceleratorCase>& info) {
      // gtest needs each name to be unique and a valid identifier, which every row's name is.
      return std::string(info.param.name);
    });

// Rows that need neither Ctrl nor Alt are grabbed on their own; the others
// are reached through the grab of every key pressed with Ctrl or Alt.
TEST(BrowserAcceleratorGrabTest, PlainRowsAreGrabbedWithTheirModifiers) {
  // Each grab is a keysym with the X modifier state it is grabbed under.
  const auto grabs = KeyGrabsOfPlainAccelerators();
  // Matches on both keysym and state, so a grab of Escape with Shift does not count as a grab of
  // plain Escape.
  auto grabbed = [&grabs](XKeysym keysym, unsigned int x_state) {
    for (const KeyGrab& grab : grabs) {
      if (grab.keysym == keysym && grab.x_state == x_state) {
        return true;
      }
    }
    return false;
  };
  // Back and Close need no modifier and are grabbed bare. Escape with Shift and Left under
  // Mod5Mask match the ShiftEscape and AltGrLeft rows.
  EXPECT_TRUE(grabbed(XF86XK_Back, 0));
  EXPECT_TRUE(grabbed(XF86XK_Close, 0));
  EXPECT_TRUE(grabbed(XK_Escape, ShiftMask));
  EXPECT_TRUE(grabbed(XK_Left, Mod5Mask));
  // F3 with Shift has no row in the table above, so the grab list is not limited to those rows.
  EXPECT_TRUE(grabbed(XK_F3, ShiftMask));
  // Plain Escape and plain Left are not accelerators, so they get no bare grab. r needs Ctrl, and
  // a lone Alt_L is never an accelerator.
  EXPECT_FALSE(grabbed(XK_Escape, 0));
  EXPECT_FALSE(grabbed(XK_Left, 0));
  EXPECT_FALSE(grabbed(XK_r, 0));
  EXPECT_FALSE(grabbed(XK_Alt_L, 0));
}

// x_keycode is the X hardware key code; key, code, dom_key_code and location are the expected DOM
// values.
struct DomCase {
  const char* name;
  int key_code;
  XKeysym keysym;
  unsigned int x_keycode;
  uint32_t modifiers;
  const char* key;
  const char* code;
  int dom_key_code;
  int location;
};

class DomKeyNameTest : public testing::TestWithParam<DomCase> {};

TEST_P(DomKeyNameTest, NamesTheKeyAsChromiumDoes) {
  const DomCase& c = GetParam();
  CefKeyEvent event = Press(c.key_code, c.modifiers);
  // The X key code travels with the keysym, because the DOM code names the physical key while the
  // key names its symbol.
  const DomKeyboardEvent dom = DomKeyboardEventOf(event, c.keysym, c.x_keycode);
  // key follows the keysym, so ShiftR gives "R" and CtrlR gives "r". code follows the physical
  // key, so Numpad1 and NumpadEnd share "Numpad1".
  EXPECT_EQ(dom.key, c.key);
  EXPECT_EQ(dom.code, c.code);
  // The DOM key code comes from the Windows key code, so Close, whose key code is VKEY_UNKNOWN,
  // expects 0 and an empty code.
  EXPECT_EQ(dom.key_code, c.dom_key_code);
  // Uses the DOM location values: 0 standard, 1 left, 3 numpad, as in the AltLeftKey and Numpad
  // rows.
  EXPECT_EQ(dom.location, c.location);
}

// X key codes of a pc105 keyboard (evdev + 8).
INSTANTIATE_TEST_SUITE_P(
    Keys,
    DomKeyNameTest,
    testing::Values(
        DomCase{"CtrlR", VKEY_A + 17, XK_r, 27, kCtrl, "r", "KeyR", 0x52, 0},
        DomCase{"ShiftR", VKEY_A + 17, XK_R, 27, kShift, "R", "KeyR", 0x52, 0},
        DomCase{"Digit1", VKEY_1, XK_1, 10, kCtrl, "1", "Digit1", 0x31, 0},
        DomCase{"Minus", VKEY_OEM_MINUS, XK_minus, 20, kCtrl, "-", "Minus",
                0xBD, 0},
        DomCase{"F5", VKEY_F1 + 4, XK_F5, 71, 0, "F5", "F5", 0x74, 0},
        DomCase{"PageDown", VKEY_NEXT, XK_Next, 117, kCtrl, "PageDown",
                "PageDown", 0x22, 0},
        DomCase{"AltLeftKey", VKEY_LMENU, XK_Alt_L, 64,
                kAlt | EVENTFLAG_IS_LEFT, "Alt", "AltLeft", 0x12, 1},
        DomCase{"Numpad1", VKEY_NUMPAD0 + 1, XK_KP_1, 87,
                kCtrl | EVENTFLAG_IS_KEY_PAD, "1", "Numpad1", 0x61, 3},
        // Num Lock off: the same key, named by what it does now.
        DomCase{"NumpadEnd", VKEY_END, XK_KP_End, 87, EVENTFLAG_IS_KEY_PAD,
                "End", "Numpad1", 0x23, 3},
        DomCase{"BrowserBack", VKEY_BROWSER_BACK, XF86XK_Back, 166, 0,
                "BrowserBack", "BrowserBack", 0xA6, 0},
        DomCase{"Close", VKEY_UNKNOWN, XF86XK_Close, 182, 0, "Close", "", 0, 0},
        DomCase{"ShiftEscape", VKEY_ESCAPE, XK_Escape, 9, kShift, "Escape",
                "Escape", 0x1B, 0}),
    [](const testing::TestParamInfo<DomCase>& info) {
      // As in the suite above, each row's name becomes the test name.
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace runtime::keys
