#ifndef CEF_RUNTIME_ENGINE_PROFILE_PERMISSIONS_H_
#define CEF_RUNTIME_ENGINE_PROFILE_PERMISSIONS_H_

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace runtime::engine {

// A browser without a permission handler shows no prompt and denies what a
// page asks for: device choosers (serial, USB, HID, Bluetooth), location,
// notifications, clipboard reading and the other requests that Chromium
// would ask the user about. Chromium keeps those answers as content settings
// of its profile; the runtime sets their defaults to "block" and drops every
// per-site answer before Chromium starts.

// The content settings that are always denied, by their profile names.
const std::vector<std::string>& DeniedContentSettings();

// `preferences` (the profile's preference file, any JSON value) with every
// denied setting blocked by default and without per-site exceptions. Other
// preferences stay as they were; a value that is not an object is replaced.
nlohmann::json WithPermissionsDenied(nlohmann::json preferences);

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_PROFILE_PERMISSIONS_H_
