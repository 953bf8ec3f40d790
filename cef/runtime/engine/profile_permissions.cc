/*
 * Blocks each content setting named in DeniedContentSettings in a profile's preference JSON.
 * WithPermissionsDenied takes the preferences by value and makes sure that the profile,
 * default_content_setting_values, content_settings and exceptions values are objects. It then sets
 * each name's default to the block value and erases that name's per-site exceptions.
 */
#include "runtime/engine/profile_permissions.h"

namespace runtime::engine {

using nlohmann::json;

namespace {

// Chromium's value for a blocked content setting.
constexpr int kContentSettingBlock = 2;

// Replaces the value at `key` with an empty object unless it is one.
json& ObjectAt(json& parent, const char* key) {
  // operator[] inserts null for a missing key. A null, number, string or array found there is
  // replaced, and its old contents are lost.
  json& child = parent[key];
  if (!child.is_object()) {
    child = json::object();
  }
  return child;
}

}  // namespace

const std::vector<std::string>& DeniedContentSettings() {
  // Built once, on first call, and returned by reference for the life of the program.
  static const std::vector<std::string> kDenied = {
      // Device choosers.
      "serial_guard",
      "usb_guard",
      "hid_guard",
      "bluetooth_guard",
      "bluetooth_scanning",
      "smart_card_guard",
      // Permission prompts.
      "geolocation",
      "notifications",
      "clipboard",
      "midi",
      "midi_sysex",
      "idle_detection",
      "local_fonts",
      "window_placement",
      "storage_access",
      "top_level_storage_access",
      "ar",
      "vr",
      "hand_tracking",
      "camera_pan_tilt_zoom",
      "captured_surface_control",
      "payment_handler",
      "web_app_installation",
      "local_network_access",
      "local_network",
      "loopback_network",
  };
  return kDenied;
}

json WithPermissionsDenied(json preferences) {
  if (!preferences.is_object()) {
    preferences = json::object();
  }
  // For example, {"profile": 5} becomes a profile holding the defaults and an empty exceptions
  // object. Erasing a name that has no exception does nothing.
  json& profile = ObjectAt(preferences, "profile");
  json& defaults = ObjectAt(profile, "default_content_setting_values");
  json& settings = ObjectAt(profile, "content_settings");
  json& exceptions = ObjectAt(settings, "exceptions");
  for (const std::string& name : DeniedContentSettings()) {
    defaults[name] = kContentSettingBlock;
    exceptions.erase(name);
  }
  return preferences;
}

}  // namespace runtime::engine
