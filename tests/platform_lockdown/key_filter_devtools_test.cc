// Build C's key filter: Ctrl+Shift+I opens the developer tools, once per raw
// key-down, and nothing else is swallowed.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform_lockdown/fake_browser.h"
#include "platform_lockdown/key_event_cases.h"
#include "src/kiosk/common/linux/kiosk.h"

namespace {

using namespace platform_test;
using ::testing::_;
using ::testing::AllOf;
using ::testing::Field;

// Unlike KeyCase, a case carries its own event type, because here the type decides the outcome.
struct DevToolsCase {
  const char* name;
  cef_key_event_type_t type;
  uint32_t modifiers;
  int key;
  // Only a KEYEVENT_RAWKEYDOWN with Ctrl and Shift both held is expected to open them.
  bool opens;  // swallowed, with the developer tools opened
};

std::ostream& operator<<(std::ostream& out, const DevToolsCase& key) {
  return out << key.name;
}

class DevToolsKeyFilterTest : public ::testing::TestWithParam<DevToolsCase> {
 protected:
  // browser_ is built on host_, so the ShowDevTools calls made through the browser reach the mock
  // that each test sets its expectations on.
  CefRefPtr<FakeBrowserHost> host_ = new FakeBrowserHost(0);
  CefRefPtr<FakeBrowser> browser_ = new FakeBrowser(host_);
};

// The expectation and the return value are checked together: a key that is swallowed without
// opening the tools, or that opens them without being swallowed, fails one of the two.
TEST_P(DevToolsKeyFilterTest, OpensTheDeveloperToolsOnlyForCtrlShiftI) {
  const DevToolsCase& key = GetParam();
  // A window of their own, no client, CEF's default settings, nothing to
  // inspect.
  EXPECT_CALL(
      *host_,
      ShowDevTools(
          AllOf(Field(&cef_window_info_t::parent_window, 0u),
                Field(&cef_window_info_t::windowless_rendering_enabled, 0)),
          ::testing::IsNull(), _,
          AllOf(Field(&cef_point_t::x, 0), Field(&cef_point_t::y, 0))))
      .Times(key.opens ? 1 : 0);
  // true means swallowed; with Times(0), any call of ShowDevTools for a key that should pass fails
  // the test too.
  EXPECT_EQ(kiosk::HandlePreKeyEvent(
                browser_, MakeKeyEvent(key.type, key.modifiers, key.key)),
            key.opens);
}

INSTANTIATE_TEST_SUITE_P(
    Keys,
    DevToolsKeyFilterTest,
    ::testing::Values(
        DevToolsCase{"CtrlShiftI", KEYEVENT_RAWKEYDOWN, kCtrl | kShift, kKeyI,
                     true},
        DevToolsCase{"CtrlShiftAltI", KEYEVENT_RAWKEYDOWN,
                     kCtrl | kShift | kAlt, kKeyI, true},
        DevToolsCase{"CtrlShiftIWithCapsLock", KEYEVENT_RAWKEYDOWN,
                     kCtrl | kShift | kCapsLock, kKeyI, true},
        DevToolsCase{"CtrlShiftIRepeated", KEYEVENT_RAWKEYDOWN,
                     kCtrl | kShift | EVENTFLAG_IS_REPEAT, kKeyI, true},
        DevToolsCase{"CtrlShiftIKeyDown", KEYEVENT_KEYDOWN, kCtrl | kShift,
                     kKeyI, false},
        DevToolsCase{"CtrlShiftIKeyUp", KEYEVENT_KEYUP, kCtrl | kShift, kKeyI,
                     false},
        DevToolsCase{"CtrlShiftIChar", KEYEVENT_CHAR, kCtrl | kShift, kKeyI,
                     false},
        DevToolsCase{"CtrlI", KEYEVENT_RAWKEYDOWN, kCtrl, kKeyI, false},
        DevToolsCase{"ShiftI", KEYEVENT_RAWKEYDOWN, kShift, kKeyI, false},
        DevToolsCase{"CtrlAltI", KEYEVENT_RAWKEYDOWN, kCtrl | kAlt, kKeyI,
                     false},
        DevToolsCase{"AltTab", KEYEVENT_RAWKEYDOWN, kAlt, kTab, false},
        DevToolsCase{"AltF4", KEYEVENT_RAWKEYDOWN, kAlt, kF4, false},
        DevToolsCase{"F5", KEYEVENT_RAWKEYDOWN, 0, kF5, false},
        DevToolsCase{"F11", KEYEVENT_RAWKEYDOWN, 0, kF11, false},
        DevToolsCase{"PrintScreen", KEYEVENT_RAWKEYDOWN, 0, kPrintScreen,
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

// Each raw key-down opens them again, as when the keys are held.
TEST(DevToolsKeyFilterRepeatTest, OpensOncePerRawKeyDown) {
  // A fresh host and browser, so the count of three covers only the calls of this test.
  CefRefPtr<FakeBrowserHost> host = new FakeBrowserHost(0);
  CefRefPtr<FakeBrowser> browser = new FakeBrowser(host);
  // Three calls exactly: a filter that opened the tools only the first time, or more than once per
  // event, fails.
  EXPECT_CALL(*host, ShowDevTools).Times(3);
  for (int i = 0; i < 3; ++i) {
    // The events carry no repeat flag, so each is judged on its own as a new raw key-down.
    EXPECT_TRUE(kiosk::HandlePreKeyEvent(
        browser, MakeKeyEvent(KEYEVENT_RAWKEYDOWN, kCtrl | kShift, kKeyI)));
  }
}

// No browser to open them for: the key is still swallowed.
TEST(DevToolsKeyFilterRepeatTest, SwallowsTheKeyWithoutABrowser) {
  // A null browser leaves no host to call, yet the return must still be true so that the key does
  // not reach the page.
  EXPECT_TRUE(kiosk::HandlePreKeyEvent(
      nullptr, MakeKeyEvent(KEYEVENT_RAWKEYDOWN, kCtrl | kShift, kKeyI)));
}

}  // namespace
