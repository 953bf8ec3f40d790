/*
 * Binds the OpenSSL cipher functions at run time: one resolver fills a CryptoApi, and both
 * LoadCrypto, for any file, and Crypto, for libcrypto.so.3 once per process, pass it to the shared
 * loaders.
 */
#include "src/kiosk/common/linux/crypto_library.h"

#include "src/kiosk/common/linux/shared_library.h"

namespace kiosk {
namespace {

constexpr char kLibcrypto[] = "libcrypto.so.3";

bool ResolveCrypto(SharedLibrary& library, CryptoApi& api) {
  // The chain stops at the first name that does not resolve, so the names after it are not looked
  // up.
  return library.Resolve("EVP_CIPHER_CTX_new", &api.cipher_ctx_new) &&
         library.Resolve("EVP_CIPHER_CTX_free", &api.cipher_ctx_free) &&
         library.Resolve("EVP_CIPHER_CTX_set_padding",
                         &api.cipher_ctx_set_padding) &&
         library.Resolve("EVP_CipherInit_ex", &api.cipher_init_ex) &&
         library.Resolve("EVP_CipherUpdate", &api.cipher_update) &&
         library.Resolve("EVP_CipherFinal_ex", &api.cipher_final_ex) &&
         library.Resolve("EVP_aes_256_cbc", &api.aes_256_cbc);
}

}  // namespace

std::optional<CryptoApi> LoadCrypto(const char* file, std::string* error) {
  return SharedLibrary::Load<CryptoApi>(file, ResolveCrypto, error);
}

const CryptoApi* Crypto() {
  return LoadOnce<CryptoApi>(
      kLibcrypto, ResolveCrypto,
      "[CIPHER] the challenge-response is not available: ");
}

}  // namespace kiosk
