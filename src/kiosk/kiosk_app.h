// Copyright 2026 The Tarnwell Kiosk Authors.

#ifndef SRC_KIOSK_KIOSK_APP_H_
#define SRC_KIOSK_KIOSK_APP_H_

// Xlib's connection type, declared as Xlib does without its macros.
typedef struct _XDisplay Display;

// What the window-event listener asks of the browser-process application.
// The application is freed through CEF's reference counting, never through
// this interface.
class KioskApp {
 public:
  // The X display of the kiosk window; null until CEF's context is ready.
  // Called from the listener thread.
  virtual Display* GetDisplay() = 0;

 protected:
  ~KioskApp() = default;
};

#endif  // SRC_KIOSK_KIOSK_APP_H_
