// The kiosk environment and platform answers as the bridge tests set them,
// for test programs that link fake_kiosk.cc instead of the real ones.

#ifndef TESTS_BRIDGE_FAKE_KIOSK_H_
#define TESTS_BRIDGE_FAKE_KIOSK_H_

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "include/cef_browser.h"

struct FakeKiosk {
  std::string startup_url = "https://start.tarnwell.test/student";
  std::string storage_directory;
  scoped_refptr<CefBrowser> test_monitor_browser;
  nlohmann::json process_info = nlohmann::json::array({"init", "kiosk"});
  std::string network_info = "Hostname: box\nIP Address: 10.0.0.2\n";
  std::string challenge_answer = "answer==";
  // Calls in order, e.g. "Restart(true)", "AppClearPasteboard",
  // "SetAccessibilityModeTesting(true)", "ChallengeKiosk(c,iv)".
  std::vector<std::string> calls;

  static FakeKiosk& Get();
  static void Reset();
};

#endif  // TESTS_BRIDGE_FAKE_KIOSK_H_
