// Clearing the X clipboard, seen from other clients of the display: xclip
// holding text, and a client of the test's own that asks the kiosk for the
// selection's content as a clipboard manager does, or fights over the
// selection.

#include <atomic>
#include <cstdlib>
#include <future>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform_lockdown/child_runner.h"
#include "platform_lockdown/x_test_support.h"
#include "platform_lockdown/xclip.h"
#include "src/kiosk/common/linux/clipboard.h"
#include "src/kiosk/common/linux/kiosk.h"

namespace {

using platform_test::WaitUntil;
using platform_test::XClient;
using namespace std::chrono_literals;

// Long enough for any wait of the clearing; a hang shows as a failure.
constexpr auto kClearingBound = 60s;
constexpr auto kAnswerTimeout = 5s;

// Clears the clipboard on a thread of its own, as the kiosk's UI thread
// would, while the test plays the other clients.
std::future<void> ClearAsync() {
  return std::async(std::launch::async,
                    [] { kiosk::AppClearPasteboard(nullptr); });
}

::Window Owner(const XClient& client, const char* selection) {
  return XGetSelectionOwner(client.display(), client.Intern(selection));
}

// Waits until a client other than |client| owns |selection|.
::Window WaitForKioskOwner(const XClient& client, const char* selection) {
  ::Window owner = None;
  WaitUntil(
      [&] {
        owner = Owner(client, selection);
        return owner != None && owner != client.window();
      },
      10s);
  return owner;
}

// Makes |client| the display's clipboard manager, the client that asks every
// new owner of the clipboard for its content: the kiosk then waits for its
// request.
void BecomeClipboardManager(const XClient& client) {
  XSetSelectionOwner(client.display(), client.Intern("CLIPBOARD_MANAGER"),
                     client.window(), CurrentTime);
  XSync(client.display(), False);
}

struct Answer {
  bool notified = false;
  Atom property = None;  // as the notification names it
  Atom type = None;
  int format = 0;
  std::vector<unsigned long> items;  // format 32
  std::string bytes;                 // format 8
};

Answer RequestConversion(XClient& client,
                         const char* selection,
                         const char* target) {
  const Atom requested = client.Intern("PEER_DATA");
  XConvertSelection(client.display(), client.Intern(selection),
                    client.Intern(target), requested, client.window(),
                    CurrentTime);
  XFlush(client.display());

  Answer answer;
  XEvent event;
  if (!client.WaitForEvent(
          [](const XEvent& e) { return e.type == SelectionNotify; },
          kAnswerTimeout, &event)) {
    return answer;
  }
  answer.notified = true;
  answer.property = event.xselection.property;
  if (answer.property == None) {
    return answer;
  }
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(client.display(), client.window(), answer.property, 0,
                     1024, True, AnyPropertyType, &answer.type, &answer.format,
                     &count, &remaining, &data);
  if (data) {
    if (answer.format == 32) {
      const auto* items = reinterpret_cast<const unsigned long*>(data);
      answer.items.assign(items, items + count);
    } else if (answer.format == 8) {
      answer.bytes.assign(reinterpret_cast<const char*>(data), count);
    }
    XFree(data);
  }
  return answer;
}

class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform_test::PrepareXlibForTests();
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X display";
  }

  void CopyWithXclip(const std::string& selection, const std::string& text) {
    ASSERT_TRUE(platform_test::CopyWithXclip(dir_.path(), selection, text));
  }

  std::string PasteWithXclip(const std::string& selection) {
    return platform_test::PasteWithXclip(dir_.path(), selection);
  }

  platform_test::TempDir dir_;
};

TEST_F(ClipboardTest, XclipTextIsGoneFromBothSelections) {
  CopyWithXclip("clipboard", "the answer to question 7");
  CopyWithXclip("primary", "selected words");

  kiosk::AppClearPasteboard(nullptr);

  EXPECT_EQ(PasteWithXclip("clipboard"), "");
  EXPECT_EQ(PasteWithXclip("primary"), "");
  // Closing its window gave both selections up.
  XClient observer;
  EXPECT_EQ(Owner(observer, "CLIPBOARD"), static_cast<::Window>(None));
  EXPECT_EQ(Owner(observer, "PRIMARY"), static_cast<::Window>(None));
}

TEST_F(ClipboardTest, WithoutADisplayNothingChanges) {
  CopyWithXclip("clipboard", "kept");
  const std::string display = std::getenv("DISPLAY");
  unsetenv("DISPLAY");
  kiosk::AppClearPasteboard(nullptr);
  setenv("DISPLAY", display.c_str(), 1);
  EXPECT_EQ(PasteWithXclip("clipboard"), "kept");
}

struct TargetCase {
  const char* target;
  bool refused;
  const char* type;  // of the property written
  int format;
};

std::ostream& operator<<(std::ostream& out, const TargetCase& target) {
  return out << target.target;
}

class ClipboardTargetTest : public ClipboardTest,
                            public ::testing::WithParamInterface<TargetCase> {};

