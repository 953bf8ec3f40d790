// The challenge-response, checked against vectors made with the openssl
// command line. Built once per key rule: kiosk-build-c answers with the
// challenge key, the other programs with the answer key.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "environment/run_command.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "kiosk_settings/challenge_keys.h"
#include "src/kiosk/common/cipher.h"
#include "src/kiosk/common/kiosk_helper.h"

namespace {

using environment_test::RunCommand;
using ::testing::EndsWith;
using ::testing::SizeIs;

using Key = std::array<unsigned char, 32>;

#if defined(KIOSK_VARIANT_BUILD_C)
// The reference binds to whichever key this build expects the answer under, so every test below
// compares against the same array.
constexpr const Key& kExpectedAnswerKey = kiosk_settings::kChallengeKey;
#else
constexpr const Key& kExpectedAnswerKey = kiosk_settings::kAnswerKey;
#endif

// Lowercase hex, two characters per byte with the high nibble first, which is the form openssl
// takes for -K and -iv; for example, byte 0xab gives 171 >> 4 = 10 → 'a' and 171 & 15 = 11 → 'b'.
template <typename Bytes>
std::string Hex(const Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

// With -A the output stays on one line, so it compares equal to ChallengeKiosk's strings. If the
// command fails the result is "<failed>", which is not base64, so it cannot match a real answer.
std::string Base64(const std::string& bytes) {
  return RunCommand({"openssl", "base64", "-A"}, bytes).value_or("<failed>");
}

// AES-256-CBC by the openssl tool, base64 out. |pad| false encrypts whole
// blocks as they are.
std::string OpensslEncrypt(const Key& key,
                           const std::string& iv,
                           const std::string& plain,
                           bool pad = true) {
  // Passing the key and IV as hex with -K and -iv means openssl does no password-based key
  // derivation. -a -A makes the output one-line base64, the same form ChallengeKiosk takes and
  // returns.
  std::vector<std::string> args = {"openssl", "enc",    "-aes-256-cbc",
                                   "-K",      Hex(key), "-iv",
                                   Hex(iv),   "-a",     "-A"};
  if (!pad) {
    args.push_back("-nopad");
  }
  return RunCommand(args, plain).value_or("<failed>");
}

// Returns RunCommand's optional as it is, so a test can compare it straight with the expected
// plain text.
std::optional<std::string> OpensslDecrypt(const Key& key,
                                          const std::string& iv,
                                          const std::string& base64) {
  return RunCommand({"openssl", "enc", "-d", "-aes-256-cbc", "-K", Hex(key),
                     "-iv", Hex(iv), "-a", "-A"},
                    base64);
}

// Each byte is added as unsigned into 64 bits before the modulus is taken. Bytes above 127
// therefore count positively, and large inputs cannot overflow: "abc" gives 97+98+99 = 294, and
// 3000 bytes of 0xff give 765000, before reduction.
std::uint32_t ByteSum(const std::string& text) {
  std::uint64_t sum = 0;
  for (unsigned char byte : text) {
    sum += byte;
  }
  return static_cast<std::uint32_t>(sum % kiosk_settings::kChallengeModulus);
}

// The explicit length is needed because the literal holds a NUL byte; without it the string would
// stop there.
const std::string kIv16(
    "\x9c\x01\x00\x7f\xfe\x10\x20\x30\x40\x50\x60\x70\x80"
    "\x90\xa0\xb0",
    16);

struct RoundTripCase {
  const char* name;
  std::string plain;
};

// Makes gtest show the case name in failure output instead of a byte dump of the struct.
void PrintTo(const RoundTripCase& value, std::ostream* out) {
  *out << value.name;
}

class ChallengeRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {
};

// The challenge is the plain text encrypted under the challenge key. The kiosk must answer with
// the decimal byte sum of that text, encrypted under the expected key with the same IV.
TEST_P(ChallengeRoundTripTest, AnswersSumUnderAnswerKey) {
  const std::string& plain = GetParam().plain;
  const std::string challenge =
      OpensslEncrypt(kiosk_settings::kChallengeKey, kIv16, plain);
  const std::string expected_text = std::to_string(ByteSum(plain));

  const std::string answer = kiosk::ChallengeKiosk(challenge, Base64(kIv16));

  EXPECT_EQ(answer, OpensslEncrypt(kExpectedAnswerKey, kIv16, expected_text));
  // The decimal sum is at most 15 characters, so PKCS padding makes it one 16-byte block. Sixteen
  // bytes encode as 22 base64 characters plus "==".
  EXPECT_THAT(answer, SizeIs(24));
  EXPECT_THAT(answer, EndsWith("=="));
  EXPECT_EQ(OpensslDecrypt(kExpectedAnswerKey, kIv16, answer), expected_text);
  // A second call with the same inputs must give the same answer, so the output depends only on
  // the challenge and the IV.
  EXPECT_EQ(kiosk::ChallengeKiosk(challenge, Base64(kIv16)), answer);
}

// The empty case answers "0". The 15, 16 and 17 byte cases sit around the block edge. The
// remaining cases cover bytes above 127, NUL bytes, and a raw sum of 765000 before the modulus.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    ChallengeRoundTripTest,
    ::testing::Values(RoundTripCase{"EmptyPlainTextSumsToZero", ""},
                      RoundTripCase{"OneByte", "A"},
                      RoundTripCase{"Text", "challenge 2f1c9a"},
                      RoundTripCase{"FifteenBytes", "123456789012345"},
                      RoundTripCase{"SeventeenBytes", "12345678901234567"},
                      RoundTripCase{"BytesAbove127", std::string(40, '\xfe')},
                      RoundTripCase{"ZeroBytes", std::string(33, '\0')},
                      RoundTripCase{"SumPastModulus",
                                    std::string(3000, '\xff')}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) {
      // Each name becomes the test's suffix, so names must be unique and use only letters, digits
      // and underscores.
      return std::string(info.param.name);
    });

// The IV decodes to 20 bytes. The answer must equal one made with the first 16, so the rest is
// ignored.
TEST(ChallengeTest, LongIvUsesFirstSixteenBytes) {
  const std::string challenge =
      OpensslEncrypt(kiosk_settings::kChallengeKey, kIv16, "abc");
  const std::string answer =
      kiosk::ChallengeKiosk(challenge, Base64(kIv16 + "\x01\x02\x03\x04"));
  EXPECT_EQ(answer, OpensslEncrypt(kExpectedAnswerKey, kIv16,
                                   std::to_string(ByteSum("abc"))));
}

// A final block whose last byte is 0 passes the padding check with nothing
// removed, so all sixteen bytes are summed.
TEST(ChallengeTest, ZeroPadLengthKeepsWholeBlock) {
  // The literal has 15 visible characters and the trailing NUL, and the explicit 16 keeps that
  // NUL. With pad false, openssl emits exactly this one block and adds no padding block.
  const std::string block("kiosk challenge\0", 16);
  const std::string challenge = OpensslEncrypt(kiosk_settings::kChallengeKey,
                                               kIv16, block, /*pad=*/false);
  EXPECT_EQ(kiosk::ChallengeKiosk(challenge, Base64(kIv16)),
            OpensslEncrypt(kExpectedAnswerKey, kIv16,
                           std::to_string(ByteSum(block))));
}

struct MalformedCase {
  const char* name;
  std::string challenge;
  std::string iv;
};

void PrintTo(const MalformedCase& value, std::ostream* out) {
  *out << value.name;
}

class ChallengeMalformedTest : public ::testing::TestWithParam<MalformedCase> {
};

// Every malformed input yields the empty string, not an exception or a partial answer.
TEST_P(ChallengeMalformedTest, AnswersEmptyString) {
  EXPECT_EQ(kiosk::ChallengeKiosk(GetParam().challenge, GetParam().iv), "");
}

// Cipher texts for the cases, made by openssl.
std::string GoodChallenge() {
  return OpensslEncrypt(kiosk_settings::kChallengeKey, kIv16, "abc");
}
// No padding is added, so the last byte of |blocks| is what ChallengeKiosk reads as the pad
// length. This lets a case build bad padding on purpose.
std::string RawChallenge(const std::string& blocks) {
  return OpensslEncrypt(kiosk_settings::kChallengeKey, kIv16, blocks,
                        /*pad=*/false);
}

// Challenges of 15 or 17 bytes are not whole blocks. "\x11" claims 17 pad bytes, more than one
// block. "\x03\x02\x03" claims 3 pad bytes that do not all match. An IV must decode to at least 16
// bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    ChallengeMalformedTest,
    ::testing::Values(
        MalformedCase{"EmptyChallenge", "", Base64(kIv16)},
        MalformedCase{"EmptyIv", GoodChallenge(), ""},
        MalformedCase{"BothEmpty", "", ""},
        MalformedCase{"ChallengeNotBase64", "@@@@!!!!", Base64(kIv16)},
        MalformedCase{"IvNotBase64", GoodChallenge(), "@@@@!!!!"},
        MalformedCase{"IvOfFifteenBytes", GoodChallenge(),
                      Base64(kIv16.substr(0, 15))},
        MalformedCase{"IvOfOneByte", GoodChallenge(), Base64("x")},
        MalformedCase{"ChallengeOfFifteenBytes", Base64(std::string(15, 'c')),
                      Base64(kIv16)},
        MalformedCase{"ChallengeOfSeventeenBytes", Base64(std::string(17, 'c')),
                      Base64(kIv16)},
        MalformedCase{"PadLengthAboveSixteen",
                      RawChallenge(std::string(15, 'p') + "\x11"),
                      Base64(kIv16)},
        MalformedCase{"PadBytesDiffer",
                      RawChallenge(std::string(13, 'p') + "\x03\x02\x03"),
                      Base64(kIv16)}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) {
      return std::string(info.param.name);
    });

