/*
 * Reads one field of a message with a fallback: the string or integer it holds, or "" and 0 when
 * the key is absent or wrongly typed.
 */
#include "runtime/engine/json_fields.h"

namespace runtime::engine {

std::string JsonString(const nlohmann::json& object, const char* key) {
  if (object.is_object()) {
    auto it = object.find(key);
    if (it != object.end() && it->is_string()) {
      return it->get<std::string>();
    }
  }
  return std::string();
}

int JsonInt(const nlohmann::json& object, const char* key) {
  if (object.is_object()) {
    auto it = object.find(key);
    if (it != object.end() && it->is_number_integer()) {
      return it->get<int>();
    }
  }
  return 0;
}

}  // namespace runtime::engine
