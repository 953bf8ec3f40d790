// The browser engine behind the runtime core. The core calls these three
// functions; the engine that is linked in (engine_none.cc, or the Chromium
// engine that replaces it) defines them.

#ifndef CEF_RUNTIME_ENGINE_ENGINE_H_
#define CEF_RUNTIME_ENGINE_ENGINE_H_

#include <string>

#include "include/cef_app.h"

namespace runtime::engine {

// Called by CefInitialize on the main thread once the command line,
// logging and the runtime threads are set up. Starts the engine; the engine
// calls CefBrowserProcessHandler::OnContextInitialized on the UI thread when
// it is ready. False makes CefInitialize fail.
bool Start(const CefMainArgs& args,
           const CefSettings& settings,
           CefRefPtr<CefApp> app);

// Called by CefShutdown on the main thread before the runtime threads stop.
void Stop();

// Called by CefExecuteProcess in a sub-process (|process_type| is the value
// of the "type" switch, never empty). Runs the process to its end and
// returns its exit code (0 or more).
int ExecuteSubProcess(const CefMainArgs& args,
                      CefRefPtr<CefApp> app,
                      const std::string& process_type);

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_ENGINE_H_
