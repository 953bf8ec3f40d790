// The desktop key-binding lockdown against the real gsettings tool on its
// keyfile backend (a private settings file per test), and against a fake
// gsettings placed first on PATH for the failures.

#include <signal.h>
#include <sys/wait.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform_lockdown/child_runner.h"

namespace {

namespace fs = std::filesystem;
using platform_test::Child;
using platform_test::Environment;
using platform_test::Result;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

constexpr auto kProbeTimeout = std::chrono::seconds(60);

struct Row {
  const char* schema;
  const char* key;
  const char* blank;
};

// The key bindings the kiosk must switch off, in order.
constexpr Row kRows[] = {
    {"org.gnome.desktop.wm.keybindings", "close", "@as []"},
    {"org.gnome.desktop.wm.keybindings", "panel-run-dialog", "@as []"},
    {"org.gnome.desktop.wm.keybindings", "switch-applications", "@as []"},
    {"org.gnome.desktop.wm.keybindings", "switch-applications-backward",
     "@as []"},
    {"org.gnome.desktop.wm.keybindings", "cycle-windows", "@as []"},
    {"org.gnome.desktop.wm.keybindings", "cycle-windows-backward", "@as []"},
    {"org.gnome.desktop.wm.keybindings", "minimize", "@as []"},
    {"org.gnome.desktop.wm.keybindings", "switch-group", "@as []"},
    {"org.gnome.desktop.wm.keybindings", "switch-group-backward", "@as []"},
    {"org.gnome.shell.keybindings", "show-screenshot-ui", "@as []"},
    {"org.gnome.shell.keybindings", "screenshot", "@as []"},
    {"org.gnome.shell.keybindings", "screenshot-window", "@as []"},
    {"org.gnome.shell.keybindings", "show-screen-recording-ui", "@as []"},
    {"org.gnome.shell.keybindings", "toggle-application-view", "@as []"},
    {"org.gnome.shell.keybindings", "switch-to-application-1", "@as []"},
    {"org.gnome.shell.keybindings", "switch-to-application-2", "@as []"},
    {"org.gnome.shell.keybindings", "switch-to-application-3", "@as []"},
    {"org.gnome.shell.keybindings", "switch-to-application-4", "@as []"},
    {"org.gnome.shell.keybindings", "switch-to-application-5", "@as []"},
    {"org.gnome.shell.keybindings", "switch-to-application-6", "@as []"},
    {"org.gnome.shell.keybindings", "switch-to-application-7", "@as []"},
    {"org.gnome.shell.keybindings", "switch-to-application-8", "@as []"},
    {"org.gnome.shell.keybindings", "switch-to-application-9", "@as []"},
    {"org.gnome.mutter", "overlay-key", "''"},
    {"org.gnome.settings-daemon.plugins.media-keys", "screensaver", "@as []"},
    {"org.gnome.settings-daemon.plugins.media-keys", "screensaver-static",
     "@as []"},
    {"org.gnome.settings-daemon.plugins.media-keys", "home-static", "@as []"},
    {"org.gnome.settings-daemon.plugins.media-keys", "www-static", "@as []"},
    {"org.gnome.settings-daemon.plugins.media-keys", "suspend-static",
     "@as []"},
    {"org.gnome.settings-daemon.plugins.media-keys", "hibernate-static",
     "@as []"},
    {"org.gnome.desktop.wm.keybindings", "toggle-maximized", "@as []"},
    {"org.gnome.desktop.wm.keybindings", "unmaximize", "@as []"},
};
constexpr size_t kRowCount = std::size(kRows);

// The text gsettings takes for each row's blank value.
std::string WrittenBlank(const Row& row) {
  return std::string(row.blank) == "''" ? "''" : "[]";
}

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const fs::path candidate = fs::path(folder) / name;
    if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) {
      return candidate.string();
    }
  }
  return {};
}

// The messages of the lockdown's warning lines in a log.
std::vector<std::string> LockdownWarnings(const std::string& log) {
  static const std::regex kWarning(
      R"(^\[[^\]]*:WARNING:src/kiosk/common/linux/kiosk\.cc\(\d+\)\] (.*)$)");
  std::vector<std::string> messages;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_match(line, match, kWarning)) {
      messages.push_back(match[1]);
    }
  }
  return messages;
}

std::vector<std::string> Warnings(const char* what,
                                  size_t first,
                                  size_t last,
                                  const char* suffix = "") {
  std::vector<std::string> messages;
  for (size_t row = first; row <= last; ++row) {
    messages.push_back(std::string("VL-36163: could not ") + what +
                       " gsettings " + kRows[row].schema + " " +
                       kRows[row].key + suffix);
  }
  return messages;
}

