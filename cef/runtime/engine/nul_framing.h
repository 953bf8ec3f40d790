#ifndef CEF_RUNTIME_ENGINE_NUL_FRAMING_H_
#define CEF_RUNTIME_ENGINE_NUL_FRAMING_H_

#include <cstddef>
#include <string>
#include <vector>

namespace runtime::engine {

// Reads messages that each end with a NUL byte from a non-blocking
// descriptor. An empty message is skipped; one larger than the limit is
// dropped whole and the framing recovers at the next NUL.
class NulFrameReader {
 public:
  explicit NulFrameReader(size_t max_message_size)
      : max_message_size_(max_message_size) {}

  NulFrameReader(const NulFrameReader&) = delete;
  NulFrameReader& operator=(const NulFrameReader&) = delete;

  enum class ReadState { kOpen, kClosed };

  // Reads what `fd` has now and appends every complete message to
  // `messages`. kClosed: the other side closed its end or reading failed;
  // the messages read before still count. With `stop_when_drained`, a read
  // that fills less than the buffer ends it: the caller polls the
  // descriptor again before it blocks, so what comes later (the end
  // included) is read then, and the read that would only find nothing is
  // saved.
  ReadState Read(int fd,
                 std::vector<std::string>& messages,
                 bool stop_when_drained = false);

  // How many messages were dropped for their size so far.
  size_t dropped() const { return dropped_; }

 private:
  void Split(const char* data, size_t size, std::vector<std::string>& messages);

  const size_t max_message_size_;
  std::string pending_;
  bool discarding_ = false;
  size_t dropped_ = 0;
};

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_NUL_FRAMING_H_
