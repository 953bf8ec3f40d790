// Copyright 2026 The Tarnwell Kiosk Authors.
// The resource folder installed beside the executable, and the kiosk web
// origin whose URLs are served from it.

#ifndef SRC_SHARED_RESOURCE_UTIL_H_
#define SRC_SHARED_RESOURCE_UTIL_H_

#include <optional>
#include <string>
#include <string_view>

#include "include/cef_resource_handler.h"
#include "include/cef_stream.h"

namespace shared {

// The kiosk web application's origin: "https://", its host and a final "/".
extern const char kTestOrigin[];

// The executable's path followed by "_files". False when /proc/self/exe
// cannot be read; |dir| is then left unchanged.
bool GetResourceDir(std::string& dir);

// A reader on the resource file |path| (joined to the folder with one "/"),
// or null when the folder or the file cannot be opened.
scoped_refptr<CefStreamReader> GetResourceReader(std::string_view path);

// Appends the content of the resource file |path| to |out|.
bool GetResourceString(std::string_view path, std::string& out);

// The MIME type for the extension of |path|; "text/html" when none is known.
std::string GetMimeType(std::string_view path);

// A handler that answers a request with the resource file |path|, or null
// when the folder has no such file.
scoped_refptr<CefResourceHandler> GetResourceHandler(std::string_view path);

// The resource path of a URL on the kiosk web origin (query and fragment
// removed, without the leading "/"), or no value for any other URL.
std::optional<std::string> GetResourcePath(std::string_view url);

}  // namespace shared

#endif  // SRC_SHARED_RESOURCE_UTIL_H_
