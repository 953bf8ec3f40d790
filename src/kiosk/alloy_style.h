// Copyright 2026 The Tarnwell Kiosk Authors.

#ifndef SRC_KIOSK_ALLOY_STYLE_H_
#define SRC_KIOSK_ALLOY_STYLE_H_

namespace shared {

// Whether CEF's global command line has the switch "use-alloy-style". The
// first answer is kept for the life of the process. Asked on the UI thread.
bool IsAlloyStyleEnabled();

}  // namespace shared

#endif  // SRC_KIOSK_ALLOY_STYLE_H_
