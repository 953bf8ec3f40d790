// The application object and the process-level entry points.

#ifndef CEF_INCLUDE_CEF_APP_H_
#define CEF_INCLUDE_CEF_APP_H_

#include "include/cef_base.h"
#include "include/cef_browser_process_handler.h"
#include "include/cef_command_line.h"
#include "include/cef_render_process_handler.h"
#include "include/cef_scheme.h"

class CefApp;

// Runs a sub-process. Returns -1 in the browser process (go on with
// CefInitialize); in a sub-process it runs the process to its end and
// returns its exit code (0 or more).
int CefExecuteProcess(const CefMainArgs& args,
                      CefRefPtr<CefApp> application,
                      void* windows_sandbox_info);

// Initialises the browser process on the calling (main) thread. False when
// the runtime could not start.
bool CefInitialize(const CefMainArgs& args,
                   const CefSettings& settings,
                   CefRefPtr<CefApp> application,
                   void* windows_sandbox_info);

// The exit code that a failed CefInitialize left; 0 otherwise.
int CefGetExitCode();

// Shuts the browser process down; call on the main thread after the message
// loop has returned.
void CefShutdown();

// Runs one pass of the message loop without blocking.
void CefDoMessageLoopWork();

// Runs the message loop on the main thread until CefQuitMessageLoop.
void CefRunMessageLoop();

// Makes CefRunMessageLoop return.
void CefQuitMessageLoop();

// The application's handlers for process-level events.
class CefApp : public virtual CefBaseRefCounted {
 public:
  // Lets the application change the command line before the runtime reads
  // it. |process_type| is empty in the browser process.
  virtual void OnBeforeCommandLineProcessing(
      const CefString& process_type,
      CefRefPtr<CefCommandLine> command_line) {}

  virtual CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() {
    return nullptr;
  }

  virtual CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() {
    return nullptr;
  }
};

#endif  // CEF_INCLUDE_CEF_APP_H_
