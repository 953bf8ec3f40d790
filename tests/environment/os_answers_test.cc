// The operating-system answers: HOME, the configuration folder, the
// "--clearcache" test and the restart by re-execution.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "src/kiosk/common/linux/kiosk.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

using ::testing::AnyOf;
using testing_support::ReadFile;
using testing_support::TempDir;

struct ClearCacheCase {
  const char* name;
  std::vector<std::string> args;
  bool expected;
};

void PrintTo(const ClearCacheCase& value, std::ostream* out) {
  *out << value.name;
}

class ShouldClearCacheTest : public ::testing::TestWithParam<ClearCacheCase> {};

TEST_P(ShouldClearCacheTest, LooksAtEveryArgument) {
  std::vector<char*> argv;
  for (const std::string& arg : GetParam().args) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  CefMainArgs args(static_cast<int>(GetParam().args.size()), argv.data());
  EXPECT_EQ(kiosk::ShouldClearCache(args), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    ShouldClearCacheTest,
    ::testing::Values(
        ClearCacheCase{"AloneAsRestartGivesIt", {"--clearcache"}, true},
        ClearCacheCase{"AfterProgramName", {"kiosk", "--clearcache"}, true},
        ClearCacheCase{"AmongOthers",
                       {"kiosk", "--start-maximized", "--clearcache", "x"},
                       true},
        ClearCacheCase{"WithValue", {"kiosk", "--clearcache=1"}, false},
        ClearCacheCase{"OtherCase", {"kiosk", "--ClearCache"}, false},
        ClearCacheCase{"NoDashes", {"kiosk", "clearcache"}, false},
        ClearCacheCase{"OneDash", {"kiosk", "-clearcache"}, false},
        ClearCacheCase{"Prefix", {"kiosk", "--clearcach"}, false},
        ClearCacheCase{"ProgramNameOnly", {"kiosk"}, false},
        ClearCacheCase{"NoArguments", {}, false}),
    [](const ::testing::TestParamInfo<ClearCacheCase>& info) {
      return std::string(info.param.name);
    });

// Sets or unsets HOME for one test.
class ScopedHome {
 public:
  explicit ScopedHome(const char* value) {
    if (const char* old = std::getenv("HOME")) {
      saved_ = old;
    }
    if (value) {
      setenv("HOME", value, 1);
    } else {
      unsetenv("HOME");
    }
  }
  ~ScopedHome() {
    if (saved_) {
      setenv("HOME", saved_->c_str(), 1);
    } else {
      unsetenv("HOME");
    }
  }

 private:
  std::optional<std::string> saved_;
};

TEST(AppDataBaseTest, IsHomeUnchanged) {
  {
    ScopedHome home("/home/u");
    EXPECT_EQ(kiosk::GetAppDataBase(), "/home/u");
  }
  {
    ScopedHome home("/home/u/");
    EXPECT_EQ(kiosk::GetAppDataBase(), "/home/u/");
  }
  {
    ScopedHome home("/does/not/exist");
    EXPECT_EQ(kiosk::GetAppDataBase(), "/does/not/exist");
  }
  {
    ScopedHome home("");
    EXPECT_EQ(kiosk::GetAppDataBase(), "");
  }
  {
    ScopedHome home(nullptr);
    EXPECT_EQ(kiosk::GetAppDataBase(), "");
  }
}

TEST(ConfigFileDirectoryTest, IsTheWorkingDirectory) {
  EXPECT_EQ(kiosk::GetConfigFileDirectory(), "");
}

// Runs the restart probe with extra environment entries and returns its
// exit code.
int RunProbe(const std::string& probe, const std::vector<std::string>& extra) {
  std::vector<std::string> entries(extra);
  for (char** entry = environ; *entry; ++entry) {
    entries.push_back(*entry);
  }
  std::vector<char*> envp;
  for (std::string& entry : entries) {
    envp.push_back(entry.data());
  }
  envp.push_back(nullptr);
  // The probe is started with arguments of its own, which the restart must
  // not pass on.
  std::string arg0 = probe;
  std::string arg1 = "--clearcache=no";
  std::string arg2 = "extra";
  char* argv[] = {arg0.data(), arg1.data(), arg2.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, probe.c_str(), nullptr, nullptr, argv, envp.data()) !=
      0) {
    return -1;
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
    return -1;
  }
  return WEXITSTATUS(status);
}

// The probe as /proc/self/exe names it: without symbolic links.
std::string ProbeExe() {
  return std::filesystem::canonical(RESTART_PROBE_PATH).string();
}

class RestartTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.valid()); }

  std::string Record() const { return dir_.path() / "record"; }
  std::string RecordSetting() const {
    return "KIOSK_RESTART_PROBE_RECORD=" + Record();
  }

  TempDir dir_;
};

// Without the flag the new image gets no argument at all. Linux hands a
// program started with an empty argument vector one empty argument.
TEST_F(RestartTest, WithoutFlagPassesNoArgument) {
  ASSERT_EQ(RunProbe(RESTART_PROBE_PATH, {RecordSetting()}), 0);
  const std::string exe = "exe=" + ProbeExe() + "\n";
  EXPECT_THAT(ReadFile(Record()), AnyOf("first\n" + exe + "argc=0\n",
                                        "first\n" + exe + "argc=1\narg=\n"));
}

TEST_F(RestartTest, WithFlagPassesOnlyClearCache) {
  ASSERT_EQ(RunProbe(RESTART_PROBE_PATH,
                     {RecordSetting(), "KIOSK_RESTART_PROBE_CLEAR_CACHE=1"}),
            0);
  EXPECT_EQ(ReadFile(Record()),
            "first\nexe=" + ProbeExe() + "\nargc=1\narg=--clearcache\n");
}

// The new image is the same executable: a copy started from elsewhere (a
// path with a blank) restarts itself, not the original.
TEST_F(RestartTest, ReExecutesOwnExecutable) {
  const std::filesystem::path copy =
      std::filesystem::canonical(dir_.path()) / "probe copy";
  std::filesystem::copy_file(RESTART_PROBE_PATH, copy);
  ASSERT_EQ(
      RunProbe(copy, {RecordSetting(), "KIOSK_RESTART_PROBE_CLEAR_CACHE=1"}),
      0);
  EXPECT_EQ(ReadFile(Record()),
            "first\nexe=" + copy.string() + "\nargc=1\narg=--clearcache\n");
}

// When the executable is gone, the re-execution fails and Restart returns
// to its caller.
TEST_F(RestartTest, ReturnsWhenReExecutionFails) {
  const std::filesystem::path copy =
      std::filesystem::canonical(dir_.path()) / "probe copy";
  std::filesystem::copy_file(RESTART_PROBE_PATH, copy);
  ASSERT_EQ(
      RunProbe(copy, {RecordSetting(), "KIOSK_RESTART_PROBE_CLEAR_CACHE=1",
                      "KIOSK_RESTART_PROBE_DELETE_SELF=1"}),
      2);
  EXPECT_EQ(ReadFile(Record()), "first\nreturned\n");
}

}  // namespace
