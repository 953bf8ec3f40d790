// Clearing the X clipboard under mutter, which keeps a copy of the
// clipboard's text and offers it again once the owner has gone: the text it
// offers after the kiosk's clearing must be the kiosk's empty text, not the
// text of the owner before.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform_lockdown/child_runner.h"
#include "platform_lockdown/x_test_support.h"
#include "platform_lockdown/xclip.h"
#include "src/kiosk/common/linux/kiosk.h"

namespace {

using platform_test::WaitUntil;
using platform_test::XClient;
using namespace std::chrono_literals;

class MutterClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform_test::PrepareXlibForTests();
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X display";
    ASSERT_TRUE(observer_.connected());
    ASSERT_NE(XInternAtom(observer_.display(), "_MUTTER_VERSION", True),
              static_cast<Atom>(None))
        << "needs mutter as the window manager";
  }

  void Copy(const std::string& selection, const std::string& text) {
    ASSERT_TRUE(platform_test::CopyWithXclip(dir_.path(), selection, text));
  }

  std::string Paste(const std::string& selection) {
    return platform_test::PasteWithXclip(dir_.path(), selection);
  }

  ::Window Owner(const char* selection) {
    return XGetSelectionOwner(observer_.display(), observer_.Intern(selection));
  }

  XClient observer_;
  platform_test::TempDir dir_;
};

TEST_F(MutterClipboardTest, TheTextBeforeTheClearingDoesNotComeBack) {
  Copy("clipboard", "the answer to question 7");
  Copy("primary", "selected words");

  kiosk::AppClearPasteboard(nullptr);

  // The kiosk's window is gone, and with it its ownership; mutter then
  // offers its copy of the clipboard (the kiosk's empty text) by owning
  // CLIPBOARD itself.
  WaitUntil([&] { return Owner("CLIPBOARD") != None; }, 10s);
  EXPECT_EQ(Paste("clipboard"), "");
  EXPECT_EQ(Paste("primary"), "");
}

}  // namespace
