// C++ wrappers around the C string types: CefStringBase<traits> with the
// three traits CefStringTraitsWide, CefStringTraitsUTF8, CefStringTraitsUTF16.

#ifndef CEF_INCLUDE_INTERNAL_CEF_STRING_WRAPPERS_H_
#define CEF_INCLUDE_INTERNAL_CEF_STRING_WRAPPERS_H_

#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

#include "include/internal/cef_string_types.h"

// Traits for UTF-16 strings (the CEF string type).
struct CefStringTraitsUTF16 {
  typedef char16_t char_type;
  typedef cef_string_utf16_t struct_type;
  typedef cef_string_userfree_utf16_t userfree_struct_type;

  static inline void clear(struct_type* s) { cef_string_utf16_clear(s); }
  static inline int set(const char_type* src,
                        size_t src_size,
                        struct_type* output,
                        int copy) {
    return cef_string_utf16_set(src, src_size, output, copy);
  }
  static inline int compare(const struct_type* s1, const struct_type* s2) {
    return cef_string_utf16_cmp(s1, s2);
  }
  // Decodes into a zeroed temporary so clearing it is valid even when it stays empty; the length
  // check avoids assigning from a null buffer, and the temporary is freed once std::string holds
  // its own copy. Invalid sequences come out as U+FFFD, because the conversion result is ignored.
  static inline std::string to_string(const struct_type* s) {
    cef_string_utf8_t cstr{};
    cef_string_utf16_to_utf8(s->str, s->length, &cstr);
    std::string str;
    if (cstr.length > 0) {
      str.assign(cstr.str, cstr.length);
    }
    cef_string_utf8_clear(&cstr);
    return str;
  }
  // Returns false when any input sequence had to be replaced with U+FFFD; |s| still holds the
  // converted text.
  static inline bool from_string(const std::string_view& str, struct_type* s) {
    return cef_string_utf8_to_utf16(str.data(), str.length(), s) ? true : false;
  }
  static inline std::wstring to_wstring(const struct_type* s) {
    cef_string_wide_t cstr{};
    cef_string_utf16_to_wide(s->str, s->length, &cstr);
    std::wstring str;
    if (cstr.length > 0) {
      str.assign(cstr.str, cstr.length);
    }
    cef_string_wide_clear(&cstr);
    return str;
  }
  static inline bool from_wstring(const std::wstring_view& str,
                                  struct_type* s) {
    return cef_string_wide_to_utf16(str.data(), str.length(), s) ? true : false;
  }
  // No conversion is needed; a null buffer is swapped for an empty literal so the std::u16string
  // constructor never reads through null.
  static inline std::u16string to_string16(const struct_type* s) {
    return std::u16string(s->str ? s->str : u"", s->length);
  }
  static inline bool from_string16(const std::u16string_view& str,
                                   struct_type* s) {
    return cef_string_utf16_set(str.data(), str.length(), s, true) ? true
                                                                   : false;
  }
  // Widens each byte without decoding, so |str| must hold only ASCII.
  static inline bool from_ascii(const char* str, size_t len, struct_type* s) {
    return cef_string_ascii_to_utf16(str, len, s) ? true : false;
  }
};

// Traits for UTF-8 strings.
struct CefStringTraitsUTF8 {
  typedef char char_type;
  typedef cef_string_utf8_t struct_type;
  typedef cef_string_userfree_utf8_t userfree_struct_type;

