// Copyright 2026 The Tarnwell Kiosk Authors.

#include "src/kiosk/alloy_style.h"

#include "include/cef_command_line.h"

namespace shared {

bool IsAlloyStyleEnabled() {
  // The lambda runs only on the first call; a missing global command line counts as the switch
  // being absent.
  static const bool enabled = [] {
    scoped_refptr<CefCommandLine> command_line =
        CefCommandLine::GetGlobalCommandLine();
    return command_line && command_line->HasSwitch("use-alloy-style");
  }();
  return enabled;
}

}  // namespace shared
