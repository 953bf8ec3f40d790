// The CEF string type: UTF-16 (cef_string_t) and its C++ wrapper CefString.

#ifndef CEF_INCLUDE_INTERNAL_CEF_STRING_H_
#define CEF_INCLUDE_INTERNAL_CEF_STRING_H_

#ifndef CEF_STRING_TYPE_UTF16
// Defaults to 1 when nothing has defined it before this header; the typedefs and macros below map
// the generic cef_string names onto the UTF-16 types and functions.
#define CEF_STRING_TYPE_UTF16 1
#endif

#include "include/internal/cef_string_types.h"

#ifdef __cplusplus
#include "include/internal/cef_string_wrappers.h"
// CefString wraps cef_string_t, the UTF-16 structure, so its c_str() yields char16_t text.
typedef CefStringUTF16 CefString;
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef char16_t cef_char_t;
typedef cef_string_userfree_utf16_t cef_string_userfree_t;
typedef cef_string_utf16_t cef_string_t;

#define cef_string_set cef_string_utf16_set
// Always passes copy true, so the output owns a private copy freed by its dtor; cef_string_set
// lets the caller choose.
#define cef_string_copy(src, src_len, output) \
  cef_string_utf16_set(src, src_len, output, true)
#define cef_string_clear cef_string_utf16_clear
#define cef_string_userfree_alloc cef_string_userfree_utf16_alloc
#define cef_string_userfree_free cef_string_userfree_utf16_free
#define cef_string_from_ascii cef_string_ascii_to_utf16
#define cef_string_to_utf8 cef_string_utf16_to_utf8
#define cef_string_from_utf8 cef_string_utf8_to_utf16
// cef_string_t is already UTF-16, so converting to or from UTF-16 is a plain copy with no
// decoding.
#define cef_string_to_utf16(src, src_len, output) \
  cef_string_utf16_set(src, src_len, output, true)
#define cef_string_from_utf16(src, src_len, output) \
  cef_string_utf16_set(src, src_len, output, true)
#define cef_string_to_wide cef_string_utf16_to_wide
#define cef_string_from_wide cef_string_wide_to_utf16
#define cef_string_cmp cef_string_utf16_cmp

#ifdef __cplusplus
}
#endif

#endif  // CEF_INCLUDE_INTERNAL_CEF_STRING_H_
