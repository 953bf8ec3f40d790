// The main window's kiosk mode on a real X window under openbox: the
// maximise request as the window manager and another client see it, and the
// input mask on CEF's X connection.

#include <string>
#include <vector>

#include <gtest/gtest.h>

// After gtest: Xlib's macros (None, Bool, Status) clash with its names.
#include <X11/Xlib.h>

#include "include/cef_app.h"
#include "platform_lockdown/child_runner.h"
#include "platform_lockdown/fake_browser.h"
#include "platform_lockdown/x_test_support.h"
#include "src/kiosk/common/linux/kiosk.h"

namespace {

using namespace std::chrono_literals;
using platform_test::FakeBrowser;
using platform_test::FakeBrowserHost;
using platform_test::RetryUntil;
using platform_test::WaitUntil;
using platform_test::XClient;

// The input mask the program under test selects: structure events, and
// focus events where the window-event listener reads them.
#if defined(EXPECT_FOCUS_EVENTS)
constexpr long kExpectedMask = StructureNotifyMask | FocusChangeMask;
#else
constexpr long kExpectedMask = StructureNotifyMask;
#endif

// Starts the process's CEF command line with |switches|, as the kiosk's
// browser process is started.
void StartCommandLine(std::vector<std::string> switches) {
  static std::vector<std::string> args;
  static std::vector<char*> argv;
  args = {"kiosk-linux"};
  args.insert(args.end(), switches.begin(), switches.end());
  for (std::string& arg : args) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);
  CefMainArgs main_args(static_cast<int>(args.size()), argv.data());
  ASSERT_EQ(CefExecuteProcess(main_args, nullptr, nullptr), -1);
}

bool HasMaximizedStates(const std::string& xprop_output) {
  return xprop_output.find("_NET_WM_STATE_MAXIMIZED_VERT") !=
             std::string::npos &&
         xprop_output.find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos;
}

class WindowKioskModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(app_.connected());
    ASSERT_TRUE(observer_.connected());
    ASSERT_NE(cef_get_xdisplay(), nullptr);
    ::Display* display = app_.display();
    window_ = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0,
                                  400, 300, 0, 0, 0);
    // Map it until openbox has framed it: a window manager that is still
    // starting up may miss the first request.
    ASSERT_TRUE(RetryUntil(
        [&] {
          ::Window root, parent;
          ::Window* children = nullptr;
          unsigned int count = 0;
          XQueryTree(display, window_, &root, &parent, &children, &count);
          if (children) {
            XFree(children);
          }
          return parent != root;
        },
        [&] {
          XMapWindow(display, window_);
          XFlush(display);
        },
        1s, 30s));

    // Another client watching for requests to the window manager.
    XSelectInput(observer_.display(), DefaultRootWindow(observer_.display()),
                 SubstructureNotifyMask);
    XSync(observer_.display(), False);

    browser_ = new FakeBrowser(new FakeBrowserHost(window_));
  }

  // A _NET_WM_STATE request that the observer saw, for any window.
  bool SawMaximizeRequest(std::chrono::milliseconds timeout,
                          XClientMessageEvent* message) {
    const Atom wm_state = observer_.Intern("_NET_WM_STATE");
    XEvent event;
    if (!observer_.WaitForEvent(
            [&](const XEvent& e) {
              return e.type == ClientMessage &&
                     e.xclient.message_type == wm_state;
            },
            timeout, &event)) {
      return false;
    }
    *message = event.xclient;
    return true;
  }

  std::string WindowState() {
    return platform_test::Run(
               {"xprop", "-id", std::to_string(window_), "_NET_WM_STATE"}, {},
               dir_.path())
        .out;
  }

  long MaskOnCefConnection() {
    XWindowAttributes attributes = {};
    XGetWindowAttributes(reinterpret_cast<::Display*>(cef_get_xdisplay()),
                         window_, &attributes);
    return attributes.your_event_mask;
  }

  platform_test::TempDir dir_;
  XClient app_;
  XClient observer_;
  ::Window window_ = 0;
  CefRefPtr<FakeBrowser> browser_;
};

