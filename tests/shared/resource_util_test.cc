// Copyright 2026 The Tarnwell Kiosk Authors.

#include "src/shared/resource_util.h"

#include <gtest/gtest.h>

#include <string>

namespace shared {
namespace {

struct MimeCase {
  const char* path;
  const char* type;
};

// Only the text after the last dot counts, so "archive.tar.gz" is decided by "gz" alone. A dot
// inside a folder name gives no known extension.
TEST(GetMimeType, FollowsTheLastExtensionOfThePath) {
  const MimeCase kCases[] = {
      {"index.html", "text/html"},
      {"/a/b/app.js", "text/javascript"},
      {"style.css", "text/css"},
      {"logo.png", "image/png"},
      {"data.json", "application/json"},
      {"archive.tar.gz", "application/gzip"},
      // No dot, empty path, a final dot, an unknown extension, and a dot in
      // a folder name all fall back to HTML.
      {"README", "text/html"},
      {"", "text/html"},
      {"name.", "text/html"},
      {"file.unknownext", "text/html"},
      {"/dir.old/file", "text/html"},
  };
  for (const MimeCase& c : kCases) {
    EXPECT_EQ(GetMimeType(c.path), c.type) << "path: " << c.path;
  }
}

// path is nullopt for a URL outside the origin, and an empty string for the origin's root.
struct PathCase {
  std::string url;
  std::optional<std::string> path;
};

// The origin must be an exact, case-sensitive prefix. Both the upper-cased origin and an origin
// that only appears in a query give nullopt. The path ends at the first "?" or "#", so "a#b?c"
// gives "a".
TEST(GetResourcePath, OnlyUrlsOfTheKioskOrigin) {
  const std::string origin = kTestOrigin;
  std::string upper = origin;
  for (char& ch : upper) {
    ch = static_cast<char>(toupper(ch));
  }
  const PathCase kCases[] = {
      {origin + "a/b.js?x=1#f", "a/b.js"},
      {origin + "student", "student"},
      {origin + "#top", ""},
      {origin + "?q#x", ""},
      {origin, ""},
      {origin + "a#b?c", "a"},
      {upper + "student", std::nullopt},
      {"https://other.test/student", std::nullopt},
      {"https://other.test/?" + origin, std::nullopt},
      {"", std::nullopt},
  };
  for (const PathCase& c : kCases) {
    EXPECT_EQ(GetResourcePath(c.url), c.path) << "url: " << c.url;
  }
}

TEST(TestOrigin, IsAnHttpsOriginWithItsFinalSlash) {
  const std::string origin = kTestOrigin;
  EXPECT_TRUE(origin.starts_with("https://"));
  EXPECT_TRUE(origin.ends_with("/"));
  EXPECT_EQ(origin.find('/', 8), origin.size() - 1);
}

}  // namespace
}  // namespace shared
