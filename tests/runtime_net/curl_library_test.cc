// Loading libcurl on first use: the real library loads; a missing library
// or one without libcurl's functions is refused with its name and the
// loader's reason, and does not stay loaded.

#include "runtime/net/curl_library.h"

#include <dlfcn.h>

#include <string>

#include "gtest/gtest.h"

namespace runtime::net {
namespace {

struct LoadCase {
  const char* file;
  const char* reason;  // null: loads
};

TEST(CurlLibraryTest, LoadsLibcurlAndRefusesOtherLibraries) {
  const LoadCase kCases[] = {
      {"libcurl.so.4", nullptr},
      {"libkiosk-absent.so.0", "cannot open shared object file"},
      {"libespeak-ng.so.1", "undefined symbol: curl_global_init"},
  };
  for (const LoadCase& c : kCases) {
    SCOPED_TRACE(c.file);
    std::string error;
    const std::optional<CurlApi> api = LoadCurl(c.file, &error);
    if (!c.reason) {
      ASSERT_TRUE(api) << error;
      EXPECT_NE(api->easy_setopt, nullptr);
      EXPECT_TRUE(error.empty());
      continue;
    }
    EXPECT_FALSE(api);
    EXPECT_EQ(error.rfind(std::string(c.file) + " cannot be loaded: ", 0), 0u)
        << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(dlopen(c.file, RTLD_NOW | RTLD_NOLOAD), nullptr);
  }
  EXPECT_NE(Curl(), nullptr);
}

}  // namespace
}  // namespace runtime::net
