// Copyright 2026 The Tarnwell Kiosk Authors.
// The lockdown program's answer to file dialogs: both roles cancel every
// kind at once, whatever the page offers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/kiosk/client.h"

namespace kiosk {
namespace {

class RecordingCallback : public CefFileDialogCallback {
 public:
  void Continue(const std::vector<CefString>& /*file_paths*/) override {
    ++continued;
  }
  void Cancel() override { ++cancelled; }

  int continued = 0;
  int cancelled = 0;

  IMPLEMENT_REFCOUNTING(RecordingCallback);
};

TEST(FileDialogTest, LockdownClientCancelsEveryFileDialog) {
  const std::vector<CefString> filters = {".txt", "image/*"};
  const std::vector<CefString> none;
  for (const char* role : {kMainBrowserRole, kTestMonitorBrowserRole}) {
    scoped_refptr<Client> client = new Client(role, "https://example.test/");
    scoped_refptr<CefDialogHandler> handler = client->GetDialogHandler();
    ASSERT_TRUE(handler) << role;
    for (auto mode : {FILE_DIALOG_OPEN, FILE_DIALOG_OPEN_MULTIPLE,
                      FILE_DIALOG_OPEN_FOLDER, FILE_DIALOG_SAVE}) {
      scoped_refptr<RecordingCallback> callback = new RecordingCallback();
      EXPECT_TRUE(handler->OnFileDialog(nullptr, mode, "Open", "/etc/hosts",
                                        filters, filters, none, callback))
          << role << " mode " << mode;
      EXPECT_EQ(callback->cancelled, 1);
      EXPECT_EQ(callback->continued, 0);
    }
  }
}

}  // namespace
}  // namespace kiosk
