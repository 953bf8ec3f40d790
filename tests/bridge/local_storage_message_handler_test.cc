// The "storage." commands on temporary folders.

#include "src/kiosk/message_handlers/local_storage_message_handler.h"

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "src/shared/resource_util.h"
#include "tests/bridge/fake_kiosk.h"
#include "tests/bridge/fakes.h"
#include "tests/bridge/log_file.h"
#include "tests/support/temp_dir.h"

// The test's environment is passed to spawned tools, so they inherit PATH for looking up unshare
// and setpriv.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using bridge_test::Answer;
using bridge_test::Failure;
using bridge_test::FakeBrowser;
using bridge_test::Success;
using testing_support::ReadFile;
using testing_support::WriteFile;

// In KeysAndValuesNeverReachTheLog, every log line other than a "Handled message" line must come
// from this file.
constexpr char kHandlerFile[] =
    "src/kiosk/message_handlers/local_storage_message_handler.cc";

// Built with nlohmann::json so that quotes, newlines and NUL bytes in the key or value arrive
// escaped in the request and reach the handler unchanged.
std::string SetItem(const std::string& key, const std::string& value) {
  return "storage.setItem:" +
         nlohmann::json{{"key", key}, {"value", value}}.dump();
}

// Each test gets its own temporary directory; storage_ is root_/storage and is not created here,
// so tests can observe the handler creating it.
class LocalStorageTest : public testing::Test {
 protected:
  LocalStorageTest()
      : browser_(new FakeBrowser(std::string(shared::kTestOrigin))),
        root_(dir_.path()),
        storage_(root_ / "storage") {
    // Reset comes before UseStorageFolder, which writes the folder into the fake kiosk.
    FakeKiosk::Reset();
    UseStorageFolder(storage_);
  }

  // Points the fake kiosk at folder and builds a new handler. Tests also call it with the same
  // folder to get a handler that has not yet run its first command, since the sweep of unfinished
  // writes happens once per handler.
  void UseStorageFolder(const fs::path& folder) {
    FakeKiosk::Get().storage_directory = folder.string();
    handler_ = std::make_unique<LocalStorageMessageHandler>();
  }

  // Each call takes the next query id, starting at 1, and returns the single answer, or nothing if
  // the query stayed open.
  std::optional<Answer> Send(const std::string& request) {
    return bridge_test::Route({handler_.get()}, browser_,
                              browser_->GetMainFrame(), ++query_id_, request)
        ->answer();
  }

  // The keys as the folder holds them, in no particular order.
  std::vector<std::string> Keys() {
    // Asks storage.length, then storage.key for each index from 0 to length - 1, parsing each JSON
    // string answer; sorting makes the result independent of directory order.
    std::vector<std::string> keys;
    const auto length = Send("storage.length");
    // The length answer is checked before std::stoi, so a missing answer yields no keys.
    for (int i = 0; length && i < std::stoi(length->text); ++i) {
      keys.push_back(
          nlohmann::json::parse(Send("storage.key:" + std::to_string(i))->text)
              .get<std::string>());
    }
    std::sort(keys.begin(), keys.end());
    return keys;
  }

  bridge_test::LogFile log_;
  CefRefPtr<FakeBrowser> browser_;
  // Declared before root_ and storage_, which are initialized from it; members are built in
  // declaration order, so this order is required.
  testing_support::TempDir dir_{"bridge-storage"};
  fs::path root_;
  fs::path storage_;
  std::unique_ptr<LocalStorageMessageHandler> handler_;
  int64_t query_id_ = 0;
};

// The folder is made by the first command, not by the handler's constructor.
TEST_F(LocalStorageTest, FirstCommandCreatesTheFolder) {
  ASSERT_FALSE(fs::exists(storage_));
  EXPECT_EQ(Send("storage.length"), Success("0"));
  EXPECT_TRUE(fs::is_directory(storage_));
}

