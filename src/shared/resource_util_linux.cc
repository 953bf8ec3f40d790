// Copyright 2026 The Tarnwell Kiosk Authors.

#include <unistd.h>

#include "src/shared/resource_util.h"

namespace shared {

bool GetResourceDir(std::string& dir) {
  char buffer[1024];
  // readlink writes no terminating zero, so only the returned length is copied; "/opt/k/app"
  // becomes "/opt/k/app_files".
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (length <= 0) {
    return false;
  }
  dir.assign(buffer, static_cast<size_t>(length));
  dir += "_files";
  return true;
}

}  // namespace shared
