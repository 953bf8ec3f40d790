// Which frames may use the page bridge.

#ifndef SRC_KIOSK_MESSAGE_HANDLERS_QUERY_SENDER_H_
#define SRC_KIOSK_MESSAGE_HANDLERS_QUERY_SENDER_H_

#include <cstdint>
#include <string>

#include "include/cef_frame.h"

// The process message in which the renderer tells the browser process the
// security origin of a frame's new document (argument 0, "null" when
// opaque), before the document can send a query.
inline constexpr char kDocumentOriginMessage[] = "documentOrigin";

// Keeps |origin| as the origin of the current document of the frame
// |frame_id| of the browser |browser_id|.
void RememberDocumentOrigin(int browser_id,
                            const std::string& frame_id,
                            const std::string& origin);

// True when the query comes from a document whose security origin is the
// kiosk web origin or the start URL's origin, whatever the frame's URL
// (about:blank, srcdoc and blob: documents have their creator's origin).
// An opaque origin, or a frame whose origin was never told, is refused:
// logs the sender's origin, once per query id however many handlers ask,
// and returns false. Nothing of the request is logged.
bool IsKioskQuerySender(const scoped_refptr<CefFrame>& frame, int64_t query_id);

// The origin of |url|: "scheme://host", with ":port" when the port is not the
// scheme's default; "null" for a URL without a host or one that does not
// parse.
std::string GetURLOrigin(const std::string& url);

#endif  // SRC_KIOSK_MESSAGE_HANDLERS_QUERY_SENDER_H_