// Its parent does not exist, so the folder is not made and the command fails with 1200 and the
// system error text; the log holds three lines, the third naming the path. A regular file in the
// folder's place then fails every "storage." name, even an unknown one, with "Not a directory".
TEST_F(LocalStorageTest, FolderThatCannotBePreparedAnswers1200) {
  UseStorageFolder(root_ / "missing" / "storage");
  EXPECT_EQ(Send("storage.length"),
            Failure(1200, "Path not available: No such file or directory"));
  const auto texts = log_.Texts();
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts[0], "ensure storage folder exists.");
  EXPECT_EQ(texts[1], "local storage path not accessible:");
  EXPECT_NE(texts[2].find((root_ / "missing").string()), std::string::npos);

  // A regular file in the folder's place: every storage name, known or not.
  WriteFile(storage_, "x");
  // A new handler makes the folder check run again for the file now standing in its place.
  UseStorageFolder(storage_);
  for (const char* request : {"storage.length", "storage.getItem:\"k\"",
                              "storage.clear", "storage.unknown"}) {
    EXPECT_EQ(Send(request),
              Failure(1200, "Path not available: Not a directory"))
        << request;
  }
}

// Names without the exact "storage." prefix are declined before any file work: the folder is not
// created and nothing is logged, and with no handler claiming them the query ends canceled with
// -1.
TEST_F(LocalStorageTest, OnlyStorageNamesCauseFileWork) {
  EXPECT_EQ(Send("xstorage.length"),
            Failure(-1, "The query has been canceled"));
  EXPECT_EQ(Send("kiosk.storage.length"),
            Failure(-1, "The query has been canceled"));
  EXPECT_FALSE(fs::exists(storage_));
  EXPECT_TRUE(log_.Texts().empty());

  // A "storage." name that is none of the six prepares the folder first.
  EXPECT_EQ(Send("storage.unknown"),
            Failure(-1, "The query has been canceled"));
  EXPECT_TRUE(fs::is_directory(storage_));
}

class StoredValueTest : public LocalStorageTest,
                        public testing::WithParamInterface<std::string> {};

// Each value must be the exact file content, with no encoding or terminator added, and must come
// back as a JSON string.
TEST_P(StoredValueTest, ValueComesBackAndIsTheFileContent) {
  EXPECT_EQ(Send(SetItem("key", GetParam())), Success("true"));
  EXPECT_EQ(ReadFile(storage_ / "key"), GetParam());
  EXPECT_EQ(Send("storage.getItem:\"key\""),
            Success(nlohmann::json(GetParam()).dump()));
}

// Cases: empty, plain, an embedded NUL, UTF-8 with a newline and quotes, and 5000 bytes; the NUL
// case needs its length 3, because the char pointer constructor would stop at the NUL.
INSTANTIATE_TEST_SUITE_P(Values,
                         StoredValueTest,
                         testing::Values(std::string(),
                                         std::string("abc"),
                                         std::string("a\0b", 3),
                                         std::string("caf\xc3\xa9\n\"q\""),
                                         std::string(5000, 'v')));

// The second write truncates the file, so no tail of the 3000-byte value remains.
TEST_F(LocalStorageTest, ShorterValueLeavesNothingOfTheLonger) {
  Send(SetItem("k", std::string(3000, 'L')));
  Send(SetItem("k", "s"));
  EXPECT_EQ(ReadFile(storage_ / "k"), "s");
  EXPECT_EQ(Send("storage.getItem:\"k\""), Success("\"s\""));
}

struct ItemCase {
  std::string request;
  Answer answer;
};

class ItemCommandTest : public LocalStorageTest,
                        public testing::WithParamInterface<ItemCase> {};

