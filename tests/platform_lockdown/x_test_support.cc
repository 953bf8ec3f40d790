/*
 * Gives each test its own X client: the first XClient prepares Xlib once for the process, opens a
 * display connection and creates a 1x1 window on it, and WaitForEvent filters that connection's
 * events until a deadline.
 */
#include "platform_lockdown/x_test_support.h"

#include <poll.h>

namespace platform_test {

namespace {

using Clock = std::chrono::steady_clock;

int IgnoreXError(::Display* /*display*/, XErrorEvent* /*error*/) {
  return 0;
}

}  // namespace

void PrepareXlibForTests() {
  // The static initialiser runs once per process, so later XClients do not call XInitThreads
  // again.
  static const bool prepared = [] {
    XInitThreads();
    XSetErrorHandler(IgnoreXError);
    return true;
  }();
  (void)prepared;
}

XClient::XClient() {
  // XInitThreads has to come before XOpenDisplay.
  PrepareXlibForTests();
  display_ = XOpenDisplay(nullptr);
  if (display_) {
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0,
                                  1, 1, 0, 0, 0);
    XFlush(display_);
  }
}

XClient::~XClient() {
  if (display_) {
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }
}

Atom XClient::Intern(const char* name) const {
  return XInternAtom(display_, name, False);
}

bool XClient::WaitForEvent(const std::function<bool(const XEvent&)>& accept,
                           std::chrono::milliseconds timeout,
                           XEvent* event) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // Queued events are checked before any sleep; each event that |accept| rejects is consumed and
    // lost.
    while (XPending(display_) > 0) {
      XNextEvent(display_, event);
      if (accept(*event)) {
        return true;
      }
    }
    const auto remaining =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                              Clock::now());
    if (remaining.count() <= 0) {
      return false;
    }
    pollfd connection = {ConnectionNumber(display_), POLLIN, 0};
    // duration_cast truncates, so 3.7 ms left becomes 3; the extra millisecond lets poll reach the
    // deadline.
    poll(&connection, 1, static_cast<int>(remaining.count()) + 1);
  }
}

}  // namespace platform_test
