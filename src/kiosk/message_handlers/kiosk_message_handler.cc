/*
 * Dispatches the page's "kiosk." queries by name. Most act at once and answer through ReplyJson,
 * bad parameters go to OnInvalidParameter, failures go to OnFailure, and any other name returns
 * false. The test-monitor commands work in two ways. "kiosk.testMonitor" fetches a web URL in the
 * background with the browser's cookies, and a TestMonitorRequestHandler answers from the outcome.
 * "kiosk.logTestMonitorEvent" stores its callback by query id and sends a process message to the
 * test-monitor browser's renderer. A later "kiosk.loggedTestMonitorEvent" carrying that id
 * resolves the stored callback.
 */
#include "src/kiosk/message_handlers/kiosk_message_handler.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <utility>

#include "build_settings/build_profile.h"
#include "include/base/cef_logging.h"
#include "include/cef_parser.h"
#include "include/cef_process_message.h"
#include "include/cef_request.h"
#include "src/kiosk/common/kiosk_helper.h"
#include "src/kiosk/common/linux/kiosk.h"
#include "src/kiosk/common/url_request_client.h"
#include "src/kiosk/common/url_request_util.h"
#include "src/kiosk/message_handlers/test_monitor_request_handler.h"

// Entries are added by LogTestMonitorEvent and removed only when LoggedTestMonitorEvent answers
// them.
std::map<int64_t, scoped_refptr<CefMessageRouterBrowserSide::Callback>>
    KioskMessageHandler::testMonitorLogEventCallbacks_;

namespace {

constexpr int kInvalidParameter = 1101;
constexpr int kRequestFailed = 1300;
constexpr int kNoTestMonitorBrowser = 4001;
constexpr int kTestMonitorFailed = 4002;
constexpr int kNoPendingCallback = 4003;

constexpr char kRequestFailedMessage[] = "Request failed";

// For example, version "1.2" with build 37 gives "1.2.200037".
std::string VersionText() {
  return std::string(BuildProfile::kVersionString) + "." +
         std::to_string(200000 + BuildProfile::kBuildNumber);
}

// For example, "1.2 abc123 #37" for version "1.2", commit "abc123" and build 37.
std::string PlatformVersionText() {
  return std::string(BuildProfile::kVersionString) + " " +
         std::string(BuildProfile::kCommitId) + " #" +
         std::to_string(BuildProfile::kBuildNumber);
}

// A null browser or host is ignored.
void CloseBrowser(const scoped_refptr<CefBrowser>& browser) {
  if (!browser) {
    return;
  }
  if (scoped_refptr<CefBrowserHost> host = browser->GetHost()) {
    host->TryCloseBrowser();
  }
}

// The background request fetches only from the web.
bool IsFetchableURL(const std::string& url) {
  CefURLParts parts;
  if (url.empty() || !CefParseURL(CefString(url), parts)) {
    return false;
  }
  const std::string scheme = CefString(&parts.scheme).ToString();
  return (scheme == "http" || scheme == "https") &&
         !CefString(&parts.host).empty();
}

// This guard comes before get<std::string>(), which throws on a member that is not a string.
bool HasString(const nlohmann::json& object, const char* member) {
  const auto it = object.find(member);
  return it != object.end() && it->is_string();
}

}  // namespace

KioskMessageHandler::KioskMessageHandler() = default;

