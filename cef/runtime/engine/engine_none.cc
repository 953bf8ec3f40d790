// An engine without a browser: the context is "initialized" at once and no
// sub-process does any work. Stands in until a real engine is linked.

#include "include/base/cef_bind.h"
#include "include/wrapper/cef_closure_task.h"
#include "runtime/engine/engine.h"

namespace runtime::engine {

namespace {

void NotifyContextInitialized(CefRefPtr<CefApp> app) {
  CefRefPtr<CefBrowserProcessHandler> handler =
      app ? app->GetBrowserProcessHandler() : nullptr;
  if (handler) {
    handler->OnContextInitialized();
  }
}

}  // namespace

bool Start(const CefMainArgs& args,
           const CefSettings& settings,
           CefRefPtr<CefApp> app) {
  CefPostTask(TID_UI, base::BindOnce(&NotifyContextInitialized, app));
  return true;
}

void Stop() {}

int ExecuteSubProcess(const CefMainArgs& args,
                      CefRefPtr<CefApp> app,
                      const std::string& process_type) {
  return 0;
}

}  // namespace runtime::engine