// The kiosk serves empty text in every text form and refuses the rest.
TEST_P(ClipboardTargetTest, AnswersTheRequestOfAnotherClient) {
  const TargetCase& expected = GetParam();
  XClient peer;
  ASSERT_TRUE(peer.connected());
  BecomeClipboardManager(peer);
  auto clearing = ClearAsync();
  ASSERT_NE(WaitForKioskOwner(peer, "CLIPBOARD"), static_cast<::Window>(None));

  const Answer answer = RequestConversion(peer, "CLIPBOARD", expected.target);
  ASSERT_EQ(clearing.wait_for(kClearingBound), std::future_status::ready);

  ASSERT_TRUE(answer.notified);
  if (expected.refused) {
    EXPECT_EQ(answer.property, static_cast<Atom>(None));
    return;
  }
  EXPECT_EQ(answer.property, peer.Intern("PEER_DATA"));
  EXPECT_EQ(answer.type, peer.Intern(expected.type));
  EXPECT_EQ(answer.format, expected.format);
  if (std::string(expected.target) == "TARGETS") {
    EXPECT_THAT(answer.items,
                ::testing::ElementsAre(peer.Intern("UTF8_STRING")));
  } else {
    EXPECT_EQ(answer.bytes, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Targets,
    ClipboardTargetTest,
    ::testing::Values(TargetCase{"TARGETS", false, "ATOM", 32},
                      TargetCase{"STRING", false, "STRING", 8},
                      TargetCase{"TEXT", false, "STRING", 8},
                      TargetCase{"UTF8_STRING", false, "UTF8_STRING", 8},
                      TargetCase{"MULTIPLE", true, "", 0},
                      TargetCase{"image/png", true, "", 0}),
    [](const auto& info) {
      std::string name = info.param.target;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
          c = '_';
        }
      }
      return name;
    });

TEST_F(ClipboardTest, PrimaryIsServedEmptyAsWell) {
  XClient peer;
  BecomeClipboardManager(peer);
  auto clearing = ClearAsync();
  ASSERT_NE(WaitForKioskOwner(peer, "PRIMARY"), static_cast<::Window>(None));
  const Answer answer = RequestConversion(peer, "PRIMARY", "UTF8_STRING");
  ASSERT_EQ(clearing.wait_for(kClearingBound), std::future_status::ready);
  ASSERT_TRUE(answer.notified);
  EXPECT_EQ(answer.type, peer.Intern("UTF8_STRING"));
  EXPECT_EQ(answer.bytes, "");
}

TEST_F(ClipboardTest, TakesTheSelectionBackFromAnotherClient) {
  XClient peer;
  BecomeClipboardManager(peer);
  auto clearing = ClearAsync();
  const ::Window kiosk_window = WaitForKioskOwner(peer, "CLIPBOARD");
  ASSERT_NE(kiosk_window, static_cast<::Window>(None));

  XSetSelectionOwner(peer.display(), peer.Intern("CLIPBOARD"), peer.window(),
                     CurrentTime);
  XFlush(peer.display());
  EXPECT_TRUE(
      WaitUntil([&] { return Owner(peer, "CLIPBOARD") == kiosk_window; }, 10s));

  // Having taken it back, the kiosk serves it.
  const Answer answer = RequestConversion(peer, "CLIPBOARD", "STRING");
  ASSERT_EQ(clearing.wait_for(kClearingBound), std::future_status::ready);
  ASSERT_TRUE(answer.notified);
  EXPECT_EQ(answer.type, peer.Intern("STRING"));
  EXPECT_EQ(answer.bytes, "");
}

TEST_F(ClipboardTest, AClipboardRequestWhileItHoldsPrimaryIsNotAnswered) {
  XClient peer;
  BecomeClipboardManager(peer);
  auto clearing = ClearAsync();
  ASSERT_NE(WaitForKioskOwner(peer, "PRIMARY"), static_cast<::Window>(None));
  const Answer answer = RequestConversion(peer, "CLIPBOARD", "UTF8_STRING");
  ASSERT_EQ(clearing.wait_for(kClearingBound), std::future_status::ready);
  EXPECT_FALSE(answer.notified);
}

// A client that takes both selections back whenever it loses them and
// never answers a request: every wait of the clearing still ends.
TEST_F(ClipboardTest, APeerThatNeverAnswersCannotHoldItUp) {
  XClient peer;
  ASSERT_TRUE(peer.connected());
  std::atomic<bool> stop{false};
  std::atomic<int> retakes{0};
  for (const char* selection : {"CLIPBOARD", "PRIMARY"}) {
    XSetSelectionOwner(peer.display(), peer.Intern(selection), peer.window(),
                       CurrentTime);
  }
  XFlush(peer.display());
  std::thread fighter([&] {
    while (!stop) {
      XEvent event;
      if (peer.WaitForEvent(
              [](const XEvent& e) { return e.type == SelectionClear; }, 50ms,
              &event)) {
        XSetSelectionOwner(peer.display(), event.xselectionclear.selection,
                           peer.window(), CurrentTime);
        XFlush(peer.display());
        ++retakes;
      }
    }
  });

  auto clearing = ClearAsync();
  const auto status = clearing.wait_for(kClearingBound);
  stop = true;
  fighter.join();
  ASSERT_EQ(status, std::future_status::ready);
  EXPECT_GT(retakes.load(), 0);
}

// Without a clipboard manager the kiosk does not wait for a request; its own
// read-back of the clipboard it has just taken it answers itself, with empty
// text.
TEST_F(ClipboardTest, ReadBackOfItsOwnClipboardIsEmptyText) {
  kiosk::display = XOpenDisplay(nullptr);
  ASSERT_NE(kiosk::display, nullptr);
  kiosk::window = XCreateSimpleWindow(
      kiosk::display, DefaultRootWindow(kiosk::display), 0, 0, 1, 1, 0, 0, 0);
  kiosk::targets_atom = XInternAtom(kiosk::display, "TARGETS", False);
  kiosk::text_atom = XInternAtom(kiosk::display, "TEXT", False);
  kiosk::UTF8 = XInternAtom(kiosk::display, "UTF8_STRING", False);

  kiosk::XCopy(XInternAtom(kiosk::display, "CLIPBOARD", False));
  const std::unique_ptr<char[]> text = kiosk::XPaste();
  XDestroyWindow(kiosk::display, kiosk::window);
  XCloseDisplay(kiosk::display);
  kiosk::display = nullptr;

  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text.get(), "");
}

}  // namespace
