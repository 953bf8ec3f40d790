// Copyright 2026 The Tarnwell Kiosk Authors.

#include "src/shared/main_util.h"

namespace shared {

namespace {

// The switch that names the kind of a sub-process.
const char kProcessType[] = "type";
const char kZygoteProcess[] = "zygote";

}  // namespace

scoped_refptr<CefCommandLine> CreateCommandLine(const CefMainArgs& main_args) {
  scoped_refptr<CefCommandLine> command_line =
      CefCommandLine::CreateCommandLine();
  command_line->InitFromArgv(main_args.argc, main_args.argv);
  return command_line;
}

ProcessType GetProcessType(const scoped_refptr<CefCommandLine>& command_line) {
  if (!command_line->HasSwitch(kProcessType)) {
    return Browser;
  }
  const std::string type =
      command_line->GetSwitchValue(kProcessType).ToString();
  if (type == "renderer" || type == kZygoteProcess) {
    return Renderer;
  }
  return Other;
}

}  // namespace shared
