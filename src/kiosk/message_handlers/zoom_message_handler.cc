/*
 * Handles the page's "zoom." commands by converting between the browser host's zoom level and a
 * scale equal to 1.2 raised to that level. A step is added to or subtracted from the scale, and
 * the result is clamped to [kMinScale, kMaxScale]. The new scale is applied on the UI thread and
 * reported to the page as scale minus one, so 0 means unzoomed.
 */
#include "src/kiosk/message_handlers/zoom_message_handler.h"

#include <algorithm>
#include <cmath>

#include "include/base/cef_callback.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"

namespace {

constexpr int kInvalidParameter = 1101;
constexpr double kDefaultStep = 0.5;
constexpr double kLogOfZoomBase = 0.1823215567939546;  // ln(1.2)
// The browser's zoom range.
constexpr double kMinScale = 0.25;
constexpr double kMaxScale = 5.0;

// 1.0 when the browser has no host.
double GetScale(const scoped_refptr<CefBrowser>& browser) {
  scoped_refptr<CefBrowserHost> host = browser ? browser->GetHost() : nullptr;
  // Zoom level 1 gives a scale of 1.2, and level 0 gives 1.0.
  return host ? std::pow(1.2, host->GetZoomLevel()) : 1.0;
}

// |scale| must be positive and finite.
void SetScale(scoped_refptr<CefBrowser> browser, double scale) {
  // Off the UI thread, the same call is posted there, so the reply can go out before the new level
  // is set.
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::BindOnce(&SetScale, browser, scale));
    return;
  }
  if (scoped_refptr<CefBrowserHost> host =
          browser ? browser->GetHost() : nullptr) {
    // This inverts GetScale: a scale of 1.7 gives ln(1.7)/ln(1.2), about 2.91.
    host->SetZoomLevel(std::log(scale) / kLogOfZoomBase);
  }
}

void Reply(const scoped_refptr<CefMessageRouterBrowserSide::Callback>& callback,
           double scale) {
  ReplyJson(callback, scale - 1.0);
}

}  // namespace

bool ZoomMessageHandler::OnQuery(scoped_refptr<CefBrowser> browser,
                                 scoped_refptr<CefFrame> /*frame*/,
                                 int64_t /*query_id*/,
                                 const CefString& /*request*/,
                                 const std::string& message_name,
                                 const nlohmann::json& parameters,
                                 bool /*persistent*/,
                                 scoped_refptr<Callback> callback) {
  const bool zoom_in = message_name == "zoom.zoomIn";
  if (zoom_in || message_name == "zoom.zoomOut") {
    double step = kDefaultStep;
    // A null or missing parameter keeps the default step of 0.5; any number, even a negative one,
    // is used as given, so "zoom.zoomIn" with -0.5 zooms out.
    if (parameters.is_number()) {
      step = parameters.get<double>();
    } else if (!parameters.is_null()) {
      return OnInvalidParameter(message_name, parameters, callback,
                                kInvalidParameter);
    }
    const double current = GetScale(browser);
    const double requested = zoom_in ? current + step : current - step;
    // Out of the browser's range, a scale of zero or less included, the
    // nearest end of the range is applied.
    const double scale =
        requested > kMinScale ? std::min(requested, kMaxScale) : kMinScale;
    SetScale(browser, scale);
    Reply(callback, scale);
    return true;
  }
  if (message_name == "zoom.reset") {
    SetScale(browser, 1.0);
    Reply(callback, 1.0);
    return true;
  }
  if (message_name == "zoom.zoomLevel") {
    Reply(callback, GetScale(browser));
    return true;
  }
  return false;
}
