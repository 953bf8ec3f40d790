/*
 * Picks and holds the program's cache folder: cache_path, else root_cache_path, else a fresh
 * temporary folder that it owns and deletes in Close. A named folder is created if missing and
 * then claimed through SingleInstance, given this start's argv and working directory. Only the
 * first claimant keeps the SingleInstance object, and relaunch_fd exposes its listening
 * descriptor. OnRelaunchReadable accepts one later start from that descriptor, turns its argv into
 * a CefCommandLine and offers it to the app's browser process handler.
 */
#include "runtime/engine/cache_folder.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "include/base/cef_logging.h"
#include "include/cef_command_line.h"
#include "runtime/engine/temp_folders.h"

namespace runtime::engine {

namespace {

// Uses the error_code overloads so nothing throws; success is judged by is_directory because
// create_directories reports false when the folder already exists.
bool MakeFolders(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  return std::filesystem::is_directory(path, error);
}

// A null str yields an empty string; otherwise the text is wrapped without copying (copy = false)
// and then converted.
std::string SettingText(const cef_string_t& value) {
  return value.str ? CefString(value.str, value.length, false).ToString()
                   : std::string();
}

}  // namespace

CacheFolder::CacheFolder() = default;

CacheFolder::~CacheFolder() = default;

bool CacheFolder::Open(const CefMainArgs& args, const CefSettings& settings) {
  // cache_path wins over root_cache_path; a temporary folder is used only when both are empty.
  path_ = SettingText(settings.cache_path);
  if (path_.empty()) {
    path_ = SettingText(settings.root_cache_path);
  }
  RemoveStaleTempCacheFolders();
  if (path_.empty()) {
    path_ = CreateTempCacheFolder();
    if (path_.empty()) {
      LOG(ERROR) << "Cannot create a temporary cache folder";
      return false;
    }
    // Only a temporary folder is marked owned, so Close never deletes a folder the settings named.
    owned_ = true;
    // A temporary folder skips the single-instance claim: single_instance_ stays null and
    // relaunch_fd returns -1.
    return true;
  }
  if (!MakeFolders(path_)) {
    LOG(ERROR) << "Cannot create the cache folder " << path_;
    return false;
  }
  std::vector<std::string> argv;
  for (int i = 0; i < args.argc; ++i) {
    argv.push_back(args.argv[i] ? args.argv[i] : "");
  }
  char cwd[4096];
  // If getcwd fails, for example on a path longer than the 4096-byte buffer, the directory is
  // passed as empty.
  std::string current_directory = getcwd(cwd, sizeof(cwd)) ? cwd : "";
  single_instance_ = std::make_unique<SingleInstance>();
  switch (single_instance_->Acquire(path_, argv, current_directory)) {
    case SingleInstance::Outcome::kFirst:
      return true;
    case SingleInstance::Outcome::kNotified:
      LOG(INFO) << "Another instance runs with this cache folder; it has "
                   "been told about this start";
      break;
    case SingleInstance::Outcome::kFailed:
      LOG(ERROR) << "The cache folder " << path_
                 << " is in use by another instance";
      break;
  }
  // For the notified and failed outcomes the object is dropped, which leaves relaunch_fd at -1.
  single_instance_.reset();
  return false;
}

void CacheFolder::Close() {
  single_instance_.reset();
  if (owned_) {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
}

int CacheFolder::relaunch_fd() const {
  return single_instance_ ? single_instance_->listen_fd() : -1;
}

void CacheFolder::OnRelaunchReadable(CefRefPtr<CefApp> app) {
  SingleInstance::Relaunch relaunch;
  if (!single_instance_ || !single_instance_->AcceptRelaunch(&relaunch)) {
    return;
  }
  LOG(INFO) << "The program was started again with this cache folder";
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
  // The pointers refer to strings in relaunch.argv, which lives until the end of this method.
  std::vector<const char*> argv;
  for (const auto& arg : relaunch.argv) {
    argv.push_back(arg.c_str());
  }
  command_line->InitFromArgv(static_cast<int>(argv.size()), argv.data());
  // Stays false when there is no app, no browser process handler, or the handler declines.
  bool handled = false;
  if (app) {
    if (auto handler = app->GetBrowserProcessHandler()) {
      handled = handler->OnAlreadyRunningAppRelaunch(
          command_line, relaunch.current_directory);
    }
  }
  if (!handled) {
    LOG(INFO) << "The relaunch was not handled; no window is opened for it";
  }
}

}  // namespace runtime::engine
