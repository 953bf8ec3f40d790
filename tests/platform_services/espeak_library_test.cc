// Loading eSpeak on first use: the real library loads; a missing library or
// one without eSpeak's functions is refused with its name and the loader's
// reason, and does not stay loaded.

#include "src/kiosk/common/linux/espeak_library.h"

#include <dlfcn.h>

#include <string>

#include <gtest/gtest.h>

namespace platform_services_test {
namespace {

struct LoadCase {
  const char* file;
  const char* reason;  // null: loads
};

TEST(EspeakLibraryTest, LoadsEspeakAndRefusesOtherLibraries) {
  const LoadCase kCases[] = {
      {"libespeak-ng.so.1", nullptr},
      {"libkiosk-absent.so.0", "cannot open shared object file"},
      {"libcurl.so.4", "undefined symbol: espeak_Initialize"},
  };
  for (const LoadCase& c : kCases) {
    SCOPED_TRACE(c.file);
    std::string error;
    const std::optional<kiosk::EspeakApi> api =
        kiosk::LoadEspeak(c.file, &error);
    if (!c.reason) {
      ASSERT_TRUE(api) << error;
      EXPECT_NE(api->synth, nullptr);
      EXPECT_TRUE(error.empty());
      continue;
    }
    EXPECT_FALSE(api);
    EXPECT_EQ(error.rfind(std::string(c.file) + " cannot be loaded: ", 0), 0u)
        << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(dlopen(c.file, RTLD_NOW | RTLD_NOLOAD), nullptr);
  }
  EXPECT_NE(kiosk::Espeak(), nullptr);
}

}  // namespace
}  // namespace platform_services_test