bool KioskMessageHandler::OnQuery(scoped_refptr<CefBrowser> browser,
                                  scoped_refptr<CefFrame> /*frame*/,
                                  int64_t query_id,
                                  const CefString& /*request*/,
                                  const std::string& message_name,
                                  const nlohmann::json& parameters,
                                  bool /*persistent*/,
                                  scoped_refptr<Callback> callback) {
  const std::string& name = message_name;

  // kiosk.exit, kiosk.home, kiosk.clearClipboard and kiosk.accessibilityMode return true without
  // sending any reply.
  if (name == "kiosk.exit") {
    LOG(INFO) << "kisok custom message exiting...";
    CloseBrowser(browser);
    return true;
  }
  if (name == "kiosk.home") {
    if (browser) {
      if (scoped_refptr<CefFrame> main_frame = browser->GetMainFrame()) {
        main_frame->LoadURL(CefString(kiosk::GetStartupURL()));
      }
    }
    return true;
  }
  if (name == "kiosk.version") {
    ReplyJson(callback, VersionText());
    return true;
  }
  if (name == "kiosk.platformVersion") {
    ReplyJson(callback, PlatformVersionText());
    return true;
  }
  if (name == "kiosk.restart" || name == "kiosk.clearcache") {
    kiosk::Restart(name == "kiosk.clearcache");
    // Still here: the restart failed.
    CloseBrowser(browser);
    // When the restart returned, the query is still answered true after the browser is closed.
    ReplyJson(callback, true);
    return true;
  }
  if (name == "kiosk.ps") {
    // if constexpr leaves the process listing out of builds without kProcessListing; those builds
    // answer an empty array.
    if constexpr (BuildProfile::kProcessListing) {
      LOG(INFO) << "+ Request kiosk.ps";
      ReplyJson(callback, kiosk::GetProcessInfo());
    } else {
      ReplyJson(callback, nlohmann::json::array());
    }
    return true;
  }
  if (name == "kiosk.networkInfo") {
    ReplyJson(callback, kiosk::GetNetworkInfo());
    return true;
  }
  if (name == "kiosk.clearClipboard") {
    kiosk::AppClearPasteboard(browser);
    return true;
  }
  if (name == "kiosk.isKioskEnabled") {
    ReplyJson(callback, BuildProfile::kKioskEnabledReply);
    return true;
  }
  if (name == "kiosk.accessibilityMode") {
    // Only a JSON boolean is taken; 1 or "true" is refused.
    if (!parameters.is_boolean()) {
      return OnInvalidParameter(name, parameters, callback, kInvalidParameter);
    }
    kiosk::SetAccessibilityModeTesting(browser, parameters.get<bool>());
    return true;
  }
  if (name == "kiosk.challengeKiosk") {
    LOG(INFO) << "+ Request kiosk.challengeKiosk";
    if (!parameters.is_object() || !HasString(parameters, "challenge") ||
        !HasString(parameters, "iv")) {
      return OnInvalidParameter(name, parameters, callback, kInvalidParameter);
    }
    ReplyJson(callback,
              kiosk::ChallengeKiosk(parameters["challenge"].get<std::string>(),
                                    parameters["iv"].get<std::string>()));
    return true;
  }
  if (name == "kiosk.testMonitor") {
    return TestMonitor(name, parameters, callback);
  }
  if (name == "kiosk.logTestMonitorEvent") {
    return LogTestMonitorEvent(query_id, name, parameters, callback);
  }
  if (name == "kiosk.loggedTestMonitorEvent") {
    return LoggedTestMonitorEvent(name, parameters, callback);
  }
  return false;
}

bool KioskMessageHandler::DoLogParameters(const std::string& message_name) {
  return message_name != "kiosk.challengeKiosk";
}

bool KioskMessageHandler::TestMonitor(const std::string& message_name,
                                      const nlohmann::json& parameters,
                                      scoped_refptr<Callback> callback) {
  if (!parameters.is_string()) {
    return OnInvalidParameter(message_name, parameters, callback,
                              kInvalidParameter);
  }
  const std::string url = parameters.get<std::string>();
  // A URL that is not fetchable fails with kRequestFailed before any request is made.
  if (!IsFetchableURL(url)) {
    return OnFailure(message_name, kRequestFailedMessage, callback,
                     kRequestFailed);
  }

  scoped_refptr<CefRequest> request = CefRequest::Create();
  request->SetURL(CefString(url));
  // The handler takes the callback and answers it later from the request's outcome, so nothing is
  // replied here on success.
  scoped_refptr<URLRequestClient> client = new URLRequestClient(
      std::make_unique<TestMonitorRequestHandler>(callback));
  // This is false only when there is no global cookie manager, since the request and client are
  // non-null here.
  if (!CreateURLRequestWithCookies(request, client)) {
    return OnFailure(message_name, kRequestFailedMessage, callback,
                     kRequestFailed);
  }
  return true;
}