  static inline void clear(struct_type* s) { cef_string_utf8_clear(s); }
  static inline int set(const char_type* src,
                        size_t src_size,
                        struct_type* output,
                        int copy) {
    return cef_string_utf8_set(src, src_size, output, copy);
  }
  static inline int compare(const struct_type* s1, const struct_type* s2) {
    return cef_string_utf8_cmp(s1, s2);
  }
  // Copies the bytes as they are.
  static inline std::string to_string(const struct_type* s) {
    return std::string(s->str ? s->str : "", s->length);
  }
  static inline bool from_string(const std::string_view& str, struct_type* s) {
    return cef_string_utf8_set(str.data(), str.length(), s, true) ? true
                                                                  : false;
  }
  static inline std::wstring to_wstring(const struct_type* s) {
    cef_string_wide_t cstr{};
    cef_string_utf8_to_wide(s->str, s->length, &cstr);
    std::wstring str;
    if (cstr.length > 0) {
      str.assign(cstr.str, cstr.length);
    }
    cef_string_wide_clear(&cstr);
    return str;
  }
  static inline bool from_wstring(const std::wstring_view& str,
                                  struct_type* s) {
    return cef_string_wide_to_utf8(str.data(), str.length(), s) ? true : false;
  }
  static inline std::u16string to_string16(const struct_type* s) {
    cef_string_utf16_t cstr{};
    cef_string_utf8_to_utf16(s->str, s->length, &cstr);
    std::u16string str;
    if (cstr.length > 0) {
      str.assign(cstr.str, cstr.length);
    }
    cef_string_utf16_clear(&cstr);
    return str;
  }
  static inline bool from_string16(const std::u16string_view& str,
                                   struct_type* s) {
    return cef_string_utf16_to_utf8(str.data(), str.length(), s) ? true : false;
  }
  static inline bool from_ascii(const char* str, size_t len, struct_type* s) {
    // ASCII is valid UTF-8, so a plain copy is enough.
    return cef_string_utf8_set(str, len, s, true) ? true : false;
  }
};

// Traits for wide strings (UTF-32 on Linux).
struct CefStringTraitsWide {
  typedef wchar_t char_type;
  typedef cef_string_wide_t struct_type;
  typedef cef_string_userfree_wide_t userfree_struct_type;

  static inline void clear(struct_type* s) { cef_string_wide_clear(s); }
  static inline int set(const char_type* src,
                        size_t src_size,
                        struct_type* output,
                        int copy) {
    return cef_string_wide_set(src, src_size, output, copy);
  }
  static inline int compare(const struct_type* s1, const struct_type* s2) {
    return cef_string_wide_cmp(s1, s2);
  }
  static inline std::string to_string(const struct_type* s) {
    cef_string_utf8_t cstr{};
    cef_string_wide_to_utf8(s->str, s->length, &cstr);
    std::string str;
    if (cstr.length > 0) {
      str.assign(cstr.str, cstr.length);
    }
    cef_string_utf8_clear(&cstr);
    return str;
  }
  static inline bool from_string(const std::string_view& str, struct_type* s) {
    return cef_string_utf8_to_wide(str.data(), str.length(), s) ? true : false;
  }
  static inline std::wstring to_wstring(const struct_type* s) {
    return std::wstring(s->str ? s->str : L"", s->length);
  }
  static inline bool from_wstring(const std::wstring_view& str,
                                  struct_type* s) {
    return cef_string_wide_set(str.data(), str.length(), s, true) ? true
                                                                  : false;
  }
  static inline std::u16string to_string16(const struct_type* s) {
    cef_string_utf16_t cstr{};
    cef_string_wide_to_utf16(s->str, s->length, &cstr);
    std::u16string str;
    if (cstr.length > 0) {
      str.assign(cstr.str, cstr.length);
    }
    cef_string_utf16_clear(&cstr);
    return str;
  }
  static inline bool from_string16(const std::u16string_view& str,
                                   struct_type* s) {
    return cef_string_utf16_to_wide(str.data(), str.length(), s) ? true : false;
  }
  static inline bool from_ascii(const char* str, size_t len, struct_type* s) {
    return cef_string_ascii_to_wide(str, len, s) ? true : false;
  }
};

// A string that either owns its buffer or refers to a C string structure
// owned elsewhere (see Attach/GetWritableStruct).
template <class traits>
class CefStringBase {
 public:
  typedef typename traits::char_type char_type;
  typedef typename traits::struct_type struct_type;
  typedef typename traits::userfree_struct_type userfree_struct_type;

  // Holds no structure until something is written; empty() and length() treat a null structure as
  // the empty string.
  CefStringBase() = default;

