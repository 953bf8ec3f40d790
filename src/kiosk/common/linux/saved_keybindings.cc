// File format: a header line, then one record per key binding:
//   <schema> TAB <key> TAB <value length in bytes> TAB <value> LF
// The length lets a value hold any byte, line ends and tabs included.

#include "src/kiosk/common/linux/saved_keybindings.h"

#if KIOSK_PROFILE_PLATFORM_LOCKDOWN

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string_view>

#include "src/kiosk/common/file_descriptor.h"

namespace kiosk {

namespace {

constexpr std::string_view kHeader = "kiosk saved key bindings 1\n";
// Far more than 30 key bindings can take.
constexpr size_t kSizeLimit = 1 << 20;

// Takes the text up to the next |separator| from |text|.
bool TakeField(std::string_view* text,
               char separator,
               std::string_view* field) {
  const size_t end = text->find(separator);
  if (end == std::string_view::npos) {
    return false;
  }
  *field = text->substr(0, end);
  text->remove_prefix(end + 1);
  return true;
}

bool ParseRecords(std::string_view text,
                  std::vector<SavedKeybinding>* entries) {
  if (!text.starts_with(kHeader)) {
    return false;
  }
  text.remove_prefix(kHeader.size());
  while (!text.empty()) {
    std::string_view schema, key, length_text;
    if (!TakeField(&text, '\t', &schema) || !TakeField(&text, '\t', &key) ||
        !TakeField(&text, '\t', &length_text) || schema.empty() ||
        key.empty()) {
      return false;
    }
    size_t length = 0;
    const auto [end, error] = std::from_chars(
        length_text.data(), length_text.data() + length_text.size(), length);
    if (error != std::errc() ||
        end != length_text.data() + length_text.size() ||
        length >= text.size() || text[length] != '\n') {
      return false;
    }
    entries->push_back({std::string(schema), std::string(key),
                        std::string(text.substr(0, length))});
    text.remove_prefix(length + 1);
  }
  return true;
}

}  // namespace

SavedKeybindingsFile ReadSavedKeybindings(const std::string& path) {
  SavedKeybindingsFile file;
  ScopedFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (fd.get() < 0) {
    // No such file, or a folder on its path is missing or not a folder.
    file.status = (errno == ENOENT || errno == ENOTDIR)
                      ? SavedKeybindingsStatus::kAbsent
                      : SavedKeybindingsStatus::kUnreadable;
    return file;
  }
  file.status = SavedKeybindingsStatus::kUnreadable;
  struct stat info;
  if (fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<size_t>(info.st_size) > kSizeLimit) {
    return file;
  }
  std::string text;
  if (ReadToEnd(fd.get(), kSizeLimit, &text) != ReadToEndResult::kRead) {
    return file;
  }
  if (ParseRecords(text, &file.entries)) {
    file.status = SavedKeybindingsStatus::kRead;
  } else {
    file.entries.clear();
  }
  return file;
}

bool WriteSavedKeybindings(const std::string& path,
                           const std::vector<SavedKeybinding>& entries) {
  std::string text(kHeader);
  for (const SavedKeybinding& entry : entries) {
    text += entry.schema;
    text += '\t';
    text += entry.key;
    text += '\t';
    text += std::to_string(entry.value.size());
    text += '\t';
    text += entry.value;
    text += '\n';
  }

  const std::string temporary = path + ".new";
  ScopedFd fd(open(temporary.c_str(),
                   O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW,
                   0600));
  if (fd.get() < 0) {
    return false;
  }
  if (!WriteAll(fd.get(), text) || fsync(fd.get()) != 0 || !fd.Close() ||
      rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace kiosk

#endif  // KIOSK_PROFILE_PLATFORM_LOCKDOWN
