#ifndef CEF_RUNTIME_ENGINE_FD_WATCH_H_
#define CEF_RUNTIME_ENGINE_FD_WATCH_H_

#include <functional>

namespace runtime::engine {

// Calls `on_readable` on the UI thread whenever `fd` is readable (or has
// hung up), until UnwatchFd. UI thread only.
bool WatchFd(int fd, std::function<void()> on_readable);
void UnwatchFd(int fd);

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_FD_WATCH_H_
