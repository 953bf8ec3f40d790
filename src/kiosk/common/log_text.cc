/*
 * Puts page text into a form that fits on one log line. It first round-trips the bytes through
 * CefString, which the header relies on to replace sequences that are not UTF-8. It then walks the
 * result byte by byte, writing control bytes, the C1 range and U+2028/U+2029 as escapes and
 * copying every other byte unchanged.
 */
#include "src/kiosk/common/log_text.h"

#include <cstdio>

#include "include/internal/cef_string.h"

namespace {

void AppendEscape(std::string& out, const char* format, unsigned code) {
  char escape[8];
  std::snprintf(escape, sizeof(escape), format, code);
  out += escape;
}

}  // namespace

std::string ToLogText(std::string_view text) {
  const std::string valid = CefString(std::string(text)).ToString();
  std::string out;
  out.reserve(valid.size());
  for (std::size_t i = 0; i < valid.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(valid[i]);
    if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7f) {
      AppendEscape(out, "\\x%02x", byte);
    } else if (byte == 0xc2 && i + 1 < valid.size() &&
               static_cast<unsigned char>(valid[i + 1]) <= 0x9f) {
      // U+0080 to U+009F: the second byte is 0x80 to 0x9f.
      AppendEscape(out, "\\u%04x", static_cast<unsigned char>(valid[++i]));
    } else if (byte == 0xe2 && valid.compare(i + 1, 2, "\x80\xa8") == 0) {
      // The compare stays in range because i + 1 never exceeds size; a trailing 0xe2 is compared
      // against fewer than two bytes and so does not match.
      out += "\\u2028";
      i += 2;
    } else if (byte == 0xe2 && valid.compare(i + 1, 2, "\x80\xa9") == 0) {
      out += "\\u2029";
      i += 2;
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}
