#ifndef CEF_RUNTIME_ENGINE_JSON_FIELDS_H_
#define CEF_RUNTIME_ENGINE_JSON_FIELDS_H_

#include <nlohmann/json.hpp>
#include <string>

namespace runtime::engine {

// Fields of a message from Chromium or the other process. A field that is
// missing or of another type, or an `object` that is no object, gives "" or 0.
std::string JsonString(const nlohmann::json& object, const char* key);
int JsonInt(const nlohmann::json& object, const char* key);

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_JSON_FIELDS_H_
