// Conversions between UTF-8, UTF-16 and UTF-32 (wchar_t). Invalid input
// sequences become U+FFFD; |valid|, when given, is cleared if any did.

#ifndef CEF_RUNTIME_CORE_UTF_H_
#define CEF_RUNTIME_CORE_UTF_H_

#include <string>
#include <string_view>

namespace runtime::core {

std::u16string Utf8ToUtf16(std::string_view in, bool* valid = nullptr);
std::string Utf16ToUtf8(std::u16string_view in, bool* valid = nullptr);
std::wstring Utf8ToWide(std::string_view in, bool* valid = nullptr);
std::string WideToUtf8(std::wstring_view in, bool* valid = nullptr);
std::u16string WideToUtf16(std::wstring_view in, bool* valid = nullptr);
std::wstring Utf16ToWide(std::u16string_view in, bool* valid = nullptr);

}  // namespace runtime::core

#endif  // CEF_RUNTIME_CORE_UTF_H_
