// Parts of the runtime that make CEF's API behave as documented and need
// no Chromium: how a page's window.open is reported, the clean-up of
// temporary cache folders left behind, how the wrapper structures copy
// C structures of another size, where in an evaluated script an exception
// is placed, and requests and responses that cannot be changed.

#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "gtest/gtest.h"
#include "include/cef_request.h"
#include "include/cef_response.h"
#include "include/internal/cef_types_wrappers.h"
#include "runtime/core/request.h"
#include "runtime/engine/renderer_v8.h"
#include "runtime/engine/temp_folders.h"
#include "runtime/engine/window_open.h"

namespace {

using nlohmann::json;
using runtime::engine::ParseWindowOpen;

// Each case is the JSON that Chromium's window.open event carries. A userGesture that is not a
// bool, features that are not strings, and widths that are not numbers or are out of range all
// fall back to defaults.
TEST(WindowOpenTest, ReportsWhatChromiumSays) {
  struct Case {
    const char* params;
    cef_window_open_disposition_t disposition;
    bool gesture;
    bool is_popup;
    int width;  // 0: not set
  };
  const Case cases[] = {
      // As Chromium reports window.open(url), window.open(url, name,
      // "noopener") and window.open(url, name, "popup,width=300").
      {R"({"url":"https://a.test/","windowName":"_blank","userGesture":true,
           "windowFeatures":["menubar","toolbar","status","scrollbars",
                             "resizable"]})",
       CEF_WOD_NEW_FOREGROUND_TAB, true, false, 0},
      {R"({"url":"https://a.test/","windowName":"w","userGesture":false,
           "windowFeatures":["menubar","toolbar","status","scrollbars",
                             "resizable","noopener"]})",
       CEF_WOD_NEW_FOREGROUND_TAB, false, false, 0},
      {R"({"url":"https://a.test/","windowName":"w","userGesture":false,
           "windowFeatures":["width=300","height=200","resizable"]})",
       CEF_WOD_NEW_POPUP, false, true, 300},
      // Bad input: ignored, never trusted.
      {R"({"url":"https://a.test/","windowFeatures":["toolbar","width=wide",7,
           "width=99999999999"],"userGesture":"yes"})",
       CEF_WOD_NEW_FOREGROUND_TAB, false, false, 0},
      {R"({"windowFeatures":"popup"})", CEF_WOD_NEW_FOREGROUND_TAB, false,
       false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    const auto open = ParseWindowOpen(json::parse(c.params));
    EXPECT_EQ(open.disposition, c.disposition);
    EXPECT_EQ(open.user_gesture, c.gesture);
    // isPopup comes from width or height features, not from a "popup" string or the noopener flag.
    EXPECT_EQ(open.features.isPopup != 0, c.is_popup);
    EXPECT_EQ(open.features.widthSet != 0, c.width != 0);
    EXPECT_EQ(open.features.width, c.width);
  }
  // left and top become x and y, and windowName becomes frame_name.
  const auto named = ParseWindowOpen(json::parse(
      R"({"url":"https://a.test/p","windowName":"sampleWin",
          "windowFeatures":["left=10","top=20","height=200"]})"));
  EXPECT_EQ(named.url, "https://a.test/p");
  EXPECT_EQ(named.frame_name, "sampleWin");
  EXPECT_EQ(named.features.x, 10);
  EXPECT_EQ(named.features.y, 20);
  EXPECT_EQ(named.features.height, 200);
}

class TempFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own parent folder, so only its own folders are scanned.
    char path[] = "/tmp/temp-folders-test-XXXXXX";
    ASSERT_NE(mkdtemp(path), nullptr);
    parent_ = path;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(parent_, ignored);
  }

  // |owner| nullopt: no owner file; an empty text: one not written yet.
  std::string Folder(const std::string& name,
                     const std::optional<std::string>& owner) {
    // Creates the folder directly under parent_, with an owner file only when owner has a value.
    const std::string path = parent_ + "/" + name;
    std::filesystem::create_directory(path);
    if (owner) {
      std::ofstream(path + "/owner") << *owner;
    }
    return path;
  }

  std::string parent_;
};

