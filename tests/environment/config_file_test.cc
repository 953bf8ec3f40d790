// Reading "config.ini": the storage folder, the application ids, and files
// that are missing, in the way or unreadable.

#include "src/kiosk/common/config_file.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "environment/log_capture.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "src/kiosk/common/ini_reader.h"
#include "support/temp_dir.h"

// Reads the parsed application ids straight from a ConfigFile. The returned reference is valid
// only while that ConfigFile lives, so callers use it within the same full expression.
class ConfigFileTestPeer {
 public:
  static const std::vector<std::string>& ApplicationIds(
      const ConfigFile& config) {
    return config.aacApplicationIds_;
  }
};

namespace {

using environment_test::LogCapture;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing_support::TempDir;
using testing_support::WriteFile;

constexpr char kAppData[] = "/home/u/Tarnwell/Harrowby";
// Expected storage folder when no usable CacheDir is found: the app data folder plus "/storage".
constexpr char kDefaultStorage[] = "/home/u/Tarnwell/Harrowby/storage";

class ConfigFileTest : public ::testing::Test {
 protected:
  // Stops the test before any file is written if the temporary folder could not be made.
  void SetUp() override { ASSERT_TRUE(dir_.valid()); }

  std::string ConfigPath() const { return (dir_.path() / "config.ini"); }

  // Each test has its own temporary folder, so every case starts from a fresh config.ini holding
  // exactly |contents|.
  ConfigFile Read(const std::string& contents) {
    WriteFile(ConfigPath(), contents);
    return ConfigFile(ConfigPath(), kAppData);
  }

