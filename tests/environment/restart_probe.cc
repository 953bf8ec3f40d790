// A program that restarts itself through kiosk::Restart and records what the
// new image received.
//
// Environment (passed on unchanged by the restart):
//   KIOSK_RESTART_PROBE_RECORD       file to write; its absence marks the
//                                    first image
//   KIOSK_RESTART_PROBE_CLEAR_CACHE  "1" restarts with the clear-cache flag
//   KIOSK_RESTART_PROBE_DELETE_SELF  "1" deletes the executable first, so
//                                    the re-execution fails
// The first image writes "first\n" and restarts; should the restart return,
// it appends "returned\n" and exits with 2. The second image appends
// "exe=<its executable>\n", "argc=<n>\n", one "arg=<text>\n" per argument and
// exits with 0.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "src/kiosk/common/linux/kiosk.h"

namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value && std::strcmp(value, "1") == 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  const char* record_path = std::getenv("KIOSK_RESTART_PROBE_RECORD");
  if (!record_path) {
    return 1;
  }
  if (access(record_path, F_OK) == 0) {
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof(self) - 1) < 0) {
      return 1;
    }
    std::ofstream record(record_path, std::ios::app);
    record << "exe=" << self << "\n";
    record << "argc=" << argc << "\n";
    for (int i = 0; i < argc; ++i) {
      record << "arg=" << argv[i] << "\n";
    }
    return 0;
  }

  {
    std::ofstream record(record_path);
    record << "first\n";
  }
  if (IsSet("KIOSK_RESTART_PROBE_DELETE_SELF")) {
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof(self) - 1) > 0) {
      unlink(self);
    }
  }
  kiosk::Restart(IsSet("KIOSK_RESTART_PROBE_CLEAR_CACHE"));
  std::ofstream record(record_path, std::ios::app);
  record << "returned\n";
  return 2;
}
