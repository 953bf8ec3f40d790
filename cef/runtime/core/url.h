// URL canonicalisation in the manner of Chromium's GURL: the scheme and the
// host of special URLs (http, https, ws, wss, ftp, file) in lower case,
// default ports dropped, percent-escapes of unreserved characters decoded,
// other unsafe characters escaped, and "." / ".." path segments (escaped or
// not) resolved, so that a canonical path never climbs above "/".

#ifndef CEF_RUNTIME_CORE_URL_H_
#define CEF_RUNTIME_CORE_URL_H_

#include <optional>
#include <string>
#include <string_view>

namespace runtime::core {

struct CanonicalUrl {
  bool valid = false;
  std::string spec;
  std::string scheme;
  std::string username;
  std::string password;
  std::string host;
  // Empty for the scheme's default port.
  std::string port;
  // scheme://host[:port]/ for special schemes, empty otherwise.
  std::string origin;
  std::string path;
  std::string query;
  std::string fragment;
};

CanonicalUrl CanonicalizeUrl(std::string_view input);

// The byte a "%XX" escape at `in[i]` stands for, or nothing if `in` holds no
// well-formed escape there.
std::optional<unsigned char> DecodeEscapeAt(std::string_view in, size_t i);

}  // namespace runtime::core

#endif  // CEF_RUNTIME_CORE_URL_H_
