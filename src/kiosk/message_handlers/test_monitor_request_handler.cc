/*
 * Passes the outcome of a background URL request to the page query that started it, through the
 * router callback held since construction.
 */
#include "src/kiosk/message_handlers/test_monitor_request_handler.h"

#include <string>
#include <utility>

TestMonitorRequestHandler::TestMonitorRequestHandler(
    scoped_refptr<CefMessageRouterBrowserSide::Callback> callback)
    : callback_(std::move(callback)) {}

void TestMonitorRequestHandler::URLRequestComplete(
    scoped_refptr<CefURLRequest> /*request*/,
    const unsigned char* data,
    int size) {
  // A size of zero or less gives an empty body, and data is not read at all.
  const std::string body(reinterpret_cast<const char*>(data),
                         size > 0 ? static_cast<std::size_t>(size) : 0);
  callback_->Success(CefString(body));
}

void TestMonitorRequestHandler::URLRequestFailure(
    scoped_refptr<CefURLRequest> /*request*/) {
  callback_->Failure(1300, CefString("Request failed"));
}
