// End-to-end tests of the Chromium engine of the CEF runtime: a small
// program on the runtime (engine_probe) runs under a private Xvfb with
// openbox and real Chromium; the tests read what it reports and what the X
// server shows.

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "runtime_engine/probe_process.h"
#include "runtime_engine/x_helpers.h"

namespace {

using namespace std::chrono_literals;

// Returns the value that follows "key=" in a report line, up to the next space or the end of the
// line, or "" if the key is absent. For example, in "TITLE inner=800x600 dpr=1.2" the key "inner"
// starts its value six characters past "inner" and yields "800x600". When no space follows, find
// returns npos and substr takes the rest of the line.
std::string Field(const std::string& line, const std::string& key) {
  auto start = line.find(key + "=");
  if (start == std::string::npos) {
    return "";
  }
  start += key.size() + 1;
  return line.substr(start, line.find(' ', start) - start);
}

// Reads the kernel's short command name for the process, or "" when the /proc entry cannot be
// read.
std::string ProcessName(long pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

// A local port with nothing listening on it.
int DeadPort() {
  // Binding with a zeroed sin_port asks the kernel for a free ephemeral port on loopback.
  // getsockname reads back which port it chose, and close releases it, so nothing is left
  // listening there.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  socklen_t length = sizeof(address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// Exact string match against each reported _NET_WM_STATE atom name; a prefix does not count.
bool Contains(const std::vector<std::string>& states, const char* state) {
  for (const auto& s : states) {
    if (s == state) {
      return true;
    }
  }
  return false;
}

class EngineTest : public ::testing::Test {
 protected:
  // An ASSERT here aborts the test before its body runs, so every test needs both a display and a
  // Chromium binary at that path.
  void SetUp() override {
    ASSERT_TRUE(x_.ok()) << "no X display";
    ASSERT_EQ(access("/usr/lib/chromium/chromium", X_OK), 0)
        << "Chromium is not installed";
  }

  std::unique_ptr<ProbeProcess> Start(std::vector<std::string> args,
                                      const std::string& cache = "") {
    // The probe always gets a --cache flag. It uses the fixture's folder unless the caller passes
    // its own, and the test's flags follow after it.
    std::vector<std::string> argv = {
        ENGINE_PROBE_PATH,
        "--cache=" + (cache.empty() ? cache_.path() : cache)};
    argv.insert(argv.end(), args.begin(), args.end());
    return std::make_unique<ProbeProcess>(argv);
  }

  // The X window that the probe reported in AFTER_CREATED.
  unsigned long WindowOf(ProbeProcess& probe) {
    // The window id arrives in hex, e.g. "0x1a00003"; stoul with base 16 accepts the 0x prefix. A
    // missing report records a failure and yields 0, which callers reject with ASSERT_NE.
    auto line = probe.WaitFor("AFTER_CREATED", 60s);
    if (!line) {
      ADD_FAILURE() << "no browser was created";
      return 0;
    }
    return std::stoul(Field(*line, "window"), nullptr, 16);
  }

  // Polls the window until `check` holds or time runs out.
  template <class Check>
  bool Eventually(unsigned long window,
                  Check check,
                  std::chrono::milliseconds timeout = 10s) {
    // Samples the window every 50 ms. After the deadline it checks one last time, so a state
    // reached during the final sleep still counts.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      if (check(x_.Facts(window))) {
        return true;
      }
      std::this_thread::sleep_for(50ms);
    }
    return check(x_.Facts(window));
  }

  TempFolder cache_;
  XTestDisplay x_;
};

TEST_F(EngineTest, WindowShowsThePageWithoutBrowserUi) {
  auto probe = Start({});
  // The context must have been initialized on the UI thread, i.e. the report carries ui=1.
  ASSERT_TRUE(probe->WaitFor("CONTEXT_INITIALIZED", 60s, {"ui=1"}));
  unsigned long window = WindowOf(*probe);
  ASSERT_NE(window, 0u);
  // Short wait: the browser's creation was already seen by WindowOf; this only requires that its
  // report also carries ui=1.
  EXPECT_TRUE(probe->WaitFor("AFTER_CREATED", 1s, {"ui=1"}));
  auto title = probe->WaitFor("TITLE origin=", 30s, {"frame=ok"});
  ASSERT_TRUE(title);
  ASSERT_TRUE(
      Eventually(window, [](const WindowFacts& f) { return f.viewable; }));
  WindowFacts facts = x_.Facts(window);
  // The X window belongs to the Chromium process, not to the probe.
  EXPECT_EQ(ProcessName(facts.pid), "chromium");
  EXPECT_EQ(facts.wm_class, "engine_probe engine_probe") << facts.wm_class;
  // No tab strip, no omnibox: the page fills the whole window.
  std::string inner = Field(*title, "inner");
  // "800x600" splits at the 'x' into width 800 and height 600. The page's inner size may differ
  // from the X window's size by 2 pixels at most, leaving no room for a tab strip or omnibox.
  int width = std::stoi(inner.substr(0, inner.find('x')));
  int height = std::stoi(inner.substr(inner.find('x') + 1));
  EXPECT_NEAR(width, facts.width, 2);
  EXPECT_NEAR(height, facts.height, 2);
}

TEST_F(EngineTest, FramelessWindowHasNoFrame) {
  struct Case {
    bool frameless;
  };
  for (Case c : {Case{false}, Case{true}}) {
    // Each case gets its own cache folder; two probes on one cache make the second start fail, as
    // the last test shows.
    TempFolder cache;
    std::vector<std::string> args = {"--url=https://probe.test/plain.html"};
    if (c.frameless) {
      args.push_back("--frameless");
    }
    auto probe = Start(args, cache.path());
    unsigned long window = WindowOf(*probe);
    ASSERT_TRUE(probe->WaitFor("LOAD_END main=1", 30s));
    auto has_frame = [](const WindowFacts& f) {
      // _NET_FRAME_EXTENTS lists left, right, top, bottom, so index 2 is the title bar height.
      return f.frame_extents.size() == 4 && f.frame_extents[2] > 0;
    };
    if (c.frameless) {
      // The absence of a frame cannot be polled for, so the test waits a fixed second for any
      // decoration to appear and then checks once.
      std::this_thread::sleep_for(1s);
      EXPECT_FALSE(has_frame(x_.Facts(window)));
    } else {
      EXPECT_TRUE(Eventually(window, has_frame));
    }
  }
}

TEST_F(EngineTest, WindowThatMayNotMinimizeComesBack) {
  auto probe = Start({"--no-minimize", "--url=https://probe.test/plain.html"});
  unsigned long window = WindowOf(*probe);
  ASSERT_TRUE(probe->WaitFor("LOAD_END main=1", 30s));
  ASSERT_TRUE(
      Eventually(window, [](const WindowFacts& f) { return f.viewable; }));
  // Asks for the window to be minimized, then gives the program 1.5 s to restore it; afterwards it
  // must be mapped and not marked hidden.
  x_.Iconify(window);
  std::this_thread::sleep_for(1500ms);
  WindowFacts facts = x_.Facts(window);
  EXPECT_TRUE(facts.viewable);
  EXPECT_FALSE(Contains(facts.states, "_NET_WM_STATE_HIDDEN"));
}

TEST_F(EngineTest, ServedPageHasItsOriginItsFrameAndItsScript) {
  auto probe = Start({});
  auto title = probe->WaitFor("TITLE origin=", 60s, {"frame=ok"});
  ASSERT_TRUE(title);
  // One title line must report the page's origin, a secure context, the script having run and the
  // cross-origin frame having loaded, in that order.
  EXPECT_NE(title->find("origin=https://probe.test secure=true script=ok "
                        "frame=ok"),
            std::string::npos)
      << *title;
  // Resource hooks run on the IO thread, navigation hooks on the UI thread.
  for (const char* url :
       {"https://probe.test/index.html", "https://probe.test/app.js",
        "https://frame.test/frame.html"}) {
    // Each of the page, its script and the frame on another host must have passed the resource
    // hook on the IO thread.
    auto line = probe->WaitFor(std::string("RESOURCE ") + url, 1s);
    ASSERT_TRUE(line) << url;
    EXPECT_NE(line->find("io=1"), std::string::npos) << *line;
  }
  EXPECT_TRUE(probe->WaitFor("BEFORE_BROWSE https://probe.test/index.html", 1s,
                             {"ui=1"}));
  EXPECT_TRUE(
      probe->WaitFor("LOAD_END main=1", 10s,
                     {"status=200", "url=https://probe.test/index.html"}));
}

TEST_F(EngineTest, LoadErrorOnDeadHostIsReported) {
  // Nothing listens on the chosen port, so the connection is refused rather than timing out.
  std::string url = "http://127.0.0.1:" + std::to_string(DeadPort()) + "/";
  auto probe = Start({"--url=" + url});
  auto error = probe->WaitFor("LOAD_ERROR", 60s);
  ASSERT_TRUE(error);
  EXPECT_EQ(Field(*error, "main"), "1");
  EXPECT_EQ(Field(*error, "code"), "-102");  // ERR_CONNECTION_REFUSED
  EXPECT_EQ(Field(*error, "text"), "net::ERR_CONNECTION_REFUSED");
  EXPECT_EQ(Field(*error, "url"), url);
}

TEST_F(EngineTest, CookiesSetByServedPageAreVisited) {
  auto probe = Start({"--visit-cookies=https://probe.test/index.html"});
  ASSERT_TRUE(probe->WaitFor("COOKIES_DONE", 60s));
  // Both cookies are expected to be reported by the time COOKIES_DONE arrives, hence only 1 s
  // each.
  auto session = probe->WaitFor("COOKIE session=abc", 1s);
  auto visible = probe->WaitFor("COOKIE visible=1", 1s);
  ASSERT_TRUE(session);
  ASSERT_TRUE(visible);
  EXPECT_EQ(Field(*session, "httponly"), "1");
  EXPECT_EQ(Field(*visible, "httponly"), "0");
  // Each cookie line carries the total of 2 visited cookies and its own position in "count", which
  // must therefore differ between the two.
  EXPECT_EQ(Field(*session, "total"), "2");
  EXPECT_EQ(Field(*session, "ui"), "1");
  EXPECT_NE(Field(*session, "count"), Field(*visible, "count"));
}

TEST_F(EngineTest, ZoomLevelOneGivesDevicePixelRatioOnePointTwo) {
  auto probe = Start({"--zoom=1", "--url=https://probe.test/plain.html"});
  auto title = probe->WaitFor("TITLE dpr=", 60s);
  ASSERT_TRUE(title);
  // Chromium zoom levels are powers of 1.2, so level 1 gives a scale of 1.2^1 = 1.2 on a display
  // with ratio 1.
  double ratio = std::stod(Field(*title, "dpr"));
  EXPECT_NEAR(ratio, 1.2, 0.001) << *title;
}

// How many processes below |root| run an extension of Chromium's.
int ExtensionProcessesBelow(pid_t root) {
  // Breadth-first walk of the process tree from root. The vector grows while it is indexed, so
  // each child found is itself searched in a later pass.
  std::vector<long> tree = {root};
  int extensions = 0;
  for (size_t i = 0; i < tree.size(); ++i) {
    // The children file of the main thread's task lists the process ids it has forked, separated
    // by spaces.
    std::ifstream children("/proc/" + std::to_string(tree[i]) + "/task/" +
                           std::to_string(tree[i]) + "/children");
    for (long child = 0; children >> child;) {
      tree.push_back(child);
      std::ifstream cmdline("/proc/" + std::to_string(child) + "/cmdline");
      const std::string text((std::istreambuf_iterator<char>(cmdline)),
                             std::istreambuf_iterator<char>());
      // The command line's arguments are separated by NUL bytes, so find matches this flag within
      // one argument.
      if (text.find("--extension-process") != std::string::npos) {
        ++extensions;
      }
    }
  }
  return extensions;
}

// The zoom extension runs only once a page has been zoomed: a reset to the
// level the page already has does not start it.
TEST_F(EngineTest, ZoomExtensionStartsWithTheFirstZoom) {
  struct Case {
    const char* zoom;
    bool extension;
  };
  // Level 0 is the default a fresh page already has; only level 1 actually changes the zoom.
  for (const Case& c : {Case{"0", false}, Case{"1", true}}) {
    SCOPED_TRACE(c.zoom);
    // A fresh cache for each case keeps the two probes from sharing one.
    TempFolder cache;
    auto probe = Start({std::string("--zoom=") + c.zoom,
                        "--url=https://probe.test/plain.html"},
                       cache.path());
    ASSERT_TRUE(probe->WaitFor("TITLE dpr=", 60s));
    if (c.extension) {
      // Counted once the title shows the zoomed ratio, so the zoom has been applied by then.
      EXPECT_GT(ExtensionProcessesBelow(probe->pid()), 0);
    } else {
      EXPECT_EQ(ExtensionProcessesBelow(probe->pid()), 0);
    }
  }
}

TEST_F(EngineTest, FullScreenCoversTheScreenAndEscapeKeepsIt) {
  auto probe = Start({"--fullscreen", "--url=https://probe.test/plain.html"});
  unsigned long window = WindowOf(*probe);
  ASSERT_TRUE(probe->WaitFor("LOAD_END main=1", 30s));
  int screen_width = 0, screen_height = 0;
  x_.ScreenSize(&screen_width, &screen_height);
  // Full screen means mapped, placed at the origin, exactly as large as the screen and carrying
  // the fullscreen state.
  auto covers = [&](const WindowFacts& f) {
    return f.viewable && f.x == 0 && f.y == 0 && f.width == screen_width &&
           f.height == screen_height &&
           Contains(f.states, "_NET_WM_STATE_FULLSCREEN");
  };
  ASSERT_TRUE(Eventually(window, covers));
  x_.PressKey("Escape");
  // Escape must not leave full screen; after a second the window is checked once more against the
  // same condition.
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(covers(x_.Facts(window)));
}

struct CloseCase {
  const char* name;
  bool from_window_manager;  // else CefWindow::Close from the program
};

class CloseTest : public EngineTest,
                  public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseTest, RunsTheCloseCallbacksInOrderAndEndsTheLoop) {
  std::vector<std::string> args = {"--url=https://probe.test/plain.html"};
  // In the program case the probe closes its own window once the page has loaded; in the other
  // case the test asks the window manager to close it.
  if (!GetParam().from_window_manager) {
    args.push_back("--close-after-load");
  }
  auto probe = Start(args);
  unsigned long window = WindowOf(*probe);
  ASSERT_TRUE(probe->WaitFor("LOAD_END main=1", 30s));
  if (GetParam().from_window_manager) {
    // The close request is sent only once the window is mapped, so the window manager can deliver
    // it.
    ASSERT_TRUE(
        Eventually(window, [](const WindowFacts& f) { return f.viewable; }));
    x_.RequestClose(window);
  }
  ASSERT_TRUE(probe->WaitFor("LOOP_END", 30s));
  EXPECT_EQ(probe->WaitExit(30s), 0);
  std::vector<std::string> order;
  // Keeps only the close-related reports. Comparing the result to the full list checks their order
  // and that each appears exactly once.
  for (const auto& line : probe->Lines()) {
    if (line == "CAN_CLOSE" || line == "DO_CLOSE" || line == "BEFORE_CLOSE" ||
        line == "WINDOW_DESTROYED" || line == "LOOP_END") {
      order.push_back(line);
    }
  }
  EXPECT_EQ(order,
            (std::vector<std::string>{"CAN_CLOSE", "DO_CLOSE", "BEFORE_CLOSE",
                                      "WINDOW_DESTROYED", "LOOP_END"}));
  // After the loop ends and the probe exits, the X window must be gone.
  EXPECT_FALSE(x_.Facts(window).exists);
}

