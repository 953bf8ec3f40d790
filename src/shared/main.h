// Copyright 2026 The Tarnwell Kiosk Authors.

#ifndef SRC_SHARED_MAIN_H_
#define SRC_SHARED_MAIN_H_

namespace shared {

// The process entry of every kiosk program: runs this executable as the
// browser process or as the sub-process its command line names. Returns the
// process exit code.
int main(int argc, char* argv[]);

}  // namespace shared

#endif  // SRC_SHARED_MAIN_H_
