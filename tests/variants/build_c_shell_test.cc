// Copyright 2026 The Tarnwell Kiosk Authors.
// The shell of kiosk-build-c, as far as it acts without a browser engine:
// the remote-debugging switch after the browser switches, for the browser
// process only, a main window that may be minimised, and the default file
// dialogs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/cef_command_line.h"
#include "src/kiosk/browser_app.h"
#include "src/kiosk/client.h"
#include "src/kiosk/window_delegates.h"

namespace kiosk {
namespace {

std::vector<std::string> Argv(scoped_refptr<CefCommandLine> command_line) {
  std::vector<std::string> words;
  CefCommandLine::ArgumentList argv;
  command_line->GetArgv(argv);
  for (const CefString& word : argv) {
    words.push_back(word.ToString());
  }
  return words;
}

TEST(BuildCShellTest, BrowserProcessGetsTheDebuggingPortLast) {
  scoped_refptr<BrowserApp> app = new BrowserApp();
  scoped_refptr<CefCommandLine> browser = CefCommandLine::CreateCommandLine();
  browser->SetProgram("kiosk-build-c");
  app->OnBeforeCommandLineProcessing("", browser);
  EXPECT_EQ(
      Argv(browser),
      (std::vector<std::string>{
          "kiosk-build-c", "--use-native", "--use-alloy-style",
          "--enable-media-stream", "--enable-speech-input",
          "--use-fake-ui-for-media-stream", "--remote-debugging-port=9222"}));
  EXPECT_EQ(browser->GetSwitchValue("remote-debugging-port").ToString(),
            "9222");
}

TEST(BuildCShellTest, SubProcessesGetNoSwitch) {
  scoped_refptr<BrowserApp> app = new BrowserApp();
  for (const char* type : {"renderer", "gpu-process", "zygote", "utility"}) {
    scoped_refptr<CefCommandLine> sub = CefCommandLine::CreateCommandLine();
    sub->SetProgram("kiosk-build-c");
    app->OnBeforeCommandLineProcessing(type, sub);
    EXPECT_EQ(Argv(sub), std::vector<std::string>{"kiosk-build-c"}) << type;
  }
}

TEST(BuildCShellTest, MainWindowCanBeMinimized) {
  scoped_refptr<KioskWindowDelegate> delegate =
      new KioskWindowDelegate(nullptr);
  EXPECT_TRUE(delegate->CanMinimize(nullptr));
}

TEST(BuildCShellTest, FileDialogsAreLeftToTheDefaultDialog) {
  scoped_refptr<Client> client =
      new Client(kMainBrowserRole, "https://example.test/");
  EXPECT_FALSE(client->GetDialogHandler());
}

}  // namespace
}  // namespace kiosk
