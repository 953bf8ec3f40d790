// The OpenSSL functions the challenge-response cipher calls. The programs do
// not link libcrypto: it is loaded when the cipher first runs, so the
// processes that never answer a challenge (the renderer helpers) do not
// carry it.

#ifndef SRC_KIOSK_COMMON_LINUX_CRYPTO_LIBRARY_H_
#define SRC_KIOSK_COMMON_LINUX_CRYPTO_LIBRARY_H_

#include <openssl/evp.h>

#include <optional>
#include <string>

namespace kiosk {

struct CryptoApi {
  decltype(&EVP_CIPHER_CTX_new) cipher_ctx_new = nullptr;
  decltype(&EVP_CIPHER_CTX_free) cipher_ctx_free = nullptr;
  decltype(&EVP_CIPHER_CTX_set_padding) cipher_ctx_set_padding = nullptr;
  decltype(&EVP_CipherInit_ex) cipher_init_ex = nullptr;
  decltype(&EVP_CipherUpdate) cipher_update = nullptr;
  decltype(&EVP_CipherFinal_ex) cipher_final_ex = nullptr;
  decltype(&EVP_aes_256_cbc) aes_256_cbc = nullptr;
};

// Loads `file` and resolves every function of CryptoApi from it, as
// SharedLibrary::Load does.
std::optional<CryptoApi> LoadCrypto(const char* file, std::string* error);

// The process's libcrypto ("libcrypto.so.3"), loaded by the first call from
// any thread. Null, with the reason logged once, when it cannot be loaded.
const CryptoApi* Crypto();

}  // namespace kiosk

#endif  // SRC_KIOSK_COMMON_LINUX_CRYPTO_LIBRARY_H_
