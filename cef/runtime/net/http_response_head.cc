/*
 * Builds one HTTP response head from the header lines libcurl passes in. AddLine looks for a
 * status line, collects fields until the blank line, and reports a completed block only when its
 * status is not 1xx; each new status line clears the fields of the block before it, so the last
 * response's head is what remains. Get, Has, MimeType and Charset then read the collected fields
 * by case-insensitive name.
 */
#include "runtime/net/http_response_head.h"

#include <cctype>

namespace runtime::net {
namespace {

// Leading blanks are only spaces and tabs; trailing CR and LF are stripped as well.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' ||
                           text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

std::string Lower(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    // The cast to unsigned char keeps bytes above 0x7F out of tolower's negative range.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return result;
}

}  // namespace

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  // Unequal lengths can never match, so the loop can index both views by the same i.
  if (a.size() != b.size()) {
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

void HttpResponseHead::Reset() {
  *this = HttpResponseHead();
}

bool HttpResponseHead::ParseStatusLine(std::string_view line) {
  // "HTTP/1.1 404 Not Found", "HTTP/2 200"
  if (line.substr(0, 5) != "HTTP/") {
    return false;
  }
  // For "HTTP/1.1 404 Not Found" the first space is at 8, rest is "404 Not Found", status becomes
  // 404 and the text "Not Found"; "HTTP/2 200" gives 200 with an empty text.
  const size_t space = line.find(' ');
  if (space == std::string_view::npos) {
    return false;
  }
  std::string_view rest = line.substr(space + 1);
  int status = 0;
  size_t digits = 0;
  while (digits < rest.size() && digits < 3 &&
         std::isdigit(static_cast<unsigned char>(rest[digits]))) {
    status = status * 10 + (rest[digits] - '0');
    ++digits;
  }
  // Fewer than three leading digits, as in "HTTP/1.1 20 OK", rejects the line.
  if (digits != 3) {
    return false;
  }
  status_ = status;
  status_text_ = std::string(Trim(rest.substr(digits)));
  // Each status line starts a fresh field list, which is how a 100 Continue block or an earlier
  // hop's fields are dropped.
  headers_.clear();
  return true;
}

bool HttpResponseHead::AddLine(std::string_view raw_line) {
  std::string_view line = raw_line;
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
    line.remove_suffix(1);
  }
  // Outside a block every line except a valid status line is ignored.
  if (!in_block_) {
    if (line.empty()) {
      return false;
    }
    if (ParseStatusLine(line)) {
      in_block_ = true;
      // complete() stays false from the start of a block until its final blank line.
      complete_ = false;
    }
    return false;
  }
  if (line.empty()) {
    in_block_ = false;
    // For a "100 Continue" block the blank line ends the block without completing it; the next
    // status line then clears its fields.
    if (status_ >= 100 && status_ < 200) {
      return false;  // an interim response: the real one follows
    }
    complete_ = true;
    return true;
  }
  // A leading blank with no field before it is not a continuation and is checked as an ordinary
  // line.
  if ((line.front() == ' ' || line.front() == '\t') && !headers_.empty()) {
    // A folded continuation of the previous field.
    headers_.back().second += ' ';
    headers_.back().second += Trim(line);
    return false;
  }
  const size_t colon = line.find(':');
  // A colon at 0 would give an empty field name.
  if (colon == std::string_view::npos || colon == 0) {
    return false;  // not a header field: ignored
  }
  headers_.emplace_back(std::string(Trim(line.substr(0, colon))),
                        std::string(Trim(line.substr(colon + 1))));
  return false;
}

std::string HttpResponseHead::Get(std::string_view name) const {
  // Duplicate names keep their order; only the first value is returned.
  for (const auto& [key, value] : headers_) {
    if (EqualsIgnoreCase(key, name)) {
      return value;
    }
  }
  return std::string();
}

bool HttpResponseHead::Has(std::string_view name) const {
  for (const auto& header : headers_) {
    if (EqualsIgnoreCase(header.first, name)) {
      return true;
    }
  }
  return false;
}

std::string HttpResponseHead::MimeType() const {
  const std::string type = Get("Content-Type");
  // "Text/HTML; charset=UTF-8" gives "text/html"; with no ';' the whole value is used.
  return Lower(Trim(std::string_view(type).substr(0, type.find(';'))));
}

std::string HttpResponseHead::Charset() const {
  const std::string type = Get("Content-Type");
  size_t pos = type.find(';');
  // Parameters are scanned in order and the first named charset wins: "text/html; q=1;
  // Charset=\"UTF-8\"" gives "utf-8".
  while (pos != std::string::npos) {
    const size_t next = type.find(';', pos + 1);
    std::string_view parameter = Trim(std::string_view(type).substr(
        pos + 1,
        next == std::string::npos ? std::string::npos : next - pos - 1));
    const size_t equals = parameter.find('=');
    if (equals != std::string_view::npos &&
        EqualsIgnoreCase(Trim(parameter.substr(0, equals)), "charset")) {
      std::string_view value = Trim(parameter.substr(equals + 1));
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
      }
      return Lower(value);
    }
    pos = next;
  }
  return std::string();
}

}  // namespace runtime::net
