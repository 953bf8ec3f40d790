/*
 * Turns a URL string into its parts and a canonical spec in one pass through CanonicalizeUrl. That
 * pass trims and strips whitespace, reads the scheme and splits off the authority. It then
 * canonicalises host, port, path, query and fragment and joins them again. Each helper above it
 * handles one part and reports failure with false or kInvalid, which makes CanonicalizeUrl return
 * early before |valid| is set. Special schemes (http, https, ws, wss, ftp, file) get the stricter
 * host, port and path rules, while other schemes keep their host and opaque path mostly as
 * written.
 */
#include "runtime/core/url.h"

#include <cstdint>
#include <vector>

#include "runtime/core/hex.h"

namespace runtime::core {

namespace {

bool IsAlpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

char ToLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// These are the only characters whose escapes CanonicalizeSegment decodes.
bool IsUnreserved(unsigned char c) {
  return IsAlpha(static_cast<char>(c)) || IsDigit(static_cast<char>(c)) ||
         c == '-' || c == '.' || c == '_' || c == '~';
}

void AppendEscaped(unsigned char c, std::string* out) {
  // Upper-case hex: a space becomes "%20" and byte 0xE9 becomes "%E9".
  static const char kHex[] = "0123456789ABCDEF";
  out->push_back('%');
  out->push_back(kHex[c >> 4]);
  out->push_back(kHex[c & 0xF]);
}

// The default port of a special scheme; -1 for none.
int DefaultPort(const std::string& scheme) {
  if (scheme == "http" || scheme == "ws") {
    return 80;
  }
  if (scheme == "https" || scheme == "wss") {
    return 443;
  }
  if (scheme == "ftp") {
    return 21;
  }
  return -1;
}

bool IsSpecial(const std::string& scheme) {
  // "file" is special even though it has no default port.
  return DefaultPort(scheme) != -1 || scheme == "file";
}

// Escapes the characters of a query, fragment or user-info part that may not
// appear raw; keeps existing escapes.
std::string EscapeComponent(std::string_view in, std::string_view extra) {
  // "%" itself is never escaped, so "%41" stays as written and a stray "%" is kept. Controls,
  // space, non-ASCII bytes, quote and angle brackets are escaped, as is anything in |extra|: "a b"
  // becomes "a%20b".
  std::string out;
  out.reserve(in.size());
  for (char ch : in) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' ||
        extra.find(ch) != std::string_view::npos) {
      AppendEscaped(c, &out);
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

// One path segment: escapes of unreserved characters are decoded (so "%2e"
// becomes "."), unsafe characters are escaped.
std::string CanonicalizeSegment(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    const auto c = static_cast<unsigned char>(in[i]);
    // A valid escape is decoded to test it: "%41" becomes "A", while "%2f" is rewritten as "%2F".
    // A "%" without two hex digits falls through and is kept raw, because "%" is not in the unsafe
    // list below.
    if (const auto decoded = DecodeEscapeAt(in, i)) {
      if (IsUnreserved(*decoded)) {
        out.push_back(static_cast<char>(*decoded));
      } else {
        AppendEscaped(*decoded, &out);
      }
      // Skips the two hex digits just consumed.
      i += 2;
      continue;
    }
    if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' ||
        c == '`' || c == '{' || c == '}') {
      AppendEscaped(c, &out);
      continue;
    }
    out.push_back(static_cast<char>(c));
  }
  return out;
}

// A path that starts with "/" (or is empty), with "\" already turned into
// "/" for special schemes. Resolves "." and ".." segments.
std::string CanonicalizePath(std::string_view in) {
  if (in.empty()) {
    return "/";
  }
  std::vector<std::string> segments;
  // A leading slash is skipped so the first segment is not empty; a path such as "a" still comes
  // out as "/a".
  size_t start = in[0] == '/' ? 1 : 0;
  while (true) {
    const size_t slash = in.find('/', start);
    const bool last = slash == std::string_view::npos;
    const std::string segment = CanonicalizeSegment(
        in.substr(start, last ? std::string_view::npos : slash - start));
    // "." is dropped. When it is the last segment, an empty segment is kept instead, so "/a/."
    // gives "/a/".
    if (segment == ".") {
      if (last) {
        segments.emplace_back();
      }
    } else if (segment == "..") {
      // ".." removes the previous segment and does nothing at the root: "/a/b/../c" gives "/a/c",
      // "/../a" gives "/a", and "/a/.." gives "/".
      if (!segments.empty()) {
        segments.pop_back();
      }
      if (last) {
        segments.emplace_back();
      }
    } else {
      segments.push_back(segment);
    }
    if (last) {
      break;
    }
    start = slash + 1;
  }
  std::string out;
  for (const std::string& segment : segments) {
    out += '/';
    out += segment;
  }
  return out.empty() ? "/" : out;
}

// Parses one IPv4 number (decimal, 0x hex or 0 octal).
bool ParseIpv4Number(const std::string& text, uint64_t* value) {
  // An empty label is not a number. A leading "0x" selects hex and any other leading 0 followed by
  // more characters selects octal, so "0" alone is decimal 0 and "0x" alone parses as 0.
  if (text.empty()) {
    return false;
  }
  int base = 10;
  size_t start = 0;
  if (text.size() >= 2 && text[0] == '0' &&
      (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    start = 2;
  } else if (text.size() >= 2 && text[0] == '0') {
    base = 8;
    start = 1;
  }
  uint64_t result = 0;
  for (size_t i = start; i < text.size(); ++i) {
    const int digit = HexValue(text[i]);
    // Every digit must be below the base, so "08" fails as octal.
    if (digit < 0 || digit >= base) {
      return false;
    }
    result =
        result * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    // Stopping at once past 32 bits means |result| can never wrap its 64 bits, however long the
    // label.
    if (result > 0xFFFFFFFFull) {
      return false;
    }
  }
  *value = result;
  return true;
}

enum class HostKind { kName, kIpv4, kInvalid };

// Recognises a host whose last label is a number as IPv4 and writes it in
// dotted-quad form.
HostKind CanonicalizeIpv4(const std::string& host, std::string* out) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t dot = host.find('.', start);
    parts.push_back(host.substr(
        start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) {
      break;
    }
    start = dot + 1;
  }
  if (parts.size() > 1 && parts.back().empty()) {
    parts.pop_back();
  }
  uint64_t last = 0;
  if (parts.empty() || !ParseIpv4Number(parts.back(), &last)) {
    // Not an address unless the last label is a number.
    const std::string& tail = parts.empty() ? host : parts.back();
    bool all_digits = !tail.empty();
    for (char c : tail) {
      all_digits &= IsDigit(c);
    }
    // A last label made only of digits that still fails to parse, such as "08" or "99999999999",
    // makes the host invalid rather than a name; "example.com" stays a name.
    return all_digits ? HostKind::kInvalid : HostKind::kName;
  }
  if (parts.size() > 4) {
    return HostKind::kInvalid;
  }
  uint64_t address = 0;
  // Every label before the last must be a number up to 255.
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    uint64_t value = 0;
    if (!ParseIpv4Number(parts[i], &value) || value > 255) {
      return HostKind::kInvalid;
    }
    address = (address << 8) | value;
  }
  const size_t remaining = 5 - parts.size();
  if (remaining < 4 && last >= (1ull << (8 * remaining))) {
    return HostKind::kInvalid;
  }
  address = (address << (8 * remaining)) | last;
  *out = std::to_string((address >> 24) & 0xFF) + "." +
         std::to_string((address >> 16) & 0xFF) + "." +
         std::to_string((address >> 8) & 0xFF) + "." +
         std::to_string(address & 0xFF);
  return HostKind::kIpv4;
}

