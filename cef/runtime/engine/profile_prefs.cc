/*
 * Rewrites Default/Preferences under a user data folder. The existing file, if any, is read and
 * passed through WithPermissionsDenied; printing and the download prompt are then switched off.
 * The result is written to a temporary file in the same folder and renamed over the original.
 */
#include "runtime/engine/profile_prefs.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "runtime/engine/profile_permissions.h"

namespace runtime::engine {

using nlohmann::json;

bool WriteProfilePreferences(const std::string& user_data_dir,
                             std::string* error) {
  const std::filesystem::path folder =
      std::filesystem::path(user_data_dir) / "Default";
  const std::filesystem::path file = folder / "Preferences";
  std::error_code code;
  // The error from create_directories is not checked here. A folder that cannot be made shows up
  // when the temporary file fails to open for writing.
  std::filesystem::create_directories(folder, code);

  json prefs = json::object();
  if (std::ifstream in(file); in) {
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, text that does not parse yields a discarded value.
    // WithPermissionsDenied then replaces it with an empty object, so all old preferences in such
    // a file are lost.
    prefs = json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  }
  prefs = WithPermissionsDenied(std::move(prefs));
  for (const char* section : {"printing", "download"}) {
    // A non-object value is replaced first, because the key assignments below would throw on it.
    if (!prefs[section].is_object()) {
      prefs[section] = json::object();
    }
  }
  prefs["printing"]["enabled"] = false;
  prefs["download"]["prompt_for_download"] = false;

  // Written beside the file and renamed over it: a crash in between leaves
  // the old file whole.
  const std::filesystem::path temp = folder / "Preferences.runtime-tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    // The replace handler writes invalid UTF-8 in strings as replacement characters instead of
    // throwing.
    out << prefs.dump(-1, ' ', false, json::error_handler_t::replace);
    out.close();
    // Tested after close, so a failed final flush also counts as a failed write.
    if (!out) {
      *error = "cannot write " + temp.string();
      std::filesystem::remove(temp, code);
      return false;
    }
  }
  std::filesystem::rename(temp, file, code);
  if (code) {
    *error = "cannot replace " + file.string() + ": " + code.message();
    // The leftover temporary file is removed; the original file stays as it was.
    std::filesystem::remove(temp, code);
    return false;
  }
  return true;
}

}  // namespace runtime::engine
