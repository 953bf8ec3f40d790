// A small reader of INI files: sections of "key = value" lines.
//
// Reading rules:
// - A UTF-8 byte-order mark at the start is skipped. Lines end at a line
//   feed; carriage returns and NUL characters are dropped wherever they occur.
// - Each line is trimmed of blanks, tabs, line feeds, vertical tabs, form
//   feeds and carriage returns. Empty lines and lines starting with ";" are
//   skipped ("#" is not special).
// - A line starting with "[" first loses everything from its first ";" on.
//   If the rest holds a "]", it is a section header named by the trimmed text
//   between the "[" and the last "]".
// - Any other line holding "=" is a key-value pair: the trimmed text before
//   the first "=" is the key ("\=" is not a separator and becomes "=" in the
//   key), the trimmed rest is the value (a ";" in it is kept).
// - Other lines, and pairs outside a named section, are ignored.
// - Section and key names are stored and looked up in lower case. A repeated
//   key replaces the earlier value; a repeated section adds to the first.

#ifndef SRC_KIOSK_COMMON_INI_READER_H_
#define SRC_KIOSK_COMMON_INI_READER_H_

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace kiosk {

class IniData {
 public:
  IniData();
  IniData(const IniData&);
  IniData(IniData&&);
  IniData& operator=(const IniData&);
  IniData& operator=(IniData&&);
  ~IniData();

  // Adds the lines of |text| by the reading rules.
  void Parse(std::string_view text);

  // The value of |key| in |section|; the empty string when either is missing.
  std::string Get(std::string_view section, std::string_view key) const;

 private:
  std::map<std::string, std::map<std::string, std::string>> sections_;
};

// The outcome of reading an INI file from disk.
struct IniFile {
  enum class Status {
    kRead,            // the file was read; |data| holds its contents
    kMissing,         // nothing at that path
    kNotRegularFile,  // a folder, a pipe, a device...
    kTooLarge,        // larger than kMaxIniFileSize
    kUnreadable,      // it exists but cannot be opened or read
  };

  Status status = Status::kMissing;
  IniData data;
  // What went wrong, for a log line; empty for kRead and kMissing.
  std::string error;
};

// Files larger than this are not read: a configuration file is a few lines.
inline constexpr std::size_t kMaxIniFileSize = 1024 * 1024;

// Reads the file at |path| (binary, whole). Only regular files (or links to
// them) are opened, so a pipe or device in its place cannot block the reader.
IniFile ReadIniFile(const std::string& path);

}  // namespace kiosk

#endif  // SRC_KIOSK_COMMON_INI_READER_H_