// Before each row the folder holds "present" with content and "empty" with none; "<storage>" in an
// expected text is replaced with the folder path, known only at run time.
TEST_P(ItemCommandTest, Answers) {
  fs::create_directory(storage_);
  WriteFile(storage_ / "present", "here");
  WriteFile(storage_ / "empty", "");
  std::string expected = GetParam().answer.text;
  const std::string folder_marker = "<storage>";
  // Only the first occurrence is replaced, and each row has at most one.
  if (const auto at = expected.find(folder_marker); at != std::string::npos) {
    expected.replace(at, folder_marker.size(), storage_.string());
  }
  Answer answer = GetParam().answer;
  answer.text = expected;
  EXPECT_EQ(Send(GetParam().request), answer);
  // A refused or failed command changes no file.
  if (!GetParam().answer.success) {
    EXPECT_EQ(ReadFile(storage_ / "present"), "here");
  }
}

// getItem refuses an empty key with 1101, but setItem with an empty key reaches the file step and
// fails opening the folder path with a trailing slash; removeItem answers false for an empty or
// absent key instead of failing; key reads -1 as unsigned, so it shows as 18446744073709551615
// (2^64 - 1); with two files index 2 is out of bounds; key accepts only integers; length ignores
// any parameter.
INSTANTIATE_TEST_SUITE_P(
    Commands,
    ItemCommandTest,
    testing::Values(
        ItemCase{"storage.getItem:\"present\"", Success("\"here\"")},
        ItemCase{"storage.getItem:\"empty\"", Success("\"\"")},
        ItemCase{"storage.getItem:\"\"",
                 Failure(1101, "Invalid parameter: \"\"")},
        ItemCase{"storage.getItem:\"absent\"",
                 Failure(1201, "Error opening file: <storage>/absent")},
        ItemCase{"storage.getItem", Failure(1101, "Invalid parameter: null")},
        ItemCase{"storage.getItem:[\"present\"]",
                 Failure(1101, "Invalid parameter: [\"present\"]")},
        ItemCase{"storage.setItem:{\"key\":\"\",\"value\":\"v\"}",
                 Failure(1201, "Error opening file: <storage>/")},
        ItemCase{"storage.setItem:{\"key\":\"present\"}",
                 Failure(1101, "Invalid parameter: {\"key\":\"present\"}")},
        ItemCase{
            "storage.setItem:{\"key\":\"present\",\"value\":1}",
            Failure(1101,
                    "Invalid parameter: {\"key\":\"present\",\"value\":1}")},
        ItemCase{
            "storage.setItem:{\"key\":1,\"value\":\"v\"}",
            Failure(1101, "Invalid parameter: {\"key\":1,\"value\":\"v\"}")},
        ItemCase{"storage.setItem:[\"present\",\"v\"]",
                 Failure(1101, "Invalid parameter: [\"present\",\"v\"]")},
        ItemCase{"storage.removeItem:\"\"", Success("false")},
        ItemCase{"storage.removeItem:\"absent\"", Success("false")},
        ItemCase{"storage.removeItem:\"present\"", Success("true")},
        ItemCase{"storage.removeItem:7", Failure(1101, "Invalid parameter: 7")},
        ItemCase{"storage.key:-1",
                 Failure(1202, "Index out of bounds: 18446744073709551615")},
        ItemCase{"storage.key:2", Failure(1202, "Index out of bounds: 2")},
        ItemCase{"storage.key:1.0", Failure(1101, "Invalid parameter: 1.0")},
        ItemCase{"storage.key:\"0\"",
                 Failure(1101, "Invalid parameter: \"0\"")},
        ItemCase{"storage.key:true", Failure(1101, "Invalid parameter: true")},
        ItemCase{"storage.key", Failure(1101, "Invalid parameter: null")},
        ItemCase{"storage.length:{\"any\":[1]}", Success("2")},
        ItemCase{"storage.length:\"x\"", Success("2")}));

// Keys that would name anything but a file directly inside the folder: parent, self, a path
// through the parent, a subfolder, an absolute path, and names containing NUL.
class KeyThatLeavesTheFolderTest
    : public LocalStorageTest,
      public testing::WithParamInterface<std::string> {};