bool KioskMessageHandler::LogTestMonitorEvent(
    int64_t query_id,
    const std::string& message_name,
    const nlohmann::json& parameters,
    scoped_refptr<Callback> callback) {
  if (!parameters.is_object() || !HasString(parameters, "testMonitorUrl") ||
      !HasString(parameters, "event")) {
    return OnInvalidParameter(message_name, parameters, callback,
                              kInvalidParameter);
  }
  LOG(INFO) << "kiosk.logTestMonitorEvent";

  scoped_refptr<CefBrowser> test_monitor = kiosk::GetTestMonitorBrowser();
  scoped_refptr<CefFrame> main_frame =
      test_monitor ? test_monitor->GetMainFrame() : nullptr;
  // A missing test-monitor browser and a browser with no main frame both fail with
  // kNoTestMonitorBrowser.
  if (!main_frame) {
    LOG(INFO) << "g_testmonitor_client not exists";
    return OnFailure(message_name,
                     "TestMonitor background browser doesn't exist", callback,
                     kNoTestMonitorBrowser);
  }
  LOG(INFO) << "g_testmonitor_client exists";

  // The callback is stored before the message goes out and gets no reply here. A repeated query id
  // replaces the earlier entry.
  testMonitorLogEventCallbacks_[query_id] = callback;

  scoped_refptr<CefProcessMessage> message =
      CefProcessMessage::Create("logTestMonitorEvent");
  scoped_refptr<CefListValue> arguments = message->GetArgumentList();
  arguments->SetString(
      0, CefString(parameters["testMonitorUrl"].get<std::string>()));
  arguments->SetString(1, CefString(parameters["event"].get<std::string>()));
  // The low 32 bits, read as a signed number.
  arguments->SetInt(2, static_cast<int32_t>(static_cast<uint32_t>(query_id)));
  main_frame->SendProcessMessage(PID_RENDERER, message);
  return true;
}

bool KioskMessageHandler::LoggedTestMonitorEvent(
    const std::string& message_name,
    const nlohmann::json& parameters,
    scoped_refptr<Callback> callback) {
  if (!parameters.is_object()) {
    return OnInvalidParameter(message_name, parameters, callback,
                              kInvalidParameter);
  }
  const auto id_it = parameters.find("query_id");
  const auto success_it = parameters.find("success");
  // query_id must be a JSON integer and success a JSON boolean.
  if (id_it == parameters.end() || !id_it->is_number_integer() ||
      success_it == parameters.end() || !success_it->is_boolean()) {
    return OnInvalidParameter(message_name, parameters, callback,
                              kInvalidParameter);
  }
  // An unsigned id above the signed range wraps to a negative one.
  const int64_t id = id_it->is_number_unsigned()
                         ? static_cast<int64_t>(id_it->get<uint64_t>())
                         : id_it->get<int64_t>();

  // An unknown or already answered id fails only the current query, with kNoPendingCallback.
  const auto stored_it = testMonitorLogEventCallbacks_.find(id);
  if (stored_it == testMonitorLogEventCallbacks_.end()) {
    return OnFailure(message_name, "Callback could not be found", callback,
                     kNoPendingCallback);
  }
  // The entry is moved out and erased before it is resolved, so each stored callback is answered
  // once.
  scoped_refptr<Callback> stored = std::move(stored_it->second);
  testMonitorLogEventCallbacks_.erase(stored_it);

  if (success_it->get<bool>()) {
    stored->Success(CefString("true"));
  } else {
    stored->Failure(kTestMonitorFailed,
                    CefString("No connection could be made to TestMonitor"));
  }
  // The reporting query itself gets true whether the event succeeded or failed.
  ReplyJson(callback, true);
  return true;
}
