// The operating-system answers of the platform layer: the HOME folder, the
// configuration folder, the "--clearcache" test, the accessibility hook and
// the restart by re-execution.

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>

#include "src/kiosk/common/linux/kiosk.h"

namespace kiosk {

namespace {

constexpr char kClearCacheArgument[] = "--clearcache";

}  // namespace

std::string GetAppDataBase() {
  const char* home = std::getenv("HOME");
  return home ? std::string(home) : std::string();
}

std::string GetConfigFileDirectory() {
  return std::string();
}

bool ShouldClearCache(const CefMainArgs& args) {
  for (int i = 0; i < args.argc; ++i) {
    if (args.argv[i] && std::strcmp(args.argv[i], kClearCacheArgument) == 0) {
      return true;
    }
  }
  return false;
}

void SetAccessibilityModeTesting(scoped_refptr<CefBrowser> /*browser*/,
                                 bool /*enabled*/) {}

void Restart(bool clear_cache) {
  // The new image reads the user's own key bindings and blanks them anew.
  // The restore runs at most once, so a later close after a failed execv
  // does not write them again.
  UninitializePlatform(nullptr);
  WaitForPlatform();

  std::array<char, 4096> path{};
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length < 0 || static_cast<size_t>(length) >= path.size()) {
    // Unreadable link, or a path with no room for its terminating zero.
    return;
  }

  // No program name: "--clearcache", when given, is the only argument.
  char clear_cache_argument[sizeof(kClearCacheArgument)];
  std::memcpy(clear_cache_argument, kClearCacheArgument,
              sizeof(kClearCacheArgument));
  char* with_flag[] = {clear_cache_argument, nullptr};
  char* without_flag[] = {nullptr};
  execv(path.data(), clear_cache ? with_flag : without_flag);
}

}  // namespace kiosk
