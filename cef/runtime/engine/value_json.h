#ifndef CEF_RUNTIME_ENGINE_VALUE_JSON_H_
#define CEF_RUNTIME_ENGINE_VALUE_JSON_H_

#include <nlohmann/json.hpp>

#include "include/cef_process_message.h"
#include "include/cef_values.h"

namespace runtime::engine {

// Process message arguments between the browser process and the renderer
// helper. Every value keeps its CEF type: an int stays an int and a double
// a double. Unknown or malformed input becomes null entries, never a crash.
nlohmann::json ListToJson(CefRefPtr<CefListValue> list);
void JsonToList(const nlohmann::json& json, CefRefPtr<CefListValue> list);

nlohmann::json MessageToJson(CefRefPtr<CefProcessMessage> message);
// Null when `json` is not a message.
CefRefPtr<CefProcessMessage> JsonToMessage(const nlohmann::json& json);

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_VALUE_JSON_H_