// Canonicalises the host of a special URL; false when it is not valid.
bool CanonicalizeHost(std::string_view in, std::string* out) {
  // Bracketed hosts are checked only for hex digits, ':' and '.', and are lowercased. "[::1]"
  // passes; "[]" is refused as too short.
  if (!in.empty() && in.front() == '[') {
    if (in.size() < 3 || in.back() != ']') {
      return false;
    }
    std::string host = "[";
    for (char c : in.substr(1, in.size() - 2)) {
      if (HexValue(c) < 0 && c != ':' && c != '.') {
        return false;
      }
      host.push_back(ToLower(c));
    }
    host.push_back(']');
    *out = host;
    return true;
  }
  // Escapes are decoded before the checks, so "%41" becomes "a" after lowercasing and an escaped
  // forbidden character such as "%2F" is refused.
  std::string decoded;
  for (size_t i = 0; i < in.size(); ++i) {
    if (const auto byte = DecodeEscapeAt(in, i)) {
      decoded.push_back(static_cast<char>(*byte));
      i += 2;
    } else {
      decoded.push_back(in[i]);
    }
  }
  std::string host;
  for (char ch : decoded) {
    const auto c = static_cast<unsigned char>(ch);
    // Internationalised names are not supported: refuse them.
    if (c <= 0x20 || c >= 0x7F) {
      return false;
    }
    switch (c) {
      case '#':
      case '%':
      case '/':
      case ':':
      case '<':
      case '>':
      case '?':
      case '@':
      case '[':
      case '\\':
      case ']':
      case '^':
      case '|':
        return false;
      default:
        host.push_back(ToLower(ch));
    }
  }
  std::string address;
  // A host that passed the character checks is rewritten in dotted-quad form when its last label
  // is a number.
  switch (CanonicalizeIpv4(host, &address)) {
    case HostKind::kIpv4:
      *out = address;
      return true;
    case HostKind::kInvalid:
      return false;
    case HostKind::kName:
      *out = host;
      return true;
  }
  return false;
}

