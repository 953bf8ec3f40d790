// Browser-process events of the application.

#ifndef CEF_INCLUDE_CEF_BROWSER_PROCESS_HANDLER_H_
#define CEF_INCLUDE_CEF_BROWSER_PROCESS_HANDLER_H_

#include "include/cef_base.h"
#include "include/cef_client.h"
#include "include/cef_command_line.h"
#include "include/cef_preference.h"
#include "include/cef_request_context_handler.h"

// Called on the browser process's UI thread unless noted.
class CefBrowserProcessHandler : public virtual CefBaseRefCounted {
 public:
  virtual void OnRegisterCustomPreferences(
      cef_preferences_type_t type,
      CefRawPtr<CefPreferenceRegistrar> registrar) {}

  // The runtime is ready: browsers may be created.
  virtual void OnContextInitialized() {}

  // Before a child process starts; |command_line| may be changed.
  virtual void OnBeforeChildProcessLaunch(
      CefRefPtr<CefCommandLine> command_line) {}

  // Another start of the program with the same cache folder was made. True
  // when the application handled it; false opens the default window.
  virtual bool OnAlreadyRunningAppRelaunch(
      CefRefPtr<CefCommandLine> command_line,
      const CefString& current_directory) {
    return false;
  }

  // With an external message pump: schedule CefDoMessageLoopWork.
  virtual void OnScheduleMessagePumpWork(int64_t delay_ms) {}

  virtual CefRefPtr<CefClient> GetDefaultClient() { return nullptr; }

  virtual CefRefPtr<CefRequestContextHandler>
  GetDefaultRequestContextHandler() {
    return nullptr;
  }
};

#endif  // CEF_INCLUDE_CEF_BROWSER_PROCESS_HANDLER_H_
