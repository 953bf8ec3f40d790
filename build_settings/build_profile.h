// The BuildProfile of the program being compiled, chosen by the compile
// definition KIOSK_VARIANT_<program>.
//
// Besides the constants, each profile defines three macros, 0 or 1, for the
// code that a program without the setting must not contain at all:
//   KIOSK_PROFILE_PLATFORM_LOCKDOWN  (kPlatformLockdown)
//   KIOSK_PROFILE_WINDOW_LISTENER    (kWindowListener)
//   KIOSK_PROFILE_PROCESS_LISTING    (kProcessListing)
// Everything else reads the constants, with `if constexpr` where a branch
// calls code that only some programs have.

#ifndef BUILD_SETTINGS_BUILD_PROFILE_H_
#define BUILD_SETTINGS_BUILD_PROFILE_H_

#if defined(KIOSK_VARIANT_LINUX) + defined(KIOSK_VARIANT_BUILD_A) +        \
        defined(KIOSK_VARIANT_BUILD_B) + defined(KIOSK_VARIANT_BUILD_C) != \
    1
#error "Define exactly one of KIOSK_VARIANT_LINUX, _BUILD_A, _BUILD_B, _BUILD_C"
#endif

#if defined(KIOSK_VARIANT_LINUX)
#include "build_settings/kiosk_linux.h"
#elif defined(KIOSK_VARIANT_BUILD_A)
#include "build_settings/kiosk_build_a.h"
#elif defined(KIOSK_VARIANT_BUILD_B)
#include "build_settings/kiosk_build_b.h"
#elif defined(KIOSK_VARIANT_BUILD_C)
#include "build_settings/kiosk_build_c.h"
#endif

static_assert(BuildProfile::kPlatformLockdown ==
              (KIOSK_PROFILE_PLATFORM_LOCKDOWN == 1));
static_assert(BuildProfile::kWindowListener ==
              (KIOSK_PROFILE_WINDOW_LISTENER == 1));
static_assert(BuildProfile::kProcessListing ==
              (KIOSK_PROFILE_PROCESS_LISTING == 1));

#endif  // BUILD_SETTINGS_BUILD_PROFILE_H_
