/*
 * Makes JSON text that a strict parser refuses readable in one left-to-right pass that replaces
 * lone surrogate escapes and ill-formed UTF-8 with U+FFFD. Valid escapes, valid pairs and
 * well-formed bytes are copied as they are. ParseJsonText tries the text unchanged first, so only
 * refused text pays for the repair. ReportUnreadable keeps a count per channel behind a mutex and
 * logs only the first report of each.
 */
#include "runtime/engine/json_text.h"

#include <map>
#include <mutex>

#include "include/base/cef_logging.h"
#include "runtime/core/hex.h"

namespace runtime::engine {

namespace {

// The six-character escape that replaces a lone surrogate escape, and the three bytes that replace
// each ill-formed byte.
constexpr std::string_view kReplacementEscape = "\\ufffd";
constexpr std::string_view kReplacementBytes = "\xEF\xBF\xBD";

// The code unit of the "\uXXXX" escape at `at`, or -1.
int EscapedUnit(std::string_view text, size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') {
    return -1;
  }
  int unit = 0;
  for (size_t i = at + 2; i < at + 6; ++i) {
    const int digit = core::HexValue(text[i]);
    if (digit < 0) {
      return -1;
    }
    unit = unit * 16 + digit;
  }
  return unit;
}

bool IsHighSurrogate(int unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(int unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The length of the well-formed UTF-8 sequence at `at`, or 0.
size_t Utf8SequenceLength(std::string_view text, size_t at) {
  const auto byte = [&text](size_t i) {
    return static_cast<unsigned char>(text[i]);
  };
  const unsigned char lead = byte(at);
  size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // Lead bytes 0x80 to 0xC1 (continuation bytes and overlong two-byte leads) and 0xF5 to 0xFF
  // reach the last branch and give 0.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // The second byte's range is narrowed after 0xE0 and 0xF0 to refuse overlong forms, and after
    // 0xF4 to refuse code points above U+10FFFF.
    low = lead == 0xE0 ? 0xA0 : 0x80;
    high = lead == 0xED ? 0x9F : 0xBF;  // no encoded surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    return 0;
  }
  // A sequence cut by the end of the text counts as ill-formed.
  if (at + length > text.size()) {
    return 0;
  }
  if (byte(at + 1) < low || byte(at + 1) > high) {
    return 0;
  }
  for (size_t i = at + 2; i < at + length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) {
      return 0;
    }
  }
  return length;
}

}  // namespace

std::string RepairJsonText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\\') {
      const int unit = EscapedUnit(text, i);
      if (unit < 0) {
        // Another escape (or a broken one): taken as it is, with the
        // character it escapes, so that "\\" never starts a new escape.
        out.append(text.substr(i, 2));
        i += 2;
        continue;
      }
      // A high surrogate escape followed at once by a low one is a valid pair, so its twelve
      // characters are kept.
      if (IsHighSurrogate(unit) && IsLowSurrogate(EscapedUnit(text, i + 6))) {
        out.append(text.substr(i, 12));
        i += 12;
        continue;
      }
      if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
        out.append(kReplacementEscape);
      } else {
        out.append(text.substr(i, 6));
      }
      i += 6;
      continue;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    const size_t length = Utf8SequenceLength(text, i);
    // Only the lead byte is replaced and skipped, and the next byte is judged on its own. A
    // three-byte sequence cut after two bytes therefore gives two U+FFFD.
    if (length == 0) {
      out.append(kReplacementBytes);
      ++i;
      continue;
    }
    out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

nlohmann::json ParseJsonText(std::string_view text) {
  nlohmann::json value =
      nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  // With exceptions off, a failed parse gives a discarded value instead of throwing.
  if (!value.is_discarded()) {
    return value;
  }
  return nlohmann::json::parse(RepairJsonText(text), nullptr,
                               /*allow_exceptions=*/false);
}

int ReportUnreadable(const char* channel, std::string_view why) {
  // Function statics share the counts across every caller and thread of the process; the mutex
  // guards only the map, and logging happens outside the lock.
  static std::mutex mutex;
  static std::map<std::string, int> counts;
  int count = 0;
  {
    std::lock_guard<std::mutex> lock(mutex);
    count = ++counts[channel];
  }
  if (count == 1) {
    LOG(ERROR) << "Unreadable message on " << channel << ": " << why
               << " (later ones are not logged)";
  }
  return count;
}

}  // namespace runtime::engine