// All three item commands must refuse each key with 1101 and leave root_/outside, the folder and
// its subfolder unchanged.
TEST_P(KeyThatLeavesTheFolderTest, IsRefusedByEveryCommand) {
  fs::create_directories(storage_ / "sub");
  WriteFile(root_ / "outside", "secret");
  const std::string key = nlohmann::json(GetParam()).dump();
  const std::string refused = "Invalid parameter: " + key;
  EXPECT_EQ(Send("storage.getItem:" + key), Failure(1101, refused));
  EXPECT_EQ(Send("storage.removeItem:" + key), Failure(1101, refused));
  // The setItem refusal echoes the value as well, so only its code is compared.
  const auto set = Send(SetItem(GetParam(), "overwritten"));
  ASSERT_TRUE(set);
  EXPECT_EQ(set->code, 1101);
  EXPECT_EQ(ReadFile(root_ / "outside"), "secret");
  EXPECT_TRUE(fs::is_directory(storage_));
  EXPECT_TRUE(fs::is_empty(storage_ / "sub"));
}

// The explicit lengths keep the NUL bytes inside the keys.
INSTANTIATE_TEST_SUITE_P(Keys,
                         KeyThatLeavesTheFolderTest,
                         testing::Values("..",
                                         ".",
                                         "../outside",
                                         "sub/x",
                                         "/etc/passwd",
                                         std::string("outside\0x", 9),
                                         std::string("\0", 1)));

// removeItem deletes the file, so both length and the key listing shrink.
TEST_F(LocalStorageTest, RemovedKeyLeavesTheList) {
  Send(SetItem("a", "1"));
  Send(SetItem("b", "2"));
  EXPECT_EQ(Keys(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Send("storage.removeItem:\"a\""), Success("true"));
  EXPECT_EQ(Send("storage.length"), Success("1"));
  EXPECT_EQ(Keys(), std::vector<std::string>{"b"});
}

// clear answers true on an empty folder and ignores its parameter; once one name cannot be deleted
// it answers false but still removes the others.
TEST_F(LocalStorageTest, ClearDeletesEveryKeyItCan) {
  EXPECT_EQ(Send("storage.clear"), Success("true"));
  Send(SetItem("a", "1"));
  Send(SetItem("b", "2"));
  EXPECT_EQ(Send("storage.clear:[1,2]"), Success("true"));
  EXPECT_EQ(Send("storage.length"), Success("0"));

  // A name that is not UTF-8 is listed with a replacement character, so its
  // key names no file and cannot be deleted; the others go all the same.
  Send(SetItem("a", "1"));
  WriteFile(storage_ / "bad\xff", "x");
  EXPECT_EQ(Keys(), (std::vector<std::string>{"a", "bad\xef\xbf\xbd"}));
  EXPECT_EQ(Send("storage.clear"), Success("false"));
  EXPECT_FALSE(fs::exists(storage_ / "a"));
  EXPECT_TRUE(fs::exists(storage_ / "bad\xff"));
}

// Only entries that are not folders count: the folder and a link to it are skipped, while a
// dangling link is a key. A file dropped in by another program shows at the next command, so
// length is 2: the dangling link and the dropped file.
TEST_F(LocalStorageTest, ChangesByOtherProgramsShowAtTheNextCommand) {
  fs::create_directories(storage_ / "folder");
  fs::create_directory_symlink(storage_ / "folder", storage_ / "folder-link");
  fs::create_symlink(storage_ / "nowhere", storage_ / "dangling");
  EXPECT_EQ(Keys(), std::vector<std::string>{"dangling"});
  WriteFile(storage_ / "dropped", "in");
  EXPECT_EQ(Send("storage.length"), Success("2"));
}

// Both invalid bytes, the 0xFF and the lone 0xC3, are each replaced, giving two replacement
// characters.
TEST_F(LocalStorageTest, ValueThatIsNotUtf8IsAnsweredWithReplacements) {
  fs::create_directory(storage_);
  WriteFile(storage_ / "k", "ok\xff\xc3");
  EXPECT_EQ(Send("storage.getItem:\"k\""),
            Success("\"ok\xef\xbf\xbd\xef\xbf\xbd\""));
}

// The folder's name holds a byte that is not UTF-8; both the reply and the log show the path with
// a replacement character, no raw 0xFF reaches the log, and the path appears as a line of its own.
TEST_F(LocalStorageTest, FolderNameThatIsNotUtf8IsRepliedAndLoggedAsUtf8) {
  UseStorageFolder(root_ / "st\xffore");
  const std::string shown = (root_ / "st\xef\xbf\xbdore").string();
  EXPECT_EQ(Send("storage.getItem:\"absent\""),
            Failure(1201, "Error opening file: " + shown + "/absent"));
  EXPECT_EQ(log_.Content().find('\xff'), std::string::npos);
  const auto texts = log_.Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), shown + "/absent"),
            texts.end());
}