// The cipher functions on their own, against openssl.
class CipherTest : public ::testing::TestWithParam<size_t> {};

// Plain text byte i is i*7+3, so the bytes vary and wrap past 255 for the 1000-byte case. The IV
// buffer must be unchanged after encryption, so it can be reused for decryption.
TEST_P(CipherTest, EncryptMatchesOpensslAndDecryptInvertsIt) {
  const size_t size = GetParam();
  std::string plain(size, '\0');
  for (size_t i = 0; i < size; ++i) {
    plain[i] = static_cast<char>(i * 7 + 3);
  }
  Key key = kiosk_settings::kAnswerKey;
  unsigned char iv[16];
  std::copy(kIv16.begin(), kIv16.end(), iv);

  const std::vector<unsigned char> cipher =
      Kz_Encrypt(reinterpret_cast<unsigned char*>(plain.data()), key.data(), iv,
                 plain.size());
  // The output is padded up to the next multiple of 16 strictly above the size: 0 → 16, 15 → 16,
  // 16 → 32, 17 → 32.
  EXPECT_EQ(cipher.size(), size / 16 * 16 + 16);
  EXPECT_EQ(Base64(std::string(cipher.begin(), cipher.end())),
            OpensslEncrypt(key, kIv16, plain));
  EXPECT_EQ(std::string(kIv16.begin(), kIv16.end()), std::string(iv, iv + 16));

  // Decryption runs on a copy, so |cipher| stays as it was compared above.
  std::vector<unsigned char> copy = cipher;
  const std::optional<std::vector<unsigned char>> decrypted =
      Kz_Decrypt(copy.data(), key.data(), iv, copy.size());
  ASSERT_TRUE(decrypted.has_value());
  EXPECT_EQ(std::string(decrypted->begin(), decrypted->end()), plain);
}

INSTANTIATE_TEST_SUITE_P(Sizes,
                         CipherTest,
                         ::testing::Values(0, 1, 15, 16, 17, 31, 32, 1000));

// An empty plain text still encrypts to one block of padding. Decrypting it gives an engaged but
// empty optional, while a length of 0 or 15, not a whole block, gives nullopt. Callers rely on
// this to tell a failure from empty text.
TEST(CipherTest, DecryptFailureDiffersFromEmptyPlainText) {
  Key key = kiosk_settings::kAnswerKey;
  unsigned char iv[16] = {};
  std::vector<unsigned char> padding_only =
      Kz_Encrypt(nullptr, key.data(), iv, 0);
  const auto empty =
      Kz_Decrypt(padding_only.data(), key.data(), iv, padding_only.size());
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());

  EXPECT_FALSE(Kz_Decrypt(padding_only.data(), key.data(), iv, 0).has_value());
  EXPECT_FALSE(Kz_Decrypt(padding_only.data(), key.data(), iv, 15).has_value());
}

}  // namespace