std::vector<std::string> AllWarnings(const char* what,
                                     const char* suffix = "") {
  return Warnings(what, 0, kRowCount - 1, suffix);
}

// A fake gsettings that records every call (tab-separated arguments, one
// line per call, written at once since calls may run together) and then
// acts as FAKE_MODE says. The hold modes keep the blanking or the restoring
// writes waiting until the file FAKE_GO exists.
constexpr char kFakeGSettings[] = R"(#!/bin/sh
line=$(printf '%s\t' "$@")
printf '%s\n' "$line" >> "$FAKE_LOG"
hold() { while [ ! -e "$FAKE_GO" ]; do sleep 0.02; done; }
case "$FAKE_MODE:$1" in
  hold-blanks:set) case "$4" in "[]"|"''") hold ;; esac ;;
  hold-restores:set) case "$4" in "[]"|"''") ;; *) hold ;; esac ;;
  set-fails:set) exit 1 ;;
  get-empty:get) exit 0 ;;
  get-fails:get) echo "['<Alt>F4']"; exit 1 ;;
  crlf:get) printf "['<Alt>F4']\r\n"; exit 0 ;;
  lf:get) printf "['<Alt>F4']\n"; exit 0 ;;
  bare:get) printf "['<Alt>F4']"; exit 0 ;;
  crlf:set|lf:set|bare:set) exit 0 ;;
  hang:get) [ "$3" = close ] && exec sleep 600 ;;
esac
exec "$REAL_GSETTINGS" "$@"
)";

class LockdownTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    real_gsettings_ = FindOnPath("gsettings");
    ASSERT_FALSE(real_gsettings_.empty()) << "gsettings is not installed";
    probe_ = (fs::path(TEST_BINARY_DIR) / "lockdown_probe").string();
    ASSERT_EQ(access(probe_.c_str(), X_OK), 0) << probe_;

    home_ = dir_.path() / "home";
    bin_ = dir_.path() / "bin";
    // The kiosk's start-up makes the app-data folder before the lockdown.
    fs::create_directories(home_ / "Tarnwell" / "Harrowby");
    fs::create_directories(bin_);
    fs::create_directories(dir_.path() / "config");
    const char* path = std::getenv("PATH");
    env_ = {
        {"HOME", home_.string()},
        {"XDG_CONFIG_HOME", (dir_.path() / "config").string()},
        {"GSETTINGS_BACKEND", "keyfile"},
        {"PATH", bin_.string() + ":" + (path ? path : "/usr/bin:/bin")},
        {"REAL_GSETTINGS", real_gsettings_},
        {"FAKE_LOG", (dir_.path() / "gsettings.log").string()},
    };

    // Own values that differ from the desktop's defaults, so that only a
    // true write-back brings them back.
    Set(kRows[0], "['<Super>q']");
    Set(kRows[2], "['<Super>Tab']");
    Set(kRows[23], "'Super_R'");
    Set(kRows[29], "@as []");
    originals_ = Snapshot();
  }

  void InstallFakeGSettings(const std::string& mode) {
    env_["FAKE_MODE"] = mode;
    platform_test::WriteExecutable(bin_ / "gsettings", kFakeGSettings);
  }

  void Set(const Row& row, const std::string& value) {
    const Result result =
        platform_test::Run({real_gsettings_, "set", row.schema, row.key, value},
                           env_, dir_.path());
    ASSERT_TRUE(result.ExitedWith(0)) << result.err;
  }

  std::string Get(const Row& row) {
    Result result = platform_test::Run(
        {real_gsettings_, "get", row.schema, row.key}, env_, dir_.path());
    if (!result.ExitedWith(0)) {
      return "<unreadable>";
    }
    while (!result.out.empty() && result.out.back() == '\n') {
      result.out.pop_back();
    }
    return result.out;
  }

  std::vector<std::string> Snapshot() {
    std::vector<std::string> values;
    for (const Row& row : kRows) {
      values.push_back(Get(row));
    }
    return values;
  }

  static std::vector<std::string> Blanks() {
    std::vector<std::string> values;
    for (const Row& row : kRows) {
      values.push_back(row.blank);
    }
    return values;
  }

  Result RunProbe(const std::string& mode) {
    return platform_test::Run({probe_, mode}, env_, dir_.path(), kProbeTimeout);
  }

  // The calls the fake gsettings recorded, each as its arguments.
  std::vector<std::vector<std::string>> RecordedCalls() {
    std::vector<std::vector<std::string>> calls;
    std::istringstream lines(
        platform_test::ReadFile(dir_.path() / "gsettings.log"));
    for (std::string line; std::getline(lines, line);) {
      std::vector<std::string> args;
      std::istringstream fields(line);
      for (std::string field; std::getline(fields, field, '\t');) {
        args.push_back(field);
      }
      calls.push_back(args);
    }
    return calls;
  }

  // Checks |calls| (each as its arguments) as every row read, then every row
  // blanked, then each saved value written back once, and none afterwards.
  // The runs of each step may go at once, so their order is open.
  void ExpectReadBlankedRestored(
      const std::vector<std::vector<std::string>>& calls) const {
    std::array<std::vector<std::vector<std::string>>, 3> steps;
    for (size_t row = 0; row < kRowCount; ++row) {
      const Row& r = kRows[row];
      steps[0].push_back({"get", r.schema, r.key});
      steps[1].push_back({"set", r.schema, r.key, WrittenBlank(r)});
      steps[2].push_back({"set", r.schema, r.key, originals_[row]});
    }
    ASSERT_EQ(calls.size(), steps.size() * kRowCount);
    for (size_t step = 0; step < steps.size(); ++step) {
      const auto first = calls.begin() + step * kRowCount;
      EXPECT_THAT(std::vector(first, first + kRowCount),
                  UnorderedElementsAreArray(steps[step]))
          << "step " << step;
    }
  }

  fs::path SavedFile() const {
    return home_ / "Tarnwell" / "Harrowby" / "saved-keybindings";
  }

  platform_test::TempDir dir_;
  fs::path home_;
  fs::path bin_;
  std::string real_gsettings_;
  std::string probe_;
  Environment env_;
  std::vector<std::string> originals_;
};

