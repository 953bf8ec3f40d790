// Answers a "kiosk.testMonitor" query with the body of its background
// request.

#ifndef SRC_KIOSK_MESSAGE_HANDLERS_TEST_MONITOR_REQUEST_HANDLER_H_
#define SRC_KIOSK_MESSAGE_HANDLERS_TEST_MONITOR_REQUEST_HANDLER_H_

#include "include/wrapper/cef_message_router.h"
#include "src/kiosk/common/url_request_client.h"

class TestMonitorRequestHandler : public URLRequestHandler {
 public:
  explicit TestMonitorRequestHandler(
      scoped_refptr<CefMessageRouterBrowserSide::Callback> callback);
  TestMonitorRequestHandler(const TestMonitorRequestHandler&) = delete;
  TestMonitorRequestHandler& operator=(const TestMonitorRequestHandler&) =
      delete;

  // Success with the body itself as text, not as a JSON value.
  void URLRequestComplete(scoped_refptr<CefURLRequest> request,
                          const unsigned char* data,
                          int size) override;
  // Failure 1300 "Request failed".
  void URLRequestFailure(scoped_refptr<CefURLRequest> request) override;

  ~TestMonitorRequestHandler() override {}

 private:
  scoped_refptr<CefMessageRouterBrowserSide::Callback> callback_;
};

#endif  // SRC_KIOSK_MESSAGE_HANDLERS_TEST_MONITOR_REQUEST_HANDLER_H_
