#ifndef CEF_RUNTIME_NET_URL_UTIL_H_
#define CEF_RUNTIME_NET_URL_UTIL_H_

#include <optional>
#include <string>

namespace runtime::net {

// The scheme of a URL in lower case ("https"), empty when the text does not
// start with a valid scheme.
std::string SchemeOf(const std::string& url);

struct Origin {
  std::string scheme;
  std::string host;  // lower case
  int port = 0;      // the scheme's default when the URL names none
  bool operator==(const Origin&) const = default;
};

// The origin of an absolute http(s) URL; nothing when it cannot be parsed.
std::optional<Origin> OriginOf(const std::string& url);

// Whether both URLs parse and have the same scheme, host and port.
bool SameOrigin(const std::string& a, const std::string& b);

}  // namespace runtime::net

#endif  // CEF_RUNTIME_NET_URL_UTIL_H_