// Canonicalises a port; false when it is not a number up to 65535.
bool CanonicalizePort(std::string_view in,
                      const std::string& scheme,
                      std::string* out) {
  // The port is cleared first; an empty input means the scheme's default port.
  out->clear();
  if (in.empty()) {
    return true;
  }
  uint32_t value = 0;
  for (char c : in) {
    if (!IsDigit(c)) {
      return false;
    }
    value = value * 10 + static_cast<uint32_t>(c - '0');
    // Checking inside the loop stops long digit strings before |value| could overflow.
    if (value > 65535) {
      return false;
    }
  }
  // The default port is dropped: "80" for http gives an empty port, and so does "0080", while
  // "8080" is kept.
  if (static_cast<int>(value) != DefaultPort(scheme)) {
    *out = std::to_string(value);
  }
  return true;
}

// Splits "rest" into path, query and fragment (each without its mark).
void SplitTail(std::string_view rest,
               std::string_view* path,
               std::string_view* query,
               bool* has_query,
               std::string_view* fragment,
               bool* has_fragment) {
  // The fragment is split off first, so a "?" inside it stays there: "a#b?c" gives path "a" and
  // fragment "b?c".
  const size_t hash = rest.find('#');
  *has_fragment = hash != std::string_view::npos;
  *fragment = *has_fragment ? rest.substr(hash + 1) : std::string_view();
  rest = rest.substr(0, hash);
  const size_t question = rest.find('?');
  *has_query = question != std::string_view::npos;
  *query = *has_query ? rest.substr(question + 1) : std::string_view();
  *path = rest.substr(0, question);
}

}  // namespace

std::optional<unsigned char> DecodeEscapeAt(std::string_view in, size_t i) {
  // Needs a "%" at |i| and two hex digits after it; the caller guarantees |i| is inside |in|.
  if (in[i] != '%' || i + 2 >= in.size()) {
    return std::nullopt;
  }
  const int high = HexValue(in[i + 1]);
  const int low = HexValue(in[i + 2]);
  if (high < 0 || low < 0) {
    return std::nullopt;
  }
  return static_cast<unsigned char>(high * 16 + low);
}