// A key that names a folder fails getItem and setItem with 1201 on the folder's path, removeItem
// answers false, and the folder's content stays.
TEST_F(LocalStorageTest, KeyThatNamesAFolderIsNeverAValue) {
  fs::create_directories(storage_ / "dir");
  WriteFile(storage_ / "dir" / "inner", "x");
  EXPECT_EQ(
      Send("storage.getItem:\"dir\""),
      Failure(1201, "Error opening file: " + (storage_ / "dir").string()));
  EXPECT_EQ(
      Send(SetItem("dir", "v")),
      Failure(1201, "Error opening file: " + (storage_ / "dir").string()));
  EXPECT_EQ(Send("storage.removeItem:\"dir\""), Success("false"));
  EXPECT_EQ(ReadFile(storage_ / "dir" / "inner"), "x");
}

// Only a regular file holds a value. Opening or reading anything else could
// block the UI thread (a FIFO without a writer) or never end (/dev/zero).
struct SpecialEntryCase {
  std::string name;
  // Builds the special entry at the key's path; an ASSERT inside returns from the lambda only, but
  // still fails the test.
  void (*make)(const fs::path& key);
};

class SpecialEntryTest : public LocalStorageTest,
                         public testing::WithParamInterface<SpecialEntryCase> {
};

// getItem must fail with 1201 without blocking; the entry still counts as a key, and setItem puts
// a regular file in its place, after which reads work again.
TEST_P(SpecialEntryTest, GetItemAnswers1201AtOnce) {
  fs::create_directories(storage_);
  GetParam().make(storage_ / "k");
  EXPECT_EQ(Send("storage.getItem:\"k\""),
            Failure(1201, "Error opening file: " + (storage_ / "k").string()));
  // Still a key, and the store answers on.
  EXPECT_EQ(Keys(), std::vector<std::string>{"k"});
  EXPECT_EQ(Send(SetItem("k", "v")), Success("true"));
  EXPECT_EQ(Send("storage.getItem:\"k\""), Success("\"v\""));
}

// The name lambda gives each test its case name; in LinkToFifo the FIFO itself lies in root_, so
// only the link is inside the folder.
INSTANTIATE_TEST_SUITE_P(
    Entries,
    SpecialEntryTest,
    testing::Values(SpecialEntryCase{"Fifo",
                                     [](const fs::path& key) {
                                       ASSERT_EQ(mkfifo(key.c_str(), 0600), 0);
                                     }},
                    SpecialEntryCase{"LinkToFifo",
                                     [](const fs::path& key) {
                                       // key.parent_path() / ".." / "f" resolves to root_/f,
                                       // outside the folder.
                                       const fs::path fifo =
                                           key.parent_path() / ".." / "f";
                                       ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
                                       fs::create_symlink(fifo, key);
                                     }},
                    SpecialEntryCase{"LinkToDevZero",
                                     [](const fs::path& key) {
                                       fs::create_symlink("/dev/zero", key);
                                     }},
                    SpecialEntryCase{"LinkToDevNull",
                                     [](const fs::path& key) {
                                       fs::create_symlink("/dev/null", key);
                                     }}),
    [](const testing::TestParamInfo<SpecialEntryCase>& info) {
      return info.param.name;
    });

