#include "src/kiosk/message_handlers/local_storage_message_handler.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string_view>
#include <vector>

#include "include/base/cef_logging.h"
#include "src/kiosk/common/file_descriptor.h"
#include "src/kiosk/common/kiosk_helper.h"
#include "src/kiosk/common/log_text.h"

namespace fs = std::filesystem;

namespace {

constexpr int kInvalidParameter = 1101;
constexpr int kPathNotAvailable = 1200;
constexpr int kErrorOpeningFile = 1201;
constexpr int kIndexOutOfBounds = 1202;

// Values are written here first. Being a folder, it is never taken for a key.
constexpr char kWriteFolderName[] = ".storage-writes";

// A key that names an entry directly inside the storage folder.
bool IsPlainKey(const std::string& key) {
  return key.find('/') == std::string::npos &&
         key.find('\0') == std::string::npos && key != "." && key != "..";
}

// True when |text| is plain ASCII, which the round trip through CefString
// leaves as it is.
bool IsAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      return false;
    }
  }
  return true;
}

// A file name that no other write of this or another process uses.
std::string UniqueWriteName() {
  static unsigned long counter = 0;
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  return std::to_string(getpid()) + "-" + std::to_string(++counter) + "-" +
         std::to_string(now);
}

// Whether the write folder's file |name| may belong to a write that another
// running process is making: its name starts with that process's id.
bool MayBeAnotherProcessWrite(const std::string& name) {
  const std::size_t dash = name.find('-');
  if (dash == std::string::npos) {
    return false;
  }
  pid_t pid = 0;
  const char* const digits_end = name.data() + dash;
  const auto [end, error] = std::from_chars(name.data(), digits_end, pid);
  if (error != std::errc() || end != digits_end || pid <= 0 ||
      pid == getpid()) {
    return false;
  }
  return kill(pid, 0) == 0 || errno == EPERM;
}

// Removes what writes that never finished (the kiosk was killed during one)
// left in the write folder, keeping the files of writes that may still be
// under way in another process. Only a real folder is swept, never what a
// link in its place leads to, and nothing but files and links is removed.
void SweepWriteFolder(const std::string& storage_path) {
  const std::string folder =
      (fs::path(storage_path) / kWriteFolderName).string();
  const int fd =
      open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    return;
  }
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(fd), closedir);
  if (!dir) {
    close(fd);
    return;
  }
  std::vector<std::string> leftovers;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != ".." && !MayBeAnotherProcessWrite(name)) {
      leftovers.push_back(name);
    }
  }
  for (const std::string& name : leftovers) {
    unlinkat(dirfd(dir.get()), name.c_str(), 0);
  }
}

}  // namespace

LocalStorageMessageHandler::LocalStorageMessageHandler()
    : storagePath_(kiosk::GetLocalStorageDirectory()) {}

bool LocalStorageMessageHandler::OnQuery(scoped_refptr<CefBrowser> /*browser*/,
                                         scoped_refptr<CefFrame> /*frame*/,
                                         int64_t /*query_id*/,
                                         const CefString& /*request*/,
                                         const std::string& message_name,
                                         const nlohmann::json& parameters,
                                         bool /*persistent*/,
                                         scoped_refptr<Callback> callback) {
  const std::string& name = message_name;
  if (!name.starts_with("storage.")) {
    return false;
  }

  LOG(INFO) << "ensure storage folder exists.";
  try {
    const fs::path folder(storagePath_);
    if (fs::status(folder).type() == fs::file_type::not_found) {
      fs::create_directory(folder);
    }
    if (!write_folder_swept_) {
      write_folder_swept_ = true;
      SweepWriteFolder(storagePath_);
    }
    RepopulateKeys();
  } catch (const fs::filesystem_error& error) {
    LOG(INFO) << "local storage path not accessible:";
    LOG(INFO) << ToLogText(error.what());
    return OnPathNotPrepared(name, error.code().value(), callback);
  }

  if (name == "storage.getItem") {
    return GetItem(name, parameters, callback);
  }
  if (name == "storage.setItem") {
    return SetItem(name, parameters, callback);
  }
  if (name == "storage.removeItem") {
    return RemoveItem(name, parameters, callback);
  }
  if (name == "storage.clear") {
    return Clear(callback);
  }
  if (name == "storage.key") {
    return Key(name, parameters, callback);
  }
  if (name == "storage.length") {
    ReplyJson(callback, static_cast<int32_t>(keys_.size()));
    return true;
  }
  return false;
}

