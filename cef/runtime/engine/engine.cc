// The Chromium engine: CefInitialize starts Chromium and CefShutdown ends it.

#include "runtime/engine/engine.h"

#include <memory>

#include "runtime/engine/engine_context.h"

namespace runtime::engine {

namespace {
std::unique_ptr<Context>& TheContext() {
  static std::unique_ptr<Context> context;
  return context;
}
}  // namespace

bool Start(const CefMainArgs& args,
           const CefSettings& settings,
           CefRefPtr<CefApp> app) {
  auto& context = TheContext();
  if (context) {
    return false;
  }
  context = std::make_unique<Context>();
  if (!context->Start(args, settings, app)) {
    context->Stop();
    // Kept, not deleted: tasks posted during the failed start may still
    // hold a pointer to it.
    context.release();
    return false;
  }
  return true;
}

void Stop() {
  auto& context = TheContext();
  if (!context) {
    return;
  }
  context->Stop();
  // Objects released after shutdown (browsers held by the application,
  // tasks still queued) may look at the context: it is never freed.
  context.release();
}

int ExecuteSubProcess(const CefMainArgs& /*args*/,
                      CefRefPtr<CefApp> /*app*/,
                      const std::string& /*process_type*/) {
  // Chromium runs its own helper processes; the renderer helper of the page
  // bridge is the only one of ours.
  return 0;
}

}  // namespace runtime::engine
