// End-to-end tests of the page bridge: the renderer helper process, queries
// through the message router from every kind of frame, V8 functions of
// renderer code, process messages, the key filter, Alloy style's missing
// browser shortcuts and the suppressed context menu.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "runtime_engine/probe_process.h"
#include "runtime_engine/x_helpers.h"

namespace {

using namespace std::chrono_literals;

// The page's own report of its queries (see router.html in the probe).
std::string ResultOf(const std::string& title, const std::string& name) {
  auto start = title.find("\"" + name + "\":");
  if (start == std::string::npos) {
    return "";
  }
  start += name.size() + 3;
  if (title[start] == '"') {
    return title.substr(start + 1, title.find('"', start + 1) - start - 1);
  }
  return title.substr(start, title.find_first_of(",}", start) - start);
}

std::vector<std::string> RendererHelpersOf(pid_t parent) {
  std::vector<std::string> helpers;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string pid, comm, state, ppid;
    if (!(stat >> pid >> comm >> state >> ppid) ||
        ppid != std::to_string(parent)) {
      continue;
    }
    std::ifstream cmdline(entry.path() / "cmdline");
    std::string text((std::istreambuf_iterator<char>(cmdline)),
                     std::istreambuf_iterator<char>());
    std::replace(text.begin(), text.end(), '\0', ' ');
    if (text.find("--type=renderer") != std::string::npos) {
      std::error_code error;
      helpers.push_back(
          std::filesystem::read_symlink(entry.path() / "exe", error).string());
    }
  }
  return helpers;
}

// Children of `parent` that exited and were not reaped.
int ZombiesOf(pid_t parent) {
  int zombies = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string pid, comm, state, ppid;
    if (stat >> pid >> comm >> state >> ppid &&
        ppid == std::to_string(parent) && state == "Z") {
      ++zombies;
    }
  }
  return zombies;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) {
    if (!line.starts_with("RESOURCE")) {
      text += line + "\n";
    }
  }
  return text;
}

class BridgeTest : public ::testing::Test {
 protected:
  // Types a plain key until the page shows it: from then on the window has
  // the keyboard focus.
  bool WaitForKeyboardFocus(ProbeProcess& probe) {
    for (int i = 0; i < 40; ++i) {
      x_.PressKey("a");
      if (probe.WaitFor("TITLE keys", 500ms, {"seen=a"})) {
        return true;
      }
    }
    return false;
  }

  void SetUp() override {
    ASSERT_TRUE(x_.ok()) << "no X display";
    ASSERT_EQ(access("/usr/lib/chromium/chromium", X_OK), 0)
        << "Chromium is not installed";
  }

  std::unique_ptr<ProbeProcess> Start(std::vector<std::string> args) {
    std::vector<std::string> argv = {ENGINE_PROBE_PATH,
                                     "--cache=" + cache_.path()};
    argv.insert(argv.end(), args.begin(), args.end());
    return std::make_unique<ProbeProcess>(argv);
  }

  TempFolder cache_;
  XTestDisplay x_;
};

