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
  // The runtime is ready: browsers may be created.
  virtual void OnContextInitialized() {}

  // Another start of the program with the same cache folder was made. True
  // when the application handled it; false opens the default window.
  virtual bool OnAlreadyRunningAppRelaunch(
      CefRefPtr<CefCommandLine> command_line,
      const CefString& current_directory) {
    return false;
  }

  virtual CefRefPtr<CefClient> GetDefaultClient() { return nullptr; }

  virtual CefRefPtr<CefRequestContextHandler>
  GetDefaultRequestContextHandler() {
    return nullptr;
  }
};

#endif  // CEF_INCLUDE_CEF_BROWSER_PROCESS_HANDLER_H_
