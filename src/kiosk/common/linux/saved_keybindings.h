// The file that keeps the user's own desktop key bindings while the kiosk
// has them switched off, so that a kiosk that ends without restoring them
// (a crash, a kill) leaves them to be written back by its next start.

#ifndef SRC_KIOSK_COMMON_LINUX_SAVED_KEYBINDINGS_H_
#define SRC_KIOSK_COMMON_LINUX_SAVED_KEYBINDINGS_H_

#include "build_settings/build_profile.h"

#if KIOSK_PROFILE_PLATFORM_LOCKDOWN

#include <string>
#include <vector>

namespace kiosk {

// Name of the file in the app-data folder.
inline constexpr char kSavedKeybindingsFileName[] = "saved-keybindings";

struct SavedKeybinding {
  std::string schema;
  std::string key;
  std::string value;  // as gsettings printed it
};

enum class SavedKeybindingsStatus {
  kAbsent,      // no file: the last run restored everything
  kRead,        // the file was read whole
  kUnreadable,  // a file is there but cannot be read or is malformed
};

struct SavedKeybindingsFile {
  SavedKeybindingsStatus status = SavedKeybindingsStatus::kAbsent;
  std::vector<SavedKeybinding> entries;
};

SavedKeybindingsFile ReadSavedKeybindings(const std::string& path);

// Replaces the file at |path| with |entries| as one step: a reader sees the
// old file or the new one, never a part. False when it could not be written.
bool WriteSavedKeybindings(const std::string& path,
                           const std::vector<SavedKeybinding>& entries);

}  // namespace kiosk

#endif  // KIOSK_PROFILE_PLATFORM_LOCKDOWN

#endif  // SRC_KIOSK_COMMON_LINUX_SAVED_KEYBINDINGS_H_