  TempDir dir_;
};

struct StorageCase {
  const char* name;
  std::string contents;
  const char* storage;
};

void PrintTo(const StorageCase& value, std::ostream* out) {
  *out << value.name;
}

class ConfigStorageTest : public ConfigFileTest,
                          public ::testing::WithParamInterface<StorageCase> {};

TEST_P(ConfigStorageTest, ResolvesStorageFolder) {
  EXPECT_EQ(Read(GetParam().contents).local_storage_directory(),
            GetParam().storage);
}

using namespace std::string_literals;

// Names ignore case. Blanks, tabs, \v and \f are trimmed. Values are kept verbatim, with no ~ or $
// expansion, and a trailing separator is not doubled. ';' starts a comment only at line start or
// after a header, and '#' never does. A header runs to its last ']', and an unclosed one is
// ignored. Repeated sections merge, with the last duplicate key winning. "\=" in a key is a
// literal '=' but stays as typed in a value. A leading BOM, every CR and every NUL are dropped,
// and the s suffix keeps the NULs in the literal.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    ConfigStorageTest,
    ::testing::Values(
        StorageCase{"Exact", "[Paths]\nCacheDir=/data/kiosk\n",
                    "/data/kiosk/storage"},
        StorageCase{"LowerCaseNames", "[paths]\ncachedir = /data/kiosk",
                    "/data/kiosk/storage"},
        StorageCase{"UpperCaseNames", "[PATHS]\nCACHEDIR=/data/kiosk",
                    "/data/kiosk/storage"},
        StorageCase{"TrailingSeparator", "[Paths]\nCacheDir=/data/kiosk/",
                    "/data/kiosk/storage"},
        StorageCase{"RelativeValueKeptRelative", "[Paths]\nCacheDir=data",
                    "data/storage"},
        StorageCase{"NoExpansion", "[Paths]\nCacheDir=~/$HOME",
                    "~/$HOME/storage"},
        StorageCase{"Trimmed",
                    "  [ Paths ]  \n\t CacheDir \t=\t /data/kiosk \v\f\n",
                    "/data/kiosk/storage"},
        StorageCase{"KeyBeforeFirstSection", "CacheDir=/data/kiosk\n[Paths]\n",
                    kDefaultStorage},
        StorageCase{"KeyInOtherSection", "[Other]\nCacheDir=/data/kiosk",
                    kDefaultStorage},
        StorageCase{"EmptyValue", "[Paths]\nCacheDir=\n", kDefaultStorage},
        StorageCase{"BlankValue", "[Paths]\nCacheDir=  \t\n", kDefaultStorage},
        StorageCase{"EmptyFile", "", kDefaultStorage},
        StorageCase{"SemicolonKeptInValue",
                    "[Paths]\nCacheDir = /data/kiosk ; comment",
                    "/data/kiosk ; comment/storage"},
        StorageCase{"CommentLine", "[Paths]\n;CacheDir=/data/kiosk",
                    kDefaultStorage},
        StorageCase{"IndentedCommentLine", "[Paths]\n  ; CacheDir=/x",
                    kDefaultStorage},
        StorageCase{"HashIsNotAComment", "[Paths]\nCacheDir=#x", "#x/storage"},
        StorageCase{"HashKeyIsAnotherKey", "[Paths]\n#CacheDir=/x",
                    kDefaultStorage},
        StorageCase{"CommentAfterHeader", "[Paths] ; main\nCacheDir=/x",
                    "/x/storage"},
        StorageCase{"SemicolonCutsHeader", "[Paths;]\nCacheDir=/x",
                    kDefaultStorage},
        StorageCase{"NameUpToLastBracket", "[Paths]]\nCacheDir=/x",
                    kDefaultStorage},
        StorageCase{"UnclosedHeaderKeepsSection",
                    "[Paths]\n[Other=1\nCacheDir=/x", "/x/storage"},
        StorageCase{"EmptySectionNameTakesNoKeys", "[Paths]\n[ ]\nCacheDir=/x",
                    kDefaultStorage},
        StorageCase{"LineWithoutEqualsIgnored",
                    "[Paths]\nCacheDir\nCacheDir=/x", "/x/storage"},
        StorageCase{"DuplicateKeyLastWins",
                    "[Paths]\nCacheDir=/a\ncachedir=/b\n", "/b/storage"},
        StorageCase{"RepeatedSectionAddsToFirst",
                    "[Paths]\nCacheDir=/a\n[Other]\nx=1\n[Paths]\nOther=2\n",
                    "/a/storage"},
        StorageCase{"RepeatedSectionReplacesKey",
                    "[Paths]\nCacheDir=/a\n[Other]\n[paths]\nCacheDir=/c",
                    "/c/storage"},
        StorageCase{"EscapedEqualsInKey", "[Paths]\nCacheDir\\=x=/a",
                    kDefaultStorage},
        StorageCase{"EscapedEqualsBecomesEquals",
                    "[Paths]\nCache\\=Dir=/a\nCacheDir=/b", "/b/storage"},
        StorageCase{"EqualsInValue", "[Paths]\nCacheDir=/a=b", "/a=b/storage"},
        StorageCase{"EscapeKeptInValue", "[Paths]\nCacheDir=/a\\=b",
                    "/a\\=b/storage"},
        StorageCase{"ByteOrderMarkAndCrLf",
                    "\xEF\xBB\xBF[Paths]\r\nCacheDir=/data/kiosk\r\n",
                    "/data/kiosk/storage"},
        StorageCase{"ByteOrderMarkOnlyAtStart",
                    "\n\xEF\xBB\xBF[Paths]\nCacheDir=/x", kDefaultStorage},
        StorageCase{"CarriageReturnsInsideLine", "[Pa\rths]\nCache\rDir=/x\r",
                    "/x/storage"},
        StorageCase{"NulDropped", "[Pa\0ths]\nCacheDir=/d\0ata"s,
                    "/data/storage"}),
    [](const ::testing::TestParamInfo<StorageCase>& info) {
      return std::string(info.param.name);
    });

struct IdsCase {
  const char* name;
  std::string contents;
  std::vector<std::string> ids;
};

void PrintTo(const IdsCase& value, std::ostream* out) {
  *out << value.name;
}

