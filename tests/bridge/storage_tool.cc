// A helper program for the storage tests, driving the storage handler in a
// process of its own:
//
//   bridge_storage_tool write-loop <storage folder> <keys> <value size>
//     Stores, round after round until killed, the value
//     "<round>:" + <value size> times "x" + ":<round>" under the keys k0...
//   bridge_storage_tool full-disk <folder>
//     Mounts a small tmpfs on <folder> (it needs the right to mount, e.g.
//     under `unshare -rm`), fills it with one value, and checks that a value
//     too big for the rest answers 1201 and keeps the old one. Prints "ok",
//     or what went wrong, and exits with 0 or 1.
//   bridge_storage_tool read-only-key <storage folder>
//     Stores a value, takes the write permission from its file, and checks
//     that storing another answers 1201 and keeps the first. Must not run as
//     root, who may write any file. Prints and exits as full-disk.

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "runtime/core/logging.h"
#include "src/kiosk/message_handlers/local_storage_message_handler.h"
#include "src/shared/resource_util.h"
#include "tests/bridge/fake_kiosk.h"
#include "tests/bridge/fakes.h"

namespace {

using bridge_test::Answer;

std::optional<Answer> Send(LocalStorageMessageHandler& handler,
                           const std::string& request) {
  static CefRefPtr<bridge_test::FakeBrowser> browser =
      new bridge_test::FakeBrowser(std::string(shared::kTestOrigin));
  static int64_t query_id = 0;
  return bridge_test::Route({&handler}, browser, browser->GetMainFrame(),
                            ++query_id, request)
      ->answer();
}

std::string SetItem(const std::string& key, const std::string& value) {
  return "storage.setItem:" +
         nlohmann::json{{"key", key}, {"value", value}}.dump();
}

int WriteLoop(const std::string& folder, int keys, int value_size) {
  FakeKiosk::Get().storage_directory = folder;
  LocalStorageMessageHandler handler;
  const std::string filler(static_cast<std::size_t>(value_size), 'x');
  for (long round = 0;; ++round) {
    const std::string tag = std::to_string(round);
    for (int k = 0; k < keys; ++k) {
      Send(handler,
           SetItem("k" + std::to_string(k), tag + ":" + filler + ":" + tag));
    }
  }
}

int FullDisk(const std::string& folder) {
  if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k") != 0) {
    std::perror("mount");
    return 1;
  }
  const std::string storage = folder + "/storage";
  mkdir(storage.c_str(), 0777);
  FakeKiosk::Get().storage_directory = storage;
  LocalStorageMessageHandler handler;

  if (Send(handler, SetItem("k", "old")) != bridge_test::Success("true")) {
    std::puts("the first value was not stored");
    return 1;
  }
  const auto answer = Send(handler, SetItem("k", std::string(1 << 20, 'n')));
  if (!answer || answer->code != 1201 ||
      answer->text != "Error opening file: " + storage + "/k") {
    std::puts("a value too big for the disk was not answered with 1201");
    return 1;
  }
  if (Send(handler, "storage.getItem:\"k\"") !=
      bridge_test::Success("\"old\"")) {
    std::puts("the old value was lost");
    return 1;
  }
  if (Send(handler, "storage.length") != bridge_test::Success("1")) {
    std::puts("a key was added or lost");
    return 1;
  }
  for (const auto& entry : std::filesystem::recursive_directory_iterator(
           storage + "/.storage-writes")) {
    std::printf("a temporary file was left behind: %s\n", entry.path().c_str());
    return 1;
  }
  std::puts("ok");
  return 0;
}

int ReadOnlyKey(const std::string& storage) {
  if (geteuid() == 0) {
    std::puts("runs as root, who may write a read-only file");
    return 1;
  }
  FakeKiosk::Get().storage_directory = storage;
  LocalStorageMessageHandler handler;
  if (Send(handler, SetItem("k", "old")) != bridge_test::Success("true")) {
    std::puts("the first value was not stored");
    return 1;
  }
  const std::string path = storage + "/k";
  if (chmod(path.c_str(), 0444) != 0) {
    std::perror("chmod");
    return 1;
  }
  if (Send(handler, SetItem("k", "new")) !=
      bridge_test::Failure(1201, "Error opening file: " + path)) {
    std::puts("a key whose file may not be written was not answered with 1201");
    return 1;
  }
  if (Send(handler, "storage.getItem:\"k\"") !=
      bridge_test::Success("\"old\"")) {
    std::puts("the read-only value was replaced");
    return 1;
  }
  if (Send(handler, SetItem("other", "v")) != bridge_test::Success("true")) {
    std::puts("a new key could not be stored beside it");
    return 1;
  }
  std::puts("ok");
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  runtime::core::LogConfig quiet;
  quiet.to_stderr = false;
  runtime::core::ConfigureLogging(quiet);

  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "write-loop" && argc == 5) {
    return WriteLoop(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  }
  if (mode == "full-disk" && argc == 3) {
    return FullDisk(argv[2]);
  }
  if (mode == "read-only-key" && argc == 3) {
    return ReadOnlyKey(argv[2]);
  }
  std::fprintf(stderr,
               "usage: %s write-loop DIR KEYS SIZE | full-disk DIR | "
               "read-only-key DIR\n",
               argv[0]);
  return 2;
}