bool LocalStorageMessageHandler::DoLogParameters(
    const std::string& message_name) {
  return message_name != "storage.getItem" &&
         message_name != "storage.setItem" &&
         message_name != "storage.removeItem" &&
         message_name != "storage.clear" && message_name != "storage.key" &&
         message_name != "storage.length";
}

void LocalStorageMessageHandler::RepopulateKeys() {
  // A folder whose entries, mode or owner change gets a new change time, so
  // a listing of a folder that has kept its change time since still holds.
  struct stat folder = {};
  const bool folder_known = stat(storagePath_.c_str(), &folder) == 0;
  if (folder_known && listing_.reusable && listing_.device == folder.st_dev &&
      listing_.inode == folder.st_ino &&
      listing_.change_seconds == folder.st_ctim.tv_sec &&
      listing_.change_nanoseconds == folder.st_ctim.tv_nsec) {
    return;
  }
  listing_.reusable = false;
  keys_.clear();
  timespec started = {};
  clock_gettime(CLOCK_REALTIME, &started);

  const auto fail = [this](int error_number) {
    throw fs::filesystem_error(
        "cannot list the storage folder", fs::path(storagePath_),
        std::error_code(error_number, std::generic_category()));
  };
  DIR* listing = opendir(storagePath_.c_str());
  if (!listing) {
    fail(errno);
  }
  // Entries whose type the listing does not tell for good (links, unknown)
  // are looked at each time.
  bool types_known = true;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(listing);
    if (!entry) {
      const int error_number = errno;
      closedir(listing);
      if (error_number != 0) {
        fail(error_number);
      }
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") {
      continue;
    }
    bool is_folder = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
      types_known = false;
      // Follows links: a link to a folder is no key, a dangling link is one.
      struct stat target = {};
      if (fstatat(dirfd(listing), entry->d_name, &target, 0) == 0) {
        is_folder = S_ISDIR(target.st_mode);
      } else if (errno != ENOENT) {
        const int error_number = errno;
        closedir(listing);
        fail(error_number);
      }
    }
    if (is_folder) {
      continue;
    }
    keys_.push_back(IsAscii(name) ? std::string(name)
                                  : CefString(std::string(name)).ToString());
  }

  // Only a change time well before the listing began is sure to move on the
  // next change, however coarse the file system's clock.
  const bool settled = folder.st_ctim.tv_sec + 1 < started.tv_sec;
  if (folder_known && types_known && settled) {
    listing_ = {folder.st_dev, folder.st_ino, folder.st_ctim.tv_sec,
                folder.st_ctim.tv_nsec, true};
  }
}

std::string LocalStorageMessageHandler::GetCacheFilePath(std::string key) {
  const std::string path = (fs::path(storagePath_) / key).string();
  LOG(INFO) << ToLogText(path);
  return path;
}

bool LocalStorageMessageHandler::RemoveKey(const std::string& key) {
  return unlink(GetCacheFilePath(key).c_str()) == 0;
}

bool LocalStorageMessageHandler::OnPathNotPrepared(
    const std::string& message_name,
    int error_number,
    scoped_refptr<Callback> callback) {
  return OnFailure(
      message_name,
      std::string("Path not available: ") + std::strerror(error_number),
      callback, kPathNotAvailable);
}

bool LocalStorageMessageHandler::OnErrorOpeningFile(
    const std::string& message_name,
    const std::string& path,
    scoped_refptr<Callback> callback) {
  return OnFailure(message_name, "Error opening file: " + path, callback,
                   kErrorOpeningFile);
}

bool LocalStorageMessageHandler::OnIndexOutOfBounds(
    const std::string& message_name,
    unsigned long index,
    scoped_refptr<Callback> callback) {
  return OnFailure(message_name,
                   "Index out of bounds: " + std::to_string(index), callback,
                   kIndexOutOfBounds);
}

bool LocalStorageMessageHandler::GetItem(const std::string& message_name,
                                         const nlohmann::json& parameters,
                                         scoped_refptr<Callback> callback) {
  if (!parameters.is_string() ||
      parameters.get_ref<const std::string&>().empty() ||
      !IsPlainKey(parameters.get_ref<const std::string&>())) {
    return OnInvalidParameter(message_name, parameters, callback,
                              kInvalidParameter);
  }
  const std::string path = GetCacheFilePath(parameters.get<std::string>());
  std::string value;
  if (!ReadValue(path, value)) {
    return OnErrorOpeningFile(message_name, path, callback);
  }
  ReplyJson(callback, value);
  return true;
}

