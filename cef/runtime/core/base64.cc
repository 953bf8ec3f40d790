/*
 * Converts bytes to and from standard base64 text. Encoding packs every three input bytes into a
 * 24-bit group and writes four alphabet characters, padding a short last group with "=". Decoding
 * strips trailing "=", checks the padding rule, then shifts six bits per character into an
 * accumulator and emits each whole byte.
 */
#include "runtime/core/base64.h"

#include <cstdint>

namespace runtime::core {

namespace {

constexpr char kAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// -1 marks any character outside the alphabet, '=' included.
int Value(char c) {
  if (c >= 'A' && c <= 'Z') {
    return c - 'A';
  }
  if (c >= 'a' && c <= 'z') {
    return c - 'a' + 26;
  }
  if (c >= '0' && c <= '9') {
    return c - '0' + 52;
  }
  if (c == '+') {
    return 62;
  }
  if (c == '/') {
    return 63;
  }
  return -1;
}

}  // namespace

std::string Base64Encode(std::string_view data) {
  std::string out;
  // Reserves four characters for each started group of three bytes, so one byte reserves 4.
  out.reserve((data.size() + 2) / 3 * 4);
  for (size_t i = 0; i < data.size(); i += 3) {
    const size_t left = data.size() - i;
    const uint32_t group =
        (static_cast<uint32_t>(static_cast<uint8_t>(data[i])) << 16) |
        (left > 1
             ? static_cast<uint32_t>(static_cast<uint8_t>(data[i + 1])) << 8
             : 0) |
        (left > 2 ? static_cast<uint32_t>(static_cast<uint8_t>(data[i + 2]))
                  : 0);
    out.push_back(kAlphabet[(group >> 18) & 0x3F]);
    out.push_back(kAlphabet[(group >> 12) & 0x3F]);
    // A one-byte tail gives two characters and then "==": "M" (77) makes the group 0x4D0000, whose
    // indices are 19 and 16, so the output is "TQ==".
    out.push_back(left > 1 ? kAlphabet[(group >> 6) & 0x3F] : '=');
    out.push_back(left > 2 ? kAlphabet[group & 0x3F] : '=');
  }
  return out;
}

bool Base64Decode(std::string_view text,
                  Base64Padding padding,
                  std::string* out) {
  out->clear();
  size_t pad = 0;
  // Only trailing '=' are removed here; an '=' anywhere else reaches Value and fails.
  while (!text.empty() && text.back() == '=') {
    text.remove_suffix(1);
    ++pad;
  }
  // With kRequired, "QQ=" fails because 2+1 is not a multiple of four, and "A===" fails on three
  // pads. kOptional skips this check but still rejects a remaining length of 1 mod 4.
  if (padding == Base64Padding::kRequired &&
      (pad > 2 || (text.size() + pad) % 4 != 0)) {
    return false;
  }
  // One character left over carries no whole byte.
  if (text.size() % 4 == 1) {
    return false;
  }
  out->reserve(text.size() / 4 * 3 + 2);
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    const int v = Value(c);
    if (v < 0) {
      return false;
    }
    // Trace of "TWE=": T and W give 'M' with 4 bits left over, and E gives 'a' with 2 bits left
    // over, which are dropped. Unsigned wrap-around only loses bits above the ones still being
    // read.
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out->push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  return true;
}

}  // namespace runtime::core
