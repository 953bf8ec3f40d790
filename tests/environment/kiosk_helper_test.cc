// Start-up of the kiosk environment on temporary HOME folders: the folder
// table, "--clearcache", the configuration file and the log lines.

#include "src/kiosk/common/kiosk_helper.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "environment/log_capture.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "src/kiosk/common/linux/kiosk.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using environment_test::LogCapture;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using testing_support::TempDir;
using testing_support::WriteFile;

constexpr char kHelperSource[] = "src/kiosk/common/kiosk_helper.cc(";

// The texts of the log lines that the environment wrote, in order.
std::vector<std::string> HelperLines(const LogCapture& log) {
  std::vector<std::string> texts;
  for (const std::string& line : log.Lines()) {
    const size_t source = line.find(kHelperSource);
    if (source == std::string::npos) {
      continue;
    }
    const size_t end = line.find("] ", source);
    if (end != std::string::npos) {
      texts.push_back(line.substr(end + 2));
    }
  }
  return texts;
}

// Sets or unsets an environment variable for the life of the object.
class ScopedEnv {
 public:
  // The old value is saved before the change, so the destructor can put it back. A null |value|
  // unsets the variable rather than setting it to an empty string.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      saved_ = old;
    }
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  // A variable that was unset at construction is unset again. One that was set, even to "", gets
  // its old text back.
  ~ScopedEnv() {
    if (saved_) {
      setenv(name_.c_str(), saved_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }

 private:
  // Kept as a std::string copy, because the pointer from getenv may not stay valid after setenv or
  // unsetenv.
  std::string name_;
  std::optional<std::string> saved_;
};

// Runs in a fresh working directory with HOME below it. PATH leads to an
// empty folder, so the platform start-up finds no desktop tool to run.
class KioskEnvironmentTest : public ::testing::Test {
 protected:
  // The path is made canonical so that expected paths match the ones the code builds from HOME,
  // even when the temporary folder lies behind a symbolic link. The working directory moves to the
  // root first, so relative paths such as "config.ini" and "Tarnwell/Harrowby" land inside it.
  void SetUp() override {
    // A fatal failure here stops SetUp, and the test body does not run.
    ASSERT_TRUE(dir_.valid());
    root_ = fs::canonical(dir_.path());
    saved_cwd_ = fs::current_path();
    fs::current_path(root_);
    fs::create_directory(root_ / "home");
    fs::create_directory(root_ / "no-tools");
    // These objects restore HOME and PATH when the fixture is destroyed, which is after TearDown
    // has restored the working directory.
    home_.emplace("HOME", (root_ / "home").c_str());
    path_.emplace("PATH", (root_ / "no-tools").c_str());
  }
  void TearDown() override { fs::current_path(saved_cwd_); }

  // HOME is root_/home, and the application folder is HOME joined with "Tarnwell/Harrowby", as
  // FolderTableTest's cases show.
  fs::path AppData() const { return root_ / "home/Tarnwell/Harrowby"; }

  // Runs kiosk::Initialize with |args| and returns its log lines.
  // |all_lines|, when given, receives every line written, whatever its source.
  std::vector<std::string> Initialize(
      std::vector<std::string> args,
      std::vector<std::string>* all_lines = nullptr) {
    // The pointers refer to the buffers of |args|, which is taken by value and so outlives the
    // call. The trailing null ends the vector as in main, and argc does not count it.
    std::vector<char*> argv;
    for (std::string& arg : args) {
      argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    CefMainArgs main_args(static_cast<int>(args.size()), argv.data());
    // The capture starts before Initialize, so it holds every line written to stderr during
    // start-up. Its lines are read before it is destroyed at return.
    LogCapture log;
    kiosk::Initialize(main_args);
    // The lockdown's work goes on after Initialize returns.
    kiosk::WaitForPlatform();
    if (all_lines) {
      *all_lines = log.Lines();
    }
    return HelperLines(log);
  }

  TempDir dir_;
  fs::path root_;
  fs::path saved_cwd_;
  std::optional<ScopedEnv> home_;
  std::optional<ScopedEnv> path_;
};

// |home| set to std::nullopt means HOME is unset, while "" means HOME is set but empty. |app_data|
// is the folder the code is expected to build.
struct FolderCase {
  const char* name;
  std::optional<std::string> home;
  std::string app_data;
};

// Without this, gtest would print the parameter's bytes in failure messages. It prints the case
// name instead.
void PrintTo(const FolderCase& value, std::ostream* out) {
  *out << value.name;
}

class FolderTableTest : public KioskEnvironmentTest,
                        public ::testing::WithParamInterface<FolderCase> {};

TEST_P(FolderTableTest, BuildsFoldersOnHome) {
  // This inner object is destroyed before the fixture's own, so the fixture still restores the
  // outer HOME value.
  ScopedEnv home("HOME", GetParam().home ? GetParam().home->c_str() : nullptr);
  const std::string& app_data = GetParam().app_data;
  EXPECT_EQ(kiosk::GetAppDataDirectory(), app_data);
  EXPECT_EQ(kiosk::GetChromeCacheDirectory(), app_data + "/cache");
  // The storage folder is read only after the configuration is loaded, since a CacheDir setting
  // moves it. The working directory holds no config.ini here, so the default applies.
  kiosk::LoadConfigFile();
  EXPECT_EQ(kiosk::GetLocalStorageDirectory(), app_data + "/storage");
}

// A trailing separator on HOME gives the same folder, not a doubled "/". An empty HOME and an
// unset HOME both give the relative "Tarnwell/Harrowby".
INSTANTIATE_TEST_SUITE_P(
    Cases,
    FolderTableTest,
    ::testing::Values(
        FolderCase{"HomeSet", "/home/u", "/home/u/Tarnwell/Harrowby"},
        FolderCase{"HomeWithTrailingSeparator", "/home/u/",
                   "/home/u/Tarnwell/Harrowby"},
        FolderCase{"HomeEmpty", "", "Tarnwell/Harrowby"},
        FolderCase{"HomeUnset", std::nullopt, "Tarnwell/Harrowby"}),
    [](const ::testing::TestParamInfo<FolderCase>& info) {
      // The returned name becomes part of each test's name, so each case name must be unique and a
      // valid identifier.
      return std::string(info.param.name);
    });

TEST_F(KioskEnvironmentTest, ConfigFileIsInWorkingDirectory) {
  // The path is relative, so it resolves against the working directory, which SetUp moved to the
  // temporary root.
  EXPECT_EQ(kiosk::GetConfigFilePath(), "config.ini");
}

TEST_F(KioskEnvironmentTest, StartWithoutClearCacheKeepsCache) {
  // A cookie file is placed in the cache so that the test can see a start without the flag leave
  // it untouched.
  fs::create_directories(AppData() / "cache/Default");
  WriteFile(AppData() / "cache/Default/Cookies", "kept");

  // A second start finds every folder in place and logs the same lines.
  for (int start = 0; start < 2; ++start) {
    // The expected order is the call notice, then the result of the flag test, then the
    // application folder, then the storage folder.
    EXPECT_THAT(
        Initialize({"kiosk"}),
        ElementsAre(
            "VelmoraInitialize() was called", "not detect the --clearcache",
            "create appdata folder: " + AppData().string(),
            "create storage folder: " + (AppData() / "storage").string()));
  }
  EXPECT_TRUE(fs::is_directory(AppData() / "storage"));
  EXPECT_TRUE(fs::exists(AppData() / "cache/Default/Cookies"));
}

class ClearCacheTest
    : public KioskEnvironmentTest,
      public ::testing::WithParamInterface<std::vector<std::string>> {};

// The flag is placed alone (as a restart passes it), after the program name, and among other
// arguments.
TEST_P(ClearCacheTest, PausesThenWipesCacheOnly) {
  fs::create_directories(AppData() / "cache/Default");
  WriteFile(AppData() / "cache/Default/Cookies", "gone");
  fs::create_directories(AppData() / "storage");
  WriteFile(AppData() / "storage/answer", "kept");

  // The clock spans Initialize together with WaitForPlatform.
  const auto start = std::chrono::steady_clock::now();
  const std::vector<std::string> lines = Initialize(GetParam());
  const auto elapsed = std::chrono::steady_clock::now() - start;

  EXPECT_THAT(
      lines, ElementsAre(
                 "VelmoraInitialize() was called", "Clear cache folder.",
                 "create appdata folder: " + AppData().string(),
                 "create storage folder: " + (AppData() / "storage").string()));
  // Only a lower bound on the pause is checked, so slow machines still pass.
  EXPECT_GE(elapsed, std::chrono::seconds(2));
  // The whole cache folder goes, not only its contents, while the storage folder beside it stays.
  EXPECT_FALSE(fs::exists(AppData() / "cache"));
  EXPECT_TRUE(fs::exists(AppData() / "storage/answer"));
}

INSTANTIATE_TEST_SUITE_P(
    Positions,
    ClearCacheTest,
    ::testing::Values(std::vector<std::string>{"--clearcache"},
                      std::vector<std::string>{"kiosk", "--clearcache"},
                      std::vector<std::string>{"kiosk", "--start-maximized",
                                               "--clearcache", "x"}));

// A missing cache folder logs no error line: the four usual lines appear and no others.
TEST_F(KioskEnvironmentTest, ClearCacheWithoutCacheFolder) {
  EXPECT_THAT(
      Initialize({"--clearcache"}),
      ElementsAre(
          "VelmoraInitialize() was called", "Clear cache folder.",
          "create appdata folder: " + AppData().string(),
          "create storage folder: " + (AppData() / "storage").string()));
  EXPECT_TRUE(fs::is_directory(AppData()));
  EXPECT_FALSE(fs::exists(AppData() / "cache"));
}

// With no HOME, the folders are relative and end up under the working directory, which is root_.
TEST_F(KioskEnvironmentTest, HomeUnsetPlacesFoldersInWorkingDirectory) {
  ScopedEnv home("HOME", nullptr);
  EXPECT_THAT(Initialize({"kiosk"}),
              ElementsAre("VelmoraInitialize() was called",
                          "not detect the --clearcache",
                          "create appdata folder: Tarnwell/Harrowby",
                          "create storage folder: Tarnwell/Harrowby/storage"));
  EXPECT_TRUE(fs::is_directory(root_ / "Tarnwell/Harrowby/storage"));
}

TEST_F(KioskEnvironmentTest, CacheDirMovesStorageFolderOnly) {
  // CacheDir is set in the [Paths] section with spaces around "=". The later test writes it
  // without them, so both forms are read.
  WriteFile(root_ / "config.ini",
            "[Paths]\nCacheDir = " + (root_ / "elsewhere").string() + "\n");
  const fs::path storage = root_ / "elsewhere/storage";
  EXPECT_THAT(Initialize({"kiosk"}),
              ElementsAre("VelmoraInitialize() was called",
                          "not detect the --clearcache",
                          "create appdata folder: " + AppData().string(),
                          "create storage folder: " + storage.string()));
  EXPECT_TRUE(fs::is_directory(storage));
  EXPECT_EQ(kiosk::GetLocalStorageDirectory(), storage.string());
  // Despite the key's name, the cache folder stays under the application folder. Only storage
  // moves, and the default storage folder is never made.
  EXPECT_EQ(kiosk::GetChromeCacheDirectory(), (AppData() / "cache").string());
  EXPECT_FALSE(fs::exists(AppData() / "storage"));
}

TEST_F(KioskEnvironmentTest, FolderNamedConfigIniIsIgnored) {
  // A folder named config.ini cannot be read as a file, and start-up keeps the default storage
  // folder.
  fs::create_directory(root_ / "config.ini");
  const std::vector<std::string> lines = Initialize({"kiosk"});
  EXPECT_THAT(lines, ::testing::Contains("create storage folder: " +
                                         (AppData() / "storage").string()));
  EXPECT_TRUE(fs::is_directory(AppData() / "storage"));
}

// The platform start-up still runs after the failure: with no gsettings
// tool on PATH it logs that it could not read the key bindings.
TEST_F(KioskEnvironmentTest, StorageFolderFailureIsLoggedAndStartUpGoesOn) {
  // Because "blocker" is a file, creating blocker/storage fails with ENOTDIR.
  WriteFile(root_ / "blocker", "a file, not a folder");
  WriteFile(root_ / "config.ini",
            "[Paths]\nCacheDir=" + (root_ / "blocker").string() + "\n");
  const fs::path storage = root_ / "blocker/storage";

  std::vector<std::string> all_lines;
  const std::vector<std::string> lines = Initialize({"kiosk"}, &all_lines);
  const auto error_line =
      std::find_if(all_lines.begin(), all_lines.end(), [](const auto& line) {
        return line.find("create storage folder error:") != std::string::npos;
      });
  // If no error line was found, |error_line| is end() and any_of returns false, so the check
  // fails. It also fails if the gsettings line came before the error.
  EXPECT_TRUE(std::any_of(error_line, all_lines.end(), [](const auto& line) {
    return line.find("VL-36163: could not read gsettings") != std::string::npos;
  }));
  // The five lines are the four usual ones plus the error for the storage folder.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[3], "create storage folder: " + storage.string());
  // The system's text for the error, then the folder in single quotes.
  EXPECT_EQ(lines[4], std::string("create storage folder error:") +
                          std::strerror(ENOTDIR) + " '" + storage.string() +
                          "'");
}

TEST_F(KioskEnvironmentTest, AppDataFailureIsLoggedAndStartUpGoesOn) {
  // A file stands where the Tarnwell folder should be, so creating the application folder throws.
  // The expected text follows the filesystem_error message, which names the path in square
  // brackets.
  WriteFile(root_ / "home/Tarnwell", "a file, not a folder");

  const std::vector<std::string> lines = Initialize({"kiosk"});
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1], "not detect the --clearcache");
  EXPECT_THAT(lines[2], StartsWith("create appdata folder error:filesystem "
                                   "error: cannot create directories: "));
  EXPECT_THAT(lines[2], HasSubstr("[" + AppData().string() + "]"));
  EXPECT_EQ(lines[3],
            "create storage folder: " + (AppData() / "storage").string());
  // The storage folder fails too, since its parent could not be made.
  EXPECT_THAT(lines[4], StartsWith("create storage folder error:"));
}

