/*
 * Splits a byte stream into NUL-terminated messages. Read pulls up to 64 rounds of 64 KiB from the
 * descriptor and feeds each chunk to Split, which carries an unfinished message in pending_ across
 * calls and switches to discarding once it passes the limit, until the next NUL restarts the
 * framing.
 */
#include "runtime/engine/nul_framing.h"

#include <errno.h>
#include <unistd.h>

#include <cstring>

namespace runtime::engine {

NulFrameReader::ReadState NulFrameReader::Read(
    int fd,
    std::vector<std::string>& messages,
    bool stop_when_drained) {
  // At 64 KiB a round, one call reads at most 4 MiB.
  char buffer[64 * 1024];
  // Bounded so that a flood cannot starve the rest of the loop; the
  // descriptor stays readable and the loop comes back.
  for (int round = 0; round < 64; ++round) {
    ssize_t n = read(fd, buffer, sizeof(buffer));
    // A read of zero bytes: the peer closed its end.
    if (n == 0) {
      return ReadState::kClosed;
    }
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        return ReadState::kOpen;
      }
      return ReadState::kClosed;
    }
    Split(buffer, static_cast<size_t>(n), messages);
    // A short read means the socket held less than the buffer, so it is probably drained.
    if (stop_when_drained && static_cast<size_t>(n) < sizeof(buffer)) {
      return ReadState::kOpen;
    }
  }
  // After 64 rounds the descriptor counts as open even if more is waiting.
  return ReadState::kOpen;
}

void NulFrameReader::Split(const char* data,
                           size_t size,
                           std::vector<std::string>& messages) {
  const char* p = data;
  const char* end = data + size;
  while (p < end) {
    // Without a NUL the chunk is the start of a message that continues in a later read.
    const char* nul = static_cast<const char*>(memchr(p, '\0', end - p));
    const char* chunk_end = nul ? nul : end;
    if (!discarding_) {
      pending_.append(p, chunk_end);
      // With a limit of 10, 6 pending bytes plus 6 more make 12: the text is cleared, counted once
      // as dropped, and the rest up to the NUL is skipped.
      if (pending_.size() > max_message_size_) {
        pending_.clear();
        discarding_ = true;
        ++dropped_;
      }
    }
    if (!nul) {
      break;
    }
    // Two NULs in a row make an empty message, which is skipped; a discarded message yields
    // nothing.
    if (!discarding_ && !pending_.empty()) {
      messages.push_back(std::move(pending_));
    }
    pending_.clear();
    // The NUL ends a dropped message; the next one starts fresh.
    discarding_ = false;
    p = nul + 1;
  }
}

}  // namespace runtime::engine