TEST_F(TempFoldersTest, RemovesOnlyFoldersOfGoneOwners) {
  // The folder this process owns must survive the sweep.
  const std::string mine = runtime::engine::CreateTempCacheFolder(parent_);
  ASSERT_FALSE(mine.empty());
  // An owner that no longer runs, so the folder is stale.
  const std::string gone = Folder("cef-runtime-aaaaaa", "2147483647 1\n");
  // Our pid, but another start time: the pid was reused.
  const std::string reused =
      Folder("cef-runtime-bbbbbb", std::to_string(getpid()) + " 1\n");
  // Without an owner file, a folder counts as one whose start is still in progress, and it is
  // kept.
  const std::string unmarked_young = Folder("cef-runtime-cccccc", std::nullopt);
  // Made by a start that has not written its mark yet.
  const std::string marking_young = Folder("cef-runtime-eeeeee", "");
  // A name not of the pattern's length is left alone even though its owner is gone.
  const std::string other_name = Folder("cef-runtime-x", "2147483647 1\n");
  const std::string target = Folder("precious", std::nullopt);
  // A link with a matching name is neither followed nor removed, so its target survives too.
  std::filesystem::create_directory_symlink(target,
                                            parent_ + "/cef-runtime-dddddd");

  runtime::engine::RemoveStaleTempCacheFolders(parent_);

  EXPECT_TRUE(std::filesystem::exists(mine));
  EXPECT_FALSE(std::filesystem::exists(gone));
  EXPECT_FALSE(std::filesystem::exists(reused));
  EXPECT_TRUE(std::filesystem::exists(unmarked_young));
  EXPECT_TRUE(std::filesystem::exists(marking_young));
  EXPECT_TRUE(std::filesystem::exists(other_name));
  EXPECT_TRUE(std::filesystem::exists(target));
  EXPECT_TRUE(std::filesystem::is_symlink(parent_ + "/cef-runtime-dddddd"));
}

// The wrapper structures meet the C structures as CEF's do: the C structure
// first, and only as many bytes copied as both sides know.
TEST(StructWrappersTest, CopyOnlyWhatBothSidesKnow) {
  CefSettings settings;
  // The wrapper starts with the C structure, so both pointers are the same address.
  EXPECT_EQ(static_cast<void*>(static_cast<cef_settings_t*>(&settings)),
            static_cast<void*>(&settings));

  // An older caller's smaller structure.
  cef_popup_features_t older{};
  // The size covers fields only up to width, so height is past what the caller knows.
  older.size = offsetof(cef_popup_features_t, height);
  older.width = 300;
  older.widthSet = 1;
  older.height = 99;  // beyond what the caller's size covers
  CefPopupFeatures features(older);
  // The copy takes the wrapper's own full size and leaves the unknown height at 0.
  EXPECT_EQ(features.size, sizeof(cef_popup_features_t));
  EXPECT_EQ(features.width, 300);
  EXPECT_EQ(features.height, 0);

  cef_browser_settings_t source{};
  source.size = offsetof(cef_browser_settings_t, webgl);
  source.local_storage = STATE_ENABLED;
  source.webgl = STATE_DISABLED;  // not covered by |size|
  CefBrowserSettings browser_settings;
  // AttachTo keeps the source's smaller size, so webgl is never read and stays STATE_DEFAULT.
  browser_settings.AttachTo(source);
  EXPECT_EQ(browser_settings.size, source.size);
  EXPECT_EQ(browser_settings.local_storage, STATE_ENABLED);
  EXPECT_EQ(browser_settings.webgl, STATE_DEFAULT);
  // DetachTo writes only as much as the target's size allows.
  cef_browser_settings_t target{};
  target.size = source.size;
  browser_settings.DetachTo(target);
  EXPECT_EQ(target.size, source.size);
  EXPECT_EQ(target.local_storage, STATE_ENABLED);
}

