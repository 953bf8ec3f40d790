// Copyright 2026 The Tarnwell Kiosk Authors.

#include "src/shared/resource_util.h"

#include "include/cef_parser.h"
#include "include/wrapper/cef_stream_resource_handler.h"
#include "src/shared/test_origin.h"

namespace shared {

const char kTestOrigin[] = KIOSK_TEST_ORIGIN;

namespace {

const char kDefaultMimeType[] = "text/html";

}  // namespace

std::string GetMimeType(std::string_view path) {
  // The last dot picks the extension: "css/site.min.css" gives "css". No dot, or an extension
  // CefGetMimeType does not know (an empty answer), falls back to text/html.
  const size_t dot = path.rfind('.');
  if (path.empty() || dot == std::string_view::npos) {
    return kDefaultMimeType;
  }
  const std::string extension(path.substr(dot + 1));
  const std::string type = CefGetMimeType(extension).ToString();
  return type.empty() ? kDefaultMimeType : type;
}

scoped_refptr<CefResourceHandler> GetResourceHandler(std::string_view path) {
  scoped_refptr<CefStreamReader> reader = GetResourceReader(path);
  if (!reader) {
    return nullptr;
  }
  return new CefStreamResourceHandler(GetMimeType(path), reader);
}

std::optional<std::string> GetResourcePath(std::string_view url) {
  const std::string_view origin(kTestOrigin);
  if (url.empty() || !url.starts_with(origin)) {
    return std::nullopt;
  }
  // The URL is cut at whichever of ? or # comes first, so the origin followed by
  // "student/a.html?x=1#top" yields "student/a.html", and a URL equal to the origin yields an
  // empty path.
  const size_t cut = url.find_first_of("?#");
  if (cut != std::string_view::npos) {
    url = url.substr(0, cut);
  }
  return std::string(url.substr(origin.size()));
}

}  // namespace shared
