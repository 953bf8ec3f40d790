// Copyright 2026 The Tarnwell Kiosk Authors.

#ifndef SRC_KIOSK_KIOSK_APP_H_
#define SRC_KIOSK_KIOSK_APP_H_

// Xlib's connection type, declared as Xlib does without its macros.
typedef struct _XDisplay Display;

// What the window-event listener asks of the browser-process application.
class KioskApp {
 public:
  virtual ~KioskApp() = default;

  // The X display of the kiosk window; null until CEF's context is ready.
  // Called from the listener thread.
  virtual Display* GetDisplay() = 0;
};

#endif  // SRC_KIOSK_KIOSK_APP_H_
