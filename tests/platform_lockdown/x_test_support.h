// An X connection of the test's own, playing another client of the display.

#ifndef TESTS_PLATFORM_LOCKDOWN_X_TEST_SUPPORT_H_
#define TESTS_PLATFORM_LOCKDOWN_X_TEST_SUPPORT_H_

#include <X11/Xlib.h>

#include <chrono>
#include <functional>

namespace platform_test {

// Makes X errors non-fatal for the test process (a window of another client
// may vanish between a request and its answer) and lets threads share Xlib.
void PrepareXlibForTests();

class XClient {
 public:
  XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;
  ~XClient();

  bool connected() const { return display_ != nullptr; }
  ::Display* display() const { return display_; }
  // An unmapped 1x1 window for selection work.
  ::Window window() const { return window_; }
  Atom Intern(const char* name) const;

  // Waits for the next event for which |accept| is true, dropping the others.
  bool WaitForEvent(const std::function<bool(const XEvent&)>& accept,
                    std::chrono::milliseconds timeout,
                    XEvent* event);

 private:
  ::Display* display_ = nullptr;
  ::Window window_ = 0;
};

}  // namespace platform_test

#endif  // TESTS_PLATFORM_LOCKDOWN_X_TEST_SUPPORT_H_
