#include "runtime/engine/window_open.h"

#include <charconv>

#include "runtime/engine/json_fields.h"

namespace runtime::engine {

namespace {

bool ParseInt(const std::string& text, int* out) {
  const char* end = text.data() + text.size();
  auto [ptr, error] = std::from_chars(text.data(), end, *out);
  return error == std::errc() && ptr == end;
}

}  // namespace

WindowOpen ParseWindowOpen(const nlohmann::json& params) {
  WindowOpen open;
  open.url = JsonString(params, "url");
  open.frame_name = JsonString(params, "windowName");
  const auto gesture = params.find("userGesture");
  open.user_gesture =
      gesture != params.end() && gesture->is_boolean() && gesture->get<bool>();
  // Chromium lists the features that are on. A window that is not a popup
  // has its tool bar and menu bar on; a popup has neither.
  const auto features = params.find("windowFeatures");
  if (features != params.end() && features->is_array()) {
    bool bars = false;
    for (const auto& feature : *features) {
      bars = bars || feature == "toolbar" || feature == "menubar";
    }
    open.features.isPopup = !bars;
    for (const auto& feature : *features) {
      if (!feature.is_string()) {
        continue;
      }
      const std::string text = feature.get<std::string>();
      const size_t equals = text.find('=');
      const std::string name = text.substr(0, equals);
      const std::string value =
          equals == std::string::npos ? "" : text.substr(equals + 1);
      int number = 0;
      const bool is_number = ParseInt(value, &number);
      if (!is_number) {
        continue;
      } else if (name == "left" || name == "screenx") {
        open.features.x = number;
        open.features.xSet = 1;
      } else if (name == "top" || name == "screeny") {
        open.features.y = number;
        open.features.ySet = 1;
      } else if (name == "width" || name == "innerwidth") {
        open.features.width = number;
        open.features.widthSet = 1;
      } else if (name == "height" || name == "innerheight") {
        open.features.height = number;
        open.features.heightSet = 1;
      }
    }
  }
  // Chromium opens a requested popup as a popup window and anything else
  // as a new foreground tab.
  open.disposition =
      open.features.isPopup ? CEF_WOD_NEW_POPUP : CEF_WOD_NEW_FOREGROUND_TAB;
  return open;
}

}  // namespace runtime::engine
