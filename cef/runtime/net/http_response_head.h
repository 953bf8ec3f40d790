#ifndef CEF_RUNTIME_NET_HTTP_RESPONSE_HEAD_H_
#define CEF_RUNTIME_NET_HTTP_RESPONSE_HEAD_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace runtime::net {

// The status line and header fields of one HTTP response, fed line by line
// as libcurl's header callback hands them over. Interim 1xx blocks are
// dropped; the block of the last response wins.
class HttpResponseHead {
 public:
  using Headers = std::vector<std::pair<std::string, std::string>>;

  // Takes one header line (with or without its CRLF). Returns true when the
  // line ended a final (non-1xx) header block.
  bool AddLine(std::string_view line);

  void Reset();

  bool complete() const { return complete_; }
  int status() const { return status_; }
  const std::string& status_text() const { return status_text_; }
  const Headers& headers() const { return headers_; }

  // The first value of a header, by case-insensitive name; empty when absent.
  std::string Get(std::string_view name) const;
  bool Has(std::string_view name) const;

  // From Content-Type: the MIME type in lower case and the charset parameter.
  std::string MimeType() const;
  std::string Charset() const;

 private:
  bool ParseStatusLine(std::string_view line);

  int status_ = 0;
  std::string status_text_;
  Headers headers_;
  bool complete_ = false;
  bool in_block_ = false;
};

bool EqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace runtime::net

#endif  // CEF_RUNTIME_NET_HTTP_RESPONSE_HEAD_H_
