// Runs the desktop key-binding lockdown the way the kiosk's browser process
// does, for the lockdown tests:
//   lockdown_probe exit        start-up, then return from main
//   lockdown_probe close-exit  start-up, the close of the main window, then
//                              return from main at once (marked "closed" in
//                              the fake gsettings' call log)
//   lockdown_probe wait        start-up, print "ready", then wait until a
//                              signal ends the process
//   lockdown_probe early       start start-up, print "started" at once
//                              (the lockdown goes on meanwhile), then wait
//                              until a signal ends the process
//   lockdown_probe closing     start-up, start the close of the main
//                              window, print "closing" at once (the restore
//                              goes on meanwhile), then wait until a signal
//                              ends the process
//   lockdown_probe failed-restart
//                              start-up, a restart whose re-execution fails
//                              (the probe deletes its own executable first;
//                              run a copy; marked "restart returned"), the
//                              close of the main window, then return from
//                              main

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "include/cef_app.h"
#include "src/kiosk/common/linux/kiosk.h"

namespace {

// Adds a line to the call log of the tests' fake gsettings, when there is
// one, so that the calls before and after a step can be told apart.
void Mark(const char* step) {
  if (const char* log = std::getenv("FAKE_LOG")) {
    if (FILE* file = std::fopen(log, "a")) {
      std::fprintf(file, "%s\n", step);
      std::fclose(file);
    }
  }
}

// Prints |line|, then waits until a signal ends the process.
[[noreturn]] void WaitForSignal(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
  for (;;) {
    pause();
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr,
                 "usage: lockdown_probe "
                 "exit|close-exit|wait|early|closing|failed-restart\n");
    return 2;
  }
  const char* mode = argv[1];
  CefMainArgs args(argc, argv);
  kiosk::InitializePlatform(args);
  if (std::strcmp(mode, "early") == 0) {
    WaitForSignal("started");
  }
  // As the kiosk does before its window is created.
  kiosk::WaitForPlatform();

  if (std::strcmp(mode, "close-exit") == 0) {
    // Returns while the restore goes on; the exit handler waits for it.
    kiosk::UninitializePlatform(nullptr);
    Mark("closed");
  } else if (std::strcmp(mode, "closing") == 0) {
    kiosk::UninitializePlatform(nullptr);
    WaitForSignal("closing");
  } else if (std::strcmp(mode, "failed-restart") == 0) {
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof(self) - 1) <= 0 ||
        unlink(self) != 0) {
      return 3;
    }
    kiosk::Restart(false);
    Mark("restart returned");
    kiosk::UninitializePlatform(nullptr);
  } else if (std::strcmp(mode, "wait") == 0) {
    WaitForSignal("ready");
  }
  return 0;
}
