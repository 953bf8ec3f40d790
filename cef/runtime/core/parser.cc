// The cef_parser.h functions: URLs, MIME types, base64, URI escapes, JSON.

#include "include/cef_parser.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "runtime/core/base64.h"
#include "runtime/core/mime.h"
#include "runtime/core/url.h"
#include "runtime/core/values.h"

namespace {

using runtime::core::CanonicalizeUrl;
using runtime::core::CanonicalUrl;
using runtime::core::DecodeEscapeAt;

// Builds a CefValue tree from parsed JSON. Past 200 levels of nesting the value comes back with
// nothing set, so a deep document is cut off rather than rejected. JSON null and any other kind
// also fall to the default case and stay unset.
CefRefPtr<CefValue> ToCefValue(const nlohmann::json& json, int depth) {
  CefRefPtr<CefValue> value = CefValue::Create();
  if (depth > 200) {
    return value;
  }
  switch (json.type()) {
    case nlohmann::json::value_t::boolean:
      value->SetBool(json.get<bool>());
      break;
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: {
      // Integers are range-checked as doubles: 42 becomes an int, while 3000000000 exceeds INT_MAX
      // and is stored as the double 3e9.
      const double number = json.get<double>();
      if (number >= std::numeric_limits<int>::min() &&
          number <= std::numeric_limits<int>::max()) {
        value->SetInt(json.get<int>());
      } else {
        value->SetDouble(number);
      }
      break;
    }
    case nlohmann::json::value_t::number_float:
      value->SetDouble(json.get<double>());
      break;
    case nlohmann::json::value_t::string:
      value->SetString(json.get<std::string>());
      break;
    case nlohmann::json::value_t::array: {
      CefRefPtr<CefListValue> list = CefListValue::Create();
      size_t index = 0;
      for (const auto& item : json) {
        // Indexes run 0, 1, 2 and so on, so the list grows one slot per element in document order.
        list->SetValue(index++, ToCefValue(item, depth + 1));
      }
      value->SetList(list);
      break;
    }
    case nlohmann::json::value_t::object: {
      CefRefPtr<CefDictionaryValue> dict = CefDictionaryValue::Create();
      for (const auto& [key, item] : json.items()) {
        dict->SetValue(key, ToCefValue(item, depth + 1));
      }
      value->SetDictionary(dict);
      break;
    }
    default:
      break;
  }
  return value;
}

// Declared ahead because ToJsonList and ToJson call each other.
bool ToJson(CefRefPtr<CefValue> value,
            cef_json_writer_options_t options,
            nlohmann::json* out,
            int depth);

bool ToJsonList(CefRefPtr<CefListValue> list,
                cef_json_writer_options_t options,
                nlohmann::json* out,
                int depth) {
  *out = nlohmann::json::array();
  for (size_t i = 0; i < list->GetSize(); ++i) {
    // With JSON_WRITER_OMIT_BINARY_VALUES set, binary entries are skipped. Without it they reach
    // ToJson's default case and the whole write fails.
    if (list->GetType(i) == VTYPE_BINARY &&
        (options & JSON_WRITER_OMIT_BINARY_VALUES)) {
      continue;
    }
    nlohmann::json item;
    if (!ToJson(list->GetValue(i), options, &item, depth + 1)) {
      return false;
    }
    out->push_back(std::move(item));
  }
  return true;
}

bool ToJson(CefRefPtr<CefValue> value,
            cef_json_writer_options_t options,
            nlohmann::json* out,
            int depth) {
  // Unlike parsing, writing fails outright past 200 levels; a null reference also fails.
  if (!value || depth > 200) {
    return false;
  }
  switch (value->GetType()) {
    case VTYPE_NULL:
      *out = nullptr;
      return true;
    case VTYPE_BOOL:
      *out = value->GetBool();
      return true;
    case VTYPE_INT:
      *out = value->GetInt();
      return true;
    case VTYPE_DOUBLE: {
      const double number = value->GetDouble();
      // JSON has no form for NaN or infinity, so such a double fails the whole write.
      if (!std::isfinite(number)) {
        return false;
      }
      *out = number;
      return true;
    }
    case VTYPE_STRING:
      *out = value->GetString().ToString();
      return true;
    case VTYPE_LIST:
      return ToJsonList(value->GetList(), options, out, depth);
    case VTYPE_DICTIONARY: {
      CefRefPtr<CefDictionaryValue> dict = value->GetDictionary();
      CefDictionaryValue::KeyList keys;
      dict->GetKeys(keys);
      *out = nlohmann::json::object();
      for (const CefString& key : keys) {
        if (dict->GetType(key) == VTYPE_BINARY &&
            (options & JSON_WRITER_OMIT_BINARY_VALUES)) {
          continue;
        }
        nlohmann::json item;
        if (!ToJson(dict->GetValue(key), options, &item, depth + 1)) {
          return false;
        }
        (*out)[key.ToString()] = std::move(item);
      }
      return true;
    }
    default:
      // Binary values have no JSON form.
      return false;
  }
}

}  // namespace

