/*
 * As the router's last handler, logs the text of page queries that no other handler claimed, but
 * only for senders that IsKioskQuerySender accepts.
 */
#include "src/kiosk/message_handlers/unhandled_message_handler.h"

#include <ostream>

#include "include/base/cef_logging.h"
#include "src/kiosk/common/log_text.h"
#include "src/kiosk/message_handlers/query_sender.h"

bool UnhandledMessageHandler::OnQuery(scoped_refptr<CefBrowser> /*browser*/,
                                      scoped_refptr<CefFrame> frame,
                                      int64_t query_id,
                                      const CefString& request,
                                      bool /*persistent*/,
                                      scoped_refptr<Callback> /*callback*/) {
  // The sender check comes first, so a refused frame's request text never reaches the log;
  // IsKioskQuerySender logs the frame's origin instead.
  if (IsKioskQuerySender(frame, query_id)) {
    LOG(INFO) << "UnhandledMessage: " << ToLogText(request.ToString())
              << std::endl;
  }
  return false;
}
