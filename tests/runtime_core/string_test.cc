// CefString and the cef_string_* conversions.

#include <gtest/gtest.h>

#include <string>

#include "include/internal/cef_string.h"

namespace {

// One conversion case. valid says whether the conversion should report success, and utf16 is the
// expected output even when it fails, with U+FFFD standing in for bad input.
struct Utf8Case {
  const char* name;
  std::string utf8;
  std::u16string utf16;
  bool valid;
};

class Utf8ToUtf16Test : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8ToUtf16Test, ConvertsAndReplacesInvalidSequences) {
  const Utf8Case& c = GetParam();
  cef_string_utf16_t out{};
  const int result =
      cef_string_utf8_to_utf16(c.utf8.data(), c.utf8.size(), &out);
  EXPECT_EQ(result != 0, c.valid);
  // out.str may be null for an empty result, so u"" is substituted before the u16string is built.
  EXPECT_EQ(std::u16string(out.str ? out.str : u"", out.length), c.utf16);
  cef_string_utf16_clear(&out);
  // Clearing frees the buffer and resets the structure to null and zero length.
  EXPECT_EQ(out.str, nullptr);
  EXPECT_EQ(out.length, 0u);
}

// Only the valid rows return non-zero. In the invalid rows, the overlong and invalid-lead inputs
// get one U+FFFD per byte, while a truncated, surrogate-encoding or out-of-range sequence gets a
// single U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Table,
    Utf8ToUtf16Test,
    testing::Values(
        Utf8Case{"Empty", "", u"", true},
        Utf8Case{"Ascii", "kiosk.exit", u"kiosk.exit", true},
        Utf8Case{"TwoByte", "gr\xC3\xBC\xC3\x9F", u"gr\u00FC\u00DF", true},
        Utf8Case{"ThreeByte", "\xE2\x82\xAC", u"\u20AC", true},
        Utf8Case{"Surrogates", "\xF0\x9F\x98\x80", u"\xD83D\xDE00", true},
        Utf8Case{"EmbeddedNul", std::string("a\0b", 3),
                 std::u16string(u"a\0b", 3), true},
        Utf8Case{"LoneContinuation", "a\x80z", u"a\uFFFDz", false},
        Utf8Case{"TruncatedAtEnd", "ab\xE2\x82", u"ab\uFFFD", false},
        Utf8Case{"Overlong", "\xC0\xAF", u"\uFFFD\uFFFD", false},
        Utf8Case{"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD", false},
        Utf8Case{"BeyondUnicode", "\xF4\x90\x80\x80", u"\uFFFD", false},
        Utf8Case{"InvalidLead", "\xFF\xFE", u"\uFFFD\uFFFD", false}),
    [](const testing::TestParamInfo<Utf8Case>& info) {
      return std::string(info.param.name);
    });

TEST(CefStringTest, RoundTripsUtf8ThroughUtf16) {
  const std::string text =
      "Pr\xC3\xBC"
      "fung \xE2\x82\xAC \xF0\x9F\x98\x80";
  CefString str(text);
  // length counts UTF-16 units. The text has 10 characters before the final one, which needs a
  // surrogate pair, so the total is 12.
  EXPECT_EQ(str.length(), 12u);
  EXPECT_EQ(str.ToString(), text);
  EXPECT_EQ(std::string(str), text);
  EXPECT_EQ(str.ToWString(), L"Pr\u00FCfung \u20AC \U0001F600");
}

TEST(CefStringTest, LoneSurrogateBecomesReplacementCharacter) {
  const char16_t lone[] = {u'a', 0xD800, u'b'};
  // The third argument makes the string copy the buffer. The unpaired 0xD800 cannot become UTF-8,
  // so ToString emits the UTF-8 bytes of U+FFFD in its place.
  CefString str(lone, 3, true);
  EXPECT_EQ(str.ToString(),
            "a\xEF\xBF\xBD"
            "b");
}

TEST(CefStringTest, ComparesAndOrders) {
  EXPECT_EQ(CefString("kiosk_main"), CefString(std::string("kiosk_main")));
  EXPECT_TRUE(CefString("kiosk_main") == "kiosk_main");
  // Comparison is case-sensitive, and a default-constructed CefString compares equal to "".
  EXPECT_FALSE(CefString("Kiosk_main") == "kiosk_main");
  EXPECT_TRUE(CefString() == "");
  EXPECT_LT(CefString("a"), CefString("b"));
  EXPECT_LT(CefString(""), CefString("a"));
}

TEST(CefStringTest, CopiesOwnTheirData) {
  CefString original("value");
  CefString copy = original;
  // The copy owns a separate buffer, so reassigning the original does not change it, and moving
  // the copy keeps its value.
  original = "changed";
  EXPECT_EQ(copy.ToString(), "value");
  CefString moved = std::move(copy);
  EXPECT_EQ(moved.ToString(), "value");
}

TEST(CefStringTest, WritesThroughAnAttachedStructure) {
  cef_string_t target{};
  {
    // Constructing from a cef_string_t pointer attaches without taking ownership. The assignment
    // writes into target, which keeps the value after attached goes away and must be cleared by
    // hand.
    CefString attached(&target);
    attached = "attached";
  }
  EXPECT_EQ(CefString(&target).ToString(), "attached");
  cef_string_clear(&target);
  EXPECT_EQ(target.str, nullptr);
}

TEST(CefStringTest, UserFreeStringsChangeHands) {
  CefString str("handed over");
  cef_string_userfree_t userfree = str.DetachToUserFree();
  ASSERT_NE(userfree, nullptr);
  // Detaching hands the buffer to the userfree structure and leaves str empty. AttachToUserFree
  // then puts the value back into another CefString.
  EXPECT_TRUE(str.empty());
  CefString back;
  back.AttachToUserFree(userfree);
  EXPECT_EQ(back.ToString(), "handed over");
}

TEST(CefStringTest, SetWithoutCopyRefersToTheSource) {
  const char16_t text[] = u"borrowed";
  cef_string_t str{};
  // With copy set to 0, str points straight at text and has no destructor, so text must outlive
  // str.
  ASSERT_EQ(cef_string_utf16_set(text, 8, &str, 0), 1);
  EXPECT_EQ(str.str, text);
  EXPECT_EQ(str.dtor, nullptr);
  // Setting again from the string's own buffer with copy set to 1 makes an owned copy, so the
  // pointer no longer equals text.
  ASSERT_EQ(cef_string_utf16_set(str.str, str.length, &str, 1), 1);
  EXPECT_NE(str.str, text);
  EXPECT_EQ(std::u16string(str.str, str.length), u"borrowed");
  // str now owns its copy, so it has to be cleared to free it.
  cef_string_utf16_clear(&str);
}

}  // namespace
