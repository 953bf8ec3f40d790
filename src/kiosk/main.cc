// Copyright 2026 The Tarnwell Kiosk Authors.

#include "src/shared/main.h"
#include "build_settings/build_profile.h"

// The build links the entry with the window-event listener (compiled with
// KIOSK_WINDOW_LISTENER=1) into exactly the programs whose profile has
// kWindowListener on, and the generic entry into the others.
#if KIOSK_WINDOW_LISTENER + 0 != KIOSK_PROFILE_WINDOW_LISTENER
#error "This program's entry does not match its kWindowListener setting"
#endif

int main(int argc, char* argv[]) {
  return shared::main(argc, argv);
}
