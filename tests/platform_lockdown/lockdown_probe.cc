// Runs the desktop key-binding lockdown the way the kiosk's browser process
// does, for the lockdown tests:
//   lockdown_probe exit        start-up, then return from main
//   lockdown_probe close-exit  start-up, the close of the main window, then
//                              return from main
//   lockdown_probe wait        start-up, print "ready", then wait until a
//                              signal ends the process

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "include/cef_app.h"
#include "src/kiosk/common/linux/kiosk.h"

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: lockdown_probe exit|close-exit|wait\n");
    return 2;
  }
  const char* mode = argv[1];
  CefMainArgs args(argc, argv);
  kiosk::InitializePlatform(args);

  if (std::strcmp(mode, "close-exit") == 0) {
    kiosk::UninitializePlatform(nullptr);
  } else if (std::strcmp(mode, "wait") == 0) {
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
      pause();
    }
  }
  return 0;
}
