/*
 * Runs the Chromium engine for the runtime. Start launches Chromium with a DevTools pipe, builds
 * the DevTools client and the parts that share it, watches the pipe, X display and relaunch
 * descriptors, and then sends the browser-level commands. Each pipe message is read by
 * OnPipeReadable and passed to DevToolsClient::Dispatch, and events come back through OnEvent.
 * OnEvent routes session events to the browser bound to that session and browser-level events to
 * the fetch router, zoom controller, windows and target manager. Tasks and callbacks capture
 * run_.Watch() and check running(), so they do nothing once Stop has called run_.End().
 */
#include "runtime/engine/engine_context.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "include/base/cef_logging.h"
#include "include/cef_command_line.h"
#include "include/cef_life_span_handler.h"
#include "runtime/engine/app_windows.h"
#include "runtime/engine/chromium_arguments.h"
#include "runtime/engine/close_sequencer.h"
#include "runtime/engine/context_menu_probe.h"
#include "runtime/engine/devtools_pipe.h"
#include "runtime/engine/fd_watch.h"
#include "runtime/engine/fetch_router.h"
#include "runtime/engine/file_dialogs.h"
#include "runtime/engine/json_fields.h"
#include "runtime/engine/key_filters.h"
#include "runtime/engine/load_tracker.h"
#include "runtime/engine/page_bridge.h"
#include "runtime/engine/page_fullscreen.h"
#include "runtime/engine/profile_prefs.h"
#include "runtime/engine/target_manager.h"
#include "runtime/engine/task_util.h"
#include "runtime/engine/views_impl.h"
#include "runtime/engine/zoom_controller.h"

