/*
 * Parses INI text into a map of lower-cased section and key names, and reads that text from disk
 * under checks. ReadIniFile classifies the path with stat, opens it without blocking, checks the
 * opened descriptor again, reads at most kMaxIniFileSize bytes and passes the text to
 * IniData::Parse. Every failure goes through Failure, which leaves the data empty.
 */
#include "src/kiosk/common/ini_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "src/kiosk/common/file_descriptor.h"

namespace kiosk {

namespace {

constexpr std::string_view kWhitespace = " \t\n\v\f\r";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Returns the empty view when the text holds only whitespace or nothing. Otherwise, for " ab "
// first is 1 and last is 2, so the length is 2 - 1 + 1 = 2, giving "ab".
std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(kWhitespace);
  if (first == std::string_view::npos) {
    return {};
  }
  const size_t last = text.find_last_not_of(kWhitespace);
  return text.substr(first, last - first + 1);
}

std::string ToLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return lower;
}

// Replaces every "\=" in |text| by "=".
std::string UnescapeEquals(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  // A backslash followed by "=" is skipped, and the "=" is copied on the next pass, so "a\=b"
  // becomes "a=b".
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '=') {
      continue;
    }
    result += text[i];
  }
  return result;
}

// The position of the first "=" that is not written as "\=".
size_t FindSeparator(std::string_view line) {
  for (size_t i = 0; i < line.size(); ++i) {
    // The extra increment steps over an escaped "=", so for "a\=b=c" the result is 4.
    if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '=') {
      ++i;
      continue;
    }
    if (line[i] == '=') {
      return i;
    }
  }
  return std::string_view::npos;
}

IniFile Failure(IniFile::Status status, std::string error) {
  IniFile file;
  file.status = status;
  file.error = std::move(error);
  return file;
}

}  // namespace

IniData::IniData() = default;
IniData::IniData(const IniData&) = default;
IniData::IniData(IniData&&) = default;
IniData& IniData::operator=(const IniData&) = default;
IniData& IniData::operator=(IniData&&) = default;
IniData::~IniData() = default;

void IniData::Parse(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) {
    text.remove_prefix(kByteOrderMark.size());
  }

  // Pairs before the first named section are dropped.
  std::string section;
  auto parse_line = [this, &section](std::string_view line) {
    line = Trim(line);
    if (line.empty() || line.front() == ';') {
      return;
    }
    if (line.front() == '[') {
      // A header such as "[Main] ; note" is cut to "[Main] " and names section "main". An empty
      // header "[]" sets the section to empty, so pairs after it are dropped until the next named
      // header.
      line = line.substr(0, line.find(';'));
      const size_t close = line.rfind(']');
      if (close != std::string_view::npos) {
        section = ToLower(Trim(line.substr(1, close - 1)));
        // Creates the section even when no pair follows, and keeps an existing one, so a repeated
        // header adds to it.
        sections_[section];
        return;
      }
    }
    const size_t separator = FindSeparator(line);
    if (separator == std::string_view::npos || section.empty()) {
      return;
    }
    std::string key = ToLower(UnescapeEquals(Trim(line.substr(0, separator))));
    // Assigning rather than inserting makes a later duplicate key win.
    sections_[section][std::move(key)] =
        std::string(Trim(line.substr(separator + 1)));
  };

  std::string line;
  for (char c : text) {
    if (c == '\n') {
      parse_line(line);
      line.clear();
    } else if (c != '\r' && c != '\0') {
      line += c;
    }
  }
  // Handles the last line when the text does not end with a line feed.
  parse_line(line);
}

std::string IniData::Get(std::string_view section, std::string_view key) const {
  // Arguments are trimmed and lowered like the stored names, so Get(" Main ", "KEY") finds key
  // "key" of section "main".
  const auto found_section = sections_.find(ToLower(Trim(section)));
  if (found_section == sections_.end()) {
    return {};
  }
  const auto found_key = found_section->second.find(ToLower(Trim(key)));
  if (found_key == found_section->second.end()) {
    return {};
  }
  return found_key->second;
}

IniFile ReadIniFile(const std::string& path) {
  struct stat info;
  // stat follows links, so a link to a regular file passes. Only ENOENT counts as missing; other
  // errors carry the system's text.
  if (stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) {
      return Failure(IniFile::Status::kMissing, {});
    }
    return Failure(IniFile::Status::kUnreadable, std::strerror(errno));
  }
  if (!S_ISREG(info.st_mode)) {
    return Failure(IniFile::Status::kNotRegularFile, "not a regular file");
  }
  if (static_cast<unsigned long long>(info.st_size) > kMaxIniFileSize) {
    return Failure(IniFile::Status::kTooLarge, "larger than 1 MiB");
  }

  // O_NONBLOCK: should the file be swapped for a pipe after the check, the
  // open still returns at once.
  ScopedFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    return Failure(IniFile::Status::kUnreadable, std::strerror(errno));
  }
  // The path may have changed since stat. Checking the opened descriptor makes the type test apply
  // to what is actually read.
  if (fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return Failure(IniFile::Status::kNotRegularFile, "not a regular file");
  }

  std::string contents;
  // The limit is enforced again while reading because the file may grow after stat. Every
  // enumerator returns or breaks, so no default is needed.
  switch (ReadToEnd(fd.get(), kMaxIniFileSize, &contents)) {
    case ReadToEndResult::kRead:
      break;
    case ReadToEndResult::kFailed:
      return Failure(IniFile::Status::kUnreadable, std::strerror(errno));
    case ReadToEndResult::kTooLarge:
      return Failure(IniFile::Status::kTooLarge, "larger than 1 MiB");
  }

  IniFile file;
  file.status = IniFile::Status::kRead;
  file.data.Parse(contents);
  return file;
}

}  // namespace kiosk
