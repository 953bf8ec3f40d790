// The focus keeper's X requests against a real window manager (openbox, or
// mutter where WINDOW_MANAGER_HAS_WORKSPACES is set): another client's
// window takes the focus and the top of the stack, and the kiosk's
// connection takes both back.

#include <chrono>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

// After gtest: Xlib's macros (None, Bool, Status) clash with its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "platform_lockdown/child_runner.h"
#include "platform_lockdown/x_test_support.h"
#include "src/kiosk/common/linux/window_focus.h"

namespace {

using namespace std::chrono_literals;
using platform_test::RetryUntil;
using platform_test::WaitUntil;
using platform_test::XClient;

// Generous: the window manager runs on a busy machine.
constexpr auto kBound = 20s;

// Asks the window manager, as a pager does, to do |message| on |window|.
void SendToWindowManager(::Display* display,
                         ::Window window,
                         const char* message,
                         long data0,
                         long data1) {
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, message, False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = data0;
  event.xclient.data.l[1] = data1;
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureNotifyMask | SubstructureRedirectMask, &event);
  XFlush(display);
}

// A framed top-level window of |client|, shown.
::Window ShowWindow(const XClient& client) {
  ::Display* display = client.display();
  const ::Window window = XCreateSimpleWindow(
      display, DefaultRootWindow(display), 0, 0, 400, 300, 0, 0, 0);
  XMapWindow(display, window);
  XFlush(display);
  return window;
}

class WindowFocusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform_test::PrepareXlibForTests();
    ASSERT_TRUE(kiosk_.connected());
    ASSERT_TRUE(other_.connected());
    focus_.emplace(kiosk_.display());
    kiosk_window_ = ShowWindow(kiosk_);
    ASSERT_TRUE(ActivateUntil(kiosk_window_, [&] { return KioskKeeps(); }));
  }

  // Activates |window| as a task bar would, again every little while until
  // |done|: the window manager drops a request for a window that it has not
  // taken on yet, and one that is still starting up may miss the request to
  // map a fresh window, which is therefore made again too (it does nothing
  // to a mapped window).
  bool ActivateUntil(::Window window, const std::function<bool()>& done) {
    return RetryUntil(
        done,
        [&] {
          XMapWindow(other_.display(), window);
          SendToWindowManager(other_.display(), window, "_NET_ACTIVE_WINDOW", 2,
                              0);
        },
        250ms, kBound);
  }

  bool KioskKeeps() {
    return focus_->HasFocus(kiosk_window_) && focus_->IsOnTop(kiosk_window_);
  }

  XClient kiosk_;
  XClient other_;
  std::optional<kiosk::WindowFocus> focus_;
  ::Window kiosk_window_ = 0;
};

TEST_F(WindowFocusTest, TakesTheFocusAndTheTopBackFromAnotherWindow) {
  const ::Window stranger = ShowWindow(other_);
  ASSERT_TRUE(ActivateUntil(stranger, [&] {
    return !focus_->HasFocus(kiosk_window_) && !focus_->IsOnTop(kiosk_window_);
  }));

  focus_->TakeBack(kiosk_window_);
  EXPECT_TRUE(WaitUntil([&] { return KioskKeeps(); }, kBound));
}

TEST_F(WindowFocusTest, FocusOnAWindowInsideTheKioskWindowIsTheKiosks) {
  ::Display* display = kiosk_.display();
  const ::Window inner =
      XCreateSimpleWindow(display, kiosk_window_, 10, 10, 50, 50, 0, 0, 0);
  XMapWindow(display, inner);
  XSync(display, False);
  // The window manager may still be finishing the activation of SetUp:
  // focus the inner window until it holds the focus.
  ASSERT_TRUE(WaitUntil(
      [&] {
        ::Window focus = 0;
        int revert_to = 0;
        XGetInputFocus(display, &focus, &revert_to);
        if (focus != inner) {
          XSetInputFocus(display, inner, RevertToParent, CurrentTime);
          XSync(display, False);
          return false;
        }
        return true;
      },
      kBound));
  EXPECT_TRUE(focus_->HasFocus(kiosk_window_));
}

TEST_F(WindowFocusTest, TellsTheDesktopsChangesFromOtherRootProperties) {
  ::Display* display = kiosk_.display();
  const ::Window root = DefaultRootWindow(display);
  XEvent event = {};
  event.xproperty.type = PropertyNotify;
  event.xproperty.window = root;
  for (const char* name : {"_NET_ACTIVE_WINDOW", "_NET_CLIENT_LIST_STACKING",
                           "_NET_CURRENT_DESKTOP"}) {
    event.xproperty.atom = XInternAtom(display, name, False);
    EXPECT_TRUE(focus_->IsDesktopChange(event)) << name;
  }
  event.xproperty.atom = XInternAtom(display, "_NET_CLIENT_LIST", False);
  EXPECT_FALSE(focus_->IsDesktopChange(event));
  event.xproperty.atom = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  event.xproperty.window = kiosk_window_;
  EXPECT_FALSE(focus_->IsDesktopChange(event));
}

#if defined(WINDOW_MANAGER_HAS_WORKSPACES)
long Cardinal(::Display* display, ::Window window, const char* name) {
  long value = -1;
  ::Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0,
                         1, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    if (count == 1) {
      value = *reinterpret_cast<long*>(data);
    }
    XFree(data);
  }
  return value;
}

TEST_F(WindowFocusTest, BringsTheKioskBackFromAnotherWorkspace) {
  ::Display* display = other_.display();
  const ::Window root = DefaultRootWindow(display);
  const long current = Cardinal(display, root, "_NET_CURRENT_DESKTOP");
  ASSERT_GE(Cardinal(display, root, "_NET_NUMBER_OF_DESKTOPS"), 2);
  SendToWindowManager(display, kiosk_window_, "_NET_WM_DESKTOP",
                      current == 0 ? 1 : 0, 2);
  ASSERT_TRUE(
      WaitUntil([&] { return !focus_->IsOnTop(kiosk_window_); }, kBound));

  focus_->TakeBack(kiosk_window_);
  EXPECT_TRUE(WaitUntil([&] { return KioskKeeps(); }, kBound));
  EXPECT_EQ(Cardinal(display, root, "_NET_CURRENT_DESKTOP"),
            Cardinal(display, kiosk_window_, "_NET_WM_DESKTOP"));
}
#endif

}  // namespace
