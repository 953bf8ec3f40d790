// The runtime's one base64 codec, under both padding rules: strict for
// CefBase64Decode, lenient for the engine's own messages and fetch bodies.

#include "runtime/core/base64.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using runtime::core::Base64Decode;
using runtime::core::Base64Encode;
using runtime::core::Base64Padding;

TEST(CoreBase64Test, RoundTripsEveryLengthAndByteUnderBothRules) {
  std::string bytes;
  for (int i = 0; i < 300; ++i) {
    // Wraps modulo 256. Since 7 and 256 share no factor, the first 256 values cover each byte
    // once. Lengths 1 to 300 cover every remainder modulo 3, and so every form of final padding.
    bytes.push_back(static_cast<char>(i * 7));
    const std::string encoded = Base64Encode(bytes);
    for (Base64Padding padding :
         {Base64Padding::kRequired, Base64Padding::kOptional}) {
      std::string decoded;
      ASSERT_TRUE(Base64Decode(encoded, padding, &decoded)) << encoded;
      EXPECT_EQ(decoded, bytes);
    }
  }
  // Two input bytes encode to three characters plus one '='.
  EXPECT_EQ(Base64Encode("Ma"), "TWE=");
}

struct DecodeCase {
  const char* text;
  // What each rule decodes `text` to; nullopt where it is refused.
  std::optional<std::string> required;
  std::optional<std::string> optional;
};

class CoreBase64DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(CoreBase64DecodeTest, FollowsItsPaddingRule) {
  const DecodeCase& c = GetParam();
  std::string out;
  // `out` is reused across both calls and is compared only when the decode succeeds.
  const bool required_ok = Base64Decode(c.text, Base64Padding::kRequired, &out);
  EXPECT_EQ(required_ok, c.required.has_value()) << c.text;
  if (required_ok && c.required) {
    EXPECT_EQ(out, *c.required) << c.text;
  }
  const bool optional_ok = Base64Decode(c.text, Base64Padding::kOptional, &out);
  EXPECT_EQ(optional_ok, c.optional.has_value()) << c.text;
  if (optional_ok && c.optional) {
    EXPECT_EQ(out, *c.optional) << c.text;
  }
}

// kRequired accepts only complete groups of four with correct padding. kOptional also accepts
// missing, short or excess trailing '=', as in "TWE", "Zg=" and "Zg====", and turns a lone "="
// into nothing. Both rules refuse a single character, '=' in the middle, a character outside the
// alphabet, and whitespace.
INSTANTIATE_TEST_SUITE_P(
    Table,
    CoreBase64DecodeTest,
    ::testing::Values(DecodeCase{"", "", ""},
                      DecodeCase{"TWE=", "Ma", "Ma"},
                      DecodeCase{"Zg==", "f", "f"},
                      DecodeCase{"Zm9v", "foo", "foo"},
                      DecodeCase{"TWE", std::nullopt, "Ma"},
                      DecodeCase{"Zg", std::nullopt, "f"},
                      DecodeCase{"Zg=", std::nullopt, "f"},
                      DecodeCase{"Zg====", std::nullopt, "f"},
                      DecodeCase{"=", std::nullopt, ""},
                      DecodeCase{"A", std::nullopt, std::nullopt},
                      DecodeCase{"Z===", std::nullopt, std::nullopt},
                      DecodeCase{"TW!=", std::nullopt, std::nullopt},
                      DecodeCase{"Zg==Zg==", std::nullopt, std::nullopt},
                      DecodeCase{"Z=g=", std::nullopt, std::nullopt},
                      DecodeCase{"=Zm9", std::nullopt, std::nullopt},
                      DecodeCase{"Zm 9v", std::nullopt, std::nullopt},
                      DecodeCase{"Zm9v\n", std::nullopt, std::nullopt}));

}  // namespace
