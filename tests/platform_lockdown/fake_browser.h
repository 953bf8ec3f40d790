// The shared browser fake on a host whose ShowDevTools is a mock, so that the
// window functions can act on an X window the test made itself and the key
// filter's calls on the host can be seen.

#ifndef TESTS_PLATFORM_LOCKDOWN_FAKE_BROWSER_H_
#define TESTS_PLATFORM_LOCKDOWN_FAKE_BROWSER_H_

#include <gmock/gmock.h>

#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "support/fake_browser.h"

namespace platform_test {

class FakeBrowserHost : public testing_support::FakeBrowserHost {
 public:
  explicit FakeBrowserHost(CefWindowHandle window)
      : testing_support::FakeBrowserHost(window) {}

  MOCK_METHOD(void,
              ShowDevTools,
              (const CefWindowInfo&,
               CefRefPtr<CefClient>,
               const CefBrowserSettings&,
               const CefPoint&),
              (override));
};

using testing_support::FakeBrowser;

}  // namespace platform_test

#endif  // TESTS_PLATFORM_LOCKDOWN_FAKE_BROWSER_H_
