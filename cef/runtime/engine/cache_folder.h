#ifndef CEF_RUNTIME_ENGINE_CACHE_FOLDER_H_
#define CEF_RUNTIME_ENGINE_CACHE_FOLDER_H_

#include <memory>
#include <string>

#include "include/cef_app.h"
#include "runtime/engine/single_instance.h"

namespace runtime::engine {

// The program's cache folder, which is Chromium's profile: the one its
// settings name (made when missing), or else a temporary one of the
// runtime's own, removed at the end. A named folder serves one instance of
// the program at a time: a later start with it is told to the first
// instance (OnAlreadyRunningAppRelaunch) and fails. UI thread.
class CacheFolder {
 public:
  CacheFolder();
  ~CacheFolder();
  CacheFolder(const CacheFolder&) = delete;
  CacheFolder& operator=(const CacheFolder&) = delete;

  // False when the folder cannot be made or another instance has it.
  bool Open(const CefMainArgs& args, const CefSettings& settings);
  // Lets the folder go: the instance lock, and a temporary folder with
  // everything in it.
  void Close();

  const std::string& path() const { return path_; }
  // True for a temporary folder of the runtime's own.
  bool owned() const { return owned_; }

  // The socket on which later starts announce themselves; -1 when none.
  int relaunch_fd() const;
  // Reads one later start and offers it to `app`'s browser process handler.
  void OnRelaunchReadable(CefRefPtr<CefApp> app);

 private:
  std::string path_;
  bool owned_ = false;
  std::unique_ptr<SingleInstance> single_instance_;
};

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_CACHE_FOLDER_H_