  // Always makes an owning deep copy, even when |str| only refers to a structure owned elsewhere;
  // an empty |str| allocates nothing.
  CefStringBase(const CefStringBase& str) {
    FromString(str.c_str(), str.length(), true);
  }
  // Takes the pointer and the ownership flag; the source is left null and non-owning, so its
  // destructor frees nothing.
  CefStringBase(CefStringBase&& str) noexcept
      : string_(str.string_), owner_(str.owner_) {
    str.string_ = nullptr;
    str.owner_ = false;
  }

  CefStringBase(const std::string& src) { FromString(src); }
  CefStringBase(const char* src) {
    // A null pointer leaves the string empty instead of building a string_view from null.
    if (src) {
      FromString(std::string_view(src));
    }
  }
  CefStringBase(const std::wstring& src) { FromWString(src); }
  CefStringBase(const wchar_t* src) {
    if (src) {
      FromWString(std::wstring_view(src));
    }
  }
  CefStringBase(const std::u16string& src) { FromString16(src); }
  CefStringBase(const char16_t* src) {
    if (src) {
      FromString16(std::u16string_view(src));
    }
  }

  // Copies (copy == true) or refers to (copy == false) |src_len| characters.
  CefStringBase(const char_type* src, size_t src_len, bool copy) {
    // With copy false, the structure is allocated and owned here but its buffer is |src| itself,
    // so |src| must outlive this object.
    if (src && src_len > 0) {
      FromString(src, src_len, copy);
    }
  }

  // Refers to the contents of |src| without copying them. |src| must outlive
  // this object.
  CefStringBase(const struct_type* src) {
    // A null |src| leaves the string empty with no structure.
    if (!src) {
      return;
    }
    // Reference the existing structure without taking ownership.
    Attach(const_cast<struct_type*>(src), false);
  }

  // Frees the structure and its contents only when this object owns them.
  ~CefStringBase() { ClearAndFree(); }

  // The following methods are named for compatibility with the standard
  // library string template types.

  const char_type* c_str() const { return (string_ ? string_->str : nullptr); }
  // Counts char_type units: UTF-16 code units for CefString, bytes for CefStringUTF8.
  size_t length() const { return (string_ ? string_->length : 0); }
  size_t size() const { return length(); }
  bool empty() const { return (string_ == nullptr || string_->length == 0); }
  // Empty strings, with or without a structure, sort first: "" vs "a" gives -1 and "" vs "" gives
  // 0 without calling traits::compare.
  int compare(const CefStringBase& str) const {
    if (empty() && str.empty()) {
      return 0;
    }
    if (empty()) {
      return -1;
    }
    if (str.empty()) {
      return 1;
    }
    return traits::compare(string_, str.GetStruct());
  }
  // Empties the contents but keeps the structure and owner_ as they are; on an attached structure
  // it empties that shared structure.
  void clear() {
    if (string_) {
      traits::clear(string_);
    }
  }
  void swap(CefStringBase& str) {
    // Exchanges structure pointers and ownership flags; no characters are copied.
    struct_type* tmp_string = string_;
    bool tmp_owner = owner_;
    string_ = str.string_;
    owner_ = str.owner_;
    str.string_ = tmp_string;
    str.owner_ = tmp_owner;
  }

  // Whether this object owns the underlying string structure.
  bool IsOwner() const { return owner_; }

  // May be null for a string that has never held text.
  const struct_type* GetStruct() const { return string_; }

  // Returns a structure that may be written to; allocates one when needed.
  struct_type* GetWritableStruct() {
    // Allocates an owned, zeroed structure when none exists, so C functions can fill it in place.
    AllocIfNeeded();
    return string_;
  }

  // Clears the contents and frees an owned structure.
  void ClearAndFree() {
    // A structure that is not owned is only forgotten, never cleared or deleted.
    if (!string_) {
      return;
    }
    if (owner_) {
      clear();
      delete string_;
    }
    string_ = nullptr;
    owner_ = false;
  }

