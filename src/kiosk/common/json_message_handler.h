// The base of the page-query handlers that take a command name and JSON
// parameters: "name" or "name:<json>".

#ifndef SRC_KIOSK_COMMON_JSON_MESSAGE_HANDLER_H_
#define SRC_KIOSK_COMMON_JSON_MESSAGE_HANDLER_H_

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "include/cef_browser.h"
#include "include/cef_frame.h"
#include "include/wrapper/cef_message_router.h"

// Splits each request at its first colon, parses the rest strictly as JSON,
// answers a parameter text that is not JSON with 1101 and hands everything
// else to the derived handler's OnQuery. Claimed queries are logged.
//
// Queries are only taken from frames of the kiosk web origin or of the start
// URL's origin; any other sender's query is left unclaimed.
class JsonMessageHandler : public CefMessageRouterBrowserSide::Handler {
 public:
  using Callback = CefMessageRouterBrowserSide::Callback;
  using CefMessageRouterBrowserSide::Handler::OnQuery;

  // The router's entry. Derived handlers do not override it.
  bool OnQuery(scoped_refptr<CefBrowser> browser,
               scoped_refptr<CefFrame> frame,
               int64_t query_id,
               const CefString& request,
               bool persistent,
               scoped_refptr<Callback> callback) override;

  ~JsonMessageHandler() override {}

  // Claims the handler's own command names (true) and answers each claimed
  // query at most once; returns false for every other name and leaves the
  // callback untouched. |parameters| is null when the request had no colon.
  // No exception may leave it.
  virtual bool OnQuery(scoped_refptr<CefBrowser> browser,
                       scoped_refptr<CefFrame> frame,
                       int64_t query_id,
                       const CefString& request,
                       const std::string& message_name,
                       const nlohmann::json& parameters,
                       bool persistent,
                       scoped_refptr<Callback> callback) = 0;

  // Whether the "Handled message" line may show the whole request text
  // rather than the command name alone.
  virtual bool DoLogParameters(const std::string& message_name);

  // Fails the query with |code| and |message|. Always true.
  bool OnFailure(const std::string& message_name,
                 const std::string& message,
                 scoped_refptr<Callback> callback,
                 int code);

  // Fails the query with 1101 "Unable to parse parameter: <text>".
  bool OnInvalidParameter(const std::string& message_name,
                          const std::string& parameter_text,
                          scoped_refptr<Callback> callback);

  // Fails the query with |code| "Invalid parameter: <compact parameters>".
  bool OnInvalidParameter(const std::string& message_name,
                          const nlohmann::json& parameters,
                          scoped_refptr<Callback> callback,
                          int code);
};

// The compact text of |value| (no blanks, members in key order, non-ASCII as
// UTF-8). Bytes of strings that are not UTF-8 come out as U+FFFD.
std::string ToCompactJson(const nlohmann::json& value);

// Answers the query with the compact text of |value|.
void ReplyJson(
    const scoped_refptr<CefMessageRouterBrowserSide::Callback>& callback,
    const nlohmann::json& value);

#endif  // SRC_KIOSK_COMMON_JSON_MESSAGE_HANDLER_H_
