// Copyright 2026 The Tarnwell Kiosk Authors.

#include "src/shared/main_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shared {
namespace {

// Takes the arguments by value so that arg.data() gives the non-const char* that CefMainArgs
// expects. These pointers stay valid while args lives, which covers the CreateCommandLine call.
// argv ends with a null pointer like a C argv, but argc counts only the real arguments.
scoped_refptr<CefCommandLine> CommandLineOf(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& arg : args) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);
  CefMainArgs main_args(static_cast<int>(args.size()), argv.data());
  return CreateCommandLine(main_args);
}

struct TypeCase {
  std::vector<std::string> args;
  ProcessType type;
};

// The type switch is matched exactly. Upper case or a trailing space gives Other, and so do an
// empty value or a bare "--type". Both renderer and zygote give Renderer, and other switches
// around the type switch do not matter.
TEST(GetProcessType, TellsTheProcessKindFromTheTypeSwitch) {
  const TypeCase kCases[] = {
      {{"kiosk"}, Browser},
      {{"kiosk", "--start-maximized", "--clearcache"}, Browser},
      {{"kiosk", "--type=renderer"}, Renderer},
      {{"kiosk", "--type=zygote"}, Renderer},
      {{"kiosk", "--lang=en", "--type=renderer", "--renderer-client-id=4"},
       Renderer},
      {{"kiosk", "--type=gpu-process"}, Other},
      {{"kiosk", "--type=utility"}, Other},
      {{"kiosk", "--type=Renderer"}, Other},
      {{"kiosk", "--type=renderer "}, Other},
      {{"kiosk", "--type="}, Other},
      {{"kiosk", "--type"}, Other},
      // After "--" nothing is a switch any more.
      {{"kiosk", "--", "--type=renderer"}, Browser},
  };
  for (const TypeCase& c : kCases) {
    // Joins the row's arguments with spaces so that a failing expectation names its row.
    std::string joined;
    for (const auto& arg : c.args) {
      joined += arg + " ";
    }
    EXPECT_EQ(GetProcessType(CommandLineOf(c.args)), c.type)
        << "args: " << joined;
  }
}

// The first argument becomes the program. Switches are read without their leading dashes, and only
// "page.html" remains as a plain argument.
TEST(CreateCommandLine, KeepsProgramSwitchesAndArguments) {
  scoped_refptr<CefCommandLine> command_line = CommandLineOf(
      {"/opt/kiosk/kiosk", "--start-maximized", "--lang=de", "page.html"});
  ASSERT_TRUE(command_line);
  EXPECT_EQ(command_line->GetProgram().ToString(), "/opt/kiosk/kiosk");
  EXPECT_TRUE(command_line->HasSwitch("start-maximized"));
  EXPECT_EQ(command_line->GetSwitchValue("lang").ToString(), "de");
  std::vector<CefString> arguments;
  command_line->GetArguments(arguments);
  ASSERT_EQ(arguments.size(), 1u);
  EXPECT_EQ(arguments[0].ToString(), "page.html");
}

}  // namespace
}  // namespace shared
