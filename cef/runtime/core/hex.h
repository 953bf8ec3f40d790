// The value of a hexadecimal digit, as escapes in URLs and JSON text spell
// them.

#ifndef CEF_RUNTIME_CORE_HEX_H_
#define CEF_RUNTIME_CORE_HEX_H_

namespace runtime::core {

// 0-15 for '0'-'9', 'a'-'f' and 'A'-'F'; -1 for any other character.
constexpr int HexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

}  // namespace runtime::core

#endif  // CEF_RUNTIME_CORE_HEX_H_
