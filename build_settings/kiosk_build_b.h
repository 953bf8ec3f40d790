// Build settings of kiosk-build-b.

#ifndef BUILD_SETTINGS_KIOSK_BUILD_B_H_
#define BUILD_SETTINGS_KIOSK_BUILD_B_H_

#include <optional>
#include <string_view>

#include "build_settings/profile_types.h"
#include "kiosk_settings/challenge_keys.h"
#include "kiosk_settings/startup_urls.h"

// These macros must match kPlatformLockdown, kWindowListener and kProcessListing below;
// build_profile.h checks them with static_asserts. Of the three, only the code under process
// listing is compiled in.
#define KIOSK_PROFILE_PLATFORM_LOCKDOWN 0
#define KIOSK_PROFILE_WINDOW_LISTENER 0
#define KIOSK_PROFILE_PROCESS_LISTING 1

// Deployment B: the customer's assessment-programme server.
struct BuildProfile {
  static constexpr std::string_view kStartupURL = KIOSK_STARTUP_URL_BUILD_B;
  static constexpr std::string_view kDataFolderName = "Pellmoor";
  static constexpr std::string_view kVersionString = "v3.57.1";
  static constexpr std::string_view kCommitId = "#0145f1e";
  static constexpr unsigned kBuildNumber = 215;
  // Must stay equal to KIOSK_PROFILE_PLATFORM_LOCKDOWN, or build_profile.h fails to compile.
  static constexpr bool kPlatformLockdown = false;
  static constexpr bool kWindowListener = false;
  static constexpr bool kFocusEvents = false;
  static constexpr bool kFullscreenWindow = true;
  static constexpr build_settings::KeyFilter kKeyFilter =
      build_settings::KeyFilter::kNone;
  static constexpr bool kMinimizableWindow = false;
  // No remote debugging port is set in this profile.
  static constexpr std::optional<std::string_view> kRemoteDebuggingPort =
      std::nullopt;
  static constexpr bool kKioskEnabledReply = true;
  // Must stay equal to KIOSK_PROFILE_PROCESS_LISTING, the only one of the three macros set to 1
  // here.
  static constexpr bool kProcessListing = true;
  static constexpr bool kClearClipboardOnExit = true;
  static constexpr bool kUnknownVoiceResult = true;
  // Two different keys are used: one for the challenge and one for the answer.
  static constexpr build_settings::ChallengeKeys kChallengeKeys = {
      kiosk_settings::kChallengeKey, kiosk_settings::kAnswerKey};
};

#endif  // BUILD_SETTINGS_KIOSK_BUILD_B_H_
