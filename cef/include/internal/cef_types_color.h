// 32-bit ARGB colour values of the CEF C API.

#ifndef CEF_INCLUDE_INTERNAL_CEF_TYPES_COLOR_H_
#define CEF_INCLUDE_INTERNAL_CEF_TYPES_COLOR_H_

#include <stdint.h>

// Packed ARGB: alpha in bits 24 to 31, red 16 to 23, green 8 to 15, blue 0 to 7.
typedef uint32_t cef_color_t;

// Example: 0x80FF0000 gives A 0x80, R 0xFF, G 0 and B 0.
#define CefColorGetA(color) (((color) >> 24) & 0xFF)
#define CefColorGetR(color) (((color) >> 16) & 0xFF)
#define CefColorGetG(color) (((color) >> 8) & 0xFF)
#define CefColorGetB(color) (((color) >> 0) & 0xFF)
// Casting to unsigned before shifting keeps 255 << 24 from overflowing a signed int; the
// static_casts make this macro usable only from C++.
#define CefColorSetARGB(a, r, g, b)                                         \
  static_cast<cef_color_t>(                                                 \
      (static_cast<unsigned>(a) << 24) | (static_cast<unsigned>(r) << 16) | \
      (static_cast<unsigned>(g) << 8) | (static_cast<unsigned>(b) << 0))

#endif  // CEF_INCLUDE_INTERNAL_CEF_TYPES_COLOR_H_
