// Text from pages in log lines.

#ifndef SRC_KIOSK_COMMON_LOG_TEXT_H_
#define SRC_KIOSK_COMMON_LOG_TEXT_H_

#include <string>
#include <string_view>

// |text| as it may stand inside one log line: byte sequences that are not
// UTF-8 become U+FFFD, and every control character (U+0000 to U+001F, U+007F,
// U+0080 to U+009F) and the line and paragraph separators U+2028 and U+2029
// are written as escapes ("\n", "\r", "\t", "\x1b", "\u0085", "\u2028"), so
// that no text can end the line or start one of its own.
std::string ToLogText(std::string_view text);

#endif  // SRC_KIOSK_COMMON_LOG_TEXT_H_
