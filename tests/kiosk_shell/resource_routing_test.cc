// Copyright 2026 The Tarnwell Kiosk Authors.

#include "src/kiosk/resource_routing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "src/kiosk/test_monitor_origin.h"
#include "src/shared/resource_util.h"

namespace kiosk {
namespace {

namespace fs = std::filesystem;

// The kiosk web origin's host, from the configured origin.
std::string WebHost() {
  std::string host(shared::kTestOrigin);
  host = host.substr(std::string("https://").size());
  host.pop_back();  // the final "/"
  return host;
}

// |rest| is appended right after the origin's final "/", so it must not start with one.
std::string Web(const std::string& rest) {
  return std::string(shared::kTestOrigin) + rest;
}

struct RouteCase {
  std::string url;
  ResourceSource source;
  std::string name;
};

// Compares text rather than enum values so a failure prints a readable source; "?" covers values
// outside the enum.
std::string SourceName(ResourceSource source) {
  switch (source) {
    case ResourceSource::kNetwork:
      return "network";
    case ResourceSource::kResourceFolder:
      return "resource folder";
    case ResourceSource::kTestAssets:
      return "test assets";
    case ResourceSource::kTestMonitorShell:
      return "test-monitor shell";
  }
  return "?";
}

TEST(ResourceRoutingTest, RoutesByOriginHostAndPath) {
  const std::string host = WebHost();
  // Scheme, host and port together decide the route, and an explicit :443 equals the default https
  // port. Query and fragment never reach the name. Web names keep their leading "/", while
  // test-asset names have none. The test-monitor shell is served only for plain http without a
  // port.
  const RouteCase cases[] = {
      // The kiosk web origin is served path by path.
      {Web("student"), ResourceSource::kResourceFolder, "/student"},
      {Web("app/main.js?v=3#top"), ResourceSource::kResourceFolder,
       "/app/main.js"},
      {Web(""), ResourceSource::kResourceFolder, "/"},
      {"https://" + host + ":443/student", ResourceSource::kResourceFolder,
       "/student"},
      // Another scheme or port is another origin.
      {"http://" + host + "/student", ResourceSource::kNetwork, ""},
      {"https://" + host + ":8443/student", ResourceSource::kNetwork, ""},
      {"https://" + host + ".evil.test/student", ResourceSource::kNetwork, ""},
      {"https://evil.test/" + Web("student"), ResourceSource::kNetwork, ""},
      // The test-asset host, whatever the scheme and port.
      {"https://testassets/a/b.png", ResourceSource::kTestAssets, "a/b.png"},
      {"http://testassets:8080/x.mp3?y#z", ResourceSource::kTestAssets,
       "x.mp3"},
      {"https://testassets/", ResourceSource::kTestAssets, ""},
      // Every URL of the test-monitor origin gets the shell page.
      {kTestMonitorOrigin, ResourceSource::kTestMonitorShell,
       "/testmonitor_shell.html"},
      {"http://testmonitor", ResourceSource::kTestMonitorShell,
       "/testmonitor_shell.html"},
      {std::string(kTestMonitorOrigin) + "any/path?q=1#f",
       ResourceSource::kTestMonitorShell, "/testmonitor_shell.html"},
      {"https://testmonitor/", ResourceSource::kNetwork, ""},
      {"http://testmonitor:8080/", ResourceSource::kNetwork, ""},
      // Everything else goes to the network.
      {"https://example.test/student", ResourceSource::kNetwork, ""},
      {"about:blank", ResourceSource::kNetwork, ""},
      {"data:text/html,hello", ResourceSource::kNetwork, ""},
      {"not a url", ResourceSource::kNetwork, ""},
      {"", ResourceSource::kNetwork, ""},
  };
  for (const RouteCase& c : cases) {
    const ResourceRoute route = RouteResourceRequest(c.url);
    EXPECT_EQ(SourceName(route.source), SourceName(c.source)) << c.url;
    // The name of a network route is not part of the rule, so it is checked only for local
    // sources.
    if (c.source != ResourceSource::kNetwork) {
      EXPECT_EQ(route.name, c.name) << c.url;
    }
  }
}

struct ErrorPageCase {
  const char* what;
  bool is_main_frame;
  cef_errorcode_t error_code;
  std::string failed_url;
  bool shown;
};

TEST(ResourceRoutingTest, ErrorPageReplacesFailedMainFrameLoadsOnly) {
  // Only a failed main-frame load that was not aborted is replaced, whatever the error code or
  // site. The error page's own URL, with or without a query, is never replaced by itself.
  const ErrorPageCase cases[] = {
      {"main frame", true, ERR_NAME_NOT_RESOLVED, Web("student"), true},
      {"any error code", true, ERR_CONNECTION_REFUSED, "https://example.test/",
       true},
      {"hidden browser's page", true, ERR_FAILED, kTestMonitorOrigin, true},
      {"another site's error.html", true, ERR_FAILED,
       "https://example.test/error.html", true},
      {"sub-frame", false, ERR_NAME_NOT_RESOLVED, Web("student"), false},
      {"aborted navigation", true, ERR_ABORTED, Web("student"), false},
      {"the error page itself", true, ERR_NAME_NOT_RESOLVED, Web("error.html"),
       false},
      {"the error page with a query", true, ERR_FAILED,
       Web("error.html?retry=1"), false},
  };
  for (const ErrorPageCase& c : cases) {
    EXPECT_EQ(ShouldShowErrorPage(c.is_main_frame, c.error_code, c.failed_url),
              c.shown)
        << c.what;
  }
  // The error page lives on the kiosk web origin, which is why it is routed through the resource
  // folder.
  EXPECT_EQ(GetErrorPageURL(), Web("error.html"));
}

// The resource folder of this test program, filled for one test.
class LocalResourceTest : public testing::Test {
 protected:
  // The folder is the one shared::GetResourceDir reports for this program; the pid in the page
  // name keeps it apart from files of other runs.
  void SetUp() override {
    std::string dir;
    ASSERT_TRUE(shared::GetResourceDir(dir));
    folder_ = dir;
    fs::create_directories(folder_);
    page_ = "page-" + std::to_string(getpid()) + ".html";
    std::ofstream(folder_ / page_) << "<p>page</p>";
    std::ofstream(folder_ / "testmonitor_shell.html") << "<p>shell</p>";
  }
  // This removes the whole resource folder, not just the files written here.
  void TearDown() override { fs::remove_all(folder_); }

  fs::path folder_;
  std::string page_;
};

// A handler exists only when the URL routes to the resource folder or the shell page and that file
// is present; test-asset and foreign URLs never answer from here, even for a file that exists.
TEST_F(LocalResourceTest, AnswersFromTheResourceFolderWhenTheFileExists) {
  EXPECT_TRUE(GetLocalResourceHandler(Web(page_)));
  EXPECT_TRUE(GetLocalResourceHandler(Web(page_ + "?x=1#y")));
  EXPECT_FALSE(GetLocalResourceHandler(Web("no-such-page.html")));
  EXPECT_TRUE(
      GetLocalResourceHandler(std::string(kTestMonitorOrigin) + "whatever?q"));
  EXPECT_FALSE(GetLocalResourceHandler("https://testassets/" + page_));
  EXPECT_FALSE(GetLocalResourceHandler("https://example.test/" + page_));

  // Without the shell file, even the test-monitor origin gets no local answer.
  fs::remove(folder_ / "testmonitor_shell.html");
  EXPECT_FALSE(GetLocalResourceHandler(kTestMonitorOrigin));
}

}  // namespace
}  // namespace kiosk
