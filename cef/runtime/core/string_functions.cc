// The cef_string_* C functions: setting, clearing, comparing and converting
// UTF-8, UTF-16 and wide (UTF-32) strings. Invalid input never fails hard:
// each invalid sequence becomes U+FFFD and the conversion reports 0.

#include <cwctype>
#include <new>
#include <string>
#include <string_view>

#include "include/internal/cef_string_types.h"
#include "runtime/core/utf.h"

namespace {

template <typename Char>
void FreeBuffer(Char* str) {
  delete[] str;
}

// Points |output| at |src|. With |copy| it gets a new NUL-terminated buffer that FreeBuffer
// releases; without it, it gets |src| itself with no dtor, and the caller keeps |src| alive. Null
// or zero-length input leaves |output| empty (null str, length 0). Returns 0 only for a null
// |output| or a failed allocation, and then |output| is unchanged.
template <typename Char, typename Struct>
int SetString(const Char* src, size_t src_len, Struct* output, int copy) {
  if (!output) {
    return 0;
  }
  Char* str = nullptr;
  void (*dtor)(Char*) = nullptr;
  if (src && src_len > 0) {
    if (copy) {
      // nothrow makes out-of-memory a 0 result instead of an exception escaping through the C
      // interface.
      str = new (std::nothrow) Char[src_len + 1];
      if (!str) {
        return 0;
      }
      std::char_traits<Char>::copy(str, src, src_len);
      str[src_len] = 0;
      dtor = &FreeBuffer<Char>;
    } else {
      str = const_cast<Char*>(src);
    }
  } else {
    src_len = 0;
  }
  // Free the old contents only now: |src| may point into them.
  if (output->dtor && output->str) {
    output->dtor(output->str);
  }
  output->str = str;
  output->length = str ? src_len : 0;
  output->dtor = dtor;
  return 1;
}

// Frees the buffer only when the struct owns it (has a dtor), then resets every field, so clearing
// twice is harmless.
template <typename Struct>
void ClearString(Struct* str) {
  if (!str) {
    return;
  }
  if (str->dtor && str->str) {
    str->dtor(str->str);
  }
  str->str = nullptr;
  str->length = 0;
  str->dtor = nullptr;
}

// Orders by code unit first, then by length: "ab" against "abc" gives -1. A null struct counts as
// empty, so null against an empty string gives 0.
template <typename Struct>
int CompareStrings(const Struct* str1, const Struct* str2) {
  const size_t len1 = str1 ? str1->length : 0;
  const size_t len2 = str2 ? str2->length : 0;
  const size_t len = len1 < len2 ? len1 : len2;
  for (size_t i = 0; i < len; ++i) {
    // Compare as unsigned code units.
    const auto a = static_cast<uint32_t>(str1->str[i]);
    const auto b = static_cast<uint32_t>(str2->str[i]);
    if (a != b) {
      return a < b ? -1 : 1;
    }
  }
  if (len1 == len2) {
    return 0;
  }
  return len1 < len2 ? -1 : 1;
}

// Always copies (copy = 1), so the temporary |text| may be destroyed right after the call.
template <typename Char, typename Struct>
int Assign(const std::basic_string<Char>& text, Struct* output) {
  return SetString(text.data(), text.size(), output, 1);
}

// Converts |src| with |convert| into |output|; 0 if the input was not valid
// (the invalid sequences still arrive as U+FFFD).
template <typename Char, typename Struct, typename Convert>
int ConvertInto(const Char* src,
                size_t src_len,
                Struct* output,
                Convert convert) {
  // |convert| clears |valid| when it meets an invalid sequence; the text it returns already
  // carries the U+FFFD replacements.
  bool valid = true;
  const auto text = convert(src ? std::basic_string_view<Char>(src, src_len)
                                : std::basic_string_view<Char>(),
                            &valid);
  // For invalid input |output| still receives the replaced text but the result is 0. Only a null
  // |output| or a failed allocation leaves |output| untouched.
  return Assign(text, output) && valid;
}

// Widens each byte of |src| to one code unit.
template <typename Char, typename Struct>
int WidenAscii(const char* src, size_t src_len, Struct* output) {
  // Does no validation: bytes 0x80 to 0xFF become U+0080 to U+00FF, so 0xE9 becomes U+00E9. The
  // result is 1 unless |output| is null or allocation fails.
  std::basic_string<Char> text;
  text.reserve(src ? src_len : 0);
  for (size_t i = 0; src && i < src_len; ++i) {
    text.push_back(static_cast<Char>(static_cast<unsigned char>(src[i])));
  }
  return Assign(text, output);
}

template <typename Struct>
Struct* AllocUserFree() {
  // Value-initialised, so str and dtor are null and length is 0; returns null when allocation
  // fails.
  return new (std::nothrow) Struct{};
}

template <typename Struct>
void FreeUserFree(Struct* str) {
  // A null pointer is ignored. The contents are freed before the struct, because the struct holds
  // the only pointer to them.
  if (!str) {
    return;
  }
  ClearString(str);
  delete str;
}

// Maps each UTF-16 unit through towupper or towlower, which follow the current C locale. Surrogate
// units are skipped, so characters outside the BMP never change case. A mapping that lands outside
// the BMP or on a surrogate is dropped and the original unit kept, so the length never changes.
std::u16string ChangeCase(const char16_t* src, size_t src_len, bool upper) {
  std::u16string result(src ? src : u"", src ? src_len : 0);
  for (char16_t& c : result) {
    if (c >= 0xD800 && c <= 0xDFFF) {
      continue;
    }
    const wint_t converted = upper ? std::towupper(static_cast<wint_t>(c))
                                   : std::towlower(static_cast<wint_t>(c));
    if (converted <= 0xFFFF && !(converted >= 0xD800 && converted <= 0xDFFF)) {
      c = static_cast<char16_t>(converted);
    }
  }
  return result;
}

}  // namespace

