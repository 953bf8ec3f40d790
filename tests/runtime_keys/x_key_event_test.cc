/*
 * Checks how X11 key input becomes CEF key events. The first test compares the keysym-to-key-code
 * table row by row. The second checks the fallback that takes a code from the key's position on a
 * US layout. A parameterized suite feeds one XKeyInput per case to KeyEventsFromX and compares
 * every resulting event's type, key codes, modifiers and characters against the case. A final test
 * covers how single keysyms become UTF-16 characters, including the ones refused.
 */
#include <cstdint>
#include <vector>

#include "gtest/gtest.h"
#include "runtime/keys/keyboard_codes.h"
#include "runtime/keys/x_key_event.h"
#include "runtime/keys/x_keysym_conversion.h"

// X headers last: they define None, which gtest uses as a name.
#include <X11/X.h>
#include <X11/XF86keysym.h>
#include <X11/keysym.h>

namespace runtime::keys {
namespace {

// One row of the keysym table: an X keysym and the Windows-style key code expected for it, where 0
// marks a keysym the table leaves unmapped.
struct KeysymCase {
  // Declared unsigned long to match the width of X's KeySym type, so XK_ and XF86XK_ constants fit
  // without narrowing.
  unsigned long keysym;
  int key_code;
};

// Chromium's KeyboardCodeFromXKeysym, key by key.
TEST(KeyboardCodeTest, MatchesChromiumTable) {
  // Several keysyms expect the same code: XK_Tab and XK_ISO_Left_Tab, XK_Return and XK_KP_Enter,
  // XK_plus and XK_equal, lower-case XK_a and upper-case XK_W share their letter's slot. The last
  // two rows, a Cyrillic and an accented Latin letter, expect 0 from this table; the next test
  // shows how such a letter still ends up with a code.
  static constexpr KeysymCase kCases[] = {
      {XK_F1, 0x70},
      {XK_F5, 0x74},
      {XK_F12, 0x7B},
      {XK_F24, 0x87},
      {XF86XK_Tools, 0x7C},
      {XF86XK_Launch9, 0x81},
      {XK_a, 0x41},
      {XK_W, 0x57},
      {XK_z, 0x5A},
      {XK_0, 0x30},
      {XK_exclam, 0x31},
      {XK_KP_7, 0x67},
      {XK_KP_Home, 0x24},
      {XK_Tab, 0x09},
      {XK_ISO_Left_Tab, 0x09},
      {XK_Escape, 0x1B},
      {XK_Return, 0x0D},
      {XK_KP_Enter, 0x0D},
      {XK_BackSpace, 0x08},
      {XK_Delete, 0x2E},
      {XK_Insert, 0x2D},
      {XK_Print, 0x2C},
      {XK_Pause, 0x13},
      {XK_Scroll_Lock, 0x91},
      {XK_Num_Lock, 0x90},
      {XK_Caps_Lock, 0x14},
      {XK_Menu, 0x5D},
      {XK_Super_L, 0x5B},
      {XK_Super_R, 0x5C},
      {XK_Shift_R, 0x10},
      {XK_Control_L, 0x11},
      {XK_Alt_L, 0x12},
      {XK_ISO_Level3_Shift, 0xE1},
      {XK_plus, 0xBB},
      {XK_equal, 0xBB},
      {XK_minus, 0xBD},
      {XK_comma, 0xBC},
      {XK_period, 0xBE},
      {XK_slash, 0xBF},
      {XK_semicolon, 0xBA},
      {XK_grave, 0xC0},
      {XK_bracketleft, 0xDB},
      {XK_backslash, 0xDC},
      {XK_bracketright, 0xDD},
      {XK_apostrophe, 0xDE},
      {XK_Page_Up, 0x21},
      {XK_Left, 0x25},
      {XK_Down, 0x28},
      {XK_KP_Add, 0x6B},
      {XK_KP_Decimal, 0x6E},
      {XF86XK_Back, 0xA6},
      {XF86XK_Reload, 0xA8},
      {XF86XK_AudioMute, 0xAD},
      {XK_Cyrillic_a, 0x00},
      {XK_adiaeresis, 0x00},
  };
  // EXPECT rather than ASSERT lets every row run and report. The failing keysym is streamed in hex
  // so a bad row can be found in the table.
  for (const KeysymCase& c : kCases) {
    EXPECT_EQ(KeyboardCodeFromXKeysym(c.keysym), c.key_code)
        << "keysym 0x" << std::hex << c.keysym;
  }
}

// With Control held, the Cyrillic keysym on X key code 25 still yields the code of the US key at
// that position. The direct calls show the position mapping also covers digits and the extra ISO
// key (94). Code 71, F5, gets VKEY_UNKNOWN, so function keys are not served by this fallback.
TEST(KeyboardCodeFallbackTest, NonLatinLettersUseTheirUsPosition) {
  // Cyrillic "ц" sits on the US "w" key (X key code 25).
  const std::vector<CefKeyEvent> events =
      KeyEventsFromX({.press = true,
                      .state = ControlMask,
                      .keycode = 25,
                      .keysym = XK_Cyrillic_tse});
  // ASSERT stops the test here, so events[0] is never read from an empty vector.
  ASSERT_FALSE(events.empty());
  // Worked value: 'w' - 'a' is 22, so the expected code is VKEY_A + 22. This relies on the VKEY
  // letter codes being contiguous from A to Z.
  EXPECT_EQ(events[0].windows_key_code, VKEY_A + ('w' - 'a'));
  EXPECT_EQ(KeyboardCodeFromXKeycodeUs(38), VKEY_A);
  EXPECT_EQ(KeyboardCodeFromXKeycodeUs(10), VKEY_1);
  EXPECT_EQ(KeyboardCodeFromXKeycodeUs(94), VKEY_OEM_102);
  EXPECT_EQ(KeyboardCodeFromXKeycodeUs(71), VKEY_UNKNOWN);  // F5
}

// One X key event and the CEF events it must give.
struct EventCase {
  // Used as the gtest name suffix by the generator below, so it must be unique and made only of
  // letters, digits or underscores.
  const char* name;
  // Positional aggregate: press, X state mask, X key code, keysym, and an optional fifth repeat
  // flag that only RepeatedF6 sets.
  XKeyInput input;
  // Expected event types, in order; the vector's size is also the expected event count.
  std::vector<cef_key_event_type_t> types;
  // Expected on every produced event, not only the first.
  int key_code;
  // EVENTFLAG_ bits expected on every event of the case.
  uint32_t modifiers;
  // Expected typed character; 0 where no character is produced.
  char16_t character;
  // Expected character as if no modifiers applied; for Control+letter cases it keeps the plain
  // letter.
  char16_t unmodified_character;
};

// Empty fixture: it exists only so TEST_P can take an EventCase through GetParam.
class KeyEventsFromXTest : public testing::TestWithParam<EventCase> {};

// Runs KeyEventsFromX once per case and checks each produced event against the case's shared
// expectations.
TEST_P(KeyEventsFromXTest, BuildsCefEvents) {
  const EventCase& c = GetParam();
  const std::vector<CefKeyEvent> events = KeyEventsFromX(c.input);
  // ASSERT on the size so the loop below can index both vectors with the same i.
  ASSERT_EQ(events.size(), c.types.size());
  for (size_t i = 0; i < events.size(); ++i) {
    // Tags any failure inside this iteration with the event's index.
    SCOPED_TRACE(i);
    EXPECT_EQ(events[i].type, c.types[i]);
    // Every event type carries the Windows key code, the X key code and the
    // same modifiers.
    EXPECT_EQ(events[i].windows_key_code, c.key_code);
    // The native key code must be the raw X key code, converted from the input's unsigned field.
    EXPECT_EQ(events[i].native_key_code, static_cast<int>(c.input.keycode));
    EXPECT_EQ(events[i].modifiers, c.modifiers);
    EXPECT_EQ(events[i].character, c.character);
    EXPECT_EQ(events[i].unmodified_character, c.unmodified_character);
    // Zero in every case here, including Alt+F4 and the Alt key itself.
    EXPECT_EQ(events[i].is_system_key, 0);
  }
}

// In every case below, a press yields RAWKEYDOWN and a release yields KEYUP. CHAR follows the
// RAWKEYDOWN only in cases that expect a character. F-keys, Print, the keypad End and the modifier
// keys never do.
constexpr auto kDown = KEYEVENT_RAWKEYDOWN;
constexpr auto kChar = KEYEVENT_CHAR;
constexpr auto kUp = KEYEVENT_KEYUP;

// State masks map to flags: Mod1Mask to ALT, ControlMask to CONTROL, Mod4Mask to COMMAND, Mod5Mask
// to ALTGR, LockMask to CAPS_LOCK, Mod2Mask to NUM_LOCK, Button1Mask to LEFT_MOUSE_BUTTON. Keypad
// keys add IS_KEY_PAD. For Control+key, the expected character is the ASCII code masked with 0x1F:
// 'w' is 0x77, and 0x77 & 0x1F is 0x17; '[' is 0x5B, giving 0x1B. X reports state as it was before
// the event. So a modifier's press carries its own flag from an empty state, while its release
// drops the flag even though the state still has it.
INSTANTIATE_TEST_SUITE_P(
    Events,
    KeyEventsFromXTest,
    testing::Values(
        EventCase{"F5", {true, 0, 71, XK_F5}, {kDown}, 0x74, 0, 0, 0},
        EventCase{"F5Release", {false, 0, 71, XK_F5}, {kUp}, 0x74, 0, 0, 0},
        EventCase{"AltF4",
                  {true, Mod1Mask, 70, XK_F4},
                  {kDown},
                  0x73,
                  EVENTFLAG_ALT_DOWN,
                  0,
                  0},
        EventCase{"CtrlW",
                  {true, ControlMask, 25, XK_w},
                  {kDown, kChar},
                  0x57,
                  EVENTFLAG_CONTROL_DOWN,
                  0x17,
                  u'w'},
        EventCase{"CtrlShiftW",
                  {true, ControlMask | ShiftMask, 25, XK_W},
                  {kDown, kChar},
                  0x57,
                  EVENTFLAG_CONTROL_DOWN | EVENTFLAG_SHIFT_DOWN,
                  0x17,
                  u'W'},
        EventCase{"CtrlBracket",
                  {true, ControlMask, 34, XK_bracketleft},
                  {kDown, kChar},
                  0xDB,
                  EVENTFLAG_CONTROL_DOWN,
                  0x1b,
                  u'['},
        EventCase{"CtrlF4",
                  {true, ControlMask, 70, XK_F4},
                  {kDown},
                  0x73,
                  EVENTFLAG_CONTROL_DOWN,
                  0,
                  0},
        EventCase{"SuperTab",
                  {true, Mod4Mask, 23, XK_Tab},
                  {kDown, kChar},
                  0x09,
                  EVENTFLAG_COMMAND_DOWN,
                  0x09,
                  0x09},
        EventCase{"CapsLockA",
                  {true, LockMask, 38, XK_A},
                  {kDown, kChar},
                  0x41,
                  EVENTFLAG_CAPS_LOCK_ON,
                  u'A',
                  u'A'},
        EventCase{"NumLockKeypad1",
                  {true, Mod2Mask, 87, XK_KP_1},
                  {kDown, kChar},
                  0x61,
                  EVENTFLAG_NUM_LOCK_ON | EVENTFLAG_IS_KEY_PAD,
                  u'1',
                  u'1'},
        EventCase{"KeypadEndWithoutNumLock",
                  {true, 0, 87, XK_KP_End},
                  {kDown},
                  0x23,
                  EVENTFLAG_IS_KEY_PAD,
                  0,
                  0},
        EventCase{"Return",
                  {true, 0, 36, XK_Return},
                  {kDown, kChar},
                  0x0D,
                  0,
                  u'\r',
                  u'\r'},
        EventCase{"AltGrE",
                  {true, Mod5Mask, 26, XK_EuroSign},
                  {kDown, kChar},
                  0x45,
                  EVENTFLAG_ALTGR_DOWN,
                  u'\u20ac',
                  u'\u20ac'},
        // A modifier key carries its own flag on press, not on release.
        EventCase{"ShiftLeftPress",
                  {true, 0, 50, XK_Shift_L},
                  {kDown},
                  0xA0,
                  EVENTFLAG_SHIFT_DOWN | EVENTFLAG_IS_LEFT,
                  0,
                  0},
        EventCase{"ShiftLeftRelease",
                  {false, ShiftMask, 50, XK_Shift_L},
                  {kUp},
                  0xA0,
                  EVENTFLAG_IS_LEFT,
                  0,
                  0},
        EventCase{"ControlRightPress",
                  {true, 0, 105, XK_Control_R},
                  {kDown},
                  0xA3,
                  EVENTFLAG_CONTROL_DOWN | EVENTFLAG_IS_RIGHT,
                  0,
                  0},
        EventCase{"AltLeftPress",
                  {true, 0, 64, XK_Alt_L},
                  {kDown},
                  0xA4,
                  EVENTFLAG_ALT_DOWN | EVENTFLAG_IS_LEFT,
                  0,
                  0},
        EventCase{"SuperLeftPress",
                  {true, 0, 133, XK_Super_L},
                  {kDown},
                  0x5B,
                  EVENTFLAG_COMMAND_DOWN | EVENTFLAG_IS_LEFT,
                  0,
                  0},
        EventCase{"SuperRightRelease",
                  {false, Mod4Mask, 134, XK_Super_R},
                  {kUp},
                  0x5C,
                  EVENTFLAG_IS_RIGHT,
                  0,
                  0},
        EventCase{"PrintWithShift",
                  {true, ShiftMask, 107, XK_Print},
                  {kDown},
                  0x2C,
                  EVENTFLAG_SHIFT_DOWN,
                  0,
                  0},
        EventCase{"RepeatedF6",
                  {true, 0, 72, XK_F6, true},
                  {kDown},
                  0x75,
                  EVENTFLAG_IS_REPEAT,
                  0,
                  0},
        EventCase{"MouseButtonHeld",
                  {true, Button1Mask, 38, XK_a},
                  {kDown, kChar},
                  0x41,
                  EVENTFLAG_LEFT_MOUSE_BUTTON,
                  u'a',
                  u'a'}),
    [](const testing::TestParamInfo<EventCase>& info) {
      // Turns each case's name into the test name suffix, e.g.
      // Events/KeyEventsFromXTest.BuildsCefEvents/CtrlW.
      return std::string(info.param.name);
    });

// Covers the three sources of characters (Latin-1 keysyms, Unicode keysyms, keypad keysyms) and
// three refusals.
TEST(CharacterFromXKeysymTest, TypesLatin1UnicodeAndKeypad) {
  // Latin-1 keysyms share their value with the Unicode code point, so XK_adiaeresis gives U+00E4
  // directly.
  EXPECT_EQ(CharacterFromXKeysym(XK_adiaeresis), u'\u00e4');
  // X encodes a Unicode keysym as 0x01000000 plus the code point: 0x010003b1 minus 0x01000000 is
  // 0x3b1, Greek small alpha.
  EXPECT_EQ(CharacterFromXKeysym(0x010003b1), u'\u03b1');  // Unicode keysym
  // Keypad keysyms produce the character printed on the key.
  EXPECT_EQ(CharacterFromXKeysym(XK_KP_Multiply), u'*');
  // A function key has no character and yields 0.
  EXPECT_EQ(CharacterFromXKeysym(XK_F5), 0);
  // Code point 0x1F600 is above 0xFFFF, so it cannot fit in one char16_t and 0 is expected instead
  // of a surrogate pair.
  EXPECT_EQ(CharacterFromXKeysym(0x0101f600), 0);  // outside the BMP
  // 0xD800 lies in the surrogate range, which is not a character by itself, so the result is 0.
  EXPECT_EQ(CharacterFromXKeysym(0x0100d800), 0);  // a lone surrogate
}

}  // namespace
}  // namespace runtime::keys
