// Build settings of kiosk-build-c.

#ifndef BUILD_SETTINGS_KIOSK_BUILD_C_H_
#define BUILD_SETTINGS_KIOSK_BUILD_C_H_

#include <optional>
#include <string_view>

#include "build_settings/profile_types.h"
#include "kiosk_settings/challenge_keys.h"
#include "kiosk_settings/startup_urls.h"

// All three macros are 0, so none of the code they guard is compiled into this program. They must
// match the bool constants below, which build_profile.h checks with static_asserts.
#define KIOSK_PROFILE_PLATFORM_LOCKDOWN 0
#define KIOSK_PROFILE_WINDOW_LISTENER 0
#define KIOSK_PROFILE_PROCESS_LISTING 0

// Build C: the maker's release server, with the debugging aids. The challenge
// key serves both steps of the challenge-response.
struct BuildProfile {
  static constexpr std::string_view kStartupURL = KIOSK_STARTUP_URL_BUILD_C;
  static constexpr std::string_view kDataFolderName = "Velmora Core";
  static constexpr std::string_view kVersionString = "v3.55.12";
  static constexpr std::string_view kCommitId = "#e7639b8";
  static constexpr unsigned kBuildNumber = 227;
  static constexpr bool kPlatformLockdown = false;
  static constexpr bool kWindowListener = false;
  static constexpr bool kFocusEvents = false;
  // The window is not fullscreen and, as kMinimizableWindow below says, can be minimized.
  static constexpr bool kFullscreenWindow = false;
  static constexpr build_settings::KeyFilter kKeyFilter =
      build_settings::KeyFilter::kDeveloperTools;
  static constexpr bool kMinimizableWindow = true;
  static constexpr std::optional<std::string_view> kRemoteDebuggingPort =
      "9222";
  static constexpr bool kKioskEnabledReply = false;
  // Must stay equal to KIOSK_PROFILE_PROCESS_LISTING, which is 0 here.
  static constexpr bool kProcessListing = false;
  static constexpr bool kClearClipboardOnExit = false;
  static constexpr bool kUnknownVoiceResult = true;
  static constexpr build_settings::ChallengeKeys kChallengeKeys = {
      kiosk_settings::kChallengeKey, kiosk_settings::kChallengeKey};
};

#endif  // BUILD_SETTINGS_KIOSK_BUILD_C_H_
