// Copyright 2026 The Tarnwell Kiosk Authors.
//
// Asks the resource-folder functions about the folder beside this
// executable. The tests copy it to a folder of their own first.
//
//   resource_probe dir
//   resource_probe string <path> <times>   (GetResourceString, repeated)
//   resource_probe reader <path>           (GetResourceReader, read to end)
//   resource_probe handler <path>          (GetResourceHandler)

#include <cstdio>
#include <cstdlib>
#include <string>

#include "src/shared/resource_util.h"

int main(int argc, char* argv[]) {
  if (argc < 2) {
    return 2;
  }
  const std::string command = argv[1];
  const std::string path = argc > 2 ? argv[2] : "";
  std::string out;
  if (command == "dir") {
    if (!shared::GetResourceDir(out)) {
      out = "<none>";
    }
  } else if (command == "string") {
    const int times = argc > 3 ? atoi(argv[3]) : 1;
    for (int i = 0; i < times; ++i) {
      if (!shared::GetResourceString(path, out)) {
        out += "<false>";
      }
    }
  } else if (command == "reader") {
    scoped_refptr<CefStreamReader> reader = shared::GetResourceReader(path);
    if (!reader) {
      out = "<null>";
    } else {
      char buffer[4096];
      size_t read = 0;
      while ((read = reader->Read(buffer, 1, sizeof(buffer))) > 0) {
        out.append(buffer, read);
      }
    }
  } else if (command == "handler") {
    out = shared::GetResourceHandler(path) ? "<handler>" : "<null>";
  } else {
    return 2;
  }
  fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