// getItem follows a link to a regular file even when that file lies outside the folder.
TEST_F(LocalStorageTest, GetItemReadsThroughALinkToAFile) {
  fs::create_directories(storage_);
  WriteFile(root_ / "target", "linked");
  fs::create_symlink(root_ / "target", storage_ / "k");
  EXPECT_EQ(Send("storage.getItem:\"k\""), Success("\"linked\""));
}

// setItem puts a regular file in place of the link instead of writing into its target, which keeps
// its old content.
TEST_F(LocalStorageTest, SetItemReplacesALinkRatherThanWritingThroughIt) {
  fs::create_directory(storage_);
  WriteFile(root_ / "target", "outside");
  fs::create_symlink(root_ / "target", storage_ / "k");
  EXPECT_EQ(Send(SetItem("k", "new")), Success("true"));
  EXPECT_EQ(ReadFile(root_ / "target"), "outside");
  EXPECT_FALSE(fs::is_symlink(storage_ / "k"));
  EXPECT_EQ(ReadFile(storage_ / "k"), "new");
}

// Apart from the "Handled message" lines, which carry only the command name for storage, every log
// line comes from the storage handler, and the value never appears in the log.
TEST_F(LocalStorageTest, KeysAndValuesNeverReachTheLog) {
  Send(SetItem("k", "secret-value"));
  Send("storage.getItem:\"k\"");
  Send("storage.key:0");
  std::vector<std::string> handled;
  for (const auto& entry : log_.Entries()) {
    if (entry.text.starts_with("Handled message: ")) {
      handled.push_back(entry.text);
    } else {
      EXPECT_EQ(entry.file, kHandlerFile);
    }
  }
  EXPECT_EQ(handled,
            (std::vector<std::string>{"Handled message: storage.setItem",
                                      "Handled message: storage.getItem",
                                      "Handled message: storage.key"}));
  EXPECT_EQ(log_.Content().find("secret-value"), std::string::npos);
  // The key's path is logged on a line of its own.
  const auto texts = log_.Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), (storage_ / "k").string()),
            texts.end());
}

// Writes that fail keep the old value.

TEST_F(LocalStorageTest, WriteThatFailsKeepsTheOldValue) {
  Send(SetItem("k", "old"));
  // Files may not grow beyond 1 KiB: the write of a bigger value fails as
  // on a full disk.
  struct rlimit saved;
  // The limits are saved and restored right after the one send, so later file work in the test is
  // not capped.
  getrlimit(RLIMIT_FSIZE, &saved);
  // With SIGXFSZ ignored, exceeding RLIMIT_FSIZE makes the write return an error instead of ending
  // the process.
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 1024;
  setrlimit(RLIMIT_FSIZE, &small);
  const auto answer = Send(SetItem("k", std::string(4096, 'n')));
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, SIG_DFL);

  // The failed write reports the same 1201 text used for open failures; the old value stays
  // readable, the writes folder is left empty, and since folders are skipped it does not appear
  // among the keys.
  EXPECT_EQ(answer,
            Failure(1201, "Error opening file: " + (storage_ / "k").string()));
  EXPECT_EQ(Send("storage.getItem:\"k\""), Success("\"old\""));
  EXPECT_TRUE(fs::is_empty(storage_ / ".storage-writes"));
  EXPECT_EQ(Keys(), std::vector<std::string>{"k"});
}

// A regular file in place of the writes folder makes the next setItem fail with 1201 and leaves
// the old value in place.
TEST_F(LocalStorageTest, FileInTheWayOfTheWriteFolderFailsTheWrite) {
  Send(SetItem("k", "old"));
  fs::remove_all(storage_ / ".storage-writes");
  WriteFile(storage_ / ".storage-writes", "in the way");
  EXPECT_EQ(Send(SetItem("k", "new")),
            Failure(1201, "Error opening file: " + (storage_ / "k").string()));
  EXPECT_EQ(ReadFile(storage_ / "k"), "old");
}