INSTANTIATE_TEST_SUITE_P(Closes,
                         CloseTest,
                         ::testing::Values(CloseCase{"WindowManager", true},
                                           CloseCase{"Program", false}),
                         [](const auto& info) {
                           // The case name becomes the test's suffix, e.g.
                           // CloseTest.RunsTheCloseCallbacksInOrderAndEndsTheLoop/Program.
                           return std::string(info.param.name);
                         });

TEST_F(EngineTest, KillingChromiumStillEndsTheProgramCleanly) {
  auto probe = Start({"--url=https://probe.test/plain.html"});
  unsigned long window = WindowOf(*probe);
  ASSERT_TRUE(probe->WaitFor("LOAD_END main=1", 30s));
  long chromium = x_.Facts(window).pid;
  ASSERT_GT(chromium, 0);
  // The pid comes from the window's properties; checking its name ensures SIGKILL hits Chromium
  // and not the probe.
  ASSERT_EQ(ProcessName(chromium), "chromium");
  ASSERT_EQ(kill(static_cast<pid_t>(chromium), SIGKILL), 0);
  // With Chromium gone, the program must still report the end of its browser, its window and its
  // loop, and then exit with status 0.
  EXPECT_TRUE(probe->WaitFor("BEFORE_CLOSE", 30s));
  EXPECT_TRUE(probe->WaitFor("WINDOW_DESTROYED", 5s));
  EXPECT_TRUE(probe->WaitFor("LOOP_END", 5s));
  EXPECT_EQ(probe->WaitExit(30s), 0);
}

