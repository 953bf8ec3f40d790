/*
 * Encrypts and decrypts with AES-256-CBC through the libcrypto functions reached via
 * kiosk::Crypto(), and does the PKCS#7-style padding itself. Kz_Encrypt pads its input to whole
 * blocks and Kz_Decrypt checks and strips that padding. Both run the cipher through RunCipher with
 * OpenSSL's own padding turned off. RunCipher aborts the process on any libcrypto failure, so the
 * only failure a caller sees is Kz_Decrypt's empty result for a bad size or bad padding.
 */
#include "src/kiosk/common/cipher.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "src/kiosk/common/linux/crypto_library.h"

namespace {

constexpr unsigned long kBlockSize = 16;

struct CipherContextDeleter {
  void operator()(EVP_CIPHER_CTX* context) const {
    kiosk::Crypto()->cipher_ctx_free(context);
  }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

// Runs AES-256-CBC over whole blocks, without padding. Callers make sure
// libcrypto is loaded (kiosk::Crypto()); then it fails only when OpenSSL
// cannot allocate, which ends the process, as an allocation failure does
// anywhere.
std::vector<unsigned char> RunCipher(bool encrypt,
                                     const unsigned char* data,
                                     unsigned long size,
                                     const unsigned char* key,
                                     const unsigned char (&iv)[16]) {
  // Input goes to cipher_update in pieces of at most 1 MiB, so the length passed as int never
  // overflows.
  constexpr unsigned long kChunk = 1ul << 20;
  // Without padding, CBC output has exactly the input's length.
  std::vector<unsigned char> output(size);
  const kiosk::CryptoApi* const crypto = kiosk::Crypto();
  if (!crypto) {
    std::abort();
  }
  CipherContext context(crypto->cipher_ctx_new());
  if (!context ||
      crypto->cipher_init_ex(context.get(), crypto->aes_256_cbc(), nullptr, key,
                             iv, encrypt ? 1 : 0) != 1 ||
      crypto->cipher_ctx_set_padding(context.get(), 0) != 1) {
    std::abort();
  }
  unsigned long done = 0;
  while (done < size) {
    // For example, 3 MiB plus 16 bytes takes four rounds: three of 1 MiB and one of 16 bytes.
    const unsigned long chunk = std::min(kChunk, size - done);
    int written = 0;
    if (crypto->cipher_update(context.get(), output.data() + done, &written,
                              data + done, static_cast<int>(chunk)) != 1 ||
        static_cast<unsigned long>(written) != chunk) {
      std::abort();
    }
    done += chunk;
  }
  int final_written = 0;
  // Nothing is held back between blocks, so the final step must write zero bytes.
  if (crypto->cipher_final_ex(context.get(), output.data() + done,
                              &final_written) != 1 ||
      final_written != 0) {
    std::abort();
  }
  return output;
}

}  // namespace

std::optional<std::vector<unsigned char>> Kz_Decrypt(unsigned char* data,
                                                     unsigned char* key,
                                                     unsigned char (&iv)[16],
                                                     unsigned long size) {
  // For example, a size of 20 is rejected here, before any cipher runs.
  if (size == 0 || size % kBlockSize != 0) {
    return std::nullopt;
  }
  std::vector<unsigned char> plain = RunCipher(false, data, size, key, iv);

  // The pad length may be 0 to 16; every pad byte must hold it.
  const unsigned char pad = plain.back();
  if (pad > kBlockSize) {
    return std::nullopt;
  }
  // For example, with a size of 32 and a last byte of 4, the last four bytes must all be 4, and 28
  // bytes are kept.
  for (unsigned long i = 0; i < pad; ++i) {
    if (plain[size - 1 - i] != pad) {
      return std::nullopt;
    }
  }
  plain.resize(size - pad);
  return plain;
}

std::vector<unsigned char> Kz_Encrypt(unsigned char* data,
                                      unsigned char* key,
                                      unsigned char (&iv)[16],
                                      unsigned long size) {
  // Always adds 1 to 16 bytes. A size of 20 becomes 32 with a pad of 12, a size of 16 becomes 32
  // with a pad of 16, and a size of 0 becomes one block of 16 pad bytes.
  const unsigned long padded_size = size / kBlockSize * kBlockSize + kBlockSize;
  const unsigned char pad = static_cast<unsigned char>(padded_size - size);
  std::vector<unsigned char> padded(data, data + size);
  padded.resize(padded_size, pad);
  return RunCipher(true, padded.data(), padded_size, key, iv);
}
