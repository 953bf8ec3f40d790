#include "runtime/engine/devtools_pipe.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace runtime::engine {

DevToolsPipe::DevToolsPipe(int read_fd, int write_fd)
    : read_fd_(read_fd), write_fd_(write_fd) {
  int flags = fcntl(read_fd_, F_GETFL);
  if (flags >= 0) {
    fcntl(read_fd_, F_SETFL, flags | O_NONBLOCK);
  }
}

DevToolsPipe::~DevToolsPipe() {
  Close();
}

void DevToolsPipe::Close() {
  std::lock_guard<std::mutex> lock(write_mutex_);
  if (read_fd_ >= 0) {
    close(read_fd_);
    read_fd_ = -1;
  }
  if (write_fd_ >= 0) {
    close(write_fd_);
    write_fd_ = -1;
  }
}

bool DevToolsPipe::Send(const std::string& message) {
  std::lock_guard<std::mutex> lock(write_mutex_);
  if (write_failed_ || write_fd_ < 0) {
    return false;
  }
  std::string framed = message;
  framed.push_back('\0');
  const char* data = framed.data();
  size_t left = framed.size();
  while (left > 0) {
    ssize_t n = write(write_fd_, data, left);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      write_failed_ = true;
      return false;
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

DevToolsPipe::ReadState DevToolsPipe::Read(std::vector<std::string>& messages) {
  if (read_fd_ < 0) {
    return ReadState::kClosed;
  }
  char buffer[64 * 1024];
  // Bounded so that a flood of events cannot starve the rest of the loop;
  // the descriptor stays readable and the loop comes back.
  for (int round = 0; round < 64; ++round) {
    ssize_t n = read(read_fd_, buffer, sizeof(buffer));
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
    const char* p = buffer;
    const char* end = buffer + n;
    while (p < end) {
      const char* nul = static_cast<const char*>(memchr(p, '\0', end - p));
      const char* chunk_end = nul ? nul : end;
      if (!discarding_) {
        pending_.append(p, chunk_end);
        if (pending_.size() > kMaxMessageSize) {
          pending_.clear();
          discarding_ = true;
        }
      }
      if (!nul) {
        break;
      }
      if (!discarding_ && !pending_.empty()) {
        messages.push_back(std::move(pending_));
      }
      pending_.clear();
      discarding_ = false;
      p = nul + 1;
    }
  }
  return ReadState::kOpen;
}

}  // namespace runtime::engine
