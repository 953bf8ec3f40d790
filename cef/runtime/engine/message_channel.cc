/*
 * Moves NUL-terminated messages over a non-blocking socket that the core message loop watches.
 * Outgoing text collects in one buffer with a read offset: Flush writes as much as the socket
 * takes, and UpdateWatch asks for POLLOUT only while bytes remain. Readiness comes back through
 * OnReady, which flushes first and then hands each message framed by NulFrameReader to the
 * OnMessage callback, while ReadBlocking polls on its own and returns messages to its caller.
 * Callbacks may destroy the channel, so the shared alive_ flag is copied before each call out and
 * checked after it. Close acts once per descriptor and fires OnClosed last.
 */
#include "runtime/engine/message_channel.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "runtime/core/message_loop.h"
#include "runtime/engine/json_text.h"

namespace runtime::engine {

MessageChannel::MessageChannel(int fd, OnMessage on_message, OnClosed on_closed)
    : fd_(fd),
      on_message_(std::move(on_message)),
      on_closed_(std::move(on_closed)) {
  // Non-blocking, so send and read return EAGAIN instead of stalling the loop; if F_GETFL fails
  // the descriptor's flags are left as they were.
  int flags = fcntl(fd_, F_GETFL);
  if (flags >= 0) {
    fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
  }
  // Reads are watched from the start; the queue is empty, so no POLLOUT yet.
  UpdateWatch();
}

MessageChannel::~MessageChannel() {
  *alive_ = false;
  if (fd_ >= 0) {
    runtime::core::UnwatchFd(fd_);
    close(fd_);
  }
}

void MessageChannel::UpdateWatch() {
  if (fd_ < 0) {
    return;
  }
  // Write interest only while unsent bytes remain: a POLLOUT watch on an idle socket would wake
  // the loop on every turn.
  const bool want_writes = outgoing_offset_ < outgoing_.size();
  short events = POLLIN | (want_writes ? POLLOUT : 0);
  // Remembered so that Flush re-registers only when the wish changes.
  watching_writes_ = want_writes;
  runtime::core::WatchFd(fd_, events,
                         [this](short revents) { OnReady(revents); });
}

bool MessageChannel::Send(const std::string& message) {
  if (fd_ < 0) {
    return false;
  }
  // The limit covers the text without its terminator: a message of exactly kMaxMessageSize bytes
  // is queued, and the reader, which drops only what exceeds the limit, keeps it.
  if (message.size() > kMaxMessageSize) {
    ReportUnreadable("the renderer channel", "a message to send is too large");
    return false;
  }
  outgoing_.append(message);
  outgoing_.push_back('\0');
  // While corked the message stays queued until the last Uncork flushes it.
  if (corked_ == 0) {
    Flush();
  }
  return true;
}

void MessageChannel::Uncork() {
  // Cork calls nest: two Cork calls need two Uncork calls, and an Uncork at zero does nothing
  // instead of going negative.
  if (corked_ > 0 && --corked_ == 0) {
    Flush();
  }
}

void MessageChannel::Flush() {
  while (fd_ >= 0 && outgoing_offset_ < outgoing_.size()) {
    // MSG_NOSIGNAL turns a write to a socket whose peer has gone into an EPIPE error instead of a
    // SIGPIPE that would end the process.
    ssize_t n = send(fd_, outgoing_.data() + outgoing_offset_,
                     outgoing_.size() - outgoing_offset_, MSG_NOSIGNAL);
    if (n > 0) {
      outgoing_offset_ += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;
    }
    // A write of zero bytes or any other error ends the channel; Close also drops the queue.
    Close();
    return;
  }
  // Everything written: the buffer restarts empty instead of growing.
  if (outgoing_offset_ >= outgoing_.size()) {
    outgoing_.clear();
    outgoing_offset_ = 0;
  } else if (outgoing_offset_ > (1u << 20)) {
    outgoing_.erase(0, outgoing_offset_);
    outgoing_offset_ = 0;
  }
  const bool want_writes = outgoing_offset_ < outgoing_.size();
  if (want_writes != watching_writes_) {
    UpdateWatch();
  }
}

void MessageChannel::OnReady(short revents) {
  if (fd_ < 0) {
    return;
  }
  std::shared_ptr<bool> alive = alive_;
  if (revents & POLLOUT) {
    // Flush may Close, and on_closed may destroy this channel.
    Flush();
    if (!*alive) {
      return;
    }
  }
  // Hang-up and error events also go to the read, whose zero-byte or failed read reports the end
  // and closes the channel.
  if (fd_ >= 0 && (revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
    ReadAvailable();
  }
}

void MessageChannel::ReadAvailable() {
  std::vector<std::string> messages;
  // Count taken before the read, so one report is made per read that dropped anything.
  const size_t dropped = reader_.dropped();
  const bool closed = reader_.Read(fd_, messages, /*stop_when_drained=*/true) ==
                      NulFrameReader::ReadState::kClosed;
  if (reader_.dropped() != dropped) {
    ReportUnreadable("the renderer channel", "a message was too large");
  }
  std::shared_ptr<bool> alive = alive_;
  for (auto& message : messages) {
    on_message_(std::move(message));
    // The callback may have destroyed or closed the channel; the remaining messages are then not
    // delivered.
    if (!*alive || fd_ < 0) {
      return;
    }
  }
  // Closed only after every message read before the end was delivered.
  if (closed) {
    Close();
  }
}

bool MessageChannel::ReadBlocking(int timeout_ms,
                                  std::vector<std::string>& messages) {
  // The deadline is fixed once, so EINTR and write-only wake-ups do not stretch the total wait.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  const size_t before = messages.size();
  while (fd_ >= 0 && messages.size() == before) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) {
      return false;
    }
    // A queued send is written while waiting, since the other end may need it before it answers.
    const bool pending_writes = outgoing_offset_ < outgoing_.size();
    pollfd p = {fd_,
                static_cast<short>(POLLIN | (pending_writes ? POLLOUT : 0)), 0};
    const int n = poll(&p, 1, static_cast<int>(left));
    if (n < 0 && errno != EINTR) {
      Close();
      return false;
    }
    // Timeout or EINTR loops; the next round finds no time left and returns false.
    if (n <= 0) {
      continue;
    }
    if (p.revents & POLLOUT) {
      Flush();
    }
    if (fd_ >= 0 && (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
      // Full read without stop_when_drained; messages go to the caller, not to OnMessage.
      const bool closed =
          reader_.Read(fd_, messages) == NulFrameReader::ReadState::kClosed;
      if (closed) {
        // What arrived before the end is still the caller's.
        const bool got = messages.size() > before;
        Close();
        return got;
      }
    }
  }
  return messages.size() > before;
}

void MessageChannel::Close() {
  if (fd_ < 0) {
    return;
  }
  // Unwatched before close so the loop does not poll a closed or reused descriptor number.
  runtime::core::UnwatchFd(fd_);
  close(fd_);
  fd_ = -1;
  // Queued bytes are dropped; Send returns false from now on.
  outgoing_.clear();
  outgoing_offset_ = 0;
  if (on_closed_) {
    // May destroy this channel.
    auto on_closed = std::move(on_closed_);
    on_closed();
  }
}

}  // namespace runtime::engine
