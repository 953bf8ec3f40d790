#ifndef CEF_RUNTIME_ENGINE_BASE64_H_
#define CEF_RUNTIME_ENGINE_BASE64_H_

#include <string>
#include <string_view>

namespace runtime::engine {

std::string Base64Encode(std::string_view data);

// False when `text` is not valid base64 (standard alphabet, padding
// optional).
bool Base64Decode(std::string_view text, std::string* out);

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_BASE64_H_
