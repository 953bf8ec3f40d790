// The decoding of JSON text from pages and Chromium: what a strict parser
// refuses becomes U+FFFD, what it takes stays as it is.

#include "runtime/engine/json_text.h"

#include <string>

#include "gtest/gtest.h"

namespace runtime::engine {
namespace {

struct RepairCase {
  const char* name;
  std::string text;
  std::string repaired;
};

class RepairJsonTextTest : public testing::TestWithParam<RepairCase> {};

TEST_P(RepairJsonTextTest, RepairsWhatAParserRefusesAndNothingElse) {
  // Besides the exact repaired text, this checks that ParseJsonText accepts the raw input.
  // nlohmann's dump throws on invalid UTF-8, so passing the no-throw check shows that every string
  // was repaired before parsing.
  EXPECT_EQ(RepairJsonText(GetParam().text), GetParam().repaired);
  const nlohmann::json value = ParseJsonText(GetParam().text);
  ASSERT_FALSE(value.is_discarded());
  // Valid UTF-8 throughout: a strict dump takes it.
  EXPECT_NO_THROW(value.dump());
}

INSTANTIATE_TEST_SUITE_P(
    Texts,
    RepairJsonTextTest,
    testing::Values(
        RepairCase{"Plain", R"(["a\n\"b\\"])", R"(["a\n\"b\\"])"},
        RepairCase{"Pair", R"(["\ud83d\ude00"])", R"(["\ud83d\ude00"])"},
        RepairCase{"LoneHigh", R"(["cut \ud83d"])", R"(["cut \ufffd"])"},
        RepairCase{"LoneLow", R"(["\ude00x"])", R"(["\ufffdx"])"},
        RepairCase{"HighThenHigh", R"(["\ud83d\ud83d\ude00"])",
                   R"(["\ufffd\ud83d\ude00"])"},
        RepairCase{"HighThenOtherEscape", R"(["\ud83d\u0041"])",
                   R"(["\ufffd\u0041"])"},
        RepairCase{"EscapedBackslashIsNoEscape", R"(["\\ud83d"])",
                   R"(["\\ud83d"])"},
        RepairCase{"UpperCaseHex", R"(["\uD83D!"])", R"(["\ufffd!"])"},
        RepairCase{"Utf8Kept", "[\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\"]",
                   "[\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\"]"},
        RepairCase{"StrayByte", "[\"a\xffz\"]", "[\"a\xef\xbf\xbdz\"]"},
        RepairCase{"CutSequence", "[\"\xe2\x82\"]",
                   "[\"\xef\xbf\xbd\xef\xbf\xbd\"]"},
        RepairCase{"EncodedSurrogate", "[\"\xed\xa0\xbd\"]",
                   "[\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"]"},
        RepairCase{"Overlong", "[\"\xc0\xaf\"]",
                   "[\"\xef\xbf\xbd\xef\xbf\xbd\"]"}),
    [](const testing::TestParamInfo<RepairCase>& info) {
      // The case name becomes the test's name suffix, so each name must be unique and use only
      // letters, digits or underscores.
      return info.param.name;
    });

TEST(ParseJsonTextTest, ReadsRepairedStrings) {
  EXPECT_EQ(ParseJsonText(R"({"k":"a\ud800b"})")["k"],
            "a\xef\xbf\xbd"
            "b");
  EXPECT_EQ(ParseJsonText("{\"k\":\"a\xfe\"}")["k"], "a\xef\xbf\xbd");
}

TEST(ParseJsonTextTest, NoJsonStaysNoJson) {
  // The inputs are empty text, an open object, plain words, a string cut right after a lone
  // surrogate, and a trailing backslash. None of them parses even after repair, so each gives a
  // discarded value rather than an exception.
  for (const char* text : {"", "{", "not json", R"(["\ud800)", "\"\\"}) {
    EXPECT_TRUE(ParseJsonText(text).is_discarded()) << text;
  }
}

}  // namespace
}  // namespace runtime::engine
