/*
 * Frames DevTools messages over a pair of pipe descriptors. Send appends a NUL and writes the
 * whole buffer under write_mutex_. Read passes the non-blocking read descriptor to a
 * NulFrameReader, which splits the input at NUL bytes.
 */
#include "runtime/engine/devtools_pipe.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "runtime/engine/json_text.h"

namespace runtime::engine {

DevToolsPipe::DevToolsPipe(int read_fd, int write_fd)
    : read_fd_(read_fd), write_fd_(write_fd) {
  int flags = fcntl(read_fd_, F_GETFL);
  if (flags >= 0) {
    // If F_GETFL fails, the descriptor is left as it was.
    fcntl(read_fd_, F_SETFL, flags | O_NONBLOCK);
  }
}

DevToolsPipe::~DevToolsPipe() {
  Close();
}

void DevToolsPipe::Close() {
  // Close takes the write mutex, so a Send on another thread cannot write to a descriptor while it
  // is being closed.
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
  // write may take only part of the buffer; the loop keeps writing the rest and retries when a
  // signal interrupts it.
  while (left > 0) {
    ssize_t n = write(write_fd_, data, left);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      // write_failed_ stays set, so every later Send returns false without writing.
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
  const size_t dropped = reader_.dropped();
  const ReadState state = reader_.Read(read_fd_, messages);
  // The reader's dropped count is compared before and after the read, so each read that discards
  // an oversized message is reported.
  if (reader_.dropped() != dropped) {
    ReportUnreadable("the DevTools pipe", "a message was too large");
  }
  return state;
}

}  // namespace runtime::engine