class ConfigIdsTest : public ConfigFileTest,
                      public ::testing::WithParamInterface<IdsCase> {};

// Ids are compared in order, so both the splitting and the order of the pieces are checked.
TEST_P(ConfigIdsTest, SplitsApplicationIds) {
  EXPECT_THAT(ConfigFileTestPeer::ApplicationIds(Read(GetParam().contents)),
              ElementsAreArray(GetParam().ids));
}

// Values split on ',' only, and each piece loses blanks and tabs but not \v. Empty pieces are
// kept, except a final one: "a, b ,,c," gives a, b, "", c, and "," gives one empty id. An empty or
// missing value gives none.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    ConfigIdsTest,
    ::testing::Values(
        IdsCase{"EmptyPiecesKept",
                "[AACWhitelist]\nApplicationIds = a, b ,,c,",
                {"a", "b", "", "c"}},
        IdsCase{"SingleComma", "[AACWhitelist]\nApplicationIds=,", {""}},
        IdsCase{"LeadingComma", "[AACWhitelist]\nApplicationIds=,a", {"", "a"}},
        IdsCase{"SemicolonIsNoSeparator",
                "[AACWhitelist]\nApplicationIds=a;b",
                {"a;b"}},
        IdsCase{"OnlyBlanksAndTabsTrimmed",
                "[AACWhitelist]\nApplicationIds=a\t ,\t b\v c ,d",
                {"a", "b\v c", "d"}},
        IdsCase{"NamesIgnoreCase", "[aacwhitelist]\napplicationids=x", {"x"}},
        IdsCase{"EmptyValue", "[AACWhitelist]\nApplicationIds=", {}},
        IdsCase{"Missing", "[Paths]\nCacheDir=/x", {}}),
    [](const ::testing::TestParamInfo<IdsCase>& info) {
      return std::string(info.param.name);
    });

// A default-constructed config has no app data folder, so its storage folder is empty instead of
// the default.
TEST_F(ConfigFileTest, DefaultConstructedIsEmpty) {
  ConfigFile config;
  EXPECT_EQ(config.local_storage_directory(), "");
  EXPECT_THAT(ConfigFileTestPeer::ApplicationIds(config), IsEmpty());
}

// A missing file is the normal case, so it must log nothing, unlike the files below that exist but
// are unusable.
TEST_F(ConfigFileTest, MissingFileTakesDefaultsSilently) {
  LogCapture log;
  ConfigFile config(ConfigPath(), kAppData);
  EXPECT_EQ(config.local_storage_directory(), kDefaultStorage);
  EXPECT_THAT(ConfigFileTestPeer::ApplicationIds(config), IsEmpty());
  EXPECT_EQ(log.Text(), "");
}

// An empty path behaves like a missing file.
TEST_F(ConfigFileTest, EmptyPathTakesDefaults) {
  EXPECT_EQ(ConfigFile("", kAppData).local_storage_directory(),
            kDefaultStorage);
}

// A relative app data folder is joined as it is, without being made absolute.
TEST_F(ConfigFileTest, RelativeAppDataFolder) {
  EXPECT_EQ(
      ConfigFile(ConfigPath(), "Tarnwell/Harrowby").local_storage_directory(),
      "Tarnwell/Harrowby/storage");
}

// Files that are there but cannot serve as configuration: each is logged and
// ignored, and the defaults apply.
TEST_F(ConfigFileTest, FolderNamedConfigIniIsLoggedAndIgnored) {
  std::filesystem::create_directory(ConfigPath());
  LogCapture log;
  EXPECT_EQ(ConfigFile(ConfigPath(), kAppData).local_storage_directory(),
            kDefaultStorage);
  EXPECT_THAT(log.Text(), HasSubstr("config file ignored: " + ConfigPath() +
                                    ": not a regular file"));
}

