// The page's "kiosk." commands: leaving, going home, restarting, versions,
// processes, network, clipboard, the challenge-response and the test-monitor
// relay.

#ifndef SRC_KIOSK_MESSAGE_HANDLERS_KIOSK_MESSAGE_HANDLER_H_
#define SRC_KIOSK_MESSAGE_HANDLERS_KIOSK_MESSAGE_HANDLER_H_

#include <cstdint>
#include <map>
#include <string>

#include "src/kiosk/common/json_message_handler.h"

class KioskMessageHandler : public JsonMessageHandler {
 public:
  using JsonMessageHandler::OnQuery;

  KioskMessageHandler();
  ~KioskMessageHandler() override {}

  bool OnQuery(scoped_refptr<CefBrowser> browser,
               scoped_refptr<CefFrame> frame,
               int64_t query_id,
               const CefString& request,
               const std::string& message_name,
               const nlohmann::json& parameters,
               bool persistent,
               scoped_refptr<Callback> callback) override;

  // False for "kiosk.challengeKiosk": the challenge never reaches the log.
  bool DoLogParameters(const std::string& message_name) override;

  // The callbacks of "kiosk.logTestMonitorEvent" queries waiting for their
  // "kiosk.loggedTestMonitorEvent", by query id. UI thread only.
  static std::map<int64_t, scoped_refptr<Callback>>
      testMonitorLogEventCallbacks_;

 private:
  bool TestMonitor(const std::string& message_name,
                   const nlohmann::json& parameters,
                   scoped_refptr<Callback> callback);
  bool LogTestMonitorEvent(int64_t query_id,
                           const std::string& message_name,
                           const nlohmann::json& parameters,
                           scoped_refptr<Callback> callback);
  bool LoggedTestMonitorEvent(const std::string& message_name,
                              const nlohmann::json& parameters,
                              scoped_refptr<Callback> callback);
};

#endif  // SRC_KIOSK_MESSAGE_HANDLERS_KIOSK_MESSAGE_HANDLER_H_
