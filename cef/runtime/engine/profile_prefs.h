#ifndef CEF_RUNTIME_ENGINE_PROFILE_PREFS_H_
#define CEF_RUNTIME_ENGINE_PROFILE_PREFS_H_

#include <string>

namespace runtime::engine {

// Sets, in the preferences of Chromium's profile under `user_data_dir`,
// what an embedder without a permission, print or download handler gets:
// permission requests and device choosers denied (WithPermissionsDenied),
// printing switched off (no print preview, no system dialog) and no
// download prompt. Other preferences are kept; a file that is not JSON is
// replaced. False (and `error` set) when the file cannot be written.
bool WriteProfilePreferences(const std::string& user_data_dir,
                             std::string* error);

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_PROFILE_PREFS_H_