CanonicalUrl CanonicalizeUrl(std::string_view input) {
  CanonicalUrl url;
  // Leading and trailing control characters and spaces go; tabs and
  // newlines go everywhere.
  size_t begin = 0;
  size_t end = input.size();
  // Only bytes up to 0x20 at either end are trimmed; inner spaces survive and are escaped later.
  while (begin < end && static_cast<unsigned char>(input[begin]) <= 0x20) {
    ++begin;
  }
  while (end > begin && static_cast<unsigned char>(input[end - 1]) <= 0x20) {
    --end;
  }
  std::string text;
  for (char c : input.substr(begin, end - begin)) {
    if (c != '\t' && c != '\n' && c != '\r') {
      text.push_back(c);
    }
  }

  const size_t colon = text.find(':');
  // The scheme must start with a letter and end at the first colon. Input without a colon, or
  // starting with ":" or "1", stays invalid, while "localhost:8080" gets scheme "localhost".
  if (colon == std::string::npos || colon == 0 || !IsAlpha(text[0])) {
    return url;
  }
  for (size_t i = 0; i < colon; ++i) {
    const char c = text[i];
    if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.') {
      return url;
    }
    url.scheme.push_back(ToLower(c));
  }
  std::string rest = text.substr(colon + 1);
  const bool special = IsSpecial(url.scheme);
  if (special) {
    for (char& c : rest) {
      if (c == '\\') {
        c = '/';
      }
      if (c == '?' || c == '#') {
        break;
      }
    }
  }

  std::string_view remaining(rest);
  bool has_authority = false;
  if (special && url.scheme != "file") {
    while (!remaining.empty() && remaining.front() == '/') {
      remaining.remove_prefix(1);
    }
    has_authority = true;
  } else if (remaining.substr(0, 2) == "//") {
    remaining.remove_prefix(2);
    has_authority = true;
  } else if (url.scheme == "file") {
    has_authority = false;
  }

  if (has_authority) {
    // The authority ends at the first "/", "?" or "#".
    const size_t authority_end = remaining.find_first_of("/?#");
    const std::string_view authority = remaining.substr(0, authority_end);
    remaining = authority_end == std::string_view::npos
                    ? std::string_view()
                    : remaining.substr(authority_end);
    std::string_view host_port = authority;
    // The last "@" splits off the user info, so "a@b@c" gives username "a%40b" and host "c".
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
      const std::string_view user_info = authority.substr(0, at);
      host_port = authority.substr(at + 1);
      // The first colon in the user info separates username from password.
      const size_t user_colon = user_info.find(':');
      url.username = EscapeComponent(user_info.substr(0, user_colon), "@/?#:");
      if (user_colon != std::string_view::npos) {
        url.password =
            EscapeComponent(user_info.substr(user_colon + 1), "@/?#:");
      }
    }
    std::string_view host = host_port;
    std::string_view port;
    // After "]" only ":port" may follow; anything else, or a missing "]", leaves the URL invalid.
    if (!host_port.empty() && host_port.front() == '[') {
      const size_t close = host_port.find(']');
      if (close == std::string_view::npos) {
        return url;
      }
      host = host_port.substr(0, close + 1);
      const std::string_view after = host_port.substr(close + 1);
      if (!after.empty()) {
        if (after.front() != ':') {
          return url;
        }
        port = after.substr(1);
      }
    } else {
      const size_t port_colon = host_port.find(':');
      if (port_colon != std::string_view::npos) {
        host = host_port.substr(0, port_colon);
        port = host_port.substr(port_colon + 1);
      }
    }
    if (special) {
      if (!CanonicalizeHost(host, &url.host)) {
        return url;
      }
      if (url.host.empty() && url.scheme != "file") {
        return url;
      }
      if (!CanonicalizePort(port, url.scheme, &url.port)) {
        return url;
      }
    } else {
      // Non-special hosts are only escaped. Their port must be all digits but is kept as written,
      // with no range check and no removal of a default.
      url.host = EscapeComponent(host, "");
      url.port = std::string(port);
      for (char c : url.port) {
        if (!IsDigit(c)) {
          return url;
        }
      }
    }
  }

  std::string_view path;
  std::string_view query;
  std::string_view fragment;
  bool has_query = false;
  bool has_fragment = false;
  SplitTail(remaining, &path, &query, &has_query, &fragment, &has_fragment);
  // Special schemes also escape "'" in the query, and every scheme escapes "`" in the fragment.
  url.query = EscapeComponent(query, special ? "'" : "");
  url.fragment = EscapeComponent(fragment, "`");

  if (special || (has_authority && !path.empty())) {
    url.path = CanonicalizePath(path);
  } else if (!has_authority) {
    // An opaque path ("about:blank", "data:...").
    for (char ch : path) {
      const auto c = static_cast<unsigned char>(ch);
      // An opaque path escapes only controls and DEL; spaces are kept, so "about:a b" is
      // unchanged.
      if (c < 0x20 || c == 0x7F) {
        AppendEscaped(c, &url.path);
      } else {
        url.path.push_back(ch);
      }
    }
  }

  std::string spec = url.scheme + ":";
  if (has_authority) {
    spec += "//";
    if (!url.username.empty() || !url.password.empty()) {
      spec += url.username;
      if (!url.password.empty()) {
        spec += ":" + url.password;
      }
      spec += "@";
    }
    spec += url.host;
    if (!url.port.empty()) {
      spec += ":" + url.port;
    }
  }
  spec += url.path;
  if (has_query) {
    spec += "?" + url.query;
  }
  if (has_fragment) {
    spec += "#" + url.fragment;
  }
  url.spec = spec;
  if (special) {
    url.origin = url.scheme == "file"
                     ? std::string("file:///")
                     : url.scheme + "://" + url.host +
                           (url.port.empty() ? "" : ":" + url.port) + "/";
  }
  url.valid = true;
  return url;
}

}  // namespace runtime::core
