// The process list and the network summary that the page can ask for. Both
// read the system afresh on every call and keep nothing.

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "build_settings/build_profile.h"
#include "src/kiosk/common/linux/kiosk.h"

namespace kiosk {

namespace {

// The text with every byte sequence that is not UTF-8 replaced by U+FFFD, so
// that it can always be written as JSON.
std::string ValidUtf8(std::string_view text) {
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string valid;
  valid.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t length = 0;
    uint32_t min_code_point = 0;
    if (lead < 0x80) {
      valid += static_cast<char>(lead);
      ++at;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      min_code_point = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      min_code_point = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      min_code_point = 0x10000;
    }
    bool ok = length != 0 && at + length <= text.size();
    uint32_t code_point = ok ? lead & (0x7F >> length) : 0;
    for (size_t i = 1; ok && i < length; ++i) {
      const auto next = static_cast<unsigned char>(text[at + i]);
      ok = (next & 0xC0) == 0x80;
      code_point = (code_point << 6) | (next & 0x3F);
    }
    ok = ok && code_point >= min_code_point && code_point <= 0x10FFFF &&
         (code_point < 0xD800 || code_point > 0xDFFF);
    if (ok) {
      valid.append(text.substr(at, length));
      at += length;
    } else {
      valid.append(kReplacement);
      ++at;
    }
  }
  return valid;
}

#if KIOSK_PROFILE_PROCESS_LISTING

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

// The first line of /proc/<entry>/cmdline (up to the first line feed, or the
// whole file). Empty when the file cannot be opened or read, for instance
// because the process has ended in the meantime.
std::string ReadCommandLine(const std::string& entry) {
  const std::string path = "/proc/" + entry + "/cmdline";
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return std::string();
  }
  std::string line;
  char buffer[4096];
  for (;;) {
    const ssize_t count = read(fd, buffer, sizeof(buffer));
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count < 0) {
      line.clear();  // the process went away while it was read
      break;
    }
    if (count == 0) {
      break;
    }
    const std::string_view chunk(buffer, static_cast<size_t>(count));
    const size_t line_feed = chunk.find('\n');
    line.append(chunk.substr(0, line_feed));
    if (line_feed != std::string_view::npos) {
      break;
    }
  }
  close(fd);
  return line;
}

// The process name a command line stands for.
std::string ProcessName(std::string line) {
  // The whole line, arguments after the first zero byte included.
  if (const size_t slash = line.rfind('/'); slash != std::string::npos) {
    line.erase(0, slash + 1);
  }
  if (const size_t zero = line.find('\0'); zero != std::string::npos) {
    line.erase(zero);
  }
  if (const size_t backslash = line.rfind('\\');
      backslash != std::string::npos) {
    line.erase(0, backslash + 1);
  }
  if (const size_t option = line.find(" --"); option != std::string::npos) {
    line.erase(option);
  }
  return line;
}

#endif  // KIOSK_PROFILE_PROCESS_LISTING

struct IfAddrsDeleter {
  void operator()(ifaddrs* list) const { freeifaddrs(list); }
};

}  // namespace

#if KIOSK_PROFILE_PROCESS_LISTING

nlohmann::json GetProcessInfo() {
  nlohmann::json result;  // null until the first name
  const std::unique_ptr<DIR, DirCloser> proc(opendir("/proc/"));
  if (!proc) {
    return result;
  }
  while (const dirent* entry = readdir(proc.get())) {
    const long number = std::strtol(entry->d_name, nullptr, 10);
    if (static_cast<int32_t>(number) <= 0) {
      continue;
    }
    const std::string line = ReadCommandLine(entry->d_name);
    if (line.empty()) {
      continue;
    }
    result.push_back(ValidUtf8(ProcessName(line)));
  }
  return result;
}

#endif  // KIOSK_PROFILE_PROCESS_LISTING

std::string GetNetworkInfo() {
  std::string info;
  char host_name[80] = {};
  if (gethostname(host_name, sizeof(host_name)) != 0) {
    return info;
  }
  host_name[sizeof(host_name) - 1] = '\0';
  info += "Hostname: " + ValidUtf8(host_name) + "\r\n";

  ifaddrs* raw_list = nullptr;
  if (getifaddrs(&raw_list) != 0) {
    return info;
  }
  const std::unique_ptr<ifaddrs, IfAddrsDeleter> list(raw_list);

  std::string ipv4_lines;
  std::string ipv6_lines;
  for (const ifaddrs* entry = list.get(); entry; entry = entry->ifa_next) {
    if (!entry->ifa_addr) {
      continue;
    }
    char address[INET6_ADDRSTRLEN] = {};  // 46 bytes
    const int family = entry->ifa_addr->sa_family;
    if (family == AF_INET) {
      const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
      if (inet_ntop(AF_INET, &ipv4->sin_addr, address, sizeof(address))) {
        ipv4_lines += std::string("IP Address: ") + address + "\r\n";
      }
    } else if (family == AF_INET6) {
      const auto* ipv6 = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
      if (inet_ntop(AF_INET6, &ipv6->sin6_addr, address, sizeof(address))) {
        ipv6_lines += std::string("IP Address: ") + address + "%" +
                      ValidUtf8(entry->ifa_name ? entry->ifa_name : "") +
                      "\r\n";
      }
    }
  }
  return info + ipv4_lines + ipv6_lines;
}

}  // namespace kiosk