TEST_F(EngineTest, WindowlessBrowserRunsScriptInItsViewport) {
  auto probe = Start({"--windowless"});
  auto created = probe->WaitFor("AFTER_CREATED", 60s);
  ASSERT_TRUE(created);
  // A windowless browser has no X window, so its handle is reported as 0x0.
  EXPECT_EQ(Field(*created, "window"), "0x0");
  auto title = probe->WaitFor("TITLE origin=", 30s, {"frame=ok"});
  ASSERT_TRUE(title);
  EXPECT_NE(title->find("origin=https://probe.test secure=true script=ok"),
            std::string::npos)
      << *title;
  // The viewport has the fixed size 640x480.
  EXPECT_EQ(Field(*title, "inner"), "640x480");
}

TEST_F(EngineTest, EachViewsWindowGetsAChromiumWindowOfItsOwn) {
  auto probe = Start({"--windows=2", "--url=https://probe.test/plain.html"});
  auto first = probe->WaitFor("AFTER_CREATED id=1", 60s);
  auto second = probe->WaitFor("AFTER_CREATED id=2", 60s);
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  // Each of the two views windows must report its own, nonzero X window.
  EXPECT_NE(Field(*first, "window"), Field(*second, "window"));
  EXPECT_NE(Field(*second, "window"), "0x0");
  ASSERT_TRUE(probe->WaitFor("LOAD_END main=1", 30s));
  for (const auto& line : {*first, *second}) {
    unsigned long window = std::stoul(Field(line, "window"), nullptr, 16);
    EXPECT_TRUE(
        Eventually(window, [](const WindowFacts& f) { return f.viewable; }));
  }
}