TEST_F(WindowKioskModeTest, StartMaximizedAsksTheWindowManagerToMaximize) {
  StartCommandLine({"--start-maximized"});
  kiosk::SetupWindowKioskMode(browser_);

  XClientMessageEvent message = {};
  ASSERT_TRUE(SawMaximizeRequest(10s, &message));
  EXPECT_EQ(message.window, window_);
  EXPECT_EQ(message.format, 32);
  EXPECT_EQ(message.data.l[0], 1);  // add the states
  EXPECT_EQ(static_cast<Atom>(message.data.l[1]),
            observer_.Intern("_NET_WM_STATE_MAXIMIZED_VERT"));
  EXPECT_EQ(static_cast<Atom>(message.data.l[2]),
            observer_.Intern("_NET_WM_STATE_MAXIMIZED_HORZ"));
  EXPECT_EQ(message.data.l[3], 0);
  EXPECT_EQ(message.data.l[4], 0);

  // openbox honours it.
  std::string state;
  EXPECT_TRUE(
      WaitUntil([&] { return HasMaximizedStates(state = WindowState()); }, 10s))
      << state;
  EXPECT_EQ(MaskOnCefConnection(), kExpectedMask);
}

TEST_F(WindowKioskModeTest, WithoutTheSwitchNothingIsAskedButTheMaskIsSet) {
  StartCommandLine({});
  kiosk::SetupWindowKioskMode(browser_);

  XClientMessageEvent message = {};
  EXPECT_FALSE(SawMaximizeRequest(1s, &message));
  EXPECT_FALSE(HasMaximizedStates(WindowState()));
  EXPECT_EQ(MaskOnCefConnection(), kExpectedMask);
}

// The selection has reached the server without anyone else flushing CEF's
// connection: the selected events arrive on it.
TEST_F(WindowKioskModeTest, CefConnectionReceivesTheSelectedEvents) {
  StartCommandLine({});
  kiosk::SetupWindowKioskMode(browser_);

  // Flushed requests of one client reach the server in its own time: another
  // client sees the mask once the server has read them.
  XWindowAttributes seen_by_others = {};
  EXPECT_TRUE(WaitUntil(
      [&] {
        XGetWindowAttributes(observer_.display(), window_, &seen_by_others);
        return (seen_by_others.all_event_masks & kExpectedMask) ==
               kExpectedMask;
      },
      5s))
      << seen_by_others.all_event_masks;

  ::Display* cef_display = reinterpret_cast<::Display*>(cef_get_xdisplay());
  XEvent event;
#if defined(EXPECT_FOCUS_EVENTS)
  // The focus can go only to a shown window, and a focus that does not
  // change brings no event: the window manager may have focused the new
  // window already, so the focus goes elsewhere first.
  EXPECT_TRUE(WaitUntil(
      [&] {
        XWindowAttributes attributes = {};
        return XGetWindowAttributes(app_.display(), window_, &attributes) &&
               attributes.map_state == IsViewable;
      },
      10s));
  XSetInputFocus(app_.display(), PointerRoot, RevertToParent, CurrentTime);
  XSetInputFocus(app_.display(), window_, RevertToParent, CurrentTime);
  XFlush(app_.display());
  EXPECT_TRUE(WaitUntil(
      [&] {
        return XCheckTypedWindowEvent(cef_display, window_, FocusIn, &event);
      },
      10s));
#endif

  // The window manager selects structure events on the window too, so the
  // mask above may be its alone while the server has yet to read the kiosk
  // connection's selection: a round trip on that connection makes sure it
  // applies before the window goes.
  XSync(cef_display, False);
  XDestroyWindow(app_.display(), window_);
  XFlush(app_.display());
  EXPECT_TRUE(WaitUntil(
      [&] {
        return XCheckTypedWindowEvent(cef_display, window_, DestroyNotify,
                                      &event);
      },
      10s));
}

// A browser without an X window (windowless) gets no X requests.
TEST_F(WindowKioskModeTest, WindowlessBrowserIsLeftAlone) {
  StartCommandLine({"--start-maximized"});
  kiosk::SetupWindowKioskMode(new FakeBrowser(new FakeBrowserHost(0)));
  XClientMessageEvent message = {};
  EXPECT_FALSE(SawMaximizeRequest(1s, &message));
}

}  // namespace
