// Copyright 2026 The Tarnwell Kiosk Authors.

#include <cstdio>
#include <memory>

#include "src/shared/resource_util.h"

namespace shared {

namespace {

struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};
using ScopedFile = std::unique_ptr<FILE, FileCloser>;

// Appends the whole file to |out|. A read error counts as the end of the
// file.
bool ReadFileToString(const char* file, std::string& out) {
  ScopedFile stream(fopen(file, "rb"));
  if (!stream) {
    return false;
  }
  constexpr size_t kBufferSize = 1 << 16;
  auto buffer = std::make_unique<char[]>(kBufferSize);
  size_t read = 0;
  while ((read = fread(buffer.get(), 1, kBufferSize, stream.get())) > 0) {
    out.append(buffer.get(), read);
  }
  return true;
}

// The full path of the resource |path|, or no value without a folder.
std::optional<std::string> GetResourceFilePath(std::string_view path) {
  std::string dir;
  if (!GetResourceDir(dir)) {
    return std::nullopt;
  }
  return dir + "/" + std::string(path);
}

}  // namespace

scoped_refptr<CefStreamReader> GetResourceReader(std::string_view path) {
  const std::optional<std::string> file = GetResourceFilePath(path);
  if (!file) {
    return nullptr;
  }
  if (!ScopedFile(fopen(file->c_str(), "rb"))) {
    return nullptr;
  }
  return CefStreamReader::CreateForFile(*file);
}

bool GetResourceString(std::string_view path, std::string& out) {
  const std::optional<std::string> file = GetResourceFilePath(path);
  if (!file) {
    return false;
  }
  return ReadFileToString(file->c_str(), out);
}

}  // namespace shared
