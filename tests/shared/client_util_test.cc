// Copyright 2026 The Tarnwell Kiosk Authors.
//
// The window title lands in the X properties of the browser's window; a
// browser without a window is left alone.

// gtest before any X header: Xlib's None macro breaks its type lists.
#include <gtest/gtest.h>

#include "src/shared/client_util.h"

#include <string>

#include "support/fake_browser.h"

// Xlib last: it defines macros (Status, Bool) that CEF headers use as names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace shared {
namespace {

using testing_support::FakeBrowser;

class PlatformTitleChangeTest : public testing::Test {
 protected:
  void SetUp() override {
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr) << "needs an X display";
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0,
                                  100, 100, 0, 0, 0);
    XSync(display_, false);
    runtime_display_ = reinterpret_cast<Display*>(cef_get_xdisplay());
    ASSERT_NE(runtime_display_, nullptr);
  }
  void TearDown() override {
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }

  // Sends what the runtime's connection holds and waits for the server.
  void SyncRuntime() { XSync(runtime_display_, false); }

  std::string Property(const char* name, const char* type) {
    Atom actual_type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window_, XInternAtom(display_, name, 0), 0,
                           1024, false, XInternAtom(display_, type, 0),
                           &actual_type, &format, &count, &after,
                           &data) != Success ||
        actual_type == None) {
      return "<absent>";
    }
    std::string value(reinterpret_cast<char*>(data), count);
    XFree(data);
    return value;
  }

  Display* display_ = nullptr;
  Display* runtime_display_ = nullptr;
  Window window_ = 0;
};

TEST_F(PlatformTitleChangeTest, WritesUtf8NameAndWmName) {
  scoped_refptr<FakeBrowser> browser = new FakeBrowser(1, window_);
  const std::string title = "Prüfung — Teil 1";
  PlatformTitleChange(browser, CefString(title));
  SyncRuntime();
  EXPECT_EQ(Property("_NET_WM_NAME", "UTF8_STRING"), title);
  EXPECT_EQ(Property("WM_NAME", "STRING"), title);
}

TEST_F(PlatformTitleChangeTest, EmptyTitleWritesEmptyProperties) {
  scoped_refptr<FakeBrowser> browser = new FakeBrowser(1, window_);
  PlatformTitleChange(browser, CefString("before"));
  PlatformTitleChange(browser, CefString());
  SyncRuntime();
  EXPECT_EQ(Property("_NET_WM_NAME", "UTF8_STRING"), "");
  EXPECT_EQ(Property("WM_NAME", "STRING"), "");
}

// A windowless browser (the hidden one) reports the handle 0: no request
// goes to the server, so no X error is logged.
TEST_F(PlatformTitleChangeTest, NoWindowSendsNothingAndLogsNothing) {
  XErrorHandler previous = XSetErrorHandler(XErrorHandlerImpl);
  scoped_refptr<FakeBrowser> browser = new FakeBrowser(1, 0);
  testing::internal::CaptureStderr();
  PlatformTitleChange(browser, CefString("lost"));
  SyncRuntime();
  const std::string log = testing::internal::GetCapturedStderr();
  XSetErrorHandler(previous);

  EXPECT_EQ(log.find("X error received"), std::string::npos) << log;
  EXPECT_EQ(Property("_NET_WM_NAME", "UTF8_STRING"), "<absent>");
}

}  // namespace
}  // namespace shared
