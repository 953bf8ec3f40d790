// A file descriptor that closes itself, reading one to its end with a bound
// on the size, and writing a whole text to one.

#ifndef SRC_KIOSK_COMMON_FILE_DESCRIPTOR_H_
#define SRC_KIOSK_COMMON_FILE_DESCRIPTOR_H_

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>

namespace kiosk {

class ScopedFd {
 public:
  explicit ScopedFd(int fd) : fd_(fd) {}
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;
  ~ScopedFd() {
    if (fd_ >= 0) {
      close(fd_);
    }
  }
  int get() const { return fd_; }
  // Closes now; false when closing reported an error.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return close(fd) == 0;
  }

 private:
  int fd_;
};

enum class ReadToEndResult {
  kRead,
  kFailed,    // a read failed; errno tells why
  kTooLarge,  // more than the limit came
};

// Appends what |fd| holds from its current position to its end to
// |contents|, which never grows beyond |limit| bytes. Reads that a signal
// broke off are repeated.
inline ReadToEndResult ReadToEnd(int fd,
                                 std::size_t limit,
                                 std::string* contents) {
  char buffer[4096];
  for (;;) {
    const ssize_t count = read(fd, buffer, sizeof(buffer));
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      return ReadToEndResult::kFailed;
    }
    if (count == 0) {
      return ReadToEndResult::kRead;
    }
    if (contents->size() + static_cast<std::size_t>(count) > limit) {
      return ReadToEndResult::kTooLarge;
    }
    contents->append(buffer, static_cast<std::size_t>(count));
  }
}

// Writes all of |bytes| to |fd|, repeating writes that a signal broke off or
// that took only a part; false when a write failed.
inline bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace kiosk

#endif  // SRC_KIOSK_COMMON_FILE_DESCRIPTOR_H_
