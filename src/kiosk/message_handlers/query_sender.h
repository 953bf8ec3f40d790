// Which frames may use the page bridge.

#ifndef SRC_KIOSK_MESSAGE_HANDLERS_QUERY_SENDER_H_
#define SRC_KIOSK_MESSAGE_HANDLERS_QUERY_SENDER_H_

#include <cstdint>
#include <string>

#include "include/cef_frame.h"

// True when the query comes from a document of the kiosk web origin or of
// the start URL's origin. Otherwise logs the sender's origin, once per query
// id however many handlers ask, and returns false. Nothing of the request is
// logged.
bool IsKioskQuerySender(const scoped_refptr<CefFrame>& frame, int64_t query_id);

// The origin of |url|: "scheme://host", with ":port" when the port is not the
// scheme's default; "null" for a URL without a host or one that does not
// parse.
std::string GetURLOrigin(const std::string& url);

#endif  // SRC_KIOSK_MESSAGE_HANDLERS_QUERY_SENDER_H_
