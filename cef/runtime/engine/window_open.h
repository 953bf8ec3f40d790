#ifndef CEF_RUNTIME_ENGINE_WINDOW_OPEN_H_
#define CEF_RUNTIME_ENGINE_WINDOW_OPEN_H_

#include <string>

#include <nlohmann/json.hpp>

#include "include/internal/cef_types_wrappers.h"

namespace runtime::engine {

// What a page asked for when it opened a window, as Chromium reports it in
// Page.windowOpen: the facts CefLifeSpanHandler::OnBeforePopup receives.
struct WindowOpen {
  std::string url;
  std::string frame_name;
  cef_window_open_disposition_t disposition = CEF_WOD_UNKNOWN;
  bool user_gesture = false;
  CefPopupFeatures features;
};

// Reads the parameters of a Page.windowOpen event. Window features come as
// "name=value" (position and size) or "name" (a feature that is on);
// unknown names and bad numbers are ignored.
WindowOpen ParseWindowOpen(const nlohmann::json& params);

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_WINDOW_OPEN_H_
