// Runs the CEF sample program (a CEF program of our own, written to CEF's
// documentation) on the runtime with real Chromium, in each runtime style
// with views and with a native window, and checks its findings and what a
// user would see of its window.

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "runtime_engine/probe_process.h"
#include "runtime_engine/x_helpers.h"

namespace {

using namespace std::chrono_literals;

struct Mode {
  const char* name;
  std::vector<std::string> switches;
  bool views;
};

const Mode kModes[] = {
    {"chrome_views", {}, true},
    {"alloy_views", {"--use-alloy-style"}, true},
    {"chrome_native", {"--use-native"}, false},
    {"alloy_native", {"--use-alloy-style", "--use-native"}, false},
};

// The findings every mode must report as ok.
const char* const kCommonChecks[] = {
    "callbacks",
    "global_context",
    "runtime_style",
    "eval_value",
    "eval_exception",
    "execute_page_function",
    "page_function_throws",
    "native_function_throws",
    "global_get",
    "page_object_get",
    "page_types",
    "page_type_arguments",
    "page_dates",
    "neuter_array_buffer",
    "eval_exception_source",
    "external_memory",
    "page_object_keys",
    "page_copies_unchanged",
    "page_object_set",
    "request_main_frame",
    "request_sub_frame",
    "request_script",
    "accessor",
    "read_fallback",
    "read_failure",
    "popup",
    "renderer_history",
    "frame_source",
    "uncaught_exception",
    "load_request",
};

// The checks the sample makes of its own window in the views modes.
const char* const kViewsChecks[] = {
    "initial_show_state_asked", "parent_view",
    "delegate_sizes",           "window_bounds",
    "window_resized",
};

// A temporary cache folder of a run that ended without cleaning up: its
// owner's pid cannot exist.
std::string MakeLeftOverFolder() {
  char path[] = "/tmp/cef-runtime-XXXXXX";
  if (!mkdtemp(path)) {
    return std::string();
  }
  std::ofstream(std::string(path) + "/owner") << "2147483647 1\n";
  return path;
}

class CefSampleTest : public ::testing::TestWithParam<Mode> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x_.ok()) << "no X display";
    ASSERT_EQ(access("/usr/lib/chromium/chromium", X_OK), 0)
        << "Chromium is not installed";
  }

  TempFolder cache_;
  TempFolder home_;
  XTestDisplay x_;
};

TEST_P(CefSampleTest, BehavesAsCefDocuments) {
  const Mode& mode = GetParam();
  const std::string left_over = MakeLeftOverFolder();
  ASSERT_FALSE(left_over.empty());
  // Whatever Chromium would write under the user's home shows up here.
  setenv("HOME", home_.path().c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");

  std::vector<std::string> argv = {CEF_SAMPLE_PATH, "--cache=" + cache_.path()};
  argv.insert(argv.end(), mode.switches.begin(), mode.switches.end());
  ProbeProcess sample(argv);

  auto window_line = sample.WaitFor("WINDOW ", 90s);
  ASSERT_TRUE(window_line) << "the browser was not created";
  const unsigned long window = std::stoul(window_line->substr(7));
  ASSERT_NE(window, 0u);
  EXPECT_FALSE(std::filesystem::exists(left_over))
      << "the left-over folder " << left_over << " is still there";
  std::error_code ignored;
  std::filesystem::remove_all(left_over, ignored);

  ASSERT_TRUE(sample.WaitFor("RENDERER_CHECKS_DONE", 60s));
  // The window manager applies what the runtime asked for in its own time.
  auto as_asked = [&](const WindowFacts& f) {
    // Views: the window delegate's preferred size.
    return f.wm_class == "cef_sample cef_sample" &&
           (!mode.views ||
            (std::abs(f.width - 640) <= 2 && std::abs(f.height - 480) <= 2));
  };
  WindowFacts facts = x_.Facts(window);
  for (auto deadline = std::chrono::steady_clock::now() + 20s;
       !as_asked(facts) && std::chrono::steady_clock::now() < deadline;
       facts = x_.Facts(window)) {
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(as_asked(facts)) << "class \"" << facts.wm_class << "\", size "
                               << facts.width << "x" << facts.height;
  // The page's focused button opens a popup on a real key press (a user
  // gesture).
  x_.PressKey("Return");
  EXPECT_TRUE(sample.WaitFor("DONE", 60s)) << "not every finding came in";
  EXPECT_EQ(sample.WaitExit(60s), std::optional<int>(0));

  std::set<std::string> ok;
  for (const std::string& line : sample.Lines()) {
    if (line.starts_with("CHECK ")) {
      EXPECT_NE(line.find(" ok "), std::string::npos) << line;
      if (line.find(" ok ") != std::string::npos) {
        ok.insert(line.substr(6, line.find(' ', 6) - 6));
      }
    }
  }
  for (const char* name : kCommonChecks) {
    EXPECT_TRUE(ok.count(name)) << name << " did not report ok";
  }
  if (mode.views) {
    for (const char* name : kViewsChecks) {
      EXPECT_TRUE(ok.count(name)) << name << " did not report ok";
    }
  }

  // Chromium's own files stay in the program's cache folder.
  EXPECT_FALSE(
      std::filesystem::exists(home_.path() + "/.config/chromium", ignored));
  EXPECT_TRUE(
      std::filesystem::exists(cache_.path() + "/Crash Reports", ignored));
}

INSTANTIATE_TEST_SUITE_P(Modes,
                         CefSampleTest,
                         ::testing::ValuesIn(kModes),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
