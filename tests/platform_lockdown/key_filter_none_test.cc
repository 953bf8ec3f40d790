// The deployment programs' key filter, which swallows nothing: the keys the
// lockdown program swallows reach the page.

#include <gtest/gtest.h>

#include "platform_lockdown/key_event_cases.h"
#include "src/kiosk/common/linux/kiosk.h"

namespace {

using namespace platform_test;

// The KeyCase's swallowed field is not read here, since this filter is expected to let every case
// through.
class NoKeyFilterTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(NoKeyFilterTest, LetsTheKeyThrough) {
  const KeyCase& key = GetParam();
  // Each key goes through all four event types, and SCOPED_TRACE names the type of a failing
  // event.
  for (cef_key_event_type_t type : kAllEventTypes) {
    SCOPED_TRACE(type);
    EXPECT_FALSE(kiosk::HandlePreKeyEvent(
        nullptr, MakeKeyEvent(type, key.modifiers, key.key)));
  }
}

// The keys are ones the lockdown filter swallows, and Ctrl+Shift+I, which build C's filter
// swallows.
INSTANTIATE_TEST_SUITE_P(
    Keys,
    NoKeyFilterTest,
    ::testing::Values(KeyCase{"AltTab", kAlt, kTab, false},
                      KeyCase{"AltF4", kAlt, kF4, false},
                      KeyCase{"CtrlF5", kCtrl, kF5, false},
                      KeyCase{"F11", 0, kF11, false},
                      KeyCase{"PrintScreen", 0, kPrintScreen, false},
                      KeyCase{"LeftWindows", 0, kLeftWindows, false},
                      KeyCase{"RightWindows", 0, kRightWindows, false},
                      KeyCase{"CtrlShiftI", kCtrl | kShift, kKeyI, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
