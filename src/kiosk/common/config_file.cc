/*
 * Builds the kiosk's settings from an optional INI file read through kiosk::ReadIniFile. The
 * storage folder is taken from Paths/CacheDir, or from the app-data directory when CacheDir is
 * empty. AACWhitelist/ApplicationIds is split on commas into ids trimmed of blanks. A missing or
 * unreadable file is treated like an empty one; only the unreadable kinds are logged.
 */
#include "src/kiosk/common/config_file.h"

#include <filesystem>
#include <sstream>
#include <string_view>

#include "include/base/cef_logging.h"
#include "src/kiosk/common/ini_reader.h"

namespace {

constexpr std::string_view kBlanks = " \t";

std::string TrimBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(kBlanks);
  // A piece of only blanks and tabs becomes an empty id; it is kept, not dropped.
  if (first == std::string::npos) {
    return {};
  }
  const size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

}  // namespace

ConfigFile::ConfigFile() = default;

ConfigFile::ConfigFile(const std::string& config_path,
                       const std::string& app_data_directory) {
  kiosk::IniData ini;
  // With no path, the INI data stays empty, so the storage folder falls back to the app-data
  // directory.
  if (!config_path.empty()) {
    kiosk::IniFile file = kiosk::ReadIniFile(config_path);
    switch (file.status) {
      case kiosk::IniFile::Status::kRead:
        ini = std::move(file.data);
        break;
      case kiosk::IniFile::Status::kMissing:
        break;
      case kiosk::IniFile::Status::kNotRegularFile:
      case kiosk::IniFile::Status::kTooLarge:
      case kiosk::IniFile::Status::kUnreadable:
        VLOG(0) << "config file ignored: " << config_path << ": " << file.error;
        break;
    }
  }

  const std::string cache_dir = ini.Get("Paths", "CacheDir");
  const std::filesystem::path base =
      cache_dir.empty() ? std::filesystem::path(app_data_directory)
                        : std::filesystem::path(cache_dir);
  // For example, a CacheDir of /srv/cache gives /srv/cache/storage.
  localStorageDirectory_ = (base / "storage").string();

  const std::string ids = ini.Get("AACWhitelist", "ApplicationIds");
  if (ids.empty()) {
    return;
  }
  std::istringstream stream(ids);
  std::string piece;
  // For example, "a, b,c" gives "a", "b" and "c". A trailing comma adds no empty id, because
  // getline yields no final empty piece.
  while (std::getline(stream, piece, ',')) {
    aacApplicationIds_.push_back(TrimBlanks(piece));
  }
}

ConfigFile::ConfigFile(const ConfigFile&) = default;
ConfigFile::ConfigFile(ConfigFile&&) = default;
ConfigFile& ConfigFile::operator=(const ConfigFile&) = default;
ConfigFile& ConfigFile::operator=(ConfigFile&&) = default;
ConfigFile::~ConfigFile() = default;
