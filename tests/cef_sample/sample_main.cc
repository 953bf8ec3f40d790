// The entry point of the sample, as in CEF's own samples.

#include "include/base/cef_logging.h"
#include "include/cef_command_line.h"
#include "tests/cef_sample/sample_app.h"

NO_STACK_PROTECTOR
int main(int argc, char* argv[]) {
  CefMainArgs main_args(argc, argv);
  CefRefPtr<sample::SampleApp> app = new sample::SampleApp();
  // A helper process (--type=renderer) runs here and returns.
  const int exit_code = CefExecuteProcess(main_args, app, nullptr);
  if (exit_code >= 0) {
    return exit_code;
  }

  CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
  command_line->InitFromArgv(argc, argv);
  CefSettings settings;
  settings.no_sandbox = true;
  // OnUncaughtException is called, with this many stack frames.
  settings.uncaught_exception_stack_size = 10;
  const std::string cache = command_line->GetSwitchValue("cache");
  CefString(&settings.cache_path) = cache;
  CefString(&settings.log_file) = cache + "/sample.log";
  if (!CefInitialize(main_args, settings, app, nullptr)) {
    LOG(ERROR) << "CefInitialize failed";
    return CefGetExitCode();
  }
  CefRunMessageLoop();
  CefShutdown();
  return 0;
}