TEST_F(LockdownTest, ExitRestoresWhatStartUpBlanked) {
  const Result result = RunProbe("exit");
  ASSERT_TRUE(result.ExitedWith(0)) << result.err;
  EXPECT_THAT(LockdownWarnings(result.err), IsEmpty()) << result.err;
  EXPECT_THAT(Snapshot(), ElementsAreArray(originals_));
  EXPECT_FALSE(fs::exists(SavedFile()));
}

// Ways the saved values get written back more than once if the restore is
// not once-only: the close of the main window followed at once by the exit
// (while the restore still runs), and a restart whose re-execution fails
// followed by the close.
struct OnceCase {
  const char* name;
  const char* mode;  // of the probe
  const char* mark;  // the probe's mark after the step that restores
  bool mark_last;    // the step returned only after the restore
};

std::ostream& operator<<(std::ostream& out, const OnceCase& once) {
  return out << once.name;
}

class LockdownOnceTest : public LockdownTest,
                         public ::testing::WithParamInterface<OnceCase> {};

TEST_P(LockdownOnceTest, WritesEachSavedValueOnce) {
  InstallFakeGSettings("record");
  // A copy, which the failed restart may delete.
  const fs::path copy = dir_.path() / "probe copy";
  fs::copy_file(probe_, copy);
  const Result result = platform_test::Run({copy.string(), GetParam().mode},
                                           env_, dir_.path(), kProbeTimeout);
  ASSERT_TRUE(result.ExitedWith(0)) << result.err;
  EXPECT_THAT(Snapshot(), ElementsAreArray(originals_));

  auto calls = RecordedCalls();
  const std::vector<std::string> mark = {GetParam().mark};
  if (GetParam().mark_last) {
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), mark);
  }
  ASSERT_EQ(std::erase(calls, mark), 1u);
  // The test's own Snapshot() above ran the real tool directly.
  ExpectReadBlankedRestored(calls);
}

INSTANTIATE_TEST_SUITE_P(
    Modes,
    LockdownOnceTest,
    ::testing::Values(OnceCase{"CloseThenExit", "close-exit", "closed", false},
                      OnceCase{"FailedRestartThenClose", "failed-restart",
                               "restart returned", true}),
    [](const auto& info) { return std::string(info.param.name); });

class LockdownSignalTest : public LockdownTest,
                           public ::testing::WithParamInterface<int> {};