// Files of writes that never finished (the kiosk was killed during one) are
// removed by the first command; a write another running process may still
// be making is left to it.
TEST_F(LocalStorageTest, FirstCommandSweepsWhatUnfinishedWritesLeft) {
  // The writes folder gets entries named for a reaped pid, for this process's pid, an unrelated
  // name and the parent's pid; the first command must remove all but the parent's entry and the
  // subfolder.
  const fs::path writes = storage_ / ".storage-writes";
  fs::create_directories(writes / "folder");
  // The child exits at once and is reaped, so its pid names a process that is no longer running.
  pid_t dead = fork();
  ASSERT_GE(dead, 0);
  if (dead == 0) {
    _exit(0);
  }
  waitpid(dead, nullptr, 0);
  // The parent process is still running during the test, so its entry counts as a write in
  // progress elsewhere.
  const std::string live = std::to_string(getppid()) + "-1-1";
  for (const std::string& name :
       {std::to_string(dead) + "-1-1", std::to_string(getpid()) + "-7-1",
        std::string("not-a-write"), live}) {
    WriteFile(writes / name, "part of a value");
  }
  // What a link in the folder's place leads to is never swept.
  fs::create_directories(root_ / "elsewhere");
  WriteFile(root_ / "elsewhere" / "junk", "not ours");

  EXPECT_EQ(Send("storage.length"), Success("0"));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(writes)) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{live, "folder"}));

  // Once per handler: what appears later is not swept again.
  WriteFile(writes / "later", "x");
  fs::remove_all(writes / "folder");
  EXPECT_EQ(Send("storage.length"), Success("0"));
  EXPECT_TRUE(fs::exists(writes / "later"));

  fs::remove_all(writes);
  // The writes folder becomes a link to root_/elsewhere; a fresh handler's sweep must leave the
  // file behind the link.
  fs::create_directory_symlink(root_ / "elsewhere", writes);
  UseStorageFolder(storage_);
  Send("storage.length");
  EXPECT_TRUE(fs::exists(root_ / "elsewhere" / "junk"));
}

// Runs the storage tool and returns its exit status.
int RunTool(const std::vector<std::string>& arguments, pid_t* child = nullptr) {
  // The pointers come from arguments, which outlives the spawn; const_cast fits posix_spawnp's
  // char* const[] parameter, and the list must end with nullptr.
  std::vector<char*> argv;
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp searches PATH for argv[0]; a failed spawn returns -1.
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) !=
      0) {
    return -1;
  }
  // When child is given the pid is returned through it without waiting, and the caller must reap
  // the process.
  if (child) {
    *child = pid;
    return 0;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal also yields -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(LocalStorageTest, FullDiskKeepsTheOldValue) {
  // A private mount namespace lets the tool mount a tiny tmpfs.
  fs::create_directory(root_ / "disk");
  // The tool makes its own checks and exits 0 on success; unshare -r maps the current user to root
  // in a new user namespace, and -m gives it a private mount namespace.
  EXPECT_EQ(RunTool({"unshare", "-rm", BRIDGE_STORAGE_TOOL, "full-disk",
                     (root_ / "disk").string()}),
            0);
}

TEST_F(LocalStorageTest, KeyFileThatMayNotBeWrittenKeepsItsValue) {
  // File modes bind only a user other than root: as root, the tool runs as
  // nobody in a folder of nobody's.
  std::vector<std::string> command;
  // As root, root_ is given to uid and gid 65534 and the tool is started through setpriv with
  // those ids and no supplementary groups.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(root_.c_str(), 65534, 65534), 0);
    command = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  }
  command.insert(command.end(),
                 {BRIDGE_STORAGE_TOOL, "read-only-key", storage_.string()});
  EXPECT_EQ(RunTool(command), 0);
}

