#ifndef CEF_RUNTIME_CORE_BASE64_H_
#define CEF_RUNTIME_CORE_BASE64_H_

#include <string>
#include <string_view>

namespace runtime::core {

// Standard alphabet, "=" padded.
std::string Base64Encode(std::string_view data);

enum class Base64Padding {
  // The length is a multiple of four, with at most two "=" at the end.
  kRequired,
  // Any number of "=" at the end, or none.
  kOptional,
};

// False when `text` is not valid base64 (standard alphabet, no white space)
// under the given padding rule. Bits left over after the last whole byte are
// ignored.
bool Base64Decode(std::string_view text,
                  Base64Padding padding,
                  std::string* out);

}  // namespace runtime::core

#endif  // CEF_RUNTIME_CORE_BASE64_H_