// A cache folder that cannot be removed. Root may remove anything, so the
// start-up runs in a child process that gives up root first.
TEST_F(KioskEnvironmentTest, CacheWipeFailureIsLoggedAndStartUpGoesOn) {
  fs::create_directories(AppData() / "cache/Default");
  fs::create_directories(AppData() / "storage");
  WriteFile(AppData() / "cache/Default/Cookies", "stays");
  for (const fs::path& folder : {root_, root_ / "home", root_ / "home/Tarnwell",
                                 AppData(), AppData() / "storage"}) {
    // Every folder on the way is opened to all users, so the child can still make folders after it
    // gives up root.
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  }
  // Without write permission on cache/Default, its entries cannot be unlinked, so remove_all fails
  // part-way and Cookies survives.
  ASSERT_EQ(chmod((AppData() / "cache/Default").c_str(), 0555), 0);

  // The capture is set up before fork, so the child inherits the redirected stderr. Its lines land
  // in the same file, which the parent reads after the child exits.
  LogCapture log;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0) {
      // Groups and group id are changed before the user id, since a process that is no longer root
      // may not change them afterwards. Exit code 3 marks a failure here, and the parent asserts
      // 0.
      if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
          setresuid(65534, 65534, 65534) != 0) {
        _exit(3);
      }
    }
    std::string arg = "--clearcache";
    char* argv[] = {arg.data(), nullptr};
    kiosk::Initialize(CefMainArgs(1, argv));
    // _exit skips atexit handlers and gtest's own shut-down in the child, which would otherwise
    // run in both processes.
    _exit(0);
  }
  int status = 0;
  // Waiting before reading the log makes sure the child has written all of its lines.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  const std::vector<std::string> lines = HelperLines(log);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1], "Clear cache folder.");
  EXPECT_THAT(lines[2], StartsWith("clear cache folder error:filesystem "
                                   "error: cannot remove all: Permission "
                                   "denied"));
  EXPECT_EQ(lines[3], "create appdata folder: " + AppData().string());
  EXPECT_EQ(lines[4],
            "create storage folder: " + (AppData() / "storage").string());
  EXPECT_TRUE(fs::exists(AppData() / "cache/Default/Cookies"));
}

TEST_F(KioskEnvironmentTest, NoTestAssets) {
  // No handler is given for an empty name, a top-level file or a nested path.
  EXPECT_EQ(kiosk::GetTestAssetHandler(""), nullptr);
  EXPECT_EQ(kiosk::GetTestAssetHandler("index.html"), nullptr);
  EXPECT_EQ(kiosk::GetTestAssetHandler("images/logo.png"), nullptr);
}

TEST_F(KioskEnvironmentTest, NoTestMonitorBrowserAtStart) {
  // No browser is recorded before anything sets one.
  EXPECT_EQ(kiosk::GetTestMonitorBrowser(), nullptr);
}

}  // namespace
