#ifndef CEF_RUNTIME_ENGINE_DEVTOOLS_PIPE_H_
#define CEF_RUNTIME_ENGINE_DEVTOOLS_PIPE_H_

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/engine/nul_framing.h"

namespace runtime::engine {

// One end of Chromium's --remote-debugging-pipe: messages go out on one file
// descriptor and come in on another, each message a JSON text followed by a
// NUL byte. Writing may happen from any thread; reading happens on the thread
// that watches the read descriptor.
class DevToolsPipe {
 public:
  // Takes ownership of both descriptors. `read_fd` is switched to
  // non-blocking mode; `write_fd` stays blocking so a message is written whole.
  DevToolsPipe(int read_fd, int write_fd);
  ~DevToolsPipe();

  DevToolsPipe(const DevToolsPipe&) = delete;
  DevToolsPipe& operator=(const DevToolsPipe&) = delete;

  int read_fd() const { return read_fd_; }

  // Closes both descriptors; later sends fail and reads report kClosed.
  // Only the reading thread may call it.
  void Close();

  // Sends one message (without its NUL). Returns false once the other side
  // has gone away.
  bool Send(const std::string& message);

  using ReadState = NulFrameReader::ReadState;

  // Reads what is available without blocking and appends every complete
  // message to `messages`. kClosed: the other side closed its end or the
  // pipe failed; no further messages will come.
  ReadState Read(std::vector<std::string>& messages);

  // A message larger than this is dropped whole (the framing recovers at the
  // next NUL).
  static constexpr size_t kMaxMessageSize = 256u * 1024 * 1024;

 private:
  int read_fd_;
  int write_fd_;
  std::mutex write_mutex_;
  bool write_failed_ = false;
  NulFrameReader reader_{kMaxMessageSize};
};

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_DEVTOOLS_PIPE_H_
