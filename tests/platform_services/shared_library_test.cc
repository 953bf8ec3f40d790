// Loading a library on first use (eSpeak, libcrypto): the real library
// loads; a missing library or one without the expected functions is refused
// with its name and the loader's reason, and does not stay loaded.

#include <dlfcn.h>

#include <string>

#include <gtest/gtest.h>

#include "src/kiosk/common/linux/crypto_library.h"
#include "src/kiosk/common/linux/espeak_library.h"

namespace platform_services_test {
namespace {

// Loads `file` through one loader; true when it gave a complete table.
using Loader = bool (*)(const char* file, std::string* error);

bool LoadsEspeak(const char* file, std::string* error) {
  const std::optional<kiosk::EspeakApi> api = kiosk::LoadEspeak(file, error);
  return api && api->initialize && api->synth && api->synchronize;
}

bool LoadsCrypto(const char* file, std::string* error) {
  const std::optional<kiosk::CryptoApi> api = kiosk::LoadCrypto(file, error);
  return api && api->cipher_ctx_new && api->cipher_final_ex && api->aes_256_cbc;
}

struct LoadCase {
  Loader load;
  const char* file;
  const char* reason;  // null: loads
};

TEST(SharedLibraryTest, LoadsEachLibraryAndRefusesOtherLibraries) {
  // A library refused by one loader comes before the row that loads it for
  // the rest of the process.
  const LoadCase kCases[] = {
      {LoadsCrypto, "libespeak-ng.so.1",
       "undefined symbol: EVP_CIPHER_CTX_new"},
      {LoadsEspeak, "libespeak-ng.so.1", nullptr},
      {LoadsEspeak, "libkiosk-absent.so.0", "cannot open shared object file"},
      {LoadsEspeak, "libcurl.so.4", "undefined symbol: espeak_Initialize"},
      {LoadsCrypto, "libcrypto.so.3", nullptr},
      {LoadsCrypto, "libkiosk-absent.so.0", "cannot open shared object file"},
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
  EXPECT_NE(kiosk::Espeak(), nullptr);
  EXPECT_NE(kiosk::Crypto(), nullptr);
}

}  // namespace
}  // namespace platform_services_test