// Opening a FIFO for reading blocks until a writer appears, so this test would hang if ConfigFile
// waited on the pipe.
TEST_F(ConfigFileTest, PipeNamedConfigIniIsNotWaitedFor) {
  ASSERT_EQ(mkfifo(ConfigPath().c_str(), 0600), 0);
  LogCapture log;
  EXPECT_EQ(ConfigFile(ConfigPath(), kAppData).local_storage_directory(),
            kDefaultStorage);
  EXPECT_THAT(log.Text(), HasSubstr("config file ignored: " + ConfigPath() +
                                    ": not a regular file"));
}

// The file is padded with newlines to one byte over the limit, so it still parses and only its
// size can cause the rejection.
TEST_F(ConfigFileTest, OversizedFileIsLoggedAndIgnored) {
  std::string contents = "[Paths]\nCacheDir=/x\n";
  contents.resize(kiosk::kMaxIniFileSize + 1, '\n');
  WriteFile(ConfigPath(), contents);
  LogCapture log;
  EXPECT_EQ(ConfigFile(ConfigPath(), kAppData).local_storage_directory(),
            kDefaultStorage);
  EXPECT_THAT(log.Text(), HasSubstr("config file ignored: " + ConfigPath()));
}

// A file of exactly kMaxIniFileSize bytes is read, so the limit is inclusive.
TEST_F(ConfigFileTest, FileOfMaximumSizeIsRead) {
  std::string contents = "[Paths]\nCacheDir=/x\n";
  contents.resize(kiosk::kMaxIniFileSize, '\n');
  EXPECT_EQ(Read(contents).local_storage_directory(), "/x/storage");
}

// A file without read permission. Root reads every file, so the reading runs
// in a child process that gives up root first.
TEST_F(ConfigFileTest, UnreadableFileIsLoggedAndIgnored) {
  // The folder is set to 0755 so the child can still reach the file, and the denial comes from the
  // file itself.
  WriteFile(ConfigPath(), "[Paths]\nCacheDir=/x\n");
  ASSERT_EQ(chmod(ConfigPath().c_str(), 0), 0);
  ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);

  // The child reports its result through this pipe, since its own gtest checks would not reach the
  // parent. The capture is set up before the fork, and the final expectation relies on the child's
  // log line reaching it.
  int result_pipe[2];
  ASSERT_EQ(pipe(result_pipe), 0);
  LogCapture log;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(result_pipe[0]);
    // Groups and gid are dropped before the uid, because once the uid is dropped they can no
    // longer be changed. Exit code 3 marks a failed drop and 4 a short write, and the parent
    // requires 0.
    if (geteuid() == 0) {
      const gid_t nobody_group = 65534;
      if (setgroups(0, nullptr) != 0 ||
          setresgid(nobody_group, nobody_group, nobody_group) != 0 ||
          setresuid(65534, 65534, 65534) != 0) {
        // _exit skips atexit handlers and stdio flushing, so the forked copy does not run the test
        // framework's teardown.
        _exit(3);
      }
    }
    const std::string storage =
        ConfigFile(ConfigPath(), kAppData).local_storage_directory();
    const bool written =
        write(result_pipe[1], storage.data(), storage.size()) ==
        static_cast<ssize_t>(storage.size());
    _exit(written ? 0 : 4);
  }
  // The parent must close its write end, or read would never see end of file and the loop would
  // block.
  close(result_pipe[1]);
  std::string storage;
  char buffer[256];
  ssize_t count;
  while ((count = read(result_pipe[0], buffer, sizeof(buffer))) > 0) {
    storage.append(buffer, static_cast<size_t>(count));
  }
  close(result_pipe[0]);
  int status = 0;
  // The child is reaped after the pipe reaches end of file, then its exit code is checked.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  EXPECT_EQ(storage, kDefaultStorage);
  EXPECT_THAT(log.Text(), HasSubstr("config file ignored: " + ConfigPath() +
                                    ": Permission denied"));
}

}  // namespace