TEST_P(LockdownSignalTest, BlankWhileRunningAndBackAfterTheSignal) {
  const int signal_number = GetParam();
  Child probe({probe_, "wait"}, env_, dir_.path());
  ASSERT_TRUE(probe.WaitForLine("ready", kProbeTimeout))
      << probe.StandardError();
  EXPECT_THAT(Snapshot(), ElementsAreArray(Blanks()));
  EXPECT_TRUE(fs::exists(SavedFile()));

  probe.Signal(signal_number);
  const std::optional<int> status = probe.Wait(kProbeTimeout);
  ASSERT_TRUE(status.has_value());
  // The process still ends as the signal ends it.
  EXPECT_TRUE(WIFSIGNALED(*status)) << probe.StandardError();
  EXPECT_EQ(WTERMSIG(*status), signal_number);
  EXPECT_THAT(Snapshot(), ElementsAreArray(originals_));
  EXPECT_FALSE(fs::exists(SavedFile()));
}

INSTANTIATE_TEST_SUITE_P(Signals,
                         LockdownSignalTest,
                         ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

// A signal while the key bindings are being switched off (start-up goes on
// meanwhile) or written back (the close goes on meanwhile): the process
// still ends by the signal, and only after every row was blanked and then
// written back exactly once.
struct OverlapCase {
  const char* name;
  const char* mode;          // of the probe
  const char* line;          // the probe prints it while the writes go on
  const char* hold;          // the writes the fake gsettings keeps waiting
  size_t calls_before_hold;  // of the fake gsettings, before a held write
};

std::ostream& operator<<(std::ostream& out, const OverlapCase& overlap) {
  return out << overlap.name;
}

class LockdownOverlapTest : public LockdownTest,
                            public ::testing::WithParamInterface<OverlapCase> {
};

TEST_P(LockdownOverlapTest, SignalWhileTheWritesRunRestoresOnce) {
  InstallFakeGSettings(GetParam().hold);
  const fs::path go = dir_.path() / "go";
  env_["FAKE_GO"] = go.string();
  Child probe({probe_, GetParam().mode}, env_, dir_.path());
  ASSERT_TRUE(probe.WaitForLine(GetParam().line, kProbeTimeout))
      << probe.StandardError();
  // A held write has started.
  ASSERT_TRUE(platform_test::WaitUntil(
      [&] { return RecordedCalls().size() > GetParam().calls_before_hold; },
      kProbeTimeout))
      << probe.StandardError();

  probe.Signal(SIGTERM);
  // Time for the signal to reach the probe while the write is held (the
  // outcome must be the same if it comes later).
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  platform_test::WriteExecutable(go, "");
  const std::optional<int> status = probe.Wait(kProbeTimeout);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM)
      << probe.StandardError();
  EXPECT_THAT(Snapshot(), ElementsAreArray(originals_));
  EXPECT_FALSE(fs::exists(SavedFile()));
  EXPECT_THAT(LockdownWarnings(probe.StandardError()), IsEmpty());

  ExpectReadBlankedRestored(RecordedCalls());
}

