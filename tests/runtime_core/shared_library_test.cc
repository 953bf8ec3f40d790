// Loading libcurl and libzip on first use: the real libraries load; a
// missing library or one without the expected functions is refused with its
// name and the loader's reason, and does not stay loaded.

#include <dlfcn.h>

#include <optional>
#include <string>

#include "gtest/gtest.h"
#include "runtime/core/zip_library.h"
#include "runtime/net/curl_library.h"

namespace runtime {
namespace {

bool LoadsCurl(const char* file, std::string* error) {
  const std::optional<net::CurlApi> api = net::LoadCurl(file, error);
  return api && api->easy_setopt;
}

bool LoadsZip(const char* file, std::string* error) {
  const std::optional<core::ZipApi> api = core::LoadZip(file, error);
  return api && api->fopen_index_encrypted;
}

struct LoadCase {
  bool (*load)(const char* file, std::string* error);
  const char* file;
  const char* reason;  // null: loads
};

TEST(RuntimeSharedLibraryTest, LoadsLibrariesAndRefusesOthers) {
  const LoadCase kCases[] = {
      {LoadsCurl, "libcurl.so.4", nullptr},
      {LoadsCurl, "libkiosk-absent.so.0", "cannot open shared object file"},
      {LoadsCurl, "libespeak-ng.so.1", "undefined symbol: curl_global_init"},
      {LoadsZip, "libzip.so.4", nullptr},
      {LoadsZip, "libkiosk-absent.so.0", "cannot open shared object file"},
      {LoadsZip, "libespeak-ng.so.1", "undefined symbol: zip_discard"},
  };
  for (const LoadCase& c : kCases) {
    SCOPED_TRACE(c.file);
    std::string error;
    const bool loaded = c.load(c.file, &error);
    if (!c.reason) {
      EXPECT_TRUE(loaded) << error;
      EXPECT_TRUE(error.empty());
      continue;
    }
    EXPECT_FALSE(loaded);
    EXPECT_EQ(error.rfind(std::string(c.file) + " cannot be loaded: ", 0), 0u)
        << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(dlopen(c.file, RTLD_NOW | RTLD_NOLOAD), nullptr);
  }
  EXPECT_NE(net::Curl(), nullptr);
  EXPECT_NE(core::Zip(), nullptr);
}

}  // namespace
}  // namespace runtime