TEST(V8ExceptionTest, IsPlacedInTheEvaluatedScript) {
  struct Case {
    const char* code;
    int line;  // as reported: the script's first line counts as 10
    int column;
    const char* source_line;  // empty: not placed
    int start;
  };
  const Case cases[] = {
      {"throw 1", 10, 0, "throw 1", 0},
      {"a;\nb;\n  throw 1;", 12, 2, "  throw 1;", 8},
      // Positions count UTF-16 units: "\u00e9" is one, "\U0001F600" two.
      {"'\u00e9\U0001F600';\nthrow 1", 11, 0, "throw 1", 7},
      {"x = '\U0001F600'; throw 1", 10, 10, "x = '\U0001F600'; throw 1", 10},
      {"a;\r\nthrow 1", 11, 0, "throw 1", 4},
      {"a;\rb;\u2028throw 1", 12, 0, "throw 1", 6},
      // A line or column the script does not have: not placed.
      {"throw 1", 11, 0, "", 0},
      {"throw 1", 9, 0, "", 0},
      {"throw 1", 10, 8, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    CefRefPtr<runtime::engine::V8ExceptionImpl> exception =
        new runtime::engine::V8ExceptionImpl("boom", c.line, c.column);
    exception->LocateIn(c.code, 10);
    EXPECT_EQ(exception->GetSourceLine().ToString(), c.source_line);
    EXPECT_EQ(exception->GetStartPosition(), c.start);
    // A placed exception spans one unit from its start, and one that is not placed reports 0 for
    // both positions.
    EXPECT_EQ(exception->GetEndPosition(), c.source_line[0] ? c.start + 1 : 0);
  }
}

TEST(ReadOnlyTest, NoSetterChangesAReadOnlyRequestOrResponse) {
  CefRefPtr<CefRequest> request = CefRequest::Create();
  CefRefPtr<CefPostData> post_data = CefPostData::Create();
  CefRefPtr<CefPostDataElement> element = CefPostDataElement::Create();
  element->SetToBytes(2, "ab");
  post_data->AddElement(element);
  CefRequest::HeaderMap headers = {{"A", "1"}};
  request->Set("https://a.test/", "POST", post_data, headers);
  CefRefPtr<CefResponse> response = CefResponse::Create();
  response->SetStatus(200);
  // Marking the request also makes its post data and element read-only, as checked below.
  runtime::core::MarkReadOnly(request);
  runtime::core::MarkReadOnly(response);

  // Every setter of the request, its post data and element, and the response, each tried on its
  // own.
  const std::function<void()> changes[] = {
      [&] { request->SetURL("https://b.test/"); },
      [&] { request->SetMethod("GET"); },
      [&] { request->SetReferrer("https://r.test/", REFERRER_POLICY_ORIGIN); },
      [&] { request->SetPostData(nullptr); },
      [&] { request->SetHeaderMap({}); },
      [&] { request->SetHeaderByName("A", "2", true); },
      [&] { request->Set("https://b.test/", "GET", nullptr, {}); },
      [&] { request->SetFlags(UR_FLAG_SKIP_CACHE); },
      [&] { request->SetFirstPartyForCookies("https://f.test/"); },
      [&] { post_data->RemoveElements(); },
      [&] { post_data->AddElement(CefPostDataElement::Create()); },
      [&] { element->SetToFile("/etc/passwd"); },
      [&] { element->SetToEmpty(); },
      [&] { response->SetStatus(404); },
      [&] { response->SetStatusText("Not Found"); },
      [&] { response->SetMimeType("text/plain"); },
      [&] { response->SetCharset("latin1"); },
      [&] { response->SetHeaderByName("B", "1", true); },
      [&] {
        response->SetHeaderMap({{"B", "1"}});
      },
      [&] { response->SetURL("https://b.test/"); },
      [&] { response->SetError(ERR_FAILED); },
  };
  // After each change, every field is checked against the state from before the marking, so any
  // setter that slipped through shows up by its index.
  for (size_t i = 0; i < std::size(changes); ++i) {
    SCOPED_TRACE(i);
    changes[i]();
    EXPECT_EQ(request->GetURL().ToString(), "https://a.test/");
    EXPECT_EQ(request->GetMethod().ToString(), "POST");
    EXPECT_TRUE(request->GetReferrerURL().empty());
    EXPECT_EQ(request->GetHeaderByName("A").ToString(), "1");
    EXPECT_EQ(request->GetFlags(), UR_FLAG_NONE);
    EXPECT_TRUE(request->GetFirstPartyForCookies().empty());
    ASSERT_EQ(request->GetPostData(), post_data);
    EXPECT_EQ(post_data->GetElementCount(), 1u);
    EXPECT_EQ(element->GetType(), PDE_TYPE_BYTES);
    EXPECT_EQ(element->GetBytesCount(), 2u);
    EXPECT_EQ(response->GetStatus(), 200);
    EXPECT_TRUE(response->GetStatusText().empty());
    EXPECT_TRUE(response->GetMimeType().empty());
    EXPECT_TRUE(response->GetCharset().empty());
    EXPECT_TRUE(response->GetHeaderByName("B").empty());
    EXPECT_TRUE(response->GetURL().empty());
    EXPECT_EQ(response->GetError(), ERR_NONE);
  }
  EXPECT_TRUE(request->IsReadOnly() && post_data->IsReadOnly() &&
              element->IsReadOnly() && response->IsReadOnly());
  // A fresh request is writable, so read-only is not the default.
  EXPECT_FALSE(CefRequest::Create()->IsReadOnly());
}

}  // namespace
