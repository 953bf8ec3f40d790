// What the renderer helper gets for a page call: the stub's own text with
// its context added last, or nothing for text that is no stub's call.

#include <string>

#include "gtest/gtest.h"
#include "runtime/engine/bridge_script.h"
#include "runtime/engine/json_text.h"

namespace runtime::engine {
namespace {

struct PageCallCase {
  const char* name;
  const char* payload;
  const char* message;  // empty: refused
};

class PageCallTest : public ::testing::TestWithParam<PageCallCase> {};

TEST_P(PageCallTest, CarriesTheStubsTextWithItsContext) {
  const PageCallCase& c = GetParam();
  const std::string message =
      PageCallMessage(c.payload, ParseJsonText(c.payload), 7);
  EXPECT_EQ(message, c.message);
  if (!message.empty()) {
    // What the helper reads: the page's members and the bridge's context.
    const auto read = ParseJsonText(message);
    EXPECT_EQ(read.value("c", 0), 7);
    EXPECT_EQ(read.value("t", ""), "call");
    EXPECT_EQ(read["k"], ParseJsonText(c.payload)["k"]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table,
    PageCallTest,
    ::testing::Values(
        PageCallCase{
            "query", R"({"k":"cefQuery","a":[{"o":{}}],"tk":5})",
            R"({"k":"cefQuery","a":[{"o":{}}],"tk":5,"t":"call","c":7})"},
        PageCallCase{"no_token", R"({"k":"f","a":[]})",
                     R"({"k":"f","a":[],"t":"call","c":7})"},
        PageCallCase{"blanks_after", "{\"k\":\"f\"} \n",
                     R"({"k":"f","t":"call","c":7})"},
        // A page that names a context would speak for another frame.
        PageCallCase{"own_context", R"({"k":"f","a":[],"c":3})", ""},
        PageCallCase{"own_type", R"({"k":"f","t":"msg"})", ""},
        PageCallCase{"key_not_text", R"({"k":1})", ""},
        PageCallCase{"no_key", R"({"a":[]})", ""},
        PageCallCase{"array", R"([{"k":"f"}])", ""},
        PageCallCase{"text", R"("k")", ""},
        PageCallCase{"unreadable", R"({"k":"f",)", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace runtime::engine
