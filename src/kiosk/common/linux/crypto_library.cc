#include "src/kiosk/common/linux/crypto_library.h"

#include "include/base/cef_logging.h"
#include "src/kiosk/common/linux/shared_library.h"

namespace kiosk {
namespace {

constexpr char kLibcrypto[] = "libcrypto.so.3";

}  // namespace

std::optional<CryptoApi> LoadCrypto(const char* file, std::string* error) {
  SharedLibrary library(file);
  CryptoApi api;
  const bool loaded =
      library.Resolve("EVP_CIPHER_CTX_new", &api.cipher_ctx_new) &&
      library.Resolve("EVP_CIPHER_CTX_free", &api.cipher_ctx_free) &&
      library.Resolve("EVP_CIPHER_CTX_set_padding",
                      &api.cipher_ctx_set_padding) &&
      library.Resolve("EVP_CipherInit_ex", &api.cipher_init_ex) &&
      library.Resolve("EVP_CipherUpdate", &api.cipher_update) &&
      library.Resolve("EVP_CipherFinal_ex", &api.cipher_final_ex) &&
      library.Resolve("EVP_aes_256_cbc", &api.aes_256_cbc);
  if (!loaded) {
    *error = library.Error();
    return std::nullopt;
  }
  // Never unloaded: OpenSSL keeps per-process state until the process ends.
  library.Keep();
  return api;
}

const CryptoApi* Crypto() {
  static const std::optional<CryptoApi> api = [] {
    std::string error;
    std::optional<CryptoApi> loaded = LoadCrypto(kLibcrypto, &error);
    if (!loaded) {
      LOG(ERROR) << "[CIPHER] the challenge-response is not available: "
                 << error;
    }
    return loaded;
  }();
  return api ? &*api : nullptr;
}

}  // namespace kiosk
