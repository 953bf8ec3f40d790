/*
 * Runs the process entry points as a small state machine over g_state. CefInitialize moves it from
 * kNone to kInitialized once, and CefShutdown moves it from kInitialized to kShutDown once, so
 * neither can run twice. CefExecuteProcess and CefInitialize both build the read-only global
 * command line, let the app edit it, configure logging and start threads, then call the engine
 * through Hooks, which tests may replace.
 */
#include "runtime/core/context.h"

#include <atomic>
#include <mutex>

#include "include/base/cef_logging.h"
#include "runtime/core/command_line.h"
#include "runtime/core/logging.h"
#include "runtime/core/threads.h"
#include "runtime/engine/engine.h"

namespace runtime::core {

namespace {

enum class State { kNone, kInitialized, kShutDown };

std::atomic<State> g_state{State::kNone};
std::atomic<int> g_exit_code{0};

// Allocated on the heap and never freed, so it outlives static destruction. It defaults to the
// engine's own functions.
EngineHooks& Hooks() {
  static EngineHooks* hooks =
      new EngineHooks{&runtime::engine::Start, &runtime::engine::Stop,
                      &runtime::engine::ExecuteSubProcess};
  return *hooks;
}

// Lets |app| adjust |command_line| for |process_type|.
void ProcessCommandLine(CefRefPtr<CefApp> app,
                        const std::string& process_type,
                        CefRefPtr<CommandLineImpl> command_line) {
  if (!app) {
    return;
  }
  // The line is writable only during the app's callback and is made read-only again right after.
  command_line->SetReadOnly(false);
  app->OnBeforeCommandLineProcessing(process_type, command_line);
  command_line->SetReadOnly(true);
}

}  // namespace

void SetEngineHooksForTesting(EngineHooks hooks) {
  Hooks() = std::move(hooks);
}

bool IsInitialized() {
  return g_state == State::kInitialized;
}

}  // namespace runtime::core

using runtime::core::State;

int CefExecuteProcess(const CefMainArgs& args,
                      CefRefPtr<CefApp> application,
                      void* windows_sandbox_info) {
  CefRefPtr<runtime::core::CommandLineImpl> command_line =
      runtime::core::InitGlobalCommandLine(args.argc, args.argv);
  // The "type" switch names the sub-process kind. With no such switch this is the browser process,
  // and -1 tells the caller to go on to CefInitialize.
  const std::string process_type = command_line->SwitchValueUtf8("type");
  if (process_type.empty()) {
    // The browser process: CefInitialize follows.
    return -1;
  }
  runtime::core::ProcessCommandLine(application, process_type, command_line);
  // A sub-process gets default settings, so only the command-line switches shape its logging.
  runtime::core::ConfigureLogging(
      runtime::core::MakeLogConfig(CefSettings(), command_line));
  runtime::core::StartThreads(/*with_workers=*/false);
  int exit_code = runtime::core::Hooks().execute_sub_process(args, application,
                                                             process_type);
  runtime::core::StopThreads();
  // Any negative code from the engine becomes exit code 1.
  if (exit_code < 0) {
    LOG(ERROR) << "The " << process_type << " process failed";
    exit_code = 1;
  }
  return exit_code;
}

bool CefInitialize(const CefMainArgs& args,
                   const CefSettings& settings,
                   CefRefPtr<CefApp> application,
                   void* windows_sandbox_info) {
  State expected = State::kNone;
  // The atomic exchange makes a second or concurrent call fail, including one made after a failed
  // first start.
  if (!runtime::core::g_state.compare_exchange_strong(expected,
                                                      State::kInitialized)) {
    LOG(ERROR) << "CefInitialize may be called only once";
    return false;
  }
  CefRefPtr<runtime::core::CommandLineImpl> command_line =
      runtime::core::InitGlobalCommandLine(args.argc, args.argv);
  runtime::core::ProcessCommandLine(application, std::string(), command_line);
  runtime::core::ConfigureLogging(
      runtime::core::MakeLogConfig(settings, command_line));
  runtime::core::StartThreads(/*with_workers=*/true);
  if (!runtime::core::Hooks().start(args, settings, application)) {
    runtime::core::StopThreads();
    runtime::core::g_exit_code = 1;
    // A failed start ends in kShutDown, so CefShutdown refuses and CefInitialize cannot be
    // retried; CefGetExitCode then returns 1.
    runtime::core::g_state = State::kShutDown;
    return false;
  }
  return true;
}

int CefGetExitCode() {
  return runtime::core::g_exit_code;
}

void CefShutdown() {
  State expected = State::kInitialized;
  if (!runtime::core::g_state.compare_exchange_strong(expected,
                                                      State::kShutDown)) {
    LOG(ERROR) << "CefShutdown without a successful CefInitialize";
    return;
  }
  // This is only logged; shutdown still goes ahead off the UI thread.
  if (!runtime::core::CurrentlyOn(TID_UI)) {
    LOG(ERROR) << "CefShutdown must be called on the UI thread";
  }
  runtime::core::Hooks().stop();
  runtime::core::StopThreads();
}

void CefDoMessageLoopWork() {
  if (!runtime::core::CurrentlyOn(TID_UI)) {
    LOG(ERROR) << "CefDoMessageLoopWork must be called on the UI thread";
    return;
  }
  runtime::core::UiLoop()->RunUntilIdle();
}

void CefRunMessageLoop() {
  if (!runtime::core::CurrentlyOn(TID_UI)) {
    LOG(ERROR) << "CefRunMessageLoop must be called on the UI thread after "
                  "CefInitialize";
    return;
  }
  runtime::core::UiLoop()->Run();
}

// Unlike the two functions above, this one has no thread check.
void CefQuitMessageLoop() {
  runtime::core::UiLoop()->Quit();
}
