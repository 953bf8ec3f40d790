#include "runtime/engine/profile_prefs.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace runtime::engine {

bool WriteProfilePreferences(const std::string& user_data_dir) {
  const std::filesystem::path folder =
      std::filesystem::path(user_data_dir) / "Default";
  const std::filesystem::path file = folder / "Preferences";
  std::error_code error;
  std::filesystem::create_directories(folder, error);

  nlohmann::json prefs = nlohmann::json::object();
  {
    std::ifstream in(file);
    if (in) {
      std::stringstream text;
      text << in.rdbuf();
      prefs = nlohmann::json::parse(text.str(), nullptr, false);
      if (!prefs.is_object()) {
        prefs = nlohmann::json::object();
      }
    }
  }
  for (const char* section : {"printing", "download"}) {
    if (!prefs[section].is_object()) {
      prefs[section] = nlohmann::json::object();
    }
  }
  prefs["printing"]["enabled"] = false;
  prefs["download"]["prompt_for_download"] = false;

  const std::filesystem::path temp = folder / "Preferences.runtime-tmp";
  {
    std::ofstream out(temp, std::ios::trunc);
    out << prefs.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (!out) {
      return false;
    }
  }
  std::filesystem::rename(temp, file, error);
  return !error;
}

}  // namespace runtime::engine
