// Types of the build-time settings that tell the kiosk programs apart.

#ifndef BUILD_SETTINGS_PROFILE_TYPES_H_
#define BUILD_SETTINGS_PROFILE_TYPES_H_

#include <array>

namespace build_settings {

// Which key events the key filter swallows before the page sees them.
enum class KeyFilter {
  kLockdown,        // window-switching, closing and capture keys
  kNone,            // nothing is swallowed
  kDeveloperTools,  // Ctrl+Shift+I opens the developer tools
};

// The two AES-256 keys of the challenge-response.
struct ChallengeKeys {
  // Decrypts the challenge.
  std::array<unsigned char, 32> challenge_key;
  // Encrypts the answer.
  std::array<unsigned char, 32> answer_key;
};

}  // namespace build_settings

#endif  // BUILD_SETTINGS_PROFILE_TYPES_H_