TEST_F(LocalStorageTest, KilledWriterLeavesWholeValues) {
  // The tool loops writing these keys; each value is "<round>:", kValueSize bytes of 'x', then
  // ":<round>".
  constexpr int kKeys = 8;
  constexpr int kValueSize = 256 * 1024;
  // "<round>:" + kValueSize times "x" + ":<round>"
  auto whole = [](const std::string& value) {
    // For round "12", first is 2 and a whole value is 2 * 2 + 2 + kValueSize bytes; the round must
    // be all digits, the run all 'x', and the same round must close the value.
    const std::size_t first = value.find(':');
    if (first == std::string::npos || first == 0 ||
        value.size() != 2 * first + 2 + kValueSize) {
      return false;
    }
    const std::string round = value.substr(0, first);
    return round.find_first_not_of("0123456789") == std::string::npos &&
           value.compare(first + 1, kValueSize, std::string(kValueSize, 'x')) ==
               0 &&
           value.substr(first + 1 + kValueSize) == ":" + round;
  };
  // Each run kills the writer with SIGKILL after 150 + 97 * run ms (150, 247, up to 635), and
  // every key file must then hold a whole value; there must be between one and kKeys of them.
  for (int run = 0; run < 6; ++run) {
    pid_t child = 0;
    ASSERT_EQ(RunTool({BRIDGE_STORAGE_TOOL, "write-loop", storage_.string(),
                       std::to_string(kKeys), std::to_string(kValueSize)},
                      &child),
              0);
    // Let it write for a while, a different while each run.
    std::this_thread::sleep_for(std::chrono::milliseconds(150 + 97 * run));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    int keys = 0;
    for (const auto& entry : fs::directory_iterator(storage_)) {
      // Folders, such as the writes folder, are skipped.
      if (entry.is_directory()) {
        continue;
      }
      ++keys;
      const std::string value = ReadFile(entry.path());
      EXPECT_TRUE(whole(value))
          << entry.path() << " holds " << value.size() << " bytes";
    }
    EXPECT_GT(keys, 0);
    EXPECT_LE(keys, kKeys);
  }
  // What the killed writers left half written goes at the next first command.
  UseStorageFolder(storage_);
  Send("storage.length");
  EXPECT_TRUE(fs::is_empty(storage_ / ".storage-writes"));
}

}  // namespace

namespace {

// Changes that other programs make to a folder the handler has listed
// before, and that has not changed for a while (so that the listing may be
// reused), show at the next command.
TEST_F(LocalStorageTest, ChangesToASettledFolderShowAtTheNextCommand) {
  // A change another program makes, with the sorted keys expected after it.
  struct Change {
    const char* name;
    void (*apply)(const fs::path& storage);
    std::vector<std::string> keys;
  };
  const Change changes[] = {
      {"a file added",
       [](const fs::path& s) { WriteFile(s / "added", "x"); },
       {"a", "added", "b"}},
      {"a file removed", [](const fs::path& s) { fs::remove(s / "b"); }, {"a"}},
      {"a file replaced by a folder",
       [](const fs::path& s) {
         fs::remove(s / "b");
         fs::create_directory(s / "b");
       },
       {"a"}},
      {"a link turned from a file to a folder",
       [](const fs::path& s) {
         fs::remove(s / "link");
         fs::create_directory_symlink(s / "folder", s / "link");
       },
       {"a", "b"}},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    fs::remove_all(storage_);
    fs::create_directory(storage_);
    fs::create_directory(storage_ / "folder");
    WriteFile(storage_ / "a", "1");
    WriteFile(storage_ / "b", "2");
    // Link cases add a link to "a", which counts as a key until it is turned into a link to the
    // folder; the other cases write and then remove a file, leaving no entry.
    if (std::string(change.name).starts_with("a link")) {
      fs::create_symlink(storage_ / "a", storage_ / "link");
    } else {
      WriteFile(storage_ / "link-free", "3");
      fs::remove(storage_ / "link-free");
    }
    // Settled: unchanged for longer than the file system's clock steps.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    // A fresh handler lists the settled folder once, the change is applied, and the second listing
    // must show it; for example, after "a file added" the keys are a, added and b, and "folder"
    // never appears.
    UseStorageFolder(storage_);
    Keys();
    change.apply(storage_);
    EXPECT_EQ(Keys(), change.keys);
  }
}

}  // namespace
