// The process-level entry points (CefExecuteProcess, CefInitialize,
// CefShutdown, the message loop functions) and the engine they drive.

#ifndef CEF_RUNTIME_CORE_CONTEXT_H_
#define CEF_RUNTIME_CORE_CONTEXT_H_

#include <functional>
#include <string>

#include "include/cef_app.h"

namespace runtime::core {

// The engine functions that the entry points call; by default those of
// runtime/engine/engine.h.
struct EngineHooks {
  std::function<bool(const CefMainArgs&, const CefSettings&, CefRefPtr<CefApp>)>
      start;
  std::function<void()> stop;
  std::function<int(const CefMainArgs&, CefRefPtr<CefApp>, const std::string&)>
      execute_sub_process;
};

// Replaces the engine (tests run the core without a browser).
void SetEngineHooksForTesting(EngineHooks hooks);

// Whether CefInitialize succeeded and CefShutdown has not run yet.
bool IsInitialized();

}  // namespace runtime::core

#endif  // CEF_RUNTIME_CORE_CONTEXT_H_
