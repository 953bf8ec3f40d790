// Copyright 2026 The Tarnwell Kiosk Authors.
// The life and close of the kiosk's two browsers, driven on browsers that
// live in the test alone.

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "src/kiosk/client.h"
#include "src/kiosk/common/kiosk_helper.h"
#include "src/shared/client_manager.h"
#include "support/fake_browser.h"

namespace kiosk {
namespace {

using testing_support::FakeBrowser;

// The two browsers of the kiosk with their clients and the browser list of
// the process entry, without a desktop: the kiosk mode and the clipboard
// clearing find no display, and HOME is a folder of the test.
class BrowserLifeTest : public testing::Test {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    home_ = std::filesystem::temp_directory_path() /
            ("kiosk-shell-home-" + std::to_string(getpid()));
    std::filesystem::create_directories(home_);
    setenv("HOME", home_.c_str(), 1);
    SetMainBrowser(nullptr);
    SetTestMonitorBrowser(nullptr);
  }
  void TearDown() override {
    SetMainBrowser(nullptr);
    SetTestMonitorBrowser(nullptr);
    std::filesystem::remove_all(home_);
  }

  // Whether the list holds |browser|, told by the close requests that the
  // list sends to every browser it holds (the fakes only count them).
  bool Listed(const scoped_refptr<FakeBrowser>& browser) {
    std::map<int, int> before;
    for (const auto& fake : {main_browser_, hidden_browser_}) {
      before[fake->GetIdentifier()] = fake->fake_host()->close_requests();
    }
    manager_.CloseAllBrowsers(false);
    for (const auto& fake : {main_browser_, hidden_browser_}) {
      asked_by_list_[fake->GetIdentifier()] +=
          fake->fake_host()->close_requests() - before[fake->GetIdentifier()];
    }
    return browser->fake_host()->close_requests() >
           before[browser->GetIdentifier()];
  }
  // The close requests that did not come from Listed().
  int CloseRequestsByTheKiosk(const scoped_refptr<FakeBrowser>& browser) {
    return browser->fake_host()->close_requests() -
           asked_by_list_[browser->GetIdentifier()];
  }

  std::map<int, int> asked_by_list_;
  std::filesystem::path home_;
  shared::ClientManager manager_;
  scoped_refptr<FakeBrowser> main_browser_ = new FakeBrowser(1);
  scoped_refptr<FakeBrowser> hidden_browser_ = new FakeBrowser(2);
  scoped_refptr<Client> main_client_ =
      new Client(kMainBrowserRole, "https://example.test/student");
  scoped_refptr<Client> hidden_client_ =
      new Client(kTestMonitorBrowserRole, "http://testmonitor/");
};

TEST_F(BrowserLifeTest, ClosingTheMainBrowserClosesTheHiddenOneUnforced) {
  hidden_client_->OnAfterCreated(hidden_browser_);
  main_client_->OnAfterCreated(main_browser_);
  EXPECT_EQ(GetTestMonitorBrowser(), hidden_browser_);
  EXPECT_TRUE(Listed(main_browser_));
  EXPECT_FALSE(Listed(hidden_browser_));

  EXPECT_FALSE(main_client_->DoClose(main_browser_));
  EXPECT_EQ(CloseRequestsByTheKiosk(hidden_browser_), 1);
  EXPECT_FALSE(hidden_browser_->fake_host()->last_force_close());
  EXPECT_EQ(CloseRequestsByTheKiosk(main_browser_), 0);
  // Both references are dropped; the main browser, the last one listed,
  // stays listed until CEF reports its close.
  EXPECT_FALSE(GetTestMonitorBrowser());
  EXPECT_TRUE(manager_.IsClosing());
  EXPECT_TRUE(Listed(main_browser_));

  main_client_->OnBeforeClose(main_browser_);
  EXPECT_FALSE(Listed(main_browser_));

  // The hidden browser's own close asks nothing more of anyone.
  EXPECT_FALSE(hidden_client_->DoClose(hidden_browser_));
  hidden_client_->OnBeforeClose(hidden_browser_);
  EXPECT_EQ(CloseRequestsByTheKiosk(hidden_browser_), 1);
  EXPECT_EQ(CloseRequestsByTheKiosk(main_browser_), 0);
}

TEST_F(BrowserLifeTest, ClosingTheMainBrowserWithoutAHiddenOneGoesOn) {
  main_client_->OnAfterCreated(main_browser_);
  EXPECT_FALSE(main_client_->DoClose(main_browser_));
  EXPECT_TRUE(manager_.IsClosing());
  main_client_->OnBeforeClose(main_browser_);
  EXPECT_EQ(CloseRequestsByTheKiosk(main_browser_), 0);
  EXPECT_EQ(CloseRequestsByTheKiosk(hidden_browser_), 0);
  EXPECT_FALSE(Listed(main_browser_));
}

TEST_F(BrowserLifeTest, TheHiddenBrowserIsRecordedButNeverListed) {
  hidden_client_->OnAfterCreated(hidden_browser_);
  EXPECT_EQ(GetTestMonitorBrowser(), hidden_browser_);
  EXPECT_FALSE(Listed(hidden_browser_));

  // Its close leaves the reference alone: only the main browser's close
  // shuts the kiosk down.
  EXPECT_FALSE(hidden_client_->DoClose(hidden_browser_));
  EXPECT_FALSE(manager_.IsClosing());
  hidden_client_->OnBeforeClose(hidden_browser_);
  EXPECT_EQ(GetTestMonitorBrowser(), hidden_browser_);
}

}  // namespace
}  // namespace kiosk
