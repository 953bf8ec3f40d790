/*
 * Keeps one running instance per folder by taking an exclusive, non-blocking flock on a lock file
 * in it. A later launch passes its command line to the holder over a Unix stream socket whose name
 * is derived from the folder. Acquire either takes the lock and opens a non-blocking listening
 * socket, or connects and sends one JSON object with argv and cwd, ended by a NUL byte. The holder
 * calls AcceptRelaunch when listen_fd() is readable; it reads up to the NUL and parses the
 * message. The lock lasts while lock_fd_ is open, that is, until destruction.
 */
#include "runtime/engine/single_instance.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include <nlohmann/json.hpp>

namespace runtime::engine {

namespace {

constexpr char kLockFileName[] = "RuntimeSingletonLock";
constexpr size_t kMaxMessage = 1024 * 1024;

// The socket lives in the abstract namespace, named by a hash of the
// folder's canonical path, so that long folder paths work too.
sockaddr_un SocketAddress(const std::string& folder, socklen_t* length) {
  char resolved[PATH_MAX];
  // When realpath fails, the path is hashed as given, so two spellings of the same folder can then
  // name different sockets.
  std::string canonical =
      realpath(folder.c_str(), resolved) ? std::string(resolved) : folder;
  uint64_t hash = 1469598103934665603ull;
  for (unsigned char c : canonical) {
    hash = (hash ^ c) * 1099511628211ull;
  }
  sockaddr_un address;
  memset(&address, 0, sizeof(address));
  address.sun_family = AF_UNIX;
  char name[64];
  int n = snprintf(name, sizeof(name), "cef-runtime-singleton-%016llx",
                   static_cast<unsigned long long>(hash));
  // sun_path[0] stays zero from the memset, which places the name in Linux's abstract namespace:
  // no file is created, and the passed length, not a terminator, bounds the name.
  memcpy(address.sun_path + 1, name, n);
  *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
  return address;
}

void SetTimeouts(int fd) {
  timeval timeout{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
}

}  // namespace

SingleInstance::SingleInstance() = default;

SingleInstance::~SingleInstance() {
  if (listen_fd_ >= 0) {
    close(listen_fd_);
  }
  if (lock_fd_ >= 0) {
    close(lock_fd_);  // releases the lock
  }
}

SingleInstance::Outcome SingleInstance::Acquire(
    const std::string& folder,
    const std::vector<std::string>& argv,
    const std::string& current_directory) {
  std::string lock_path = folder + "/" + kLockFileName;
  lock_fd_ = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock_fd_ < 0) {
    return Outcome::kFailed;
  }
  socklen_t length = 0;
  sockaddr_un address = SocketAddress(folder, &length);
  // LOCK_NB makes a lock held elsewhere fail at once instead of blocking; the lock belongs to the
  // open descriptor and ends when it is closed or the process dies.
  if (flock(lock_fd_, LOCK_EX | LOCK_NB) == 0) {
    listen_fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listen_fd_ < 0 ||
        bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listen_fd_, 4) != 0) {
      // Still the only instance (we hold the lock); a relaunch simply
      // cannot reach us.
      if (listen_fd_ >= 0) {
        close(listen_fd_);
      }
      listen_fd_ = -1;
    }
    return Outcome::kFirst;
  }
  close(lock_fd_);
  lock_fd_ = -1;

  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return Outcome::kFailed;
  }
  SetTimeouts(fd);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    close(fd);
    return Outcome::kFailed;
  }
  nlohmann::json message = {{"argv", argv}, {"cwd", current_directory}};
  std::string text =
      message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  text.push_back('\0');
  const char* p = text.data();
  size_t left = text.size();
  bool ok = true;
  while (left > 0) {
    // MSG_NOSIGNAL turns a vanished peer into an error return instead of SIGPIPE; together with
    // the one-second send timeout, a stalled peer ends the loop as a failure.
    ssize_t n = send(fd, p, left, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  close(fd);
  return ok ? Outcome::kNotified : Outcome::kFailed;
}

bool SingleInstance::AcceptRelaunch(Relaunch* relaunch) {
  if (listen_fd_ < 0) {
    return false;
  }
  int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  SetTimeouts(fd);
  std::string text;
  char buffer[4096];
  bool complete = false;
  // If kMaxMessage bytes or more arrive without a NUL, complete stays false and the message is
  // dropped.
  while (text.size() < kMaxMessage) {
    ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    const char* nul = static_cast<const char*>(memchr(buffer, '\0', n));
    text.append(buffer, nul ? static_cast<size_t>(nul - buffer)
                            : static_cast<size_t>(n));
    if (nul) {
      complete = true;
      break;
    }
  }
  close(fd);
  if (!complete) {
    return false;
  }
  // Parsing with exceptions turned off yields a discarded value on bad JSON, which fails is_object
  // below.
  nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
  if (!message.is_object() || !message.contains("argv") ||
      !message["argv"].is_array() || !message.contains("cwd") ||
      !message["cwd"].is_string()) {
    return false;
  }
  relaunch->argv.clear();
  for (const auto& arg : message["argv"]) {
    if (!arg.is_string()) {
      return false;
    }
    relaunch->argv.push_back(arg.get<std::string>());
  }
  relaunch->current_directory = message["cwd"].get<std::string>();
  return true;
}

}  // namespace runtime::engine
