// Build settings of kiosk-linux.

#ifndef BUILD_SETTINGS_KIOSK_LINUX_H_
#define BUILD_SETTINGS_KIOSK_LINUX_H_

#include <optional>
#include <string_view>

#include "build_settings/profile_types.h"
#include "kiosk_settings/challenge_keys.h"
#include "kiosk_settings/startup_urls.h"

// Compile-time settings of the Linux lockdown kiosk build. The macros serve preprocessor
// conditionals, and BuildProfile gives the same choices as constexpr members for ordinary code.
// Each macro set to 1 here (platform lockdown, window listener, process listing) has a matching
// true flag in BuildProfile, so each pair must change together.
#define KIOSK_PROFILE_PLATFORM_LOCKDOWN 1
#define KIOSK_PROFILE_WINDOW_LISTENER 1
#define KIOSK_PROFILE_PROCESS_LISTING 1

// The lockdown program.
struct BuildProfile {
  static constexpr std::string_view kStartupURL = KIOSK_STARTUP_URL_LINUX;
  static constexpr std::string_view kDataFolderName = "Harrowby";
  static constexpr std::string_view kVersionString = "v3.55.12";
  static constexpr std::string_view kCommitId = "#0b3c052";
  static constexpr unsigned kBuildNumber = 224;
  static constexpr bool kPlatformLockdown = true;
  static constexpr bool kWindowListener = true;
  static constexpr bool kFocusEvents = true;
  static constexpr bool kFullscreenWindow = true;
  static constexpr build_settings::KeyFilter kKeyFilter =
      build_settings::KeyFilter::kLockdown;
  static constexpr bool kMinimizableWindow = false;
  // std::nullopt means no remote debugging port is set; a profile that wants one gives the port as
  // text.
  static constexpr std::optional<std::string_view> kRemoteDebuggingPort =
      std::nullopt;
  static constexpr bool kKioskEnabledReply = true;
  static constexpr bool kProcessListing = true;
  static constexpr bool kClearClipboardOnExit = true;
  static constexpr bool kUnknownVoiceResult = false;
  // Filled in field order, so the first key becomes challenge_key (decrypts) and the second
  // becomes answer_key (encrypts).
  static constexpr build_settings::ChallengeKeys kChallengeKeys = {
      kiosk_settings::kChallengeKey, kiosk_settings::kAnswerKey};
};

#endif  // BUILD_SETTINGS_KIOSK_LINUX_H_
