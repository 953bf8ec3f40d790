// Copyright 2026 The Tarnwell Kiosk Authors.
//
// The process entry of the kiosk programs. The lockdown program builds it
// with KIOSK_WINDOW_LISTENER=1, which adds the window-event listener thread
// that keeps the input focus on the kiosk window.

#include <X11/Xlib.h>

#include "include/base/cef_logging.h"
#include "include/cef_app.h"
#include "src/shared/app_factory.h"
#include "src/shared/client_manager.h"
#include "src/shared/client_util.h"
#include "src/shared/main.h"
#include "src/shared/main_util.h"

#if KIOSK_WINDOW_LISTENER
#include <sys/select.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <future>

#include "src/kiosk/kiosk_app.h"
#endif

namespace shared {

namespace {

int XErrorHandlerImpl(Display* display, XErrorEvent* event) {
  return shared::XErrorHandlerImpl(display, event);
}

int XIOErrorHandlerImpl(Display* /*display*/) {
  return 0;
}

// The handlers of this file; called from here, where their names are not
// ambiguous with the library's exported error handler.
void InstallXHandlers() {
  XSetErrorHandler(XErrorHandlerImpl);
  XSetIOErrorHandler(XIOErrorHandlerImpl);
}

#if KIOSK_WINDOW_LISTENER

// Set once by the main thread after the message loop; read by the listener.
std::atomic<bool> g_listen_events_should_exit{false};

// Sleeps for |ms| milliseconds, resuming after a signal for the time left.
void SleepMilliseconds(long ms) {
  timespec remaining{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&remaining, &remaining) == -1 && errno == EINTR) {
  }
}

// Gives the focus back to the kiosk window whenever it loses it, except for
// one FocusOut that follows a FocusIn directly. Ends at the stop flag or at
// the window's DestroyNotify.
void ListenWindowEvents(KioskApp* app) {
  int previous_type = 0;
  bool tolerate_focus_out = true;
  while (true) {
    if (g_listen_events_should_exit.load()) {
      return;
    }
    Display* display = app ? app->GetDisplay() : nullptr;
    if (!display) {
      SleepMilliseconds(50);
      continue;
    }

    const int fd = XConnectionNumber(display);
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    timeval timeout{0, 100 * 1000};
    if (select(fd + 1, &readable, nullptr, nullptr, &timeout) <= 0) {
      continue;
    }
    if (!XPending(display)) {
      continue;
    }

    XEvent event;
    XNextEvent(display, &event);
    if (event.type == DestroyNotify) {
      return;
    }
    if (event.type == FocusOut) {
      if (previous_type == FocusIn && tolerate_focus_out) {
        tolerate_focus_out = false;
        continue;
      }
      XSetInputFocus(display, event.xfocus.window, RevertToParent, CurrentTime);
      XRaiseWindow(display, event.xfocus.window);
      XFlush(display);
    }
    tolerate_focus_out = true;
    previous_type = event.type;
  }
}

#endif  // KIOSK_WINDOW_LISTENER

}  // namespace

int main(int argc, char* argv[]) {
  XInitThreads();

  CefMainArgs main_args(argc, argv);
  scoped_refptr<CefCommandLine> command_line = CreateCommandLine(main_args);
  const ProcessType type = GetProcessType(command_line);

  scoped_refptr<CefApp> app;
  switch (type) {
    case Browser:
      app = CreateBrowserProcessApp(main_args);
      break;
    case Renderer:
      app = CreateRendererProcessApp();
      break;
    case Other:
      app = CreateOtherProcessApp();
      break;
  }

  const int exit_code = CefExecuteProcess(main_args, app, nullptr);
  if (exit_code >= 0) {
    // A sub-process: its work is done.
    return exit_code;
  }

  InstallXHandlers();

  ClientManager manager;
  CefStructBase<CefSettingsTraits> settings = CreateBrowserProcessAppSettings();

#if KIOSK_WINDOW_LISTENER
  KioskApp* kiosk_app = dynamic_cast<KioskApp*>(app.get());
  SleepMilliseconds(50);
  std::future<void> listener =
      std::async(std::launch::async, ListenWindowEvents, kiosk_app);
  SleepMilliseconds(50);
#endif

  int result = 1;
  if (CefInitialize(main_args, settings, app, nullptr)) {
    CefRunMessageLoop();
#if KIOSK_WINDOW_LISTENER
    g_listen_events_should_exit.exchange(true);
    listener.wait();
#endif
    CefShutdown();
    result = 0;
  } else {
#if KIOSK_WINDOW_LISTENER
    g_listen_events_should_exit.exchange(true);
    listener.wait();
#endif
  }
  return result;
}

}  // namespace shared