bool CefParseURL(const CefString& url, CefURLParts& parts) {
  const CanonicalUrl canonical = CanonicalizeUrl(url.ToString());
  if (!canonical.valid) {
    return false;
  }
  // Each CefString wraps the struct's own cef_string_t field, so the assignment writes the
  // canonical part into |parts|. For an invalid URL, |parts| is left untouched.
  CefString(&parts.spec) = canonical.spec;
  CefString(&parts.scheme) = canonical.scheme;
  CefString(&parts.username) = canonical.username;
  CefString(&parts.password) = canonical.password;
  CefString(&parts.host) = canonical.host;
  CefString(&parts.port) = canonical.port;
  CefString(&parts.origin) = canonical.origin;
  CefString(&parts.path) = canonical.path;
  CefString(&parts.query) = canonical.query;
  CefString(&parts.fragment) = canonical.fragment;
  return true;
}

bool CefCreateURL(const CefURLParts& parts, CefString& url) {
  const std::string spec = CefString(&parts.spec).ToString();
  const std::string scheme = CefString(&parts.scheme).ToString();
  const std::string host = CefString(&parts.host).ToString();
  const std::string path = CefString(&parts.path).ToString();
  std::string text;
  if (!spec.empty()) {
    text = spec;
  } else if (!scheme.empty() && (!host.empty() || !path.empty())) {
    const std::string username = CefString(&parts.username).ToString();
    const std::string password = CefString(&parts.password).ToString();
    const std::string port = CefString(&parts.port).ToString();
    const std::string query = CefString(&parts.query).ToString();
    const std::string fragment = CefString(&parts.fragment).ToString();
    text = scheme + ":";
    if (!host.empty()) {
      text += "//";
      // Credentials are written when either one is set: username "" and password "p" give ":p@".
      if (!username.empty() || !password.empty()) {
        text += username;
        if (!password.empty()) {
          text += ":" + password;
        }
        text += "@";
      }
      text += host;
      if (!port.empty()) {
        text += ":" + port;
      }
    }
    text += path;
    if (!query.empty()) {
      text += "?" + query;
    }
    if (!fragment.empty()) {
      text += "#" + fragment;
    }
  } else {
    return false;
  }
  // The built text is accepted only if it canonicalizes, and |url| receives the canonical spec,
  // not the text as assembled.
  const CanonicalUrl canonical = CanonicalizeUrl(text);
  if (!canonical.valid) {
    return false;
  }
  url = canonical.spec;
  return true;
}

CefString CefFormatUrlForSecurityDisplay(const CefString& origin_url) {
  const CanonicalUrl canonical = CanonicalizeUrl(origin_url.ToString());
  if (!canonical.valid) {
    // Input that does not parse is returned as given.
    return origin_url;
  }
  if (canonical.origin.empty() || canonical.scheme == "file") {
    return canonical.spec;
  }
  // The origin without its final "/".
  return canonical.origin.substr(0, canonical.origin.size() - 1);
}

CefString CefGetMimeType(const CefString& extension) {
  return runtime::core::MimeTypeForExtension(extension.ToString());
}

void CefGetExtensionsForMimeType(const CefString& mime_type,
                                 std::vector<CefString>& extensions) {
  for (const std::string& extension :
       runtime::core::ExtensionsForMimeType(mime_type.ToString())) {
    extensions.emplace_back(extension);
  }
}

CefString CefBase64Encode(const void* data, size_t data_size) {
  // A null pointer is encoded as zero bytes, whatever |data_size| says.
  if (!data) {
    data_size = 0;
  }
  return runtime::core::Base64Encode(
      std::string_view(static_cast<const char*>(data), data_size));
}

CefRefPtr<CefBinaryValue> CefBase64Decode(const CefString& data) {
  std::string decoded;
  // Padding is required, so unpadded input fails and yields null.
  if (!runtime::core::Base64Decode(
          data.ToString(), runtime::core::Base64Padding::kRequired, &decoded)) {
    return nullptr;
  }
  return CefBinaryValue::Create(decoded.data(), decoded.size());
}

