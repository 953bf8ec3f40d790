// Copyright 2026 The Tarnwell Kiosk Authors.
// The browser application and the client, as far as they act without a
// browser engine behind them.

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "include/cef_command_line.h"
#include "src/kiosk/browser_app.h"
#include "src/kiosk/client.h"
#include "src/shared/app_factory.h"

namespace kiosk {
namespace {

// Returns the whole argv, program name first, so both the order and the absence of extra arguments
// get compared.
std::vector<std::string> Switches(scoped_refptr<CefCommandLine> command_line) {
  std::vector<std::string> names;
  CefCommandLine::ArgumentList argv;
  command_line->GetArgv(argv);
  for (const CefString& arg : argv) {
    names.push_back(arg.ToString());
  }
  return names;
}

TEST(BrowserAppTest, AppendsTheBrowserSwitchesInOrderForTheBrowserOnly) {
  scoped_refptr<BrowserApp> app = new BrowserApp();

  scoped_refptr<CefCommandLine> browser = CefCommandLine::CreateCommandLine();
  browser->SetProgram("kiosk");
  // An empty process type stands for the browser process, the only one that gets the switches.
  app->OnBeforeCommandLineProcessing("", browser);
  EXPECT_EQ(Switches(browser),
            (std::vector<std::string>{
                "kiosk", "--use-native", "--use-alloy-style",
                "--enable-media-stream", "--enable-speech-input",
                "--use-fake-ui-for-media-stream", "--kiosk"}));

  // Each subprocess type must leave the command line exactly as created.
  for (const char* type : {"renderer", "gpu-process", "zygote"}) {
    scoped_refptr<CefCommandLine> sub = CefCommandLine::CreateCommandLine();
    sub->SetProgram("kiosk");
    app->OnBeforeCommandLineProcessing(type, sub);
    EXPECT_EQ(Switches(sub), std::vector<std::string>{"kiosk"}) << type;
  }
}

// The display is created only with the browser context, so before it GetDisplay answers null. The
// app acts as its own browser-process handler, and answering true to a relaunch means the app
// handles it.
TEST(BrowserAppTest, HasNoDisplayBeforeTheContextAndAnswersARelaunch) {
  scoped_refptr<BrowserApp> app = new BrowserApp();
  EXPECT_EQ(app->GetDisplay(), nullptr);
  EXPECT_EQ(app->GetBrowserProcessHandler().get(),
            static_cast<CefBrowserProcessHandler*>(app.get()));
  EXPECT_TRUE(app->OnAlreadyRunningAppRelaunch(
      CefCommandLine::CreateCommandLine(), "/"));
  // The listener finds the display through the interface it knows.
  scoped_refptr<CefApp> as_cef_app = app;
  // The cast through the CefApp pointer must reach the same KioskApp subobject that a static cast
  // gives.
  EXPECT_EQ(dynamic_cast<KioskApp*>(as_cef_app.get()),
            static_cast<KioskApp*>(app.get()));
}

// Neither a virtual nor an accessible destructor on KioskApp means code cannot compile a delete
// through that interface.
TEST(BrowserAppTest, TheListenersInterfaceIsNeverDeletedThroughIt) {
  // The application is freed through CEF's reference counting alone.
  EXPECT_FALSE(std::has_virtual_destructor_v<KioskApp>);
  EXPECT_FALSE(std::is_destructible_v<KioskApp>);
  EXPECT_TRUE(std::has_virtual_destructor_v<BrowserApp>);
}

// Called twice to show a repeated call also gives no app. The renderer app supplies a
// render-process handler but no browser-process handler.
TEST(AppFactoriesTest, OtherProcessesRunWithCefDefaults) {
  EXPECT_FALSE(shared::CreateOtherProcessApp());
  EXPECT_FALSE(shared::CreateOtherProcessApp());
  scoped_refptr<CefApp> renderer = shared::CreateRendererProcessApp();
  ASSERT_TRUE(renderer);
  EXPECT_TRUE(renderer->GetRenderProcessHandler());
  EXPECT_FALSE(renderer->GetBrowserProcessHandler());
}

// GetViewRect ignores the incoming rectangle and always answers 1x1 at the origin. OnBeforePopup
// returning true cancels the popup, so no second window opens.
TEST(ClientTest, EitherRoleKeepsTheKioskOneWindowAndRendersOffscreenSmall) {
  for (const char* role : {kMainBrowserRole, kTestMonitorBrowserRole}) {
    scoped_refptr<Client> client = new Client(role, "https://example.test/");
    CefRect rect(5, 6, 700, 800);
    client->GetViewRect(nullptr, rect);
    EXPECT_EQ(rect, CefRect(0, 0, 1, 1)) << role;

    CefWindowInfo window_info;
    scoped_refptr<CefClient> popup_client;
    CefBrowserSettings settings;
    scoped_refptr<CefDictionaryValue> extra_info;
    bool no_javascript_access = false;
    EXPECT_TRUE(client->OnBeforePopup(
        nullptr, nullptr, 1, "https://example.test/popup", "",
        CEF_WOD_NEW_FOREGROUND_TAB, true, CefPopupFeatures(), window_info,
        popup_client, settings, extra_info, &no_javascript_access))
        << role;

    // Every handler getter answers with the client itself.
    EXPECT_EQ(client->GetRequestHandler().get(),
              static_cast<CefRequestHandler*>(client.get()));
    EXPECT_EQ(client->GetRenderHandler().get(),
              static_cast<CefRenderHandler*>(client.get()));
    EXPECT_EQ(client->GetContextMenuHandler().get(),
              static_cast<CefContextMenuHandler*>(client.get()));
    // Default handling is left on, and the client itself is the resource-request handler for every
    // request.
    bool disable_default_handling = false;
    EXPECT_EQ(
        client
            ->GetResourceRequestHandler(nullptr, nullptr, nullptr, true, false,
                                        "", disable_default_handling)
            .get(),
        static_cast<CefResourceRequestHandler*>(client.get()));
    EXPECT_FALSE(disable_default_handling);
  }
}

// With no main browser created, neither role nor an empty role answers a renderer message.
// OnBeforeBrowse returning false lets navigation go on.
TEST(ClientTest, NoRouterAnswersProcessMessagesOutsideTheMainBrowsersLife) {
  scoped_refptr<CefProcessMessage> message =
      CefProcessMessage::Create("cefQueryMsg");
  for (const char* role : {kMainBrowserRole, kTestMonitorBrowserRole, ""}) {
    scoped_refptr<Client> client = new Client(role, "");
    EXPECT_FALSE(client->OnProcessMessageReceived(nullptr, nullptr,
                                                  PID_RENDERER, message))
        << role;
    EXPECT_FALSE(client->OnBeforeBrowse(nullptr, nullptr, nullptr, true, false))
        << role;
  }
}

}  // namespace
}  // namespace kiosk
