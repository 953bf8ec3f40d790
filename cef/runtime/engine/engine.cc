// The Chromium engine: CefInitialize starts Chromium and CefShutdown ends it.

#include "runtime/engine/engine.h"

#include <fcntl.h>

#include <memory>
#include <string>

#include "include/base/cef_logging.h"
#include "include/cef_command_line.h"

#include "runtime/engine/engine_context.h"
#include "runtime/engine/renderer_process.h"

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
                      CefRefPtr<CefApp> app,
                      const std::string& process_type) {
  // Chromium runs its own helper processes; the renderer helper of the page
  // bridge is the only one of ours.
  if (process_type != "renderer") {
    return 0;
  }
  CefRefPtr<CefCommandLine> command_line =
      CefCommandLine::GetGlobalCommandLine();
  int fd = -1;
  if (command_line && command_line->HasSwitch("runtime-channel")) {
    try {
      fd =
          std::stoi(command_line->GetSwitchValue("runtime-channel").ToString());
    } catch (...) {
      fd = -1;
    }
  }
  if (fd < 0 || fcntl(fd, F_GETFD) < 0) {
    LOG(ERROR) << "The renderer helper has no channel to the browser process";
    return 1;
  }
  RendererProcess renderer(fd, app);
  return renderer.Run();
}

}  // namespace runtime::engine
