// Copyright 2026 The Tarnwell Kiosk Authors.
//
// The browser list's bookkeeping. That the loop ends when the list empties
// is checked by the entry test, which runs the real message loop.

#include "src/shared/client_manager.h"

#include <gtest/gtest.h>

#include "support/fake_browser.h"

namespace shared {
namespace {

using testing_support::FakeBrowser;

TEST(ClientManager, IsClosingOnlyWhenTheLastListedBrowserCloses) {
  ClientManager manager;
  scoped_refptr<FakeBrowser> a = new FakeBrowser(1);
  scoped_refptr<FakeBrowser> b = new FakeBrowser(2);

  manager.DoClose(a);  // Nothing listed.
  EXPECT_FALSE(manager.IsClosing());

  manager.OnAfterCreated(a);
  manager.OnAfterCreated(b);
  manager.DoClose(a);
  EXPECT_FALSE(manager.IsClosing());
  manager.OnBeforeClose(a);

  // With one browser listed, any browser passed marks the list closing.
  manager.DoClose(new FakeBrowser(7));
  EXPECT_TRUE(manager.IsClosing());
}

TEST(ClientManager, RemovesOneEntryPerCloseAndKeepsUnknownOnes) {
  ClientManager manager;
  scoped_refptr<FakeBrowser> a = new FakeBrowser(1);
  scoped_refptr<FakeBrowser> b = new FakeBrowser(2);
  manager.OnAfterCreated(a);
  manager.OnAfterCreated(a);
  manager.OnAfterCreated(b);

  // A browser added twice stays listed once after its first close.
  manager.OnBeforeClose(a);
  manager.OnBeforeClose(new FakeBrowser(9));
  manager.CloseAllBrowsers(true);
  EXPECT_EQ(a->fake_host()->close_requests(), 1);
  EXPECT_TRUE(a->fake_host()->last_force_close());
  EXPECT_EQ(b->fake_host()->close_requests(), 1);

  // Asking to close changes nothing in the list.
  manager.CloseAllBrowsers(false);
  EXPECT_EQ(a->fake_host()->close_requests(), 2);
  EXPECT_FALSE(b->fake_host()->last_force_close());
}

TEST(ClientManager, InstanceLivesWithTheManagerAndReleasesItsBrowsers) {
  scoped_refptr<FakeBrowser> a = new FakeBrowser(1);
  EXPECT_EQ(ClientManager::GetInstance(), nullptr);
  {
    ClientManager manager;
    EXPECT_EQ(ClientManager::GetInstance(), &manager);
    manager.OnAfterCreated(a);
    EXPECT_FALSE(a->HasOneRef());
  }
  EXPECT_EQ(ClientManager::GetInstance(), nullptr);
  EXPECT_TRUE(a->HasOneRef());
  EXPECT_EQ(a->fake_host()->close_requests(), 0);
}

TEST(ClientManager, CloseAllOnEmptyListDoesNothing) {
  ClientManager manager;
  manager.CloseAllBrowsers(true);
  EXPECT_FALSE(manager.IsClosing());
}

}  // namespace
}  // namespace shared