bool LocalStorageMessageHandler::SetItem(const std::string& message_name,
                                         const nlohmann::json& parameters,
                                         scoped_refptr<Callback> callback) {
  const bool valid_shape =
      parameters.is_object() && parameters.contains("key") &&
      parameters["key"].is_string() && parameters.contains("value") &&
      parameters["value"].is_string();
  if (!valid_shape ||
      !IsPlainKey(parameters["key"].get_ref<const std::string&>())) {
    return OnInvalidParameter(message_name, parameters, callback,
                              kInvalidParameter);
  }
  const std::string& key = parameters["key"].get_ref<const std::string&>();
  const std::string path = GetCacheFilePath(key);
  // The empty key names the folder itself.
  if (key.empty() ||
      !WriteValue(path, parameters["value"].get_ref<const std::string&>())) {
    return OnErrorOpeningFile(message_name, path, callback);
  }
  ReplyJson(callback, true);
  RepopulateKeysAfterChange();
  return true;
}

bool LocalStorageMessageHandler::RemoveItem(const std::string& message_name,
                                            const nlohmann::json& parameters,
                                            scoped_refptr<Callback> callback) {
  if (!parameters.is_string() ||
      !IsPlainKey(parameters.get_ref<const std::string&>())) {
    return OnInvalidParameter(message_name, parameters, callback,
                              kInvalidParameter);
  }
  ReplyJson(callback, RemoveKey(parameters.get_ref<const std::string&>()));
  RepopulateKeysAfterChange();
  return true;
}

bool LocalStorageMessageHandler::Clear(scoped_refptr<Callback> callback) {
  bool all_removed = true;
  for (const std::string& key : keys_) {
    all_removed = RemoveKey(key) && all_removed;
  }
  ReplyJson(callback, all_removed);
  RepopulateKeysAfterChange();
  return true;
}

bool LocalStorageMessageHandler::Key(const std::string& message_name,
                                     const nlohmann::json& parameters,
                                     scoped_refptr<Callback> callback) {
  if (!parameters.is_number_integer()) {
    return OnInvalidParameter(message_name, parameters, callback,
                              kInvalidParameter);
  }
  // A negative position becomes its two's-complement value.
  const uint64_t position =
      parameters.is_number_unsigned()
          ? parameters.get<uint64_t>()
          : static_cast<uint64_t>(parameters.get<int64_t>());
  if (position >= keys_.size()) {
    return OnIndexOutOfBounds(message_name, position, callback);
  }
  ReplyJson(callback, keys_[position]);
  return true;
}

bool LocalStorageMessageHandler::ReadValue(const std::string& path,
                                           std::string& value) {
  // Only a regular file holds a value. Anything else (a FIFO, a device, a
  // folder) is refused before it is opened, since opening or reading one
  // may block; the non-blocking open and the check of what was opened hold
  // when the entry is replaced in between.
  struct stat status;
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return false;
  }
  kiosk::ScopedFd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0 || fstat(fd.get(), &status) != 0 ||
      !S_ISREG(status.st_mode)) {
    return false;
  }
  return kiosk::ReadToEnd(fd.get(), value.max_size(), &value) ==
         kiosk::ReadToEndResult::kRead;
}

bool LocalStorageMessageHandler::WriteValue(const std::string& path,
                                            const std::string& value) {
  // A key's file that may not be written keeps its value, as it would if it
  // were written in place; the rename below would replace it regardless.
  if (access(path.c_str(), W_OK) != 0 && errno != ENOENT) {
    return false;
  }
  const fs::path write_folder = fs::path(storagePath_) / kWriteFolderName;
  if (mkdir(write_folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return false;
  }
  const std::string temp_path = (write_folder / UniqueWriteName()).string();
  const int fd =
      open(temp_path.c_str(),
           O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) {
    return false;
  }
  bool written = kiosk::WriteAll(fd, value) && fsync(fd) == 0;
  written = close(fd) == 0 && written;
  if (!written || rename(temp_path.c_str(), path.c_str()) != 0) {
    unlink(temp_path.c_str());
    return false;
  }
  // Makes the rename itself durable; the value is in place either way.
  const int folder_fd =
      open(storagePath_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd >= 0) {
    fsync(folder_fd);
    close(folder_fd);
  }
  return true;
}

void LocalStorageMessageHandler::RepopulateKeysAfterChange() {
  try {
    RepopulateKeys();
  } catch (const fs::filesystem_error& error) {
    LOG(INFO) << "local storage keys not listed: " << ToLogText(error.what());
  }
}