namespace runtime::engine {

using nlohmann::json;

namespace {

// Set near the end of a successful Start and cleared early in Stop, so Get returns null while the
// parts are being built or torn down.
std::atomic<Context*> g_context{nullptr};

// Delay before the fallback in InitializeBrowserLevel calls OnReady when readiness has not been
// reached.
constexpr int kReadyWaitMs = 20000;

// A cef_string_t with no buffer gives an empty string.
std::string SettingText(const cef_string_t& value) {
  return value.str ? CefString(value.str, value.length, false).ToString()
                   : std::string();
}

// The name X windows of the program are known by: its file name.
std::string ProgramName(const CefMainArgs& args) {
  // Examples: "/opt/app/bin/viewer" gives "viewer". A missing argv[0], or a path whose filename is
  // empty such as "dir/", gives the "cef-runtime" fallback.
  std::string name =
      args.argc > 0 && args.argv && args.argv[0] ? args.argv[0] : "";
  name = std::filesystem::path(name).filename().string();
  return name.empty() ? "cef-runtime" : name;
}

}  // namespace

Context* Context::Get() {
  return g_context.load();
}

Context::Context() = default;

Context::~Context() = default;

// ------------------------------------------------------------ start, stop

bool Context::Start(const CefMainArgs& args,
                    const CefSettings& settings,
                    CefRefPtr<CefApp> app) {
  app_ = app;
  const std::string log_file = SettingText(settings.log_file);
  program_name_ = ProgramName(args);
  // If the cache cannot be opened, Start fails before any Chromium process is launched.
  if (!cache_.Open(args, settings)) {
    return false;
  }

  // A write to Chromium after it died must fail, not kill us.
  signal(SIGPIPE, SIG_IGN);

  // Without permission, print or download handlers, prompts, device
  // choosers, print preview and download prompts never show.
  if (std::string error; !WriteProfilePreferences(cache_.path(), &error)) {
    // A failure here is only logged; Chromium still starts, without these preferences.
    LOG(ERROR) << "Cannot write Chromium's profile preferences: " << error;
  }

  const std::string executable = ChromiumExecutable();
  chromium_ = std::make_unique<ChromiumProcess>();
  std::string error;
  // Chromium is started on the placeholder URL, and its own debug log is kept in the cache folder.
  if (!chromium_->Launch(
          executable,
          ChromiumArguments(cache_.path(), program_name_, kPlaceholderUrl),
          ChromiumEnvironment(cache_.path()),
          cache_.path() + "/chromium_debug.log", &error)) {
    LOG(ERROR) << "Cannot start Chromium: " << error;
    // chromium_ is reset, so the Stop that follows a failed Start has no process to terminate.
    chromium_.reset();
    return false;
  }
  LOG(INFO) << "Chromium started, pid " << chromium_->pid();

  // The handler is set before the pipe is watched, so no event can be dispatched without it.
  devtools_ = std::make_shared<DevToolsClient>(chromium_->pipe());
  devtools_->SetEventHandler([this](const std::string& method,
                                    const json& params,
                                    const std::string& session_id) {
    OnEvent(method, params, session_id);
  });
  // CreateParts needs devtools_ to exist, because every part is given it.
  CreateParts();
  // windows_ only exists once CreateParts has run.
  windows_->SetChromium(chromium_->pid(), executable, cache_.path(),
                        program_name_);
  page_bridge_->set_uncaught_exception_stack_size(
      settings.uncaught_exception_stack_size);
  // A missing renderer helper is not fatal; start-up goes on.
  if (!page_bridge_->StartRenderer(log_file)) {
    LOG(ERROR) << "Pages run without the renderer helper";
  }
  // Published only now, once every part exists.
  g_context = this;

  // The replies to the commands sent next arrive through the pipe watch set up here.
  WatchInputs();
  InitializeBrowserLevel();
  return true;
}

std::string Context::ZoomFolder() const {
  return cache_.path() + "/RuntimeZoom";
}

// Construction order matters: targets_ takes references to page_bridge_, loads_ and close_, and
// windows_ takes targets_. The CloseSequencer delegate calls windows_, which is created last; that
// is safe only because the delegate runs after construction.
void Context::CreateParts() {
  fetch_router_ = std::make_unique<FetchRouter>(registry_, devtools_);
  file_dialogs_ = std::make_unique<FileDialogs>(devtools_);
  page_bridge_ = std::make_unique<PageBridge>(
      registry_, devtools_, run_.Watch(),
      PageBridge::Delegate{
          [this](CefRefPtr<BrowserImpl> browser, const std::string& session_id,
                 const std::string& frame_id) {
            AddSession(browser, session_id, frame_id);
          },
          [this](const std::string& session_id) {
            RemoveSession(session_id);
          }});
  loads_ = std::make_unique<LoadTracker>(registry_, run_.Watch());
  keys_ = std::make_unique<KeyFilters>(run_.Tie(&registry_), *page_bridge_,
                                       run_.Watch());
  zoom_ =
      std::make_unique<ZoomController>(devtools_, run_.Watch(), ZoomFolder());
  close_ = std::make_unique<CloseSequencer>(
      devtools_, run_.Watch(),
      CloseSequencer::Delegate{
          [this] { return chromium_gone_; },
          [this](CefRefPtr<BrowserImpl> browser) { Unregister(browser); },
          [this](CefRefPtr<BrowserImpl> browser) {
            keys_->Remove(browser->GetIdentifier());
            windows_->Release(browser);
          }});
  targets_ = std::make_unique<TargetManager>(
      devtools_, registry_, *page_bridge_, *loads_, *close_, run_.Watch(),
      TargetManager::Delegate{[this](CefRefPtr<CefClient> client) {
                                // Browsers made for the target manager get an empty URL and are
                                // not windowless.
                                return NewBrowser(client, "", false);
                              },
                              [this](CefRefPtr<BrowserImpl> popup) {
                                windows_->AwaitWindow(popup);
                              },
                              [this](CefRefPtr<BrowserImpl> browser,
                                     const std::string& session_id) {
                                file_dialogs_->PrepareSession(browser,
                                                              session_id);
                              }});
  windows_ = std::make_unique<AppWindows>(
      devtools_, *targets_, run_.Watch(),
      AppWindows::Delegate{
          [this] { return chromium_gone_; },
          [this] {
            // The placeholder's arrival and the Fetch.enable reply (see the callback in
            // InitializeBrowserLevel) each check for the other, so whichever comes second calls
            // OnReady.
            if (fetch_enabled_) {
              OnReady();
            }
          },
          [this](CefRefPtr<BrowserImpl> browser) { BrowserCreated(browser); }});
}

void Context::WatchInputs() {
  // Each watched descriptor is recorded so that Stop can unwatch it.
  WatchFd(chromium_->pipe()->read_fd(), [this] { OnPipeReadable(); });
  watched_fds_.push_back(chromium_->pipe()->read_fd());
  // Without an X display the runtime still runs, but its windows cannot be managed.
  if (windows_->OpenX()) {
    const int x_fd = windows_->x()->fd();
    WatchFd(x_fd, [this] { windows_->OnXReadable(); });
    watched_fds_.push_back(x_fd);
  } else {
    LOG(WARNING) << "Cannot open the X display; windows cannot be managed";
  }
  if (cache_.relaunch_fd() >= 0) {
    WatchFd(cache_.relaunch_fd(), [this] { cache_.OnRelaunchReadable(app_); });
    watched_fds_.push_back(cache_.relaunch_fd());
  }
}

void Context::InitializeBrowserLevel() {
  // Target discovery makes Chromium report targets being created and destroyed as browser-level
  // events, which OnEvent handles.
  devtools_->Send("Target.setDiscoverTargets", {{"discover", true}});
  // No download handler in this runtime: every download is cancelled, as
  // CEF does without a CefDownloadHandler.
  devtools_->Send("Browser.setDownloadBehavior", {{"behavior", "deny"}}, "",
                  [](const DevToolsReply& reply) {
                    if (!reply.ok) {
                      LOG(ERROR)
                          << "Downloads cannot be refused: " << reply.error;
                    }
                  });
  // The "*" pattern at the Request stage pauses every request, and each pause reaches
  // fetch_router_ as Fetch.requestPaused.
  devtools_->Send(
      "Fetch.enable",
      {{"patterns",
        json::array({{{"urlPattern", "*"}, {"requestStage", "Request"}}})}},
      "", [this](const DevToolsReply& reply) {
        if (!reply.ok) {
          LOG(ERROR) << "Request interception is not available: "
                     << reply.error;
        }
        // Set even when Fetch.enable failed, so that readiness is not held up forever.
        fetch_enabled_ = true;
        if (windows_->has_placeholder()) {
          OnReady();
        }
      });
  // Should the app window never be reported, go on without it.
  PostOnDelayed(
      TID_UI,
      [this, run = run_.Watch()] {
        // The fallback does nothing if readiness was already reached, Chromium is gone or the
        // runtime has stopped.
        if (run.running() && !ready_ && !chromium_gone_) {
          LOG(WARNING) << "Chromium's first window did not appear in time";
          OnReady();
        }
      },
      kReadyWaitMs);
}

void Context::OnReady() {
  // ready_ makes OnReady act once, whichever path calls it first: the placeholder, the
  // Fetch.enable reply or the timeout.
  if (ready_ || stopping_ || chromium_gone_) {
    return;
  }
  ready_ = true;
  windows_->StopAwaitingPlaceholder();
  // OnContextInitialized runs in a later UI task rather than inside the caller's stack.
  PostUi([this, run = run_.Watch()] {
    if (run.running()) {
      RunContextInitialized();
    }
  });
}

void Context::RunContextInitialized() {
  // context_initialized_ keeps the application's handler to a single call.
  if (context_initialized_ || chromium_gone_) {
    return;
  }
  context_initialized_ = true;
  if (app_) {
    if (auto handler = app_->GetBrowserProcessHandler()) {
      handler->OnContextInitialized();
    }
  }
  // The unused placeholder is disposed of in a later task, after OnContextInitialized has
  // returned.
  PostUi([this, run = run_.Watch()] {
    if (run.running()) {
      windows_->DisposeUnusedPlaceholder();
    }
  });
}

void Context::Stop() {
  // stopping_ is set first, so OnReady and OnChromiumGone do nothing while the parts are torn
  // down.
  stopping_ = true;
  for (int fd : watched_fds_) {
    UnwatchFd(fd);
  }
  watched_fds_.clear();
  g_context = nullptr;
  // From here on, posted tasks that captured run_.Watch() do nothing.
  run_.End();
  // Stop also runs after a failed Start, so each part is checked for null.
  if (keys_) {
    keys_->Clear();
  }
  if (page_bridge_) {
    page_bridge_->StopRenderer();
  }
  if (chromium_) {
    chromium_->Terminate(3000);
  }
  if (devtools_) {
    // Waiting callbacks are failed only after Chromium has been asked to terminate.
    devtools_->FailPending("the runtime has shut down");
  }
  // TakeAll empties the registry before each browser is destroyed.
  for (auto& browser : registry_.TakeAll()) {
    browser->Destroy();
  }
  if (windows_) {
    windows_->Clear();
  }
  if (zoom_) {
    zoom_->Clear();
  }
  page_bridge_.reset();
  cache_.Close();
  app_ = nullptr;
}

// ------------------------------------------------------------- event input

void Context::OnPipeReadable() {
  // Messages are no longer read once Chromium has been found gone.
  if (!chromium_ || chromium_gone_) {
    return;
  }
  std::vector<std::string> messages;
  auto state = chromium_->pipe()->Read(messages);
  for (const auto& message : messages) {
    VLOG(2) << "DevTools: " << message.substr(0, 400);
    devtools_->Dispatch(message);
    // Handling a message can stop the runtime or find Chromium gone; the rest of this batch is
    // then dropped.
    if (!run_.running() || chromium_gone_) {
      return;
    }
  }
  // A closed pipe is handled only after the messages read in the same call have been dispatched.
  if (state == DevToolsPipe::ReadState::kClosed) {
    OnChromiumGone();
  }
}

void Context::OnEvent(const std::string& method,
                      const json& params,
                      const std::string& session_id) {
  // Session events for a session that is not bound to a browser are dropped.
  if (!session_id.empty()) {
    if (CefRefPtr<BrowserImpl> browser = registry_.ForSession(session_id)) {
      OnSessionEvent(browser, method, params, session_id);
    }
    return;
  }
  if (method == "Fetch.requestPaused") {
    fetch_router_->OnRequestPaused(params);
  } else if (method == "Target.targetCreated") {
    OnTargetCreated(params.value("targetInfo", json::object()));
  } else if (method == "Target.targetDestroyed") {
    // Both the window manager and the target manager are told, since either may be tracking the
    // target.
    const std::string target_id = JsonString(params, "targetId");
    windows_->OnTargetDestroyed(target_id);
    targets_->OnTargetDestroyed(target_id);
  } else if (method == "Target.targetCrashed") {
    targets_->OnTargetCrashed(params);
  } else if (method == "Target.detachedFromTarget") {
    zoom_->OnDetached(JsonString(params, "sessionId"));
  }
  // Target.targetInfoChanged is not followed: titles come from the page
  // itself (see LoadTracker), Chromium does not report their changes there.
}

void Context::OnTargetCreated(const json& info) {
  const std::string target_id = JsonString(info, "targetId");
  // The zoom controller gets the first look, and a true result means it has taken the target.
  if (target_id.empty() || zoom_->OnTargetCreated(info)) {
    return;
  }
  // Only page targets that are not prerenders and do not already belong to a browser go further.
  if (JsonString(info, "type") != "page" ||
      JsonString(info, "subtype") == "prerender" ||
      registry_.ForTarget(target_id)) {
    return;
  }
  // Targets claimed by the window manager never reach the target manager.
  if (windows_->OnTargetCreated(info)) {
    return;
  }
  targets_->OnTargetCreated(info);
}

void Context::OnSessionEvent(CefRefPtr<BrowserImpl> browser,
                             const std::string& method,
                             const json& params,
                             const std::string& session_id) {
  // The page bridge sees each session event first, and a true result ends its handling.
  if (page_bridge_ &&
      page_bridge_->OnSessionEvent(browser, session_id, method, params)) {
    return;
  }
  if (method == "Page.windowOpen") {
    targets_->OnWindowOpen(browser, params);
    return;
  }
  if (method == "Page.fileChooserOpened") {
    file_dialogs_->OnFileChooserOpened(browser, session_id, params);
    return;
  }
  if (method == "Runtime.bindingCalled" &&
      JsonString(params, "name") == kPageFullscreenBinding) {
    windows_->OnPageFullscreenChanged(browser);
    return;
  }
  // Every other session event goes to the load tracker.
  loads_->OnSessionEvent(browser, method, params);
}

void Context::AddSession(CefRefPtr<BrowserImpl> browser,
                         const std::string& session_id,
                         const std::string& frame_id) {
  // The file dialogs are set up for the session before the session is bound to the browser.
  file_dialogs_->PrepareSession(browser, session_id);
  registry_.BindSession(session_id, browser->GetIdentifier());
  if (!frame_id.empty()) {
    registry_.BindFrame(frame_id, browser->GetIdentifier());
  }
}

void Context::RemoveSession(const std::string& session_id) {
  registry_.UnbindSession(session_id);
}

// ----------------------------------------------------------------- browsers

CefRefPtr<BrowserImpl> Context::NewBrowser(CefRefPtr<CefClient> client,
                                           const std::string& url,
                                           bool windowless) {
  // The browser is given only a weak owner pointer, obtained through run_.
  std::weak_ptr<BrowserOwner> owner = run_.Tie<BrowserOwner>(this);
  // The registry picks the id and passes it to the factory, which builds the browser with it.
  return registry_.Add([&](int id) {
    return CefRefPtr<BrowserImpl>(
        new BrowserImpl(id, client, url, windowless, devtools_, owner));
  });
}

CefRefPtr<BrowserImpl> Context::FindBrowser(int id) {
  return registry_.Find(id);
}

void Context::CreateWindowless(CefRefPtr<BrowserImpl> browser) {
  // The view rectangle is set before the creation callbacks run.
  targets_->CreateWindowless(browser, [this, browser] {
    UpdateViewRect(browser);
    BrowserCreated(browser);
  });
}

void Context::CreateInWindow(CefRefPtr<BrowserImpl> browser,
                             CefRefPtr<WindowImpl> window) {
  windows_->CreateInWindow(browser, window);
}

void Context::AddWindow(CefRefPtr<WindowImpl> window) {
  windows_->AddWindow(window);
}

std::weak_ptr<WindowOwner> Context::window_owner() {
  return run_.Tie<WindowOwner>(windows_.get());
}

void Context::BrowserCreated(CefRefPtr<BrowserImpl> browser) {
  // Only a browser still in kCreating goes on, so a second call does nothing.
  if (browser->state() != BrowserImpl::State::kCreating || chromium_gone_) {
    return;
  }
  browser->set_state(BrowserImpl::State::kOpen);
  auto client = browser->client();
  if (auto life_span = client ? client->GetLifeSpanHandler() : nullptr) {
    life_span->OnAfterCreated(browser.get());
  }
  if (BrowserViewImpl* view = browser->view()) {
    if (auto delegate = view->delegate()) {
      delegate->OnBrowserCreated(view, browser.get());
    }
  }
  // A close requested during creation is carried out here, after the client has seen
  // OnAfterCreated.
  if (close_->TakeRequestedClose(browser->GetIdentifier())) {
    close_->CloseBrowser(browser, true);
    return;
  }
  const bool alloy = browser->runtime_style() == CEF_RUNTIME_STYLE_ALLOY;
  const bool no_menu =
      ClientEmptiesContextMenu(browser.get(), browser->client());
  VLOG(1) << "Browser " << browser->GetIdentifier() << ": alloy style " << alloy
          << ", context menu " << (no_menu ? "none" : "default");
  page_bridge_->SetBrowserOptions(browser, alloy, no_menu);
  // Key filters are attached only to browsers that have an X window.
  if (browser->x_window()) {
    keys_->Attach(browser, alloy);
  }
  page_bridge_->BeforeFirstNavigation(
      browser, [this, browser, run = run_.Watch()] {
        if (!run.running() || browser->state() != BrowserImpl::State::kOpen) {
          return;
        }
        loads_->StartFirstNavigation(browser);
      });
}

// Removes the browser from the registry and from each part that keeps per-browser state.
void Context::Unregister(CefRefPtr<BrowserImpl> browser) {
  registry_.Remove(browser->GetIdentifier());
  targets_->Forget(browser->GetIdentifier());
  windows_->Forget(browser);
  loads_->Forget(browser->GetIdentifier());
  if (page_bridge_) {
    page_bridge_->OnBrowserClosed(browser);
  }
}

void Context::OnChromiumGone() {
  // Skipped during Stop, where terminating Chromium is expected.
  if (chromium_gone_ || stopping_) {
    return;
  }
  chromium_gone_ = true;
  LOG(ERROR) << "Chromium has gone away; closing every browser";
  if (chromium_) {
    // The read descriptor is unwatched so that OnPipeReadable is not called again for the dead
    // pipe.
    UnwatchFd(chromium_->pipe()->read_fd());
    chromium_->HasExited();
  }
  // Waiting commands are failed before the browsers are closed.
  devtools_->FailPending("Chromium has gone away");
  keys_->Clear();
  for (auto& browser : registry_.All()) {
    // The second argument is true only for browsers that were open.
    close_->FinishClose(browser, browser->state() == BrowserImpl::State::kOpen);
  }
  // Windows that never got a browser go too.
  windows_->CloseAllWindows();
  // The application's message loop is ended as well.
  CefQuitMessageLoop();
}

// --------------------------------------------------------- host operations

void Context::CloseBrowser(CefRefPtr<BrowserImpl> browser, bool force) {
  close_->CloseBrowser(browser, force);
}

void Context::Focus(CefRefPtr<BrowserImpl> browser) {
  windows_->Focus(browser);
}

void Context::SetZoomLevel(CefRefPtr<BrowserImpl> browser, double level) {
  zoom_->SetZoomLevel(browser, level);
}

bool Context::IsFullscreen(CefRefPtr<BrowserImpl> browser) {
  return windows_->IsFullscreen(browser);
}

void Context::UpdateViewRect(CefRefPtr<BrowserImpl> browser) {
  targets_->UpdateViewRect(browser);
}

void Context::ShowDevTools(CefRefPtr<BrowserImpl> browser) {
  targets_->ShowDevTools(browser);
}

bool Context::EvaluateInFrame(CefRefPtr<BrowserImpl> browser,
                              const std::string& frame_id,
                              const std::string& source) {
  // Returns false once the page bridge has been reset.
  return page_bridge_ &&
         page_bridge_->EvaluateInFrame(browser, frame_id, source);
}

void Context::OverrideNextNavigation(
    const std::string& frame_id,
    const std::string& url,
    FetchRouter::RequestOverride request_override) {
  if (fetch_router_) {
    fetch_router_->OverrideNextNavigation(frame_id, url,
                                          std::move(request_override));
  }
}

void Context::SendProcessMessage(CefRefPtr<BrowserImpl> browser,
                                 const std::string& frame_id,
                                 CefRefPtr<CefProcessMessage> message) {
  if (page_bridge_) {
    page_bridge_->SendProcessMessage(browser, frame_id, message);
  }
}

}  // namespace runtime::engine
