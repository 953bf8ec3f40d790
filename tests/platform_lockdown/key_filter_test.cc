// The lockdown program's key filter.

#include <gtest/gtest.h>

#include "platform_lockdown/key_event_cases.h"
#include "src/kiosk/common/linux/kiosk.h"

namespace {

using namespace platform_test;

// The cases give the expected result once per key, and the test applies it to the key's four event
// types.
class LockdownKeyFilterTest : public ::testing::TestWithParam<KeyCase> {};

// Every event type of a key is judged alike: a swallowed key's key-up and
// character events are swallowed too.
TEST_P(LockdownKeyFilterTest, JudgesEveryEventTypeOfTheKeyAlike) {
  const KeyCase& key = GetParam();
  // SCOPED_TRACE prints the event type, so a failure shows which of the four types was judged
  // differently.
  for (cef_key_event_type_t type : kAllEventTypes) {
    SCOPED_TRACE(type);
    EXPECT_EQ(kiosk::HandlePreKeyEvent(
                  nullptr, MakeKeyEvent(type, key.modifiers, key.key)),
              key.swallowed);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys,
    LockdownKeyFilterTest,
    ::testing::Values(
        KeyCase{"AltTab", kAlt, kTab, true},
        KeyCase{"AltShiftTab", kAlt | kShift, kTab, true},
        KeyCase{"CtrlAltTab", kCtrl | kAlt, kTab, true},
        KeyCase{"AltTabWithLocks", kAlt | kCapsLock | kNumLock, kTab, true},
        KeyCase{"Tab", 0, kTab, false},
        KeyCase{"CtrlTab", kCtrl, kTab, false},
        KeyCase{"AltEscape", kAlt, kEscape, true},
        KeyCase{"Escape", 0, kEscape, false},
        KeyCase{"F4", 0, kF4, false},
        KeyCase{"AltF4", kAlt, kF4, true},
        KeyCase{"CtrlF4", kCtrl, kF4, true},
        KeyCase{"ShiftF4", kShift, kF4, false},
        KeyCase{"F2", 0, kF2, false},
        KeyCase{"ShiftF2", kShift, kF2, false},
        KeyCase{"CtrlF2", kCtrl, kF2, false},
        KeyCase{"AltF2", kAlt, kF2, true},
        KeyCase{"F5", 0, kF5, true},
        KeyCase{"ShiftF5", kShift, kF5, true},
        KeyCase{"CtrlF5", kCtrl, kF5, true},
        KeyCase{"CtrlShiftAltF5", kCtrl | kShift | kAlt, kF5, true},
        KeyCase{"F1", 0, kF1, true},
        KeyCase{"F3", 0, kF3, true},
        KeyCase{"F7", 0, kF7, true},
        KeyCase{"F11", 0, kF11, true},
        KeyCase{"ShiftF11", kShift, kF11, true},
        KeyCase{"F6", 0, kF6, false},
        KeyCase{"CtrlShiftAltF6", kCtrl | kShift | kAlt, kF6, false},
        KeyCase{"F8", 0, kF8, false},
        KeyCase{"AltF8", kAlt, kF8, false},
        KeyCase{"F9", 0, kF9, false},
        KeyCase{"CtrlF9", kCtrl, kF9, false},
        KeyCase{"F10", 0, kF10, false},
        KeyCase{"ShiftF10", kShift, kF10, false},
        KeyCase{"F12", 0, kF12, false},
        KeyCase{"CtrlShiftF12", kCtrl | kShift, kF12, false},
        KeyCase{"PrintScreen", 0, kPrintScreen, true},
        KeyCase{"AltPrintScreen", kAlt, kPrintScreen, true},
        KeyCase{"ShiftPrintScreen", kShift, kPrintScreen, true},
        KeyCase{"LeftWindows", 0, kLeftWindows, true},
        KeyCase{"CtrlLeftWindows", kCtrl, kLeftWindows, true},
        KeyCase{"RightWindows", 0, kRightWindows, true},
        KeyCase{"ShiftRightWindows", kShift, kRightWindows, true},
        KeyCase{"CtrlW", kCtrl, kKeyW, false},
        KeyCase{"CtrlQ", kCtrl, kKeyQ, false},
        KeyCase{"CtrlN", kCtrl, kKeyN, false},
        KeyCase{"CtrlR", kCtrl, kKeyR, false},
        KeyCase{"CtrlShiftI", kCtrl | kShift, kKeyI, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
