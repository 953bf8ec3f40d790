/*
 * Converts text between UTF-8, UTF-16 and wchar_t strings one code point at a time. Each public
 * function walks its input with a decoder (DecodeUtf8, DecodeUtf16 or CheckWide) and writes each
 * result with an encoder (AppendUtf8, AppendUtf16) or a direct push_back. A malformed unit becomes
 * U+FFFD and clears the optional valid flag through MarkInvalid, so a conversion never stops
 * early. Outputs reserve one unit per input unit as a starting size only.
 */
#include "runtime/core/utf.h"

#include <cstdint>

namespace runtime::core {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsValidCodePoint(char32_t c) {
  // Rejects the surrogate range D800–DFFF as well as anything above U+10FFFF, since neither can be
  // encoded as a scalar value.
  return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

// The flag is only ever cleared, never set, so a caller must set it to true before converting; a
// null pointer simply skips the report.
void MarkInvalid(bool* valid) {
  if (valid) {
    *valid = false;
  }
}

// Decodes one UTF-8 sequence at |in[*i]| and advances |*i|. A sequence that
// is malformed, overlong, a surrogate or beyond U+10FFFF gives U+FFFD and
// consumes only the bytes that belong to the bad prefix.
char32_t DecodeUtf8(std::string_view in, size_t* i, bool* valid) {
  const auto byte = [&](size_t at) { return static_cast<uint8_t>(in[at]); };
  const uint8_t lead = byte(*i);
  if (lead < 0x80) {
    ++*i;
    return lead;
  }
  size_t count = 0;
  char32_t cp = 0;
  char32_t min = 0;
  // Lead bytes C0 and C1 could only start overlong two-byte forms and F5–FF would pass U+10FFFF,
  // so they fall to the else branch. Example: E2 82 AC gives count 2 and cp 0x2, then
  // (0x2<<6)|0x02 = 0x82, then (0x82<<6)|0x2C = 0x20AC.
  if (lead >= 0xC2 && lead <= 0xDF) {
    count = 1;
    cp = lead & 0x1F;
    min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    count = 2;
    cp = lead & 0x0F;
    min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    count = 3;
    cp = lead & 0x07;
    min = 0x10000;
  } else {
    ++*i;
    MarkInvalid(valid);
    return kReplacement;
  }
  size_t pos = *i + 1;
  for (size_t k = 0; k < count; ++k, ++pos) {
    // A missing or non-continuation byte ends the bad sequence at pos without consuming it, so
    // that byte is read again as the next lead; E2 41 yields U+FFFD then 'A'.
    if (pos >= in.size() || (byte(pos) & 0xC0) != 0x80) {
      *i = pos;
      MarkInvalid(valid);
      return kReplacement;
    }
    cp = (cp << 6) | (byte(pos) & 0x3F);
  }
  *i = pos;
  // min rejects overlong forms such as E0 80 80, which decodes to 0 below 0x800; F4 90 80 80
  // decodes to 0x110000 and is rejected as out of range.
  if (cp < min || !IsValidCodePoint(cp)) {
    MarkInvalid(valid);
    return kReplacement;
  }
  return cp;
}

void AppendUtf8(char32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void AppendUtf16(char32_t cp, std::u16string* out) {
  if (cp < 0x10000) {
    out->push_back(static_cast<char16_t>(cp));
  } else {
    // Example: U+1F600 less 0x10000 is 0xF600, giving high unit 0xD800+0x3D = 0xD83D and low unit
    // 0xDC00+0x200 = 0xDE00.
    cp -= 0x10000;
    out->push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out->push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

char32_t DecodeUtf16(std::u16string_view in, size_t* i, bool* valid) {
  const char16_t c = in[*i];
  ++*i;
  if (c < 0xD800 || c > 0xDFFF) {
    return c;
  }
  // Only a high surrogate directly followed by a low one combines; a lone low surrogate or an
  // unpaired high one gives U+FFFD, and the unit after an unpaired high one is left for the next
  // call.
  if (c <= 0xDBFF && *i < in.size() && in[*i] >= 0xDC00 && in[*i] <= 0xDFFF) {
    const char32_t cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) +
                        (static_cast<char32_t>(in[*i]) - 0xDC00);
    ++*i;
    return cp;
  }
  MarkInvalid(valid);
  return kReplacement;
}

// Each wchar_t is taken as a whole code point with no surrogate pairing, so a surrogate value
// becomes U+FFFD here.
char32_t CheckWide(wchar_t c, bool* valid) {
  const auto cp = static_cast<char32_t>(c);
  if (!IsValidCodePoint(cp)) {
    MarkInvalid(valid);
    return kReplacement;
  }
  return cp;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view in, bool* valid) {
  std::u16string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    AppendUtf16(DecodeUtf8(in, &i, valid), &out);
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view in, bool* valid) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    AppendUtf8(DecodeUtf16(in, &i, valid), &out);
  }
  return out;
}

std::wstring Utf8ToWide(std::string_view in, bool* valid) {
  std::wstring out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    // Each decoded code point, including U+FFFD, is stored as exactly one wchar_t.
    out.push_back(static_cast<wchar_t>(DecodeUtf8(in, &i, valid)));
  }
  return out;
}

std::string WideToUtf8(std::wstring_view in, bool* valid) {
  std::string out;
  out.reserve(in.size());
  for (wchar_t c : in) {
    AppendUtf8(CheckWide(c, valid), &out);
  }
  return out;
}

std::u16string WideToUtf16(std::wstring_view in, bool* valid) {
  std::u16string out;
  out.reserve(in.size());
  for (wchar_t c : in) {
    AppendUtf16(CheckWide(c, valid), &out);
  }
  return out;
}

std::wstring Utf16ToWide(std::u16string_view in, bool* valid) {
  std::wstring out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    out.push_back(static_cast<wchar_t>(DecodeUtf16(in, &i, valid)));
  }
  return out;
}

}  // namespace runtime::core