CefString CefURIEncode(const CefString& text, bool use_plus) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : text.ToString()) {
    const auto c = static_cast<unsigned char>(ch);
    // Letters, digits and - _ . ! ~ * ' ( ) pass through, and every other byte becomes %XX in
    // upper-case hex. "a b/c" gives "a%20b%2Fc", or "a+b%2Fc" with |use_plus|. UTF-8 "é" gives
    // "%C3%A9".
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                      (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                      c == '.' || c == '!' || c == '~' || c == '*' ||
                      c == '\'' || c == '(' || c == ')';
    if (keep) {
      out.push_back(ch);
    } else if (c == ' ' && use_plus) {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

CefString CefURIDecode(const CefString& text,
                       bool convert_to_utf8,
                       cef_uri_unescape_rule_t unescape_rule) {
  const std::string in = text.ToString();
  // UU_NONE returns |text| untouched, including any '+'.
  if (unescape_rule == UU_NONE) {
    return text;
  }
  std::string out;
  for (size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    // '+' is checked before escapes, so under UU_REPLACE_PLUS_WITH_SPACE it becomes a space, while
    // "%2B" follows the special-character rule.
    if (c == '+' && (unescape_rule & UU_REPLACE_PLUS_WITH_SPACE)) {
      out.push_back(' ');
      continue;
    }
    if (const auto escaped = DecodeEscapeAt(in, i)) {
      const unsigned char decoded = *escaped;
      // UU_NORMAL is needed for any escape. Space, path separators and URL special characters each
      // need their own flag as well, and bytes below 0x20 or equal to 0x7F always stay escaped.
      // With UU_NORMAL alone, "%41%2F" gives "A%2F".
      bool unescape = (unescape_rule & UU_NORMAL) != 0;
      if (decoded < 0x20 || decoded == 0x7F) {
        unescape = false;
      } else if (decoded == ' ') {
        unescape = unescape && (unescape_rule & UU_SPACES);
      } else if (decoded == '/' || decoded == '\\') {
        unescape = unescape && (unescape_rule & UU_PATH_SEPARATORS);
      } else if (decoded == '#' || decoded == '?' || decoded == '&' ||
                 decoded == '=' || decoded == '+' || decoded == '%' ||
                 decoded == ':' || decoded == ';' || decoded == '@') {
        unescape = unescape && (unescape_rule &
                                UU_URL_SPECIAL_CHARS_EXCEPT_PATH_SEPARATORS);
      }
      if (unescape) {
        out.push_back(static_cast<char>(decoded));
        // Skips the next two characters; the loop's ++i then moves past the whole three-character
        // escape.
        i += 2;
        continue;
      }
    }
    // An escape that stays is copied one character at a time, starting with this '%'.
    out.push_back(c);
  }
  // Invalid UTF-8 becomes U+FFFD in the UTF-16 result either way.
  return out;
}

CefRefPtr<CefValue> CefParseJSON(const CefString& json_string,
                                 cef_json_parser_options_t options) {
  const std::string text = json_string.ToString();
  return CefParseJSON(text.data(), text.size(), options);
}

CefRefPtr<CefValue> CefParseJSON(const void* json,
                                 size_t json_size,
                                 cef_json_parser_options_t options) {
  // Null or empty input returns null without calling the parser.
  if (!json || json_size == 0) {
    return nullptr;
  }
  const auto* begin = static_cast<const char*>(json);
  // allow_exceptions is false, so malformed input comes back as a discarded value instead of
  // throwing.
  const nlohmann::json parsed =
      nlohmann::json::parse(begin, begin + json_size, nullptr, false);
  if (parsed.is_discarded()) {
    return nullptr;
  }
  return ToCefValue(parsed, 0);
}

CefRefPtr<CefValue> CefParseJSONAndReturnError(
    const CefString& json_string,
    cef_json_parser_options_t options,
    CefString& error_msg_out) {
  const std::string text = json_string.ToString();
  try {
    // This form lets the parser throw so the exception's message can be returned; empty input also
    // throws and reports an error.
    return ToCefValue(nlohmann::json::parse(text), 0);
  } catch (const nlohmann::json::exception& e) {
    error_msg_out = e.what();
    return nullptr;
  }
}

CefString CefWriteJSON(CefRefPtr<CefValue> node,
                       cef_json_writer_options_t options) {
  nlohmann::json json;
  if (!ToJson(node, options, &json, 0)) {
    return CefString();
  }
  // Pretty printing indents by three spaces, and -1 gives compact output. ensure_ascii is false,
  // and the replace handler writes invalid UTF-8 in strings as U+FFFD instead of throwing. When
  // conversion fails, the result is the empty string.
  return json.dump((options & JSON_WRITER_PRETTY_PRINT) ? 3 : -1, ' ', false,
                   nlohmann::json::error_handler_t::replace);
}
