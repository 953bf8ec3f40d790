/*
 * Builds the command line and environment for the Chromium child; the functions share no state.
 * ChromiumExecutable chooses the binary, treating an empty override as unset. ChromiumArguments
 * puts the runtime's fixed switches first, then copies each switch of the global CefCommandLine
 * that is not in kConsumedSwitches, and puts --app last. ChromiumEnvironment points Chromium's
 * crash dumps and config folder into the cache folder.
 */
#include "runtime/engine/chromium_arguments.h"

#include <stdlib.h>
#include <unistd.h>

#include "include/cef_command_line.h"
#include "runtime/engine/chromium_process.h"

namespace runtime::engine {

namespace {

// Switches that only mean something to CEF itself, or that the runtime sets.
constexpr const char* kConsumedSwitches[] = {
    "use-alloy-style",
    "use-native",
    "enable-speech-input",
    "type",
    "user-data-dir",
    "remote-debugging-pipe",
    "app",
    "no-startup-window",
    "single-process",
    "no-zygote",
    "enable-logging",
    "v",
    "lang",
    "disable-gpu-compositing-for-test",
};

// Exact, case-sensitive comparison against names without leading dashes, as GetSwitches gives
// them: lang is dropped, lang-x is kept.
bool IsConsumed(const std::string& name) {
  for (const char* consumed : kConsumedSwitches) {
    if (name == consumed) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::string ChromiumExecutable() {
  const char* executable_override = getenv("CEF_RUNTIME_CHROMIUM");
  return executable_override && *executable_override
             ? executable_override
             : ChromiumProcess::kDefaultExecutable;
}

std::vector<std::string> ChromiumArguments(const std::string& user_data_dir,
                                           const std::string& program_name,
                                           const std::string& app_url) {
  std::vector<std::string> args = {
      "--remote-debugging-pipe",
      "--user-data-dir=" + user_data_dir,
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-component-update",
      "--disable-sync",
      "--disable-background-networking",
      "--enable-unsafe-extension-debugging",
      "--ozone-platform=x11",
      "--password-store=basic",
      "--hide-crash-restore-bubble",
      "--disable-auto-reload",
      // Chromium's life is ours to end (CefShutdown), not its last
      // window's.
      "--keep-alive-for-test",
      // The class part of WM_CLASS of Chromium's windows.
      "--class=" + program_name,
  };
  // Only when the effective user id is root.
  if (geteuid() == 0) {
    args.push_back("--no-sandbox");
    args.push_back("--test-type");
  }
  if (CefRefPtr<CefCommandLine> command_line =
          CefCommandLine::GetGlobalCommandLine()) {
    CefCommandLine::SwitchMap switches;
    command_line->GetSwitches(switches);
    for (const auto& [name, value] : switches) {
      std::string key = name.ToString();
      if (key.empty() || IsConsumed(key)) {
        continue;
      }
      std::string text = value.ToString();
      // A switch proxy-server with value a:1 becomes --proxy-server=a:1; a switch with no value
      // becomes just --name.
      args.push_back(text.empty() ? "--" + key : "--" + key + "=" + text);
    }
  }
  // Appended after every copied switch.
  args.push_back("--app=" + app_url);
  return args;
}

std::vector<std::string> ChromiumEnvironment(const std::string& cache_path) {
  // For cache_path /c this gives /c/Crash Reports and /c/ChromiumConfig.
  return {"BREAKPAD_DUMP_LOCATION=" + cache_path + "/Crash Reports",
          "CHROME_CONFIG_HOME=" + cache_path + "/ChromiumConfig"};
}

}  // namespace runtime::engine
