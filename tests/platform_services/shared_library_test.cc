// Loading a library on first use (eSpeak, libcrypto): the real library
// loads; a missing library or one without the expected functions is refused
// with its name and the loader's reason, and does not stay loaded.

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "src/kiosk/common/linux/crypto_library.h"
#include "src/kiosk/common/linux/espeak_library.h"
#include "support/library_load_cases.h"

namespace platform_services_test {
namespace {

using test_support::ExpectLoadCase;
using test_support::LoadCase;

bool LoadsEspeak(const char* file, std::string* error) {
  const std::optional<kiosk::EspeakApi> api = kiosk::LoadEspeak(file, error);
  return api && api->initialize && api->synth && api->synchronize;
}

bool LoadsCrypto(const char* file, std::string* error) {
  const std::optional<kiosk::CryptoApi> api = kiosk::LoadCrypto(file, error);
  return api && api->cipher_ctx_new && api->cipher_final_ex && api->aes_256_cbc;
}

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
    ExpectLoadCase(c);
  }
  EXPECT_NE(kiosk::Espeak(), nullptr);
  EXPECT_NE(kiosk::Crypto(), nullptr);
}

}  // namespace
}  // namespace platform_services_test
