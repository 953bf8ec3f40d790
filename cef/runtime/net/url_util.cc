/*
 * Derives and compares URL origins. SchemeOf checks the text by hand, while OriginOf parses with
 * the libcurl URL API reached through Curl() and yields nothing when that API is unavailable or
 * rejects the URL. SameOrigin builds on OriginOf.
 */
#include "runtime/net/url_util.h"

#include <cctype>
#include <cstdlib>
#include <memory>

#include "runtime/net/curl_library.h"

namespace runtime::net {
namespace {

// Lets a unique_ptr release a parsed URL handle through the same loaded libcurl API that created
// it.
struct UrlDeleter {
  void operator()(CURLU* url) const { Curl()->url_cleanup(url); }
};

// Failure and a null result both give an empty string, so callers cannot tell a missing part from
// an empty one. The libcurl-allocated text is freed once it has been copied.
std::string GetPart(const CurlApi& curl,
                    CURLU* url,
                    CURLUPart part,
                    unsigned int flags) {
  char* value = nullptr;
  if (curl.url_get(url, part, &value, flags) != CURLUE_OK || !value) {
    return std::string();
  }
  std::string result(value);
  curl.free(value);
  return result;
}

std::string Lower(std::string text) {
  for (char& c : text) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

}  // namespace

std::string SchemeOf(const std::string& url) {
  const size_t colon = url.find(':');
  if (colon == std::string::npos || colon == 0 ||
      !std::isalpha(static_cast<unsigned char>(url[0]))) {
    return std::string();
  }
  for (size_t i = 1; i < colon; ++i) {
    const unsigned char c = static_cast<unsigned char>(url[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') {
      return std::string();
    }
  }
  return Lower(url.substr(0, colon));
}

std::optional<Origin> OriginOf(const std::string& url) {
  const CurlApi* const curl = Curl();
  if (!curl) {
    return std::nullopt;
  }
  std::unique_ptr<CURLU, UrlDeleter> handle(curl->url());
  if (!handle || curl->url_set(handle.get(), CURLUPART_URL, url.c_str(),
                               CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return std::nullopt;
  }
  Origin origin;
  origin.scheme = Lower(GetPart(*curl, handle.get(), CURLUPART_SCHEME, 0));
  origin.host = Lower(GetPart(*curl, handle.get(), CURLUPART_HOST, 0));
  const std::string port =
      GetPart(*curl, handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  origin.port = port.empty() ? 0 : std::atoi(port.c_str());
  if (origin.scheme.empty() || origin.host.empty()) {
    return std::nullopt;
  }
  return origin;
}

bool SameOrigin(const std::string& a, const std::string& b) {
  const std::optional<Origin> origin_a = OriginOf(a);
  const std::optional<Origin> origin_b = OriginOf(b);
  // Two URLs that fail to parse are never the same origin, even if their text is identical.
  return origin_a && origin_b && *origin_a == *origin_b;
}

}  // namespace runtime::net
