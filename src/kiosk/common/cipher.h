// AES-256 in CBC mode with PKCS#7 padding, for the challenge-response.

#ifndef SRC_KIOSK_COMMON_CIPHER_H_
#define SRC_KIOSK_COMMON_CIPHER_H_

#include <optional>
#include <vector>

// Decrypts |size| bytes of |data| with the 32-byte |key| and the IV, then
// checks and removes the padding: the last byte gives the pad length (at most
// 16), and that many final bytes must all hold it. Returns nothing when |size|
// is zero or not a multiple of 16, or when the padding fails that check; an
// empty plain text is an empty vector.
std::optional<std::vector<unsigned char>> Kz_Decrypt(unsigned char* data,
                                                     unsigned char* key,
                                                     unsigned char (&iv)[16],
                                                     unsigned long size);

// Pads |size| bytes of |data| with 1 to 16 bytes and encrypts them with the
// 32-byte |key| and the IV. The result holds size / 16 * 16 + 16 bytes.
std::vector<unsigned char> Kz_Encrypt(unsigned char* data,
                                      unsigned char* key,
                                      unsigned char (&iv)[16],
                                      unsigned long size);

#endif  // SRC_KIOSK_COMMON_CIPHER_H_
