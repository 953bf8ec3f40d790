/*
 * Maps file extensions to MIME types and back, using three constant tables searched in a fixed
 * order: primary, platform, then secondary. Extension lookup lowercases the input and returns the
 * first type whose comma-separated list holds the exact extension, so earlier tables win. Reverse
 * lookup gathers extensions from all three tables, dropping duplicates and keeping first-seen
 * order.
 */
#include "runtime/core/mime.h"

#include <algorithm>
#include <string_view>

namespace runtime::core {

namespace {

// One table row: a MIME type and the extensions that map to it.
struct MimeInfo {
  std::string_view mime_type;
  // Comma-separated, lower case.
  std::string_view extensions;
};

// Looked up first, in order: they override what the system knows.
constexpr MimeInfo kPrimaryMappings[] = {
    {"video/webm", "webm"},
    {"audio/mpeg", "mp3"},
    {"application/wasm", "wasm"},
    {"application/x-chrome-extension", "crx"},
    {"application/xhtml+xml", "xhtml,xht,xhtm"},
    {"audio/flac", "flac"},
    {"audio/mp3", "mp3"},
    {"audio/ogg", "ogg,oga,opus"},
    {"audio/wav", "wav"},
    {"audio/webm", "webm"},
    {"audio/x-m4a", "m4a"},
    {"image/avif", "avif"},
    {"image/gif", "gif"},
    {"image/jpeg", "jpeg,jpg"},
    {"image/png", "png"},
    {"image/apng", "png,apng"},
    {"image/svg+xml", "svg,svgz"},
    {"image/webp", "webp"},
    {"multipart/related", "mht,mhtml"},
    {"text/css", "css"},
    {"text/html", "html,htm,shtml,shtm"},
    {"text/javascript", "js,mjs"},
    {"text/xml", "xml"},
    {"video/mp4", "mp4,m4v"},
    {"video/ogg", "ogv,ogm"},
    {"text/csv", "csv"},
};

// What a Linux system's MIME database answers for common web files; asked
// after the primary table.
constexpr MimeInfo kPlatformMappings[] = {
    {"font/woff", "woff"},
    {"font/woff2", "woff2"},
    {"font/ttf", "ttf"},
    {"font/otf", "otf"},
    {"application/json", "json,map"},
    {"application/manifest+json", "webmanifest"},
};

// Looked up last.
constexpr MimeInfo kSecondaryMappings[] = {
    {"application/epub+zip", "epub"},
    {"application/font-woff", "woff"},
    {"application/gzip", "gz,tgz"},
    {"application/javascript", "js"},
    {"application/json", "json"},
    {"application/msword", "doc,dot"},
    {"application/octet-stream", "bin,exe,com"},
    {"application/pdf", "pdf"},
    {"application/pkcs7-mime", "p7m,p7c,p7z"},
    {"application/pkcs7-signature", "p7s"},
    {"application/postscript", "ps,eps,ai"},
    {"application/rdf+xml", "rdf"},
    {"application/rss+xml", "rss"},
    {"application/rtf", "rtf"},
    {"application/vnd.android.package-archive", "apk"},
    {"application/vnd.mozilla.xul+xml", "xul"},
    {"application/vnd.ms-excel", "xls"},
    {"application/vnd.ms-powerpoint", "ppt"},
    {"application/"
     "vnd.openxmlformats-officedocument.presentationml.presentation",
     "pptx"},
    {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
     "xlsx"},
    {"application/"
     "vnd.openxmlformats-officedocument.wordprocessingml.document",
     "docx"},
    {"application/x-gzip", "gz,tgz"},
    {"application/x-mpegurl", "m3u8"},
    {"application/x-shockwave-flash", "swf,swl"},
    {"application/x-tar", "tar"},
    {"application/x-x509-ca-cert", "cer,crt"},
    {"application/zip", "zip"},
    {"audio/webm", "weba"},
    {"image/bmp", "bmp"},
    {"image/jpeg", "jfif,pjpeg,pjp"},
    {"image/tiff", "tiff,tif"},
    {"image/vnd.microsoft.icon", "ico"},
    {"image/x-icon", "ico"},
    {"image/x-xbitmap", "xbm"},
    {"image/x-png", "png"},
    {"message/rfc822", "eml"},
    {"text/calendar", "ics"},
    {"text/html", "ehtml"},
    {"text/plain", "txt,text"},
    {"text/x-sh", "sh"},
    {"text/xml", "xsl,xbl,xslt"},
    {"video/mpeg", "mpeg,mpg"},
};

// Lowercases only ASCII A–Z and leaves every other byte alone, so UTF-8 sequences pass through
// unchanged.
std::string ToLowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return text;
}

// Compares whole comma-separated entries: "xht" matches "xhtml,xht,xhtm" at its second entry,
// while "xh" matches none.
bool HasExtension(std::string_view list, std::string_view extension) {
  while (!list.empty()) {
    const size_t comma = list.find(',');
    if (list.substr(0, comma) == extension) {
      return true;
    }
    if (comma == std::string_view::npos) {
      break;
    }
    list.remove_prefix(comma + 1);
  }
  return false;
}

// Returns the type of the first row that lists |extension|, or an empty view. For example, "mp3"
// gives "audio/mpeg" because that row comes before "audio/mp3".
template <size_t N>
std::string_view Find(const MimeInfo (&table)[N], std::string_view extension) {
  for (const MimeInfo& info : table) {
    if (HasExtension(info.extensions, extension)) {
      return info.mime_type;
    }
  }
  return {};
}

template <size_t N>
void Collect(const MimeInfo (&table)[N],
             const std::string& mime_type,
             std::vector<std::string>* out) {
  const bool wildcard = mime_type.size() > 2 &&
                        mime_type.compare(mime_type.size() - 2, 2, "/*") == 0;
  const std::string_view prefix(mime_type.data(), mime_type.size() - 1);
  for (const MimeInfo& info : table) {
    const bool match = wildcard
                           ? info.mime_type.substr(0, prefix.size()) == prefix
                           : info.mime_type == mime_type;
    if (!match) {
      continue;
    }
    std::string_view list = info.extensions;
    while (!list.empty()) {
      const size_t comma = list.find(',');
      const std::string extension(list.substr(0, comma));
      if (std::find(out->begin(), out->end(), extension) == out->end()) {
        out->push_back(extension);
      }
      if (comma == std::string_view::npos) {
        break;
      }
      list.remove_prefix(comma + 1);
    }
  }
}

}  // namespace

std::string MimeTypeForExtension(const std::string& extension) {
  // A leading dot is not stripped, so ".png" matches no entry and gives an empty result.
  const std::string lower = ToLowerAscii(extension);
  if (lower.empty()) {
    return std::string();
  }
  // The first table with a hit wins. "woff" gives "font/woff" from the platform table and never
  // reaches "application/font-woff", and "JPG" becomes "jpg" and gives "image/jpeg".
  for (std::string_view found :
       {Find(kPrimaryMappings, lower), Find(kPlatformMappings, lower),
        Find(kSecondaryMappings, lower)}) {
    if (!found.empty()) {
      return std::string(found);
    }
  }
  return std::string();
}

// Matching on the type ignores ASCII case; an unknown type yields an empty vector.
std::vector<std::string> ExtensionsForMimeType(const std::string& mime_type) {
  const std::string lower = ToLowerAscii(mime_type);
  std::vector<std::string> extensions;
  Collect(kPrimaryMappings, lower, &extensions);
  Collect(kPlatformMappings, lower, &extensions);
  Collect(kSecondaryMappings, lower, &extensions);
  return extensions;
}

}  // namespace runtime::core