  // Attaches to |str|. With |owner| the structure is freed with this object.
  void Attach(struct_type* str, bool owner) {
    // Releases the current structure first, so an owned one is not lost.
    ClearAndFree();
    string_ = str;
    owner_ = owner;
  }

  // Takes over the contents of a userfree structure and frees the structure.
  void AttachToUserFree(userfree_struct_type str) {
    ClearAndFree();
    if (!str) {
      return;
    }
    // string_ is null after ClearAndFree, so this always allocates a new owned structure.
    AllocIfNeeded();
    owner_ = true;
    // Takes over the buffer pointer, length and dtor; the userfree structure is zeroed before it
    // is freed so that it no longer refers to the buffer this object now holds.
    memcpy(string_, str, sizeof(struct_type));
    memset(str, 0, sizeof(struct_type));
    FreeUserFree(str);
  }

  // Detaches from the structure without freeing it.
  void Detach() {
    // Forgets the structure without freeing it; an owned structure must be freed by whoever kept
    // its pointer, from GetWritableStruct for example.
    string_ = nullptr;
    owner_ = false;
  }

  // Hands the contents over in a new userfree structure.
  userfree_struct_type DetachToUserFree();

  // Sets from raw characters.
  bool FromString(const char_type* src, size_t src_len, bool copy) {
    // Null or zero-length input clears the string and reports success without allocating.
    if (src == nullptr || src_len == 0) {
      clear();
      return true;
    }
    AllocIfNeeded();
    // With copy false the structure keeps |src| as its buffer rather than a copy.
    return traits::set(src, src_len, string_, copy) ? true : false;
  }

  bool FromASCII(const char* str) {
    // Uses strlen, so |str| must be NUL-terminated.
    size_t len = str ? strlen(str) : 0;
    if (len == 0) {
      clear();
      return true;
    }
    AllocIfNeeded();
    return traits::from_ascii(str, len, string_);
  }

  std::string ToString() const {
    if (empty()) {
      return std::string();
    }
    // Converts through the traits; for CefString this decodes UTF-16 into UTF-8.
    return traits::to_string(string_);
  }
  bool FromString(const std::string_view& str) {
    if (str.empty()) {
      clear();
      return true;
    }
    AllocIfNeeded();
    // Returns false when the conversion replaced invalid input with U+FFFD.
    return traits::from_string(str, string_);
  }
  bool FromString(const std::string& str) {
    return FromString(std::string_view(str));
  }

  std::wstring ToWString() const {
    if (empty()) {
      return std::wstring();
    }
    return traits::to_wstring(string_);
  }
  bool FromWString(const std::wstring_view& str) {
    if (str.empty()) {
      clear();
      return true;
    }
    AllocIfNeeded();
    return traits::from_wstring(str, string_);
  }

  std::u16string ToString16() const {
    if (empty()) {
      return std::u16string();
    }
    return traits::to_string16(string_);
  }
  bool FromString16(const std::u16string_view& str) {
    if (str.empty()) {
      clear();
      return true;
    }
    AllocIfNeeded();
    return traits::from_string16(str, string_);
  }

  // Comparisons.
  bool operator<(const CefStringBase& str) const { return compare(str) < 0; }
  bool operator<=(const CefStringBase& str) const { return compare(str) <= 0; }
  bool operator>(const CefStringBase& str) const { return compare(str) > 0; }
  bool operator>=(const CefStringBase& str) const { return compare(str) >= 0; }
  bool operator==(const CefStringBase& str) const { return compare(str) == 0; }
  bool operator!=(const CefStringBase& str) const { return compare(str) != 0; }

