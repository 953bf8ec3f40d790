/*
 * Adapts the core message loop's descriptor watching to a readable-only callback: WatchFd
 * registers POLLIN and ignores the event mask passed back, and UnwatchFd forwards unchanged.
 */
#include "runtime/engine/fd_watch.h"

#include <poll.h>

#include "runtime/core/message_loop.h"

namespace runtime::engine {

bool WatchFd(int fd, std::function<void()> on_readable) {
  return runtime::core::WatchFd(
      fd, POLLIN,
      [on_readable = std::move(on_readable)](short) { on_readable(); });
}

void UnwatchFd(int fd) {
  runtime::core::UnwatchFd(fd);
}

}  // namespace runtime::engine
