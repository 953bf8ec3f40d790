#ifndef CEF_RUNTIME_ENGINE_CHROMIUM_ARGUMENTS_H_
#define CEF_RUNTIME_ENGINE_CHROMIUM_ARGUMENTS_H_

#include <string>
#include <vector>

namespace runtime::engine {

// The page of a new app window, before it is given the browser's URL.
inline constexpr char kPlaceholderUrl[] = "data:text/html,";

// The Chromium program to start: $CEF_RUNTIME_CHROMIUM when set, else the
// packaged one.
std::string ChromiumExecutable();

// Chromium's command line for the runtime: the DevTools pipe, the profile in
// `user_data_dir`, the switches the application set on the global command
// line (less those only CEF or the runtime itself understand), the X class
// of its windows (`program_name`) and an app window showing `app_url`.
std::vector<std::string> ChromiumArguments(const std::string& user_data_dir,
                                           const std::string& program_name,
                                           const std::string& app_url);

// Chromium's environment: it keeps its crash reports, and whatever it would
// put in its default profile folder, under the program's cache folder.
std::vector<std::string> ChromiumEnvironment(const std::string& cache_path);

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_CHROMIUM_ARGUMENTS_H_
