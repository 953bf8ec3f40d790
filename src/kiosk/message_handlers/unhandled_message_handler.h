// The last word on page queries: logs every query it is offered and claims
// none, so that the router fails what no other handler takes.

#ifndef SRC_KIOSK_MESSAGE_HANDLERS_UNHANDLED_MESSAGE_HANDLER_H_
#define SRC_KIOSK_MESSAGE_HANDLERS_UNHANDLED_MESSAGE_HANDLER_H_

#include <cstdint>

#include "include/cef_browser.h"
#include "include/cef_frame.h"
#include "include/wrapper/cef_message_router.h"

class UnhandledMessageHandler : public CefMessageRouterBrowserSide::Handler {
 public:
  using CefMessageRouterBrowserSide::Handler::OnQuery;

  // Logs "UnhandledMessage: <request>" and returns false. A query from a
  // frame that may not use the page bridge is logged by its origin only.
  bool OnQuery(scoped_refptr<CefBrowser> browser,
               scoped_refptr<CefFrame> frame,
               int64_t query_id,
               const CefString& request,
               bool persistent,
               scoped_refptr<Callback> callback) override;

  ~UnhandledMessageHandler() override {}
};

#endif  // SRC_KIOSK_MESSAGE_HANDLERS_UNHANDLED_MESSAGE_HANDLER_H_