TEST_F(EngineTest, DeveloperToolsOpenInAWindowOfTheirOwn) {
  auto probe = Start({"--devtools", "--url=https://probe.test/plain.html"});
  unsigned long window = WindowOf(*probe);
  ASSERT_TRUE(probe->WaitFor("LOAD_END main=1", 30s));
  const long chromium = x_.Facts(window).pid;
  bool found = false;
  // Polls up to 100 times at 100 ms, about 10 s, for Chromium to own a second client window
  // besides the page's.
  for (int i = 0; i < 100 && !found; ++i) {
    found = x_.ClientWindowsOfPid(chromium).size() >= 2;
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(found) << "no developer tools window";
}

TEST_F(EngineTest, SecondStartWithTheSameCacheTellsTheFirst) {
  // Both probes use the fixture's one cache folder, which is what makes the second start collide
  // with the first.
  auto first = Start({"--url=https://probe.test/plain.html"});
  ASSERT_TRUE(first->WaitFor("LOAD_END main=1", 60s));
  auto second =
      Start({"--url=https://probe.test/plain.html", "--marker=second"});
  EXPECT_TRUE(second->WaitFor("INITIALIZE_FAILED", 30s));
  // The second probe must give up with exit status 2, and the first must report on its UI thread
  // that it was told of the relaunch, including the second probe's marker.
  EXPECT_EQ(second->WaitExit(30s), 2);
  EXPECT_TRUE(first->WaitFor("RELAUNCH", 10s, {"ui=1", "marker=second"}));
}

}  // namespace