INSTANTIATE_TEST_SUITE_P(
    Modes,
    LockdownOverlapTest,
    ::testing::Values(OverlapCase{"WhileSwitchingOff", "early", "started",
                                  "hold-blanks", kRowCount},
                      OverlapCase{"WhileWritingBack", "closing", "closing",
                                  "hold-restores", 2 * kRowCount}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LockdownTest, NextStartAfterACrashRestoresTheUsersValues) {
  {
    Child crashed({probe_, "wait"}, env_, dir_.path());
    ASSERT_TRUE(crashed.WaitForLine("ready", kProbeTimeout));
    crashed.Signal(SIGKILL);
    ASSERT_TRUE(crashed.Wait(kProbeTimeout).has_value());
  }
  // Nothing could run at the kill: the bindings stay blank, the file stays.
  EXPECT_THAT(Snapshot(), ElementsAreArray(Blanks()));
  ASSERT_TRUE(fs::exists(SavedFile()));

  // The next start finds them blank, yet must keep the user's values.
  Child next({probe_, "wait"}, env_, dir_.path());
  ASSERT_TRUE(next.WaitForLine("ready", kProbeTimeout));
  EXPECT_THAT(Snapshot(), ElementsAreArray(Blanks()));
  next.Signal(SIGTERM);
  ASSERT_TRUE(next.Wait(kProbeTimeout).has_value());
  EXPECT_THAT(Snapshot(), ElementsAreArray(originals_));
  EXPECT_FALSE(fs::exists(SavedFile()));
  EXPECT_THAT(LockdownWarnings(next.StandardError()),
              ElementsAreArray({"VL-36163: restoring gsettings left switched "
                                "off by an earlier run"}));
}

// A second kiosk started while one runs (it ends at once, as the running
// kiosk keeps the only instance) must not switch the key bindings back on
// under the running kiosk, nor take its saved values away.
TEST_F(LockdownTest, SecondStartLeavesTheRunningKiosksLockdownAlone) {
  Child first({probe_, "wait"}, env_, dir_.path());
  ASSERT_TRUE(first.WaitForLine("ready", kProbeTimeout))
      << first.StandardError();

  const Result second = RunProbe("exit");
  ASSERT_TRUE(second.ExitedWith(0)) << second.err;
  EXPECT_THAT(LockdownWarnings(second.err),
              ElementsAreArray({"VL-36163: another kiosk has the gsettings "
                                "switched off, leaving them untouched"}));
  EXPECT_THAT(Snapshot(), ElementsAreArray(Blanks()));
  EXPECT_TRUE(fs::exists(SavedFile()));

  first.Signal(SIGTERM);
  ASSERT_TRUE(first.Wait(kProbeTimeout).has_value());
  EXPECT_THAT(Snapshot(), ElementsAreArray(originals_));
  EXPECT_FALSE(fs::exists(SavedFile()));
}

TEST_F(LockdownTest, MissingSchemaIsLeftUntouchedAndTheRestGoOn) {
  // A desktop without GNOME Shell: its schema is not installed.
  const fs::path schemas = dir_.path() / "schemas";
  fs::create_directories(schemas);
  for (const auto& entry :
       fs::directory_iterator("/usr/share/glib-2.0/schemas")) {
    const std::string name = entry.path().filename().string();
    if (name.find("org.gnome.shell.") == std::string::npos &&
        (name.ends_with(".xml") || name.ends_with(".override"))) {
      fs::copy_file(entry.path(), schemas / name);
    }
  }
  const Result compiled = platform_test::Run(
      {"glib-compile-schemas", schemas.string()}, env_, dir_.path());
  ASSERT_TRUE(compiled.ExitedWith(0)) << compiled.err;
  env_["GSETTINGS_SCHEMA_DIR"] = schemas.string();
  env_["XDG_DATA_DIRS"] = (dir_.path() / "no-data").string();

  Child probe({probe_, "wait"}, env_, dir_.path());
  ASSERT_TRUE(probe.WaitForLine("ready", kProbeTimeout))
      << probe.StandardError();
  const std::vector<std::string> running = Snapshot();
  probe.Signal(SIGTERM);
  ASSERT_TRUE(probe.Wait(kProbeTimeout).has_value());
  const std::vector<std::string> after = Snapshot();

  EXPECT_THAT(
      LockdownWarnings(probe.StandardError()),
      ElementsAreArray(Warnings("read", 9, 22, ", leaving it untouched")));
  for (size_t row = 0; row < kRowCount; ++row) {
    SCOPED_TRACE(kRows[row].key);
    const bool shell =
        std::string(kRows[row].schema).starts_with("org.gnome.shell.");
    EXPECT_EQ(running[row], shell ? "<unreadable>" : kRows[row].blank);
    EXPECT_EQ(after[row], shell ? "<unreadable>" : originals_[row]);
  }
}

TEST_F(LockdownTest, WithoutGSettingsEveryRowWarnsAndNothingIsWritten) {
  env_["PATH"] = bin_.string();  // an empty folder
  const Result result = RunProbe("exit");
  ASSERT_TRUE(result.ExitedWith(0)) << result.err;
  EXPECT_THAT(LockdownWarnings(result.err),
              ElementsAreArray(AllWarnings("read", ", leaving it untouched")));
  EXPECT_FALSE(fs::exists(SavedFile()));
}

struct FailureCase {
  const char* name;
  const char* mode;
  std::vector<std::string> (*warnings)();
  bool file_kept;  // the saved values wait for the next start
};

std::ostream& operator<<(std::ostream& out, const FailureCase& failure) {
  return out << failure.name;
}

const FailureCase kFailureCases[] = {
    {"SetFails", "set-fails",
     [] {
       std::vector<std::string> all = AllWarnings("disable");
       for (const std::string& line : AllWarnings("restore")) {
         all.push_back(line);
       }
       return all;
     },
     true},
    {"GetPrintsNothing", "get-empty",
     [] { return AllWarnings("read", ", leaving it untouched"); }, false},
    {"GetFailsAfterPrinting", "get-fails",
     [] { return AllWarnings("read", ", leaving it untouched"); }, false},
};

class LockdownFailureTest : public LockdownTest,
                            public ::testing::WithParamInterface<FailureCase> {
};

TEST_P(LockdownFailureTest, GivesTheWarnings) {
  InstallFakeGSettings(GetParam().mode);
  const Result result = RunProbe("exit");
  ASSERT_TRUE(result.ExitedWith(0)) << result.err;
  EXPECT_THAT(LockdownWarnings(result.err),
              ElementsAreArray(GetParam().warnings()))
      << result.err;
  EXPECT_EQ(fs::exists(SavedFile()), GetParam().file_kept);
}

INSTANTIATE_TEST_SUITE_P(Fake,
                         LockdownFailureTest,
                         ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return info.param.name; });

