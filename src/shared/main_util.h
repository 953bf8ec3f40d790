// Copyright 2026 The Tarnwell Kiosk Authors.
// Command line and process type of the running executable.

#ifndef SRC_SHARED_MAIN_UTIL_H_
#define SRC_SHARED_MAIN_UTIL_H_

#include "include/cef_command_line.h"

namespace shared {

// The kind of process this executable runs as, told by its "type" switch.
enum ProcessType {
  Browser = 0,
  Renderer = 1,
  Other = 2,
};

// A new CEF command line filled from the process arguments.
scoped_refptr<CefCommandLine> CreateCommandLine(const CefMainArgs& main_args);

// Browser without a "type" switch; Renderer for "renderer" and "zygote";
// Other for any other value, the empty one included.
ProcessType GetProcessType(const scoped_refptr<CefCommandLine>& command_line);

}  // namespace shared

#endif  // SRC_SHARED_MAIN_UTIL_H_
