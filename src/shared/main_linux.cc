// Copyright 2026 The Tarnwell Kiosk Authors.
//
// The process entry of the kiosk programs. The lockdown program builds it
// with KIOSK_WINDOW_LISTENER=1, which adds the window-event listener thread
// that keeps the input focus on the kiosk window and the window on top.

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
#include <chrono>
#include <future>
#include <optional>

#include "src/kiosk/common/linux/focus_keeper.h"
#include "src/kiosk/common/linux/window_focus.h"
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

// The longest wait on the connection, so that the stop flag is seen soon.
constexpr std::chrono::milliseconds kMaxWait{100};

using kiosk::FocusKeeper;

FocusKeeper::Event KioskWindowEvent(const XEvent& event) {
  switch (event.type) {
    case FocusIn:
      return FocusKeeper::Event::kFocusIn;
    case FocusOut:
      return FocusKeeper::Event::kFocusOut;
    case DestroyNotify:
      return FocusKeeper::Event::kDestroyed;
    default:
      return FocusKeeper::Event::kOtherOfWindow;
  }
}

// Waits until the connection has an event to read, at most until |deadline|.
void WaitForEvents(Display* display, FocusKeeper::Clock::time_point deadline) {
  if (XQLength(display) > 0) {
    return;
  }
  const auto wait = std::chrono::duration_cast<std::chrono::microseconds>(
      deadline - FocusKeeper::Clock::now());
  if (wait.count() <= 0) {
    return;
  }
  const int fd = XConnectionNumber(display);
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(fd, &readable);
  timeval timeout{static_cast<time_t>(wait.count() / 1000000),
                  static_cast<suseconds_t>(wait.count() % 1000000)};
  select(fd + 1, &readable, nullptr, nullptr, &timeout);
}

// Keeps the input focus on the kiosk window, with the kiosk window above
// every other window: the decisions are FocusKeeper's, the X requests
// WindowFocus's. Ends at the stop flag or at the window's DestroyNotify.
void ListenWindowEvents(KioskApp* app) {
  std::optional<kiosk::WindowFocus> desktop;
  FocusKeeper keeper;
  // The kiosk window, known from its first event.
  Window kiosk_window = 0;
  while (true) {
    if (g_listen_events_should_exit.load()) {
      return;
    }
    Display* display = app ? app->GetDisplay() : nullptr;
    if (!display) {
      SleepMilliseconds(50);
      continue;
    }
    if (!desktop) {
      desktop.emplace(display);
    }

    FocusKeeper::Clock::time_point deadline =
        FocusKeeper::Clock::now() + kMaxWait;
    if (keeper.look_again_at() && *keeper.look_again_at() < deadline) {
      deadline = *keeper.look_again_at();
    }
    WaitForEvents(display, deadline);

    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      FocusKeeper::Action action = FocusKeeper::Action::kNone;
      const auto now = FocusKeeper::Clock::now();
      if (event.xany.window == desktop->root()) {
        if (desktop->IsDesktopChange(event)) {
          action = keeper.OnEvent(FocusKeeper::Event::kDesktopChanged, now);
        }
      } else if (!desktop->IsOwnEvent(event)) {
        kiosk_window = event.xany.window;
        action = keeper.OnEvent(KioskWindowEvent(event), now);
      }
      if (action == FocusKeeper::Action::kStop) {
        return;
      }
      if (action == FocusKeeper::Action::kTakeBack) {
        desktop->TakeBack(kiosk_window);
      }
    }

    const auto now = FocusKeeper::Clock::now();
    if (keeper.look_again_at() && *keeper.look_again_at() <= now) {
      // Before the kiosk window has shown itself there is nothing to keep.
      const bool has_focus = !kiosk_window || desktop->HasFocus(kiosk_window);
      const bool on_top = !kiosk_window || desktop->IsOnTop(kiosk_window);
      if (keeper.OnLookedAgain(has_focus, on_top, now) ==
          FocusKeeper::Action::kTakeBack) {
        desktop->TakeBack(kiosk_window);
      }
    }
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