extern "C" {

// Each C entry point forwards to the template for its struct type; null, empty and
// allocation-failure behaviour is that of the template.
int cef_string_wide_set(const wchar_t* src,
                        size_t src_len,
                        cef_string_wide_t* output,
                        int copy) {
  return SetString(src, src_len, output, copy);
}

int cef_string_utf8_set(const char* src,
                        size_t src_len,
                        cef_string_utf8_t* output,
                        int copy) {
  return SetString(src, src_len, output, copy);
}

int cef_string_utf16_set(const char16_t* src,
                         size_t src_len,
                         cef_string_utf16_t* output,
                         int copy) {
  return SetString(src, src_len, output, copy);
}

void cef_string_wide_clear(cef_string_wide_t* str) {
  ClearString(str);
}

void cef_string_utf8_clear(cef_string_utf8_t* str) {
  ClearString(str);
}

void cef_string_utf16_clear(cef_string_utf16_t* str) {
  ClearString(str);
}

int cef_string_wide_cmp(const cef_string_wide_t* str1,
                        const cef_string_wide_t* str2) {
  return CompareStrings(str1, str2);
}

int cef_string_utf8_cmp(const cef_string_utf8_t* str1,
                        const cef_string_utf8_t* str2) {
  return CompareStrings(str1, str2);
}

int cef_string_utf16_cmp(const cef_string_utf16_t* str1,
                         const cef_string_utf16_t* str2) {
  return CompareStrings(str1, str2);
}

// Each conversion returns 1 only when the input was valid and the copy succeeded.
int cef_string_wide_to_utf8(const wchar_t* src,
                            size_t src_len,
                            cef_string_utf8_t* output) {
  return ConvertInto(src, src_len, output, runtime::core::WideToUtf8);
}

int cef_string_utf8_to_wide(const char* src,
                            size_t src_len,
                            cef_string_wide_t* output) {
  return ConvertInto(src, src_len, output, runtime::core::Utf8ToWide);
}

int cef_string_wide_to_utf16(const wchar_t* src,
                             size_t src_len,
                             cef_string_utf16_t* output) {
  return ConvertInto(src, src_len, output, runtime::core::WideToUtf16);
}

int cef_string_utf16_to_wide(const char16_t* src,
                             size_t src_len,
                             cef_string_wide_t* output) {
  return ConvertInto(src, src_len, output, runtime::core::Utf16ToWide);
}

int cef_string_utf8_to_utf16(const char* src,
                             size_t src_len,
                             cef_string_utf16_t* output) {
  return ConvertInto(src, src_len, output, runtime::core::Utf8ToUtf16);
}

int cef_string_utf16_to_utf8(const char16_t* src,
                             size_t src_len,
                             cef_string_utf8_t* output) {
  return ConvertInto(src, src_len, output, runtime::core::Utf16ToUtf8);
}

// The ASCII widening functions never report invalid input; any byte is accepted.
int cef_string_ascii_to_wide(const char* src,
                             size_t src_len,
                             cef_string_wide_t* output) {
  return WidenAscii<wchar_t>(src, src_len, output);
}

int cef_string_ascii_to_utf16(const char* src,
                              size_t src_len,
                              cef_string_utf16_t* output) {
  return WidenAscii<char16_t>(src, src_len, output);
}

cef_string_userfree_wide_t cef_string_userfree_wide_alloc() {
  return AllocUserFree<cef_string_wide_t>();
}

cef_string_userfree_utf8_t cef_string_userfree_utf8_alloc() {
  return AllocUserFree<cef_string_utf8_t>();
}

cef_string_userfree_utf16_t cef_string_userfree_utf16_alloc() {
  return AllocUserFree<cef_string_utf16_t>();
}

void cef_string_userfree_wide_free(cef_string_userfree_wide_t str) {
  FreeUserFree(str);
}

void cef_string_userfree_utf8_free(cef_string_userfree_utf8_t str) {
  FreeUserFree(str);
}

void cef_string_userfree_utf16_free(cef_string_userfree_utf16_t str) {
  FreeUserFree(str);
}

// Case mapping reports no validity; the result is 0 only for a null |output| or a failed
// allocation.
int cef_string_utf16_to_lower(const char16_t* src,
                              size_t src_len,
                              cef_string_utf16_t* output) {
  return Assign(ChangeCase(src, src_len, false), output);
}

int cef_string_utf16_to_upper(const char16_t* src,
                              size_t src_len,
                              cef_string_utf16_t* output) {
  return Assign(ChangeCase(src, src_len, true), output);
}

}  // extern "C"
