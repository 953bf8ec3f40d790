/*
 * Converts CEF list and dictionary values, and process messages built on them, to and from JSON so
 * that each entry keeps its CEF type. Bools and strings map to plain JSON values. Ints, doubles,
 * binaries, dictionaries and lists become objects with one tag key ("i", "d", "b", "o", "l"),
 * which the reader uses to pick the CEF setter. Entries it cannot map become null, in both
 * directions. Dictionaries carry a depth through the recursion, and a level past kMaxDepth turns
 * into null.
 */
#include "runtime/engine/value_json.h"

#include <string>

#include "runtime/core/base64.h"

namespace runtime::engine {

using nlohmann::json;

namespace {

constexpr int kMaxDepth = 64;

json DictToJson(CefRefPtr<CefDictionaryValue> dict, int depth);

template <class Container, class Key>
json EntryToJson(Container* c, const Key& key, int depth) {
  switch (c->GetType(key)) {
    case VTYPE_BOOL:
      return c->GetBool(key);
    case VTYPE_INT:
      // Tagged because a bare JSON number would not say which setter to use: int 5 becomes {"i":5}
      // and double 5.0 becomes {"d":5.0}.
      return {{"i", c->GetInt(key)}};
    case VTYPE_DOUBLE:
      return {{"d", c->GetDouble(key)}};
    case VTYPE_STRING:
      return c->GetString(key).ToString();
    case VTYPE_BINARY: {
      auto binary = c->GetBinary(key);
      // A null or empty binary still yields {"b":""}, and GetData is skipped.
      std::string bytes(binary ? binary->GetSize() : 0, '\0');
      if (binary && !bytes.empty()) {
        binary->GetData(bytes.data(), bytes.size(), 0);
      }
      return {{"b", runtime::core::Base64Encode(bytes)}};
    }
    case VTYPE_DICTIONARY:
      // Past the depth limit the entry becomes null rather than being descended into.
      if (depth >= kMaxDepth) {
        return nullptr;
      }
      return {{"o", DictToJson(c->GetDictionary(key), depth + 1)}};
    case VTYPE_LIST:
      if (depth >= kMaxDepth) {
        return nullptr;
      }
      return {{"l", ListToJson(c->GetList(key))}};
    default:
      return nullptr;
  }
}

json ListToJsonAt(CefRefPtr<CefListValue> list, int depth) {
  json out = json::array();
  if (!list) {
    return out;
  }
  for (size_t i = 0; i < list->GetSize(); ++i) {
    out.push_back(EntryToJson(list.get(), i, depth));
  }
  return out;
}

json DictToJson(CefRefPtr<CefDictionaryValue> dict, int depth) {
  json out = json::object();
  if (!dict) {
    return out;
  }
  CefDictionaryValue::KeyList keys;
  dict->GetKeys(keys);
  for (const auto& key : keys) {
    out[key.ToString()] = EntryToJson(dict.get(), key, depth);
  }
  return out;
}

void JsonToDict(const json& in, CefRefPtr<CefDictionaryValue> dict, int depth);
void JsonToListAt(const json& in, CefRefPtr<CefListValue> list, int depth);

template <class Container, class Key>
void SetEntry(Container* c, const Key& key, const json& v, int depth) {
  if (v.is_boolean()) {
    c->SetBool(key, v.get<bool>());
  } else if (v.is_string()) {
    c->SetString(key, v.get<std::string>());
  } else if (v.is_object() && v.size() == 1) {
    if (v.contains("i") && v["i"].is_number_integer()) {
      c->SetInt(key, v["i"].get<int>());
    } else if (v.contains("d") && v["d"].is_number()) {
      c->SetDouble(key, v["d"].get<double>());
    } else if (v.contains("b") && v["b"].is_string()) {
      std::string bytes;
      // Base64 text that fails to decode gives a null entry, not an empty binary.
      if (runtime::core::Base64Decode(v["b"].get<std::string>(),
                                      runtime::core::Base64Padding::kOptional,
                                      &bytes)) {
        c->SetBinary(key, CefBinaryValue::Create(bytes.data(), bytes.size()));
      } else {
        c->SetNull(key);
      }
    } else if (v.contains("o") && v["o"].is_object() && depth < kMaxDepth) {
      auto dict = CefDictionaryValue::Create();
      JsonToDict(v["o"], dict, depth + 1);
      c->SetDictionary(key, dict);
    } else if (v.contains("l") && v["l"].is_array() && depth < kMaxDepth) {
      auto list = CefListValue::Create();
      JsonToListAt(v["l"], list, depth + 1);
      c->SetList(key, list);
    } else {
      c->SetNull(key);
    }
  } else {
    c->SetNull(key);
  }
}

void JsonToListAt(const json& in, CefRefPtr<CefListValue> list, int depth) {
  if (!in.is_array() || !list) {
    return;
  }
  // The list is resized to the array length first so each index exists. Every branch of SetEntry
  // then sets the slot, nulls included.
  list->SetSize(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    SetEntry(list.get(), i, in[i], depth);
  }
}

void JsonToDict(const json& in, CefRefPtr<CefDictionaryValue> dict, int depth) {
  if (!in.is_object() || !dict) {
    return;
  }
  for (auto& [key, value] : in.items()) {
    SetEntry(dict.get(), CefString(key), value, depth);
  }
}

}  // namespace

json ListToJson(CefRefPtr<CefListValue> list) {
  return ListToJsonAt(list, 0);
}

void JsonToList(const json& in, CefRefPtr<CefListValue> list) {
  JsonToListAt(in, list, 0);
}

json MessageToJson(CefRefPtr<CefProcessMessage> message) {
  // The message shape is {"name": ..., "args": [...]}, which JsonToMessage reads back.
  return {{"name", message->GetName().ToString()},
          {"args", ListToJson(message->GetArgumentList())}};
}

CefRefPtr<CefProcessMessage> JsonToMessage(const json& in) {
  // Anything without a string "name" is not a message and gives null.
  if (!in.is_object() || !in.contains("name") || !in["name"].is_string()) {
    return nullptr;
  }
  auto message = CefProcessMessage::Create(in["name"].get<std::string>());
  if (!message) {
    return nullptr;
  }
  // A missing "args" leaves the argument list empty. An "args" that is not an array is ignored the
  // same way.
  if (in.contains("args")) {
    JsonToList(in["args"], message->GetArgumentList());
  }
  return message;
}

}  // namespace runtime::engine
