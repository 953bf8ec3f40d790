// CefCommandLine: Chromium's POSIX switch syntax.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "include/cef_command_line.h"

namespace {

// Flattens the switch map into a std::map of std::string so that whole sets compare with
// EXPECT_EQ. Because the map is ordered by name, the order in which switches appeared does not
// affect the comparison.
std::map<std::string, std::string> Switches(CefRefPtr<CefCommandLine> cl) {
  CefCommandLine::SwitchMap switches;
  cl->GetSwitches(switches);
  std::map<std::string, std::string> out;
  for (const auto& [name, value] : switches) {
    out[name.ToString()] = value.ToString();
  }
  return out;
}

// Keeps the arguments in their parsed order, because the table expects positional words in the
// order they were given.
std::vector<std::string> Arguments(CefRefPtr<CefCommandLine> cl) {
  CefCommandLine::ArgumentList arguments;
  cl->GetArguments(arguments);
  std::vector<std::string> out;
  for (const CefString& argument : arguments) {
    out.push_back(argument.ToString());
  }
  return out;
}

// argv[0] must be the program path, since the tests read it back through GetProgram; the count
// comes from the vector's size.
CefRefPtr<CefCommandLine> FromArgv(const std::vector<const char*>& argv) {
  CefRefPtr<CefCommandLine> cl = CefCommandLine::CreateCommandLine();
  cl->InitFromArgv(static_cast<int>(argv.size()), argv.data());
  return cl;
}

// One row of the parse table. name becomes the test-name suffix, argv starts with the program,
// switches maps each name to its value ("" when the switch has none), and arguments lists the
// non-switch words in order.
struct ParseCase {
  const char* name;
  std::vector<const char*> argv;
  std::map<std::string, std::string> switches;
  std::vector<std::string> arguments;
};

class CommandLineParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(CommandLineParseTest, SplitsSwitchesAndArguments) {
  const ParseCase& c = GetParam();
  CefRefPtr<CefCommandLine> cl = FromArgv(c.argv);
  EXPECT_EQ(cl->GetProgram().ToString(), "/opt/kiosk");
  EXPECT_EQ(Switches(cl), c.switches);
  EXPECT_EQ(Arguments(cl), c.arguments);
  // HasArguments and HasSwitches must agree with whether the flattened collections are empty;
  // ProgramOnly checks both as false.
  EXPECT_EQ(cl->HasArguments(), !c.arguments.empty());
  EXPECT_EQ(cl->HasSwitches(), !c.switches.empty());
}

// The rows pin down the parser's rules. A value is everything after the first '=', so the URL
// value keeps its later '='. A repeated switch keeps its last value, and an empty value after '='
// gives "". A lone '-' is an argument. After '--', every word, including '--' itself, is an
// argument. Switch names keep their case.
INSTANTIATE_TEST_SUITE_P(
    Table,
    CommandLineParseTest,
    testing::Values(
        ParseCase{"ProgramOnly", {"/opt/kiosk"}, {}, {}},
        ParseCase{"DoubleDash",
                  {"/opt/kiosk", "--type=renderer", "--no-sandbox"},
                  {{"type", "renderer"}, {"no-sandbox", ""}},
                  {}},
        ParseCase{"SingleDash",
                  {"/opt/kiosk", "-v=2", "-x"},
                  {{"v", "2"}, {"x", ""}},
                  {}},
        ParseCase{"ValueWithEquals",
                  {"/opt/kiosk", "--url=https://a/?b=c"},
                  {{"url", "https://a/?b=c"}},
                  {}},
        ParseCase{"EmptyValue", {"/opt/kiosk", "--type="}, {{"type", ""}}, {}},
        ParseCase{"LastValueWins",
                  {"/opt/kiosk", "--type=a", "--type=b"},
                  {{"type", "b"}},
                  {}},
        ParseCase{"BareDashIsArgument", {"/opt/kiosk", "-"}, {}, {"-"}},
        ParseCase{"ArgumentsMixed",
                  {"/opt/kiosk", "first", "--s", "second"},
                  {{"s", ""}},
                  {"first", "second"}},
        ParseCase{"TerminatorEndsSwitches",
                  {"/opt/kiosk", "--a", "--", "--clearcache", "-b"},
                  {{"a", ""}},
                  {"--", "--clearcache", "-b"}},
        ParseCase{"CaseKept",
                  {"/opt/kiosk", "--Start-Maximized"},
                  {{"Start-Maximized", ""}},
                  {}}),
    [](const testing::TestParamInfo<ParseCase>& info) {
      // Test names come from each row's name field, so every name must be unique and a valid
      // identifier.
      return std::string(info.param.name);
    });

// Switches appended after parsing are placed before all positional arguments, including "arg" from
// the original argv. Arguments appended later go after the existing ones.
TEST(CommandLineTest, AppendedSwitchesGoBeforeArguments) {
  CefRefPtr<CefCommandLine> cl = FromArgv({"/opt/kiosk", "--a", "arg"});
  cl->AppendSwitch("use-alloy-style");
  cl->AppendSwitchWithValue("remote-debugging-port", "9222");
  cl->AppendArgument("tail");
  std::vector<CefString> argv;
  cl->GetArgv(argv);
  std::vector<std::string> words;
  for (const CefString& word : argv) {
    words.push_back(word.ToString());
  }
  EXPECT_EQ(words, (std::vector<std::string>{
                       "/opt/kiosk", "--a", "--use-alloy-style",
                       "--remote-debugging-port=9222", "arg", "tail"}));
  EXPECT_EQ(cl->GetCommandLineString().ToString(),
            "/opt/kiosk --a --use-alloy-style --remote-debugging-port=9222 "
            "arg tail");
  EXPECT_TRUE(cl->HasSwitch("use-alloy-style"));
  EXPECT_EQ(cl->GetSwitchValue("remote-debugging-port").ToString(), "9222");
  // A missing switch yields an empty value, the same as a switch without one, so HasSwitch is the
  // way to tell them apart.
  EXPECT_EQ(cl->GetSwitchValue("absent").ToString(), "");
}

TEST(CommandLineTest, CopyIsIndependentAndWritable) {
  CefRefPtr<CefCommandLine> cl = FromArgv({"/opt/kiosk", "--a=1"});
  // Copy yields a separate, writable command line: appending "b" to it leaves the original without
  // "b", while the copy keeps the parsed "a".
  CefRefPtr<CefCommandLine> copy = cl->Copy();
  copy->AppendSwitch("b");
  EXPECT_TRUE(copy->HasSwitch("a"));
  EXPECT_TRUE(copy->HasSwitch("b"));
  EXPECT_FALSE(cl->HasSwitch("b"));
  EXPECT_FALSE(copy->IsReadOnly());
  EXPECT_TRUE(copy->IsValid());
}

TEST(CommandLineTest, InitFromStringHonoursQuotes) {
  CefRefPtr<CefCommandLine> cl = CefCommandLine::CreateCommandLine();
  // Double quotes, single quotes and a backslash before a space each keep a space inside one word.
  // This gives the switch value "a b" and the arguments "c d" and "e f", with the quotes and the
  // backslash removed.
  cl->InitFromString("/opt/kiosk --name=\"a b\" 'c d' e\\ f");
  EXPECT_EQ(cl->GetSwitchValue("name").ToString(), "a b");
  EXPECT_EQ(Arguments(cl), (std::vector<std::string>{"c d", "e f"}));
}

TEST(CommandLineTest, ResetKeepsOnlyTheProgram) {
  CefRefPtr<CefCommandLine> cl = FromArgv({"/opt/kiosk", "--a", "b"});
  // Reset drops every switch and argument but keeps the program, so the command-line string is
  // just the path.
  cl->Reset();
  EXPECT_EQ(cl->GetCommandLineString().ToString(), "/opt/kiosk");
  EXPECT_FALSE(cl->HasSwitches());
  EXPECT_FALSE(cl->HasArguments());
}

}  // namespace