  // Assignment.
  CefStringBase& operator=(const CefStringBase& str) {
    if (this != &str) {
      // Writes into the current structure: when this string is attached to a structure owned
      // elsewhere, that structure receives the copy. An empty |str| clears this string.
      FromString(str.c_str(), str.length(), true);
    }
    return *this;
  }
  CefStringBase& operator=(CefStringBase&& str) noexcept {
    if (this != &str) {
      // Frees this object's own structure before taking over the other one.
      ClearAndFree();
      string_ = str.string_;
      owner_ = str.owner_;
      str.string_ = nullptr;
      str.owner_ = false;
    }
    return *this;
  }
  // Converts on every call; nothing is cached.
  operator std::string() const { return ToString(); }
  CefStringBase& operator=(const std::string& str) {
    FromString(str);
    return *this;
  }
  CefStringBase& operator=(const char* str) {
    // A null pointer is treated as empty and clears the string.
    FromString(std::string_view(str ? str : ""));
    return *this;
  }
  operator std::wstring() const { return ToWString(); }
  CefStringBase& operator=(const std::wstring& str) {
    FromWString(str);
    return *this;
  }
  CefStringBase& operator=(const wchar_t* str) {
    FromWString(std::wstring_view(str ? str : L""));
    return *this;
  }
  operator std::u16string() const { return ToString16(); }
  CefStringBase& operator=(const std::u16string& str) {
    FromString16(str);
    return *this;
  }
  CefStringBase& operator=(const char16_t* str) {
    FromString16(std::u16string_view(str ? str : u""));
    return *this;
  }

 private:
  void AllocIfNeeded() {
    if (string_ == nullptr) {
      // Zeroing gives a null buffer, zero length and no dtor, so clear() and traits::set start
      // from an empty state.
      string_ = new struct_type;
      memset(string_, 0, sizeof(struct_type));
      owner_ = true;
    }
  }
  // Overloads picked by the userfree type, so the template body compiles for all three traits.
  static void FreeUserFree(cef_string_userfree_utf16_t s) {
    cef_string_userfree_utf16_free(s);
  }
  static void FreeUserFree(cef_string_userfree_utf8_t s) {
    cef_string_userfree_utf8_free(s);
  }
  static void FreeUserFree(cef_string_userfree_wide_t s) {
    cef_string_userfree_wide_free(s);
  }
  // The argument only selects the overload; its value is never read, and the caller passes a null.
  static userfree_struct_type AllocUserFree(cef_string_userfree_utf16_t) {
    return cef_string_userfree_utf16_alloc();
  }
  static userfree_struct_type AllocUserFree(cef_string_userfree_utf8_t) {
    return cef_string_userfree_utf8_alloc();
  }
  static userfree_struct_type AllocUserFree(cef_string_userfree_wide_t) {
    return cef_string_userfree_wide_alloc();
  }

  struct_type* string_ = nullptr;
  bool owner_ = false;
};

template <class traits>
typename CefStringBase<traits>::userfree_struct_type
CefStringBase<traits>::DetachToUserFree() {
  if (empty()) {
    // Nothing is handed over for an empty string, and this object keeps its structure.
    return nullptr;
  }
  userfree_struct_type str = AllocUserFree(userfree_struct_type());
  if (owner_) {
    // Move the contents over.
    memcpy(str, string_, sizeof(struct_type));
    memset(string_, 0, sizeof(struct_type));
  } else {
    // The buffer belongs to someone else, so the caller gets a private copy.
    traits::set(string_->str, string_->length, str, true);
  }
  // Leaves this object empty with no structure in both branches.
  ClearAndFree();
  return str;
}

typedef CefStringBase<CefStringTraitsWide> CefStringWide;
typedef CefStringBase<CefStringTraitsUTF8> CefStringUTF8;
typedef CefStringBase<CefStringTraitsUTF16> CefStringUTF16;

// All three wrappers are written as UTF-8 through ToString.
inline std::ostream& operator<<(std::ostream& os, const CefStringUTF8& str) {
  return os << str.ToString();
}
inline std::ostream& operator<<(std::ostream& os, const CefStringUTF16& str) {
  return os << str.ToString();
}
inline std::ostream& operator<<(std::ostream& os, const CefStringWide& str) {
  return os << str.ToString();
}

#endif  // CEF_INCLUDE_INTERNAL_CEF_STRING_WRAPPERS_H_
