#include "runtime/engine/temp_folders.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "include/base/cef_logging.h"

namespace runtime::engine {

namespace {

constexpr char kPrefix[] = "cef-runtime-";
constexpr char kOwnerFile[] = "owner";
// A folder without its owner mark may be one that another start has just
// made: only older ones are taken for left-overs.
constexpr auto kUnmarkedGrace = std::chrono::minutes(1);

// The start time of process `pid` (field 22 of /proc/<pid>/stat), which
// tells a running owner from a later process that got the same pid.
std::string StartTimeOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)),
                   std::istreambuf_iterator<char>());
  const size_t end_of_name = text.rfind(')');
  if (end_of_name == std::string::npos) {
    return std::string();
  }
  std::istringstream fields(text.substr(end_of_name + 2));
  std::string field;
  // Fields from the third (state) on; the start time is the 22nd.
  for (int i = 3; i <= 22 && (fields >> field); ++i) {
  }
  return field;
}

enum class Owner { kUnmarked, kRunning, kGone };

// An owner file that cannot be read yet counts as no mark: the start that
// made the folder may be writing it just now.
Owner OwnerOf(const std::filesystem::path& folder) {
  std::ifstream owner(folder / kOwnerFile);
  long pid = 0;
  std::string start_time;
  if (!(owner >> pid >> start_time) || pid <= 0) {
    return Owner::kUnmarked;
  }
  if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
    return Owner::kGone;
  }
  return StartTimeOf(static_cast<pid_t>(pid)) == start_time ? Owner::kRunning
                                                            : Owner::kGone;
}

}  // namespace

std::string CreateTempCacheFolder(const std::string& parent) {
  std::string pattern = parent + "/" + kPrefix + "XXXXXX";
  if (!mkdtemp(pattern.data())) {
    return std::string();
  }
  std::ofstream owner(pattern + "/" + kOwnerFile);
  owner << getpid() << " " << StartTimeOf(getpid()) << "\n";
  if (!owner.good()) {
    LOG(WARNING) << "Cannot mark the temporary folder " << pattern;
  }
  return pattern;
}

void RemoveStaleTempCacheFolders(const std::string& parent) {
  std::error_code error;
  std::filesystem::directory_iterator it(parent, error);
  if (error) {
    return;
  }
  const uid_t uid = getuid();
  for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error) {
      return;
    }
    const std::filesystem::path folder = it->path();
    const std::string name = folder.filename().string();
    if (name.size() != sizeof(kPrefix) - 1 + 6 || !name.starts_with(kPrefix)) {
      continue;
    }
    struct stat info;
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != uid) {
      continue;
    }
    const Owner owner = OwnerOf(folder);
    if (owner == Owner::kRunning) {
      continue;
    }
    if (owner == Owner::kUnmarked) {
      const auto age = std::chrono::system_clock::now() -
                       std::chrono::system_clock::from_time_t(info.st_mtime);
      if (age < kUnmarkedGrace) {
        continue;
      }
    }
    std::filesystem::remove_all(folder, error);
    if (error) {
      LOG(WARNING) << "Cannot remove the left-over folder " << folder.string()
                   << ": " << error.message();
    } else {
      LOG(INFO) << "Removed the left-over folder " << folder.string();
    }
  }
}

}  // namespace runtime::engine
