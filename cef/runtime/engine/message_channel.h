#ifndef CEF_RUNTIME_ENGINE_MESSAGE_CHANNEL_H_
#define CEF_RUNTIME_ENGINE_MESSAGE_CHANNEL_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/engine/nul_framing.h"

namespace runtime::engine {

// The channel between the browser process and the renderer helper: a
// socket carrying NUL-terminated messages, served by the UI loop of its
// thread. Both ends send while they receive, so writes never block: what
// the socket cannot take now waits in a queue until it is writable.
// One thread only (the loop's).
class MessageChannel {
 public:
  using OnMessage = std::function<void(std::string message)>;
  using OnClosed = std::function<void()>;

  // Takes ownership of `fd` and starts watching it.
  MessageChannel(int fd, OnMessage on_message, OnClosed on_closed);
  ~MessageChannel();

  MessageChannel(const MessageChannel&) = delete;
  MessageChannel& operator=(const MessageChannel&) = delete;

  // False, and nothing sent, for a message over the size limit (the other
  // end would drop it) or on a closed channel.
  bool Send(const std::string& message);
  bool closed() const { return fd_ < 0; }

  // While corked, Send() only queues: what a task sends leaves in one
  // write when it uncorks, and the other end wakes once for all of it.
  void Cork() { ++corked_; }
  void Uncork();

  // Blocks until what was sent is written and at least one message has
  // arrived, then appends what arrived to `messages` instead of handing it
  // to the OnMessage callback. False when the channel closed or nothing
  // came within `timeout_ms`. For a caller that needs an answer before it
  // can go on.
  bool ReadBlocking(int timeout_ms, std::vector<std::string>& messages);

  // A message larger than this is dropped whole (and logged once).
  static constexpr size_t kMaxMessageSize = 256u * 1024 * 1024;

 private:
  void OnReady(short revents);
  void ReadAvailable();
  void Flush();
  void UpdateWatch();
  void Close();

  int fd_;
  OnMessage on_message_;
  OnClosed on_closed_;
  NulFrameReader reader_{kMaxMessageSize};
  std::string outgoing_;
  size_t outgoing_offset_ = 0;
  bool watching_writes_ = false;
  int corked_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_MESSAGE_CHANNEL_H_