TEST_F(BridgeTest, RendererHelperIsTheSameProgramAndAnUnusedSpareEnds) {
  auto probe = Start({"--url=https://probe.test/plain.html"});
  ASSERT_TRUE(probe->WaitFor("LOAD_END main=1", 60s));
  // The browser took the spare started with Chromium; the one started in
  // its place ends when no other browser comes, and is reaped.
  std::vector<std::string> helpers;
  for (int i = 0; i < 300; ++i) {
    helpers = RendererHelpersOf(probe->pid());
    if (helpers.size() == 1 && ZombiesOf(probe->pid()) == 0) {
      break;
    }
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_EQ(helpers.size(), 1u);
  EXPECT_EQ(ZombiesOf(probe->pid()), 0);
  EXPECT_EQ(helpers[0], std::filesystem::canonical(ENGINE_PROBE_PATH).string());
}

TEST_F(BridgeTest, QueriesRoundTripFromEveryFrame) {
  auto probe = Start({"--url=https://probe.test/router.html"});
  auto title = probe->WaitFor("TITLE router", 60s,
                              {"\"main\":", "\"same\":", "\"cross\":",
                               "\"failure\":", "\"unclaimed\":"});
  ASSERT_TRUE(title);
  EXPECT_EQ(ResultOf(*title, "main"), "ok echo:main");
  EXPECT_EQ(ResultOf(*title, "same"), "ok echo:same");
  EXPECT_EQ(ResultOf(*title, "cross"), "ok echo:cross");
  EXPECT_EQ(ResultOf(*title, "failure"), "fail 1101 Unable to parse");
  EXPECT_EQ(ResultOf(*title, "unclaimed"),
            "fail -1 The query has been canceled");
  // Handlers run on the UI thread, told which frame asked.
  EXPECT_TRUE(probe->WaitFor("QUERY echo:main", 1s, {"main=1", "ui=1"}));
  EXPECT_TRUE(probe->WaitFor("QUERY echo:cross", 1s, {"main=0", "ui=1"}));
}

TEST_F(BridgeTest, ExecuteJavaScriptRunsInTheMainWorldOfEveryFrame) {
  auto probe = Start({"--url=https://probe.test/router.html", "--exec-frames"});
  // The frames' own main worlds: the page functions are there.
  auto title = probe->WaitFor("TITLE router", 60s,
                              {"\"exec-probe.test\":", "\"exec-frame.test\":"});
  ASSERT_TRUE(title);
  EXPECT_EQ(ResultOf(*title, "exec-probe.test"), "function");
  EXPECT_EQ(ResultOf(*title, "exec-frame.test"), "function");
}

TEST_F(BridgeTest, PageSeesWhatNativeFunctionsReturn) {
  auto probe = Start({"--url=https://probe.test/returns.html"});
  // cefQuery gives its request id, a number; registerProbeHandler gives
  // nothing, which the page sees once the function has been called before.
  auto title = probe->WaitFor("TITLE returns load=2", 60s);
  ASSERT_TRUE(title);
  EXPECT_NE(title->find("register=undefined query=number"), std::string::npos)
      << *title;
}

TEST_F(BridgeTest, PageLetsGoOfCallbacksThatNativeCodeReleased) {
  // Each query hands two functions to native code; once it is answered the
  // router drops them, and the page must not keep them either.
  auto probe = Start({"--url=https://probe.test/released.html", "--quiet",
                      "--js-flags=--expose-gc"});
  EXPECT_TRUE(probe->WaitFor("TITLE released answered=50 finalized=50", 60s));
}

TEST_F(BridgeTest, CancelAndNavigationCancelPendingQueries) {
  auto probe = Start({"--url=https://probe.test/router.html"});
  ASSERT_TRUE(probe->WaitFor("QUERY_CANCELED hold:cancel", 60s));
  auto second = Start({"--url=https://probe.test/router_nav.html",
                       "--cache=" + cache_.path() + "/second"});
  ASSERT_TRUE(second->WaitFor("QUERY_PENDING hold:nav", 60s));
  EXPECT_TRUE(second->WaitFor("QUERY_CANCELED hold:nav", 30s));
  EXPECT_TRUE(second->WaitFor("LOAD_END main=1", 10s,
                              {"url=https://probe.test/plain.html"}));
}

TEST_F(BridgeTest, RendererFunctionsAndProcessMessagesBothWays) {
  auto probe = Start({"--url=https://probe.test/router.html", "--send-event"});
  // Browser to renderer: the renderer calls the page's registered function
  // with (string, string, int).
  auto title = probe->WaitFor("TITLE router", 60s, {"\"event\":"});
  ASSERT_TRUE(title);
  EXPECT_NE(title->find(
                "\"event\":[\"https://probe.test/router.html\",\"started\",42,"
                "\"number\"]"),
            std::string::npos)
      << *title;
  // Renderer to browser: typed arguments arrive on the UI thread.
  EXPECT_TRUE(probe->WaitFor("MSG probe-ack ack 5 1 2.500000", 10s,
                             {"main=1", "ui=1"}));
}

TEST_F(BridgeTest, KeyFilterSwallowsF5AndAltF4ButNotF6) {
  auto probe = Start({"--url=https://probe.test/keys.html", "--keys"});
  ASSERT_TRUE(probe->WaitFor("TITLE keys loads=1", 60s));
  ASSERT_TRUE(WaitForKeyboardFocus(*probe));
  x_.PressKey("F5");
  ASSERT_TRUE(probe->WaitFor("KEY type=0 code=116", 10s, {"swallow=1"}));
  x_.PressChord({"Alt_L", "F4"});
  ASSERT_TRUE(
      probe->WaitFor("KEY type=0 code=115", 10s, {"alt=1", "swallow=1"}));
  // A key let through is replayed to Chromium. The keyboard waits at most
  // a fixed time for the filter; on a machine this busy an answer can come
  // too late, and the key is then swallowed: try a few times.
  std::optional<std::string> title;
  for (int i = 0; i < 5 && !title; ++i) {
    x_.PressKey("F6");
    title = probe->WaitFor("TITLE keys", 2s, {"F6"});
  }
  ASSERT_TRUE(title) << "F6 did not reach the page; the probe said:\n"
                     << Joined(probe->Lines());
  std::this_thread::sleep_for(1s);
  // F5 reached neither the page nor Chromium (no reload); Alt+F4 did not
  // close the window.
  auto lines = probe->Lines();
  for (const auto& line : lines) {
    if (line.starts_with("TITLE keys loads=")) {
      EXPECT_EQ(line.find("F5"), std::string::npos) << line;
      EXPECT_EQ(line.find("F4"), std::string::npos) << line;
      EXPECT_NE(line.find("loads=1"), std::string::npos) << line;
    }
    EXPECT_NE(line, "BEFORE_CLOSE");
  }
  EXPECT_TRUE(probe->WaitFor("KEY type=0 code=117", 1s, {"swallow=0", "ui=1"}));
}

TEST_F(BridgeTest, AlloyStyleKeepsBrowserShortcutsFromChromium) {
  auto probe = Start({"--url=https://probe.test/keys.html", "--alloy"});
  ASSERT_TRUE(probe->WaitFor("TITLE keys loads=1", 60s));
  ASSERT_TRUE(WaitForKeyboardFocus(*probe));
  const size_t windows = x_.MappedTopLevels().size();
  x_.PressChord({"Control_L", "w"});
  x_.PressChord({"Control_L", "n"});
  // The page still sees both keys...
  ASSERT_TRUE(probe->WaitFor("TITLE keys", 10s, {"ctrl+w", "ctrl+n"}));
  std::this_thread::sleep_for(1500ms);
  // ...but no window closed and none opened.
  EXPECT_EQ(x_.MappedTopLevels().size(), windows);
  for (const auto& line : probe->Lines()) {
    EXPECT_NE(line, "BEFORE_CLOSE");
  }
}

// Child processes of `parent` whose command line has all of `parts`.
std::vector<pid_t> ChildrenWith(pid_t parent,
                                const std::vector<std::string>& parts) {
  std::vector<pid_t> result;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string pid, comm, state, ppid;
    if (!(stat >> pid >> comm >> state >> ppid) ||
        ppid != std::to_string(parent)) {
      continue;
    }
    std::ifstream cmdline(entry.path() / "cmdline");
    std::string text((std::istreambuf_iterator<char>(cmdline)),
                     std::istreambuf_iterator<char>());
    bool all = true;
    for (const auto& part : parts) {
      all = all && text.find(part) != std::string::npos;
    }
    if (all) {
      result.push_back(std::stoi(pid));
    }
  }
  return result;
}

