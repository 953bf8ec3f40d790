// Loading libcurl and libzip on first use: the real libraries load; a
// missing library or one without the expected functions is refused with its
// name and the loader's reason, and does not stay loaded.

#include <optional>
#include <string>

#include "gtest/gtest.h"
#include "runtime/core/zip_library.h"
#include "runtime/net/curl_library.h"
#include "support/library_load_cases.h"

namespace runtime {
namespace {

using test_support::ExpectLoadCase;
using test_support::LoadCase;

bool LoadsCurl(const char* file, std::string* error) {
  const std::optional<net::CurlApi> api = net::LoadCurl(file, error);
  return api && api->easy_setopt;
}

bool LoadsZip(const char* file, std::string* error) {
  const std::optional<core::ZipApi> api = core::LoadZip(file, error);
  return api && api->fopen_index_encrypted;
}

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
    ExpectLoadCase(c);
  }
  EXPECT_NE(net::Curl(), nullptr);
  EXPECT_NE(core::Zip(), nullptr);
}

}  // namespace
}  // namespace runtime
