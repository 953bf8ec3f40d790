// The page's "zoom." commands: zoom in and out, reset and read the zoom.

#ifndef SRC_KIOSK_MESSAGE_HANDLERS_ZOOM_MESSAGE_HANDLER_H_
#define SRC_KIOSK_MESSAGE_HANDLERS_ZOOM_MESSAGE_HANDLER_H_

#include <cstdint>
#include <string>

#include "src/kiosk/common/json_message_handler.h"

// Towards the page the zoom is the scale minus one (0 is normal size);
// towards the browser it is the host's zoom level, scale = 1.2^level. The
// scale is kept within 0.25 and 5.0, and replies give the scale applied.
class ZoomMessageHandler : public JsonMessageHandler {
 public:
  using JsonMessageHandler::OnQuery;

  ZoomMessageHandler() = default;
  ~ZoomMessageHandler() override {}

  bool OnQuery(scoped_refptr<CefBrowser> browser,
               scoped_refptr<CefFrame> frame,
               int64_t query_id,
               const CefString& request,
               const std::string& message_name,
               const nlohmann::json& parameters,
               bool persistent,
               scoped_refptr<Callback> callback) override;
};

#endif  // SRC_KIOSK_MESSAGE_HANDLERS_ZOOM_MESSAGE_HANDLER_H_
