#ifndef CEF_RUNTIME_ENGINE_JSON_TEXT_H_
#define CEF_RUNTIME_ENGINE_JSON_TEXT_H_

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace runtime::engine {

// JSON text as pages and Chromium write it may hold what a strict parser
// refuses: a lone UTF-16 surrogate written as an escape (a string cut
// through a pair) or, rarely, bytes that are not UTF-8. A page's UTF-16
// reaches native code the way CEF converts it: each such unit or byte
// becomes U+FFFD, so that what the parser gives is always valid UTF-8.

// `text` with every lone surrogate escape replaced by "\ufffd" and every
// ill-formed UTF-8 sequence by the bytes of U+FFFD. Well-formed text comes
// back unchanged.
std::string RepairJsonText(std::string_view text);

// Parses `text`, repairing it first only when it does not parse as it is.
// A discarded value when it is no JSON even then.
nlohmann::json ParseJsonText(std::string_view text);

// Logs the first unreadable message of `channel` in this process; later
// ones are only counted. Returns how many there were, this one included.
int ReportUnreadable(const char* channel, std::string_view why);

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_JSON_TEXT_H_
