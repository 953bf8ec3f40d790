/*
 * Provides the kiosk platform functions and shared::kTestOrigin for bridge test programs, backed
 * by one process-wide FakeKiosk. The getters return whatever the test stored in its fields, and
 * the action functions append a text such as "Restart(true)" to calls, so a test sets fields,
 * exercises a handler, then compares calls. Reset assigns a default-constructed object, which
 * restores the header's defaults without invalidating the reference Get returns.
 */
#include "tests/bridge/fake_kiosk.h"

#include "src/kiosk/common/kiosk_helper.h"
#include "src/kiosk/common/linux/kiosk.h"
#include "src/shared/resource_util.h"
#include "src/shared/test_origin.h"

namespace shared {
const char kTestOrigin[] = KIOSK_TEST_ORIGIN;
}  // namespace shared

FakeKiosk& FakeKiosk::Get() {
  static FakeKiosk kiosk;
  return kiosk;
}

void FakeKiosk::Reset() {
  Get() = FakeKiosk();
}

namespace kiosk {

std::string GetStartupURL() {
  return FakeKiosk::Get().startup_url;
}

std::string GetLocalStorageDirectory() {
  return FakeKiosk::Get().storage_directory;
}

scoped_refptr<CefBrowser> GetTestMonitorBrowser() {
  return FakeKiosk::Get().test_monitor_browser;
}

// The arguments are joined with a comma and no space, and the stored answer is returned unchanged.
std::string ChallengeKiosk(std::string challenge, std::string iv) {
  FakeKiosk::Get().calls.push_back("ChallengeKiosk(" + challenge + "," + iv +
                                   ")");
  return FakeKiosk::Get().challenge_answer;
}

void Restart(bool clear_cache) {
  FakeKiosk::Get().calls.push_back(std::string("Restart(") +
                                   (clear_cache ? "true" : "false") + ")");
}

nlohmann::json GetProcessInfo() {
  return FakeKiosk::Get().process_info;
}

std::string GetNetworkInfo() {
  return FakeKiosk::Get().network_info;
}

void AppClearPasteboard(scoped_refptr<CefBrowser> /*browser*/) {
  FakeKiosk::Get().calls.push_back("AppClearPasteboard");
}

void SetAccessibilityModeTesting(scoped_refptr<CefBrowser> /*browser*/,
                                 bool enabled) {
  FakeKiosk::Get().calls.push_back(std::string("SetAccessibilityModeTesting(") +
                                   (enabled ? "true" : "false") + ")");
}

}  // namespace kiosk