// The value written back is the text gsettings printed, less trailing line
// ends.
class LockdownOutputTest : public LockdownTest,
                           public ::testing::WithParamInterface<const char*> {};

TEST_P(LockdownOutputTest, SavesThePrintedValueWithoutLineEnds) {
  InstallFakeGSettings(GetParam());
  const Result result = RunProbe("exit");
  ASSERT_TRUE(result.ExitedWith(0)) << result.err;
  EXPECT_THAT(LockdownWarnings(result.err), IsEmpty());
  const auto calls = RecordedCalls();
  ASSERT_EQ(calls.size(), 3 * kRowCount);
  for (size_t row = 0; row < kRowCount; ++row) {
    EXPECT_THAT(calls[2 * kRowCount + row],
                ElementsAreArray(
                    {std::string("set"), std::string(kRows[row].schema),
                     std::string(kRows[row].key), std::string("['<Alt>F4']")}));
  }
}

INSTANTIATE_TEST_SUITE_P(Fake,
                         LockdownOutputTest,
                         ::testing::Values("crlf", "lf", "bare"),
                         [](const auto& info) {
                           return std::string(info.param);
                         });

TEST_F(LockdownTest, HungGSettingsIsCutOffAndOnlyItsRowIsSkipped) {
  InstallFakeGSettings("hang");
  Child probe({probe_, "wait"}, env_, dir_.path());
  ASSERT_TRUE(probe.WaitForLine("ready", kProbeTimeout))
      << probe.StandardError();
  EXPECT_THAT(
      LockdownWarnings(probe.StandardError()),
      ElementsAreArray(Warnings("read", 0, 0, ", leaving it untouched")));
  const std::vector<std::string> running = Snapshot();
  EXPECT_EQ(running[0], originals_[0]);
  for (size_t row = 1; row < kRowCount; ++row) {
    EXPECT_EQ(running[row], kRows[row].blank) << kRows[row].key;
  }
  probe.Signal(SIGTERM);
  ASSERT_TRUE(probe.Wait(kProbeTimeout).has_value());
  EXPECT_THAT(Snapshot(), ElementsAreArray(originals_));
}

TEST_F(LockdownTest, UnsavableValuesAreNotBlanked) {
  // The app-data folder cannot hold the file: a plain file is in the way.
  fs::remove_all(home_ / "Tarnwell");
  platform_test::WriteExecutable(home_ / "Tarnwell", "");
  Child probe({probe_, "wait"}, env_, dir_.path());
  ASSERT_TRUE(probe.WaitForLine("ready", kProbeTimeout));
  EXPECT_THAT(Snapshot(), ElementsAreArray(originals_));
  const std::vector<std::string> warnings =
      LockdownWarnings(probe.StandardError());
  ASSERT_EQ(warnings.size(), kRowCount);
  for (size_t row = 0; row < kRowCount; ++row) {
    EXPECT_THAT(warnings[row],
                ::testing::StartsWith(std::string("VL-36163: could not save "
                                                  "gsettings ") +
                                      kRows[row].schema + " " + kRows[row].key +
                                      " to "));
  }
}

}  // namespace

namespace {

// A damaged file of saved values is reported and start-up goes on.
TEST_F(LockdownTest, DamagedSavedFileIsReportedAndReplaced) {
  platform_test::WriteExecutable(SavedFile(), "not what the kiosk wrote\t3\t");
  const Result result = RunProbe("exit");
  ASSERT_TRUE(result.ExitedWith(0)) << result.err;
  EXPECT_THAT(LockdownWarnings(result.err),
              ElementsAreArray({"VL-36163: could not read the saved gsettings "
                                "file " +
                                SavedFile().string()}));
  EXPECT_THAT(Snapshot(), ElementsAreArray(originals_));
  EXPECT_FALSE(fs::exists(SavedFile()));
}

}  // namespace