TEST_F(BridgeTest, HelperDeathCancelsQueriesAndANewHelperServesThePage) {
  auto probe =
      Start({"--url=https://probe.test/hold.html", "--reload-on-crash"});
  auto held = probe->WaitFor("QUERY_PENDING hold:", 60s);
  ASSERT_TRUE(held);
  // The browser's helper, and the spare while it is kept.
  auto helpers = ChildrenWith(probe->pid(), {"--type=renderer"});
  ASSERT_FALSE(helpers.empty());
  for (pid_t helper : helpers) {
    ASSERT_EQ(kill(helper, SIGKILL), 0);
  }
  // The client hears of it like of a crashed renderer; the pending query
  // is cancelled.
  EXPECT_TRUE(probe->WaitFor("RENDERER_GONE", 30s, {"ui=1"}));
  EXPECT_TRUE(probe->WaitFor("QUERY_CANCELED " + held->substr(14), 10s));
  // The reloaded page queries again through a new helper.
  std::optional<std::string> again;
  for (int i = 0; i < 100 && !again; ++i) {
    for (const auto& line : probe->Lines()) {
      if (line.starts_with("QUERY_PENDING hold:") && line != *held) {
        again = line;
      }
    }
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(again) << "no query after the helper died";
  auto now = ChildrenWith(probe->pid(), {"--type=renderer"});
  ASSERT_FALSE(now.empty());
  for (pid_t helper : now) {
    EXPECT_EQ(std::count(helpers.begin(), helpers.end(), helper), 0);
  }
}

TEST_F(BridgeTest, ChromiumRendererDeathIsReported) {
  auto probe = Start({"--url=https://probe.test/plain.html"});
  ASSERT_TRUE(probe->WaitFor("LOAD_END main=1", 60s));
  unsigned long window = 0;
  auto created = probe->WaitFor("AFTER_CREATED", 1s);
  ASSERT_TRUE(created);
  window =
      std::stoul(created->substr(created->find("window=") + 7), nullptr, 16);
  long chromium = x_.Facts(window).pid;
  ASSERT_GT(chromium, 0);
  // Chromium's page renderers are children of its zygote; the zoom
  // extension's renderer is left alone.
  int killed = 0;
  for (pid_t zygote :
       ChildrenWith(static_cast<pid_t>(chromium), {"--type=zygote"})) {
    auto extensions = ChildrenWith(zygote, {"--extension-process"});
    for (pid_t renderer : ChildrenWith(zygote, {"--type=renderer"})) {
      if (std::find(extensions.begin(), extensions.end(), renderer) ==
          extensions.end()) {
        killed += kill(renderer, SIGKILL) == 0;
      }
    }
  }
  ASSERT_GT(killed, 0) << "no Chromium renderer found";
  EXPECT_TRUE(probe->WaitFor("RENDERER_GONE", 30s, {"ui=1"}));
}

struct MenuCase {
  const char* name;
  bool cleared;
};

class ContextMenuTest : public BridgeTest,
                        public ::testing::WithParamInterface<MenuCase> {};

TEST_P(ContextMenuTest, MenuAppearsOnlyWhenNotCleared) {
  std::vector<std::string> args = {"--url=https://probe.test/keys.html"};
  if (GetParam().cleared) {
    args.push_back("--clear-menu");
  }
  auto probe = Start(args);
  ASSERT_TRUE(probe->WaitFor("TITLE keys loads=1", 60s));
  std::this_thread::sleep_for(500ms);
  auto before = x_.MappedTopLevels();
  x_.RightClick(400, 300);
  std::this_thread::sleep_for(1500ms);
  auto after = x_.MappedTopLevels();
  EXPECT_EQ(after.size(), before.size() + (GetParam().cleared ? 0 : 1));
}

INSTANTIATE_TEST_SUITE_P(Menus,
                         ContextMenuTest,
                         ::testing::Values(MenuCase{"Cleared", true},
                                           MenuCase{"Default", false}),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
