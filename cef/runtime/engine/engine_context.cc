#include "runtime/engine/engine_context.h"

#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>

#include "include/base/cef_logging.h"
#include "include/cef_command_line.h"
#include "include/cef_keyboard_handler.h"
#include "include/cef_life_span_handler.h"
#include "include/cef_load_handler.h"
#include "include/cef_render_handler.h"
#include "include/cef_request_handler.h"
#include "runtime/engine/context_menu_probe.h"
#include "runtime/engine/devtools_pipe.h"
#include "runtime/engine/fd_watch.h"
#include "runtime/engine/fetch_router.h"
#include "runtime/engine/file_dialogs.h"
#include "runtime/engine/foreign_targets.h"
#include "runtime/engine/json_fields.h"
#include "runtime/engine/net_errors.h"
#include "runtime/engine/page_bridge.h"
#include "runtime/engine/page_fullscreen.h"
#include "runtime/engine/page_key_event.h"
#include "runtime/engine/profile_permissions.h"
#include "runtime/engine/profile_prefs.h"
#include "runtime/engine/task_util.h"
#include "runtime/engine/temp_folders.h"
#include "runtime/engine/views_impl.h"
#include "runtime/engine/zoom_extension.h"
#include "runtime/keys/browser_accelerators.h"
#include "runtime/keys/dom_key_names.h"

namespace runtime::engine {

using nlohmann::json;

namespace {

std::atomic<Context*> g_context{nullptr};

// Switches that only mean something to CEF itself, or that the runtime sets.
constexpr const char* kConsumedSwitches[] = {
    "use-alloy-style",
    "use-native",
    "enable-speech-input",
    "type",
    "user-data-dir",
    "remote-debugging-pipe",
    "app",
    "no-startup-window",
    "single-process",
    "no-zygote",
    "enable-logging",
    "v",
    "lang",
    "disable-gpu-compositing-for-test",
};

constexpr char kPlaceholderUrl[] = "data:text/html,";
// What a browser window shows once its page's renderer has died: nothing,
// and no way to anywhere else.
constexpr char kCrashedPageUrl[] = "about:blank";

// The page's title reaches us through a binding that a script of ours takes
// away from the page before any page script runs. Only the main frame
// reports; an empty title is reported as the URL, as Chromium shows it.
constexpr char kTitleBinding[] = "__cefRuntimeTitle";
constexpr char kTitleScript[] = R"((() => {
  const send = globalThis.__cefRuntimeTitle;
  delete globalThis.__cefRuntimeTitle;
  if (typeof send !== 'function' || window !== window.top) return;
  let last = null;
  const report = () => {
    const title = document.title || location.href;
    if (title !== last) { last = title; send(title); }
  };
  new MutationObserver(report).observe(document, {
    subtree: true, childList: true, characterData: true });
  document.addEventListener('DOMContentLoaded', report);
})();)";
constexpr int kCloseFallbackMs = 5000;
// How long a new app window may take to be mapped and listed by the window
// manager. Windows are claimed as soon as they appear; the bound only matters
// on a machine so busy that mapping takes seconds.
constexpr int kXWindowWaitMs = 30000;
constexpr int kXWindowPollMs = 250;
constexpr int kReadyWaitMs = 20000;

bool IsConsumed(const std::string& name) {
  for (const char* consumed : kConsumedSwitches) {
    if (name == consumed) {
      return true;
    }
  }
  return false;
}

// The name X windows of the program are known by: its file name.
std::string ProgramName(const CefMainArgs& args) {
  std::string name =
      args.argc > 0 && args.argv && args.argv[0] ? args.argv[0] : "";
  name = std::filesystem::path(name).filename().string();
  return name.empty() ? "cef-runtime" : name;
}

bool MakeFolders(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  return std::filesystem::is_directory(path, error);
}

cef_termination_status_t TerminationStatusFor(const std::string& status) {
  if (status == "crashed") {
    return TS_PROCESS_CRASHED;
  }
  if (status == "killed") {
    return TS_PROCESS_WAS_KILLED;
  }
  if (status == "oom") {
    return TS_PROCESS_OOM;
  }
  if (status == "failed to launch") {
    return TS_LAUNCH_FAILED;
  }
  return TS_ABNORMAL_TERMINATION;
}

CefRefPtr<CefLifeSpanHandler> LifeSpan(CefRefPtr<BrowserImpl> browser) {
  auto client = browser->client();
  return client ? client->GetLifeSpanHandler() : nullptr;
}

CefRefPtr<CefLoadHandler> Load(CefRefPtr<BrowserImpl> browser) {
  auto client = browser->client();
  return client ? client->GetLoadHandler() : nullptr;
}

}  // namespace

Context* Context::Get() {
  return g_context.load();
}

std::vector<std::string> Context::ChromiumEnvironment() const {
  // Chromium keeps its crash reports, and whatever it would put in its
  // default profile folder, under the program's cache folder.
  return {"BREAKPAD_DUMP_LOCATION=" + cache_path_ + "/Crash Reports",
          "CHROME_CONFIG_HOME=" + cache_path_ + "/ChromiumConfig"};
}

Context::Context() = default;

Context::~Context() = default;

std::vector<std::string> Context::ChromiumArguments(
    const std::string& app_url) {
  std::vector<std::string> args = {
      "--remote-debugging-pipe",
      "--user-data-dir=" + cache_path_,
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-component-update",
      "--disable-sync",
      "--disable-background-networking",
      "--enable-unsafe-extension-debugging",
      "--ozone-platform=x11",
      "--password-store=basic",
      "--hide-crash-restore-bubble",
      "--disable-auto-reload",
      // Chromium's life is ours to end (CefShutdown), not its last
      // window's.
      "--keep-alive-for-test",
      // The class part of WM_CLASS of Chromium's windows.
      "--class=" + program_name_,
  };
  if (geteuid() == 0) {
    args.push_back("--no-sandbox");
    args.push_back("--test-type");
  }
  if (CefRefPtr<CefCommandLine> command_line =
          CefCommandLine::GetGlobalCommandLine()) {
    CefCommandLine::SwitchMap switches;
    command_line->GetSwitches(switches);
    for (const auto& [name, value] : switches) {
      std::string key = name.ToString();
      if (key.empty() || IsConsumed(key)) {
        continue;
      }
      std::string text = value.ToString();
      args.push_back(text.empty() ? "--" + key : "--" + key + "=" + text);
    }
  }
  args.push_back("--app=" + app_url);
  return args;
}

bool Context::Start(const CefMainArgs& args,
                    const CefSettings& settings,
                    CefRefPtr<CefApp> app) {
  app_ = app;
  cache_path_ = CefString(&settings.cache_path).ToString();
  if (cache_path_.empty()) {
    cache_path_ = CefString(&settings.root_cache_path).ToString();
  }
  program_name_ = ProgramName(args);
  RemoveStaleTempCacheFolders();
  if (cache_path_.empty()) {
    cache_path_ = CreateTempCacheFolder();
    if (cache_path_.empty()) {
      LOG(ERROR) << "Cannot create a temporary cache folder";
      return false;
    }
    owns_cache_path_ = true;
  } else if (!MakeFolders(cache_path_)) {
    LOG(ERROR) << "Cannot create the cache folder " << cache_path_;
    return false;
  }

  if (!owns_cache_path_) {
    std::vector<std::string> argv;
    for (int i = 0; i < args.argc; ++i) {
      argv.push_back(args.argv[i] ? args.argv[i] : "");
    }
    char cwd[4096];
    std::string current_directory = getcwd(cwd, sizeof(cwd)) ? cwd : "";
    single_instance_ = std::make_unique<SingleInstance>();
    switch (single_instance_->Acquire(cache_path_, argv, current_directory)) {
      case SingleInstance::Outcome::kFirst:
        break;
      case SingleInstance::Outcome::kNotified:
        LOG(INFO) << "Another instance runs with this cache folder; it has "
                     "been told about this start";
        single_instance_.reset();
        return false;
      case SingleInstance::Outcome::kFailed:
        LOG(ERROR) << "The cache folder " << cache_path_
                   << " is in use by another instance";
        single_instance_.reset();
        return false;
    }
  }

  // A write to Chromium after it died must fail, not kill us.
  signal(SIGPIPE, SIG_IGN);

  // Without a permission handler, prompts and device choosers never show.
  if (std::string error; !DenyPermissionsInProfile(cache_path_, &error)) {
    LOG(ERROR) << "Cannot deny permission requests: " << error;
  }
  if (!WriteProfilePreferences(cache_path_)) {
    LOG(WARNING) << "Cannot write Chromium's profile preferences; printing "
                    "and download prompts are not switched off";
  }

  const char* executable_override = getenv("CEF_RUNTIME_CHROMIUM");
  const std::string executable = executable_override && *executable_override
                                     ? executable_override
                                     : ChromiumProcess::kDefaultExecutable;
  chromium_ = std::make_unique<ChromiumProcess>();
  std::string error;
  if (!chromium_->Launch(executable, ChromiumArguments(kPlaceholderUrl),
                         ChromiumEnvironment(),
                         cache_path_ + "/chromium_debug.log", &error)) {
    LOG(ERROR) << "Cannot start Chromium: " << error;
    chromium_.reset();
    single_instance_.reset();
    return false;
  }
  LOG(INFO) << "Chromium started, pid " << chromium_->pid();

  devtools_ = std::make_shared<DevToolsClient>(chromium_->pipe());
  devtools_->SetEventHandler([this](const std::string& method,
                                    const json& params,
                                    const std::string& session_id) {
    OnEvent(method, params, session_id);
  });
  fetch_router_ = std::make_unique<FetchRouter>(this, devtools_);
  file_dialogs_ = std::make_unique<FileDialogs>(devtools_);
  page_bridge_ = std::make_unique<PageBridge>(this, devtools_);
  page_bridge_->set_uncaught_exception_stack_size(
      settings.uncaught_exception_stack_size);
  if (!page_bridge_->StartRenderer(CefString(&settings.log_file).ToString())) {
    LOG(ERROR) << "Pages run without the renderer helper";
  }
  g_context = this;

  WatchFd(chromium_->pipe()->read_fd(), [this] { OnPipeReadable(); });
  watched_fds_.push_back(chromium_->pipe()->read_fd());
  if (x_.Open()) {
    x_.SetObserver(XWindows::Observer{[this] { AssignXWindows(); },
                                      [this](XWindowId window) {
                                        for (auto& w : windows_) {
                                          if (w->x_window() == window) {
                                            w->OnIconified();
                                          }
                                        }
                                      },
                                      nullptr,
                                      [this](XWindowId window) {
                                        for (auto& w : windows_) {
                                          if (w->x_window() == window) {
                                            w->OnWmStateChanged();
                                          }
                                        }
                                      }});
    WatchFd(x_.fd(), [this] { OnXReadable(); });
    watched_fds_.push_back(x_.fd());
  } else {
    LOG(WARNING) << "Cannot open the X display; windows cannot be managed";
  }
  if (single_instance_ && single_instance_->listen_fd() >= 0) {
    WatchFd(single_instance_->listen_fd(), [this] { OnRelaunchReadable(); });
    watched_fds_.push_back(single_instance_->listen_fd());
  }

  InitializeBrowserLevel();
  return true;
}

void Context::InitializeBrowserLevel() {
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
  devtools_->Send(
      "Fetch.enable",
      {{"patterns",
        json::array({{{"urlPattern", "*"}, {"requestStage", "Request"}}})}},
      "", [this](const DevToolsReply& reply) {
        if (!reply.ok) {
          LOG(ERROR) << "Request interception is not available: "
                     << reply.error;
        }
        fetch_enabled_ = true;
        if (!placeholder_target_.empty()) {
          OnReady();
        }
      });
  // Should the app window never be reported, go on without it.
  PostOnDelayed(
      TID_UI,
      [this] {
        if (g_context.load() == this && !ready_ && !chromium_gone_) {
          LOG(WARNING) << "Chromium's first window did not appear in time";
          OnReady();
        }
      },
      kReadyWaitMs);
}

void Context::OnReady() {
  if (ready_ || stopping_ || chromium_gone_) {
    return;
  }
  ready_ = true;
  PostUi([this] {
    if (g_context.load() == this) {
      RunContextInitialized();
    }
  });
}

void Context::RunContextInitialized() {
  if (context_initialized_ || chromium_gone_) {
    return;
  }
  context_initialized_ = true;
  if (app_) {
    if (auto handler = app_->GetBrowserProcessHandler()) {
      handler->OnContextInitialized();
    }
  }
  PostUi([this] {
    if (g_context.load() == this) {
      DisposeUnusedPlaceholder();
    }
  });
}

void Context::DisposeUnusedPlaceholder() {
  if (placeholder_claimed_ || placeholder_target_.empty() || chromium_gone_) {
    return;
  }
  // No views window took Chromium's first window: it goes. Chromium stays
  // (--keep-alive-for-test); later views windows get windows of their own.
  placeholder_claimed_ = true;
  devtools_->Send("Target.closeTarget", {{"targetId", placeholder_target_}});
}

void Context::Stop() {
  stopping_ = true;
  for (int fd : watched_fds_) {
    UnwatchFd(fd);
  }
  watched_fds_.clear();
  g_context = nullptr;
  key_grabbers_.clear();
  if (page_bridge_) {
    page_bridge_->StopRenderer();
  }
  if (chromium_) {
    chromium_->Terminate(3000);
  }
  if (devtools_) {
    devtools_->FailPending("the runtime has shut down");
  }
  std::vector<CefRefPtr<BrowserImpl>> browsers;
  {
    std::lock_guard<std::mutex> lock(browsers_mutex_);
    for (auto& [id, browser] : browsers_) {
      browsers.push_back(browser);
    }
    browsers_.clear();
    target_browsers_.clear();
    session_browsers_.clear();
    frame_browsers_.clear();
  }
  for (auto& browser : browsers) {
    browser->Destroy();
  }
  awaiting_x_window_.clear();
  window_markers_.clear();
  windows_.clear();
  zoom_waiting_.clear();
  page_bridge_.reset();
  single_instance_.reset();
  if (owns_cache_path_) {
    std::error_code error;
    std::filesystem::remove_all(cache_path_, error);
  }
  app_ = nullptr;
}

// ------------------------------------------------------------- event input

void Context::OnPipeReadable() {
  if (!chromium_ || chromium_gone_) {
    return;
  }
  std::vector<std::string> messages;
  auto state = chromium_->pipe()->Read(messages);
  for (const auto& message : messages) {
    VLOG(2) << "DevTools: " << message.substr(0, 400);
    devtools_->Dispatch(message);
    if (g_context.load() != this || chromium_gone_) {
      return;
    }
  }
  if (state == DevToolsPipe::ReadState::kClosed) {
    OnChromiumGone();
  }
}

void Context::OnXReadable() {
  if (!x_.ProcessEvents()) {
    LOG(ERROR) << "The X connection of the runtime broke";
    UnwatchFd(x_.fd());
  }
}

void Context::OnRelaunchReadable() {
  SingleInstance::Relaunch relaunch;
  if (!single_instance_ || !single_instance_->AcceptRelaunch(&relaunch)) {
    return;
  }
  LOG(INFO) << "The program was started again with this cache folder";
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
  std::vector<const char*> argv;
  for (const auto& arg : relaunch.argv) {
    argv.push_back(arg.c_str());
  }
  command_line->InitFromArgv(static_cast<int>(argv.size()), argv.data());
  bool handled = false;
  if (app_) {
    if (auto handler = app_->GetBrowserProcessHandler()) {
      handled = handler->OnAlreadyRunningAppRelaunch(
          command_line, relaunch.current_directory);
    }
  }
  if (!handled) {
    LOG(INFO) << "The relaunch was not handled; no window is opened for it";
  }
}

void Context::OnEvent(const std::string& method,
                      const json& params,
                      const std::string& session_id) {
  if (!session_id.empty()) {
    CefRefPtr<BrowserImpl> browser;
    {
      std::lock_guard<std::mutex> lock(browsers_mutex_);
      auto it = session_browsers_.find(session_id);
      if (it != session_browsers_.end()) {
        auto b = browsers_.find(it->second);
        if (b != browsers_.end()) {
          browser = b->second;
        }
      }
    }
    if (browser) {
      OnSessionEvent(browser, method, params, session_id);
    }
    return;
  }
  if (method == "Fetch.requestPaused") {
    fetch_router_->OnRequestPaused(params);
  } else if (method == "Target.targetCreated") {
    OnTargetCreated(params.value("targetInfo", json::object()));
  } else if (method == "Target.targetDestroyed") {
    OnTargetDestroyed(JsonString(params, "targetId"));
  } else if (method == "Target.targetCrashed") {
    OnTargetCrashed(params);
  } else if (method == "Target.targetInfoChanged") {
    OnTargetInfoChanged(params.value("targetInfo", json::object()));
  } else if (method == "Target.detachedFromTarget") {
    std::string session = JsonString(params, "sessionId");
    if (session == zoom_session_) {
      zoom_session_.clear();
    }
  }
}

void Context::OnTargetCreated(const json& info) {
  const std::string type = JsonString(info, "type");
  const std::string target_id = JsonString(info, "targetId");
  const std::string url = JsonString(info, "url");
  if (target_id.empty()) {
    return;
  }
  if (type == "service_worker" && url.starts_with("chrome-extension://") &&
      url.ends_with("/worker.js")) {
    if (zoom_extension_id_.empty() ||
        url.find(zoom_extension_id_) != std::string::npos) {
      AttachZoomWorker(target_id);
    }
    return;
  }
  if (type != "page" || JsonString(info, "subtype") == "prerender") {
    return;
  }
  {
    std::lock_guard<std::mutex> lock(browsers_mutex_);
    if (target_browsers_.count(target_id)) {
      return;
    }
  }
  if (!ready_ && placeholder_target_.empty() && url == kPlaceholderUrl) {
    placeholder_target_ = target_id;
    if (fetch_enabled_) {
      OnReady();
    }
    return;
  }
  for (auto it = window_markers_.begin(); it != window_markers_.end(); ++it) {
    if (url.find(it->first) != std::string::npos) {
      CefRefPtr<BrowserImpl> browser = it->second;
      window_markers_.erase(it);
      ClaimAppWindow(browser, target_id);
      return;
    }
  }
  const std::string opener = JsonString(info, "openerId");
  if (!opener.empty()) {
    CefRefPtr<BrowserImpl> opener_browser;
    {
      std::lock_guard<std::mutex> lock(browsers_mutex_);
      auto it = target_browsers_.find(opener);
      if (it != target_browsers_.end() && browsers_.count(it->second)) {
        opener_browser = browsers_[it->second];
      }
    }
    if (opener_browser) {
      AwaitWindowOpen(opener_browser, info);
      return;
    }
  }
  if (devtools_shown_ && url.starts_with("devtools://")) {
    return;
  }
  CloseForeignTargets(foreign_targets_.Unclaimed(target_id));
}

void Context::CloseForeignTargets(const std::vector<std::string>& targets) {
  for (const std::string& target_id : targets) {
    LOG(WARNING) << "Closing a page that no browser of the program opened ("
                 << target_id << ")";
    devtools_->Send("Target.closeTarget", {{"targetId", target_id}});
  }
}

void Context::AwaitWindowOpen(CefRefPtr<BrowserImpl> opener, const json& info) {
  // Chromium reports the window.open (or link) of the opener and the new
  // target separately, in either order.
  constexpr int kWindowOpenWaitMs = 2000;
  auto& reports = window_opens_[opener->GetIdentifier()];
  if (!reports.empty()) {
    // The report of this target's URL; older ones were of windows that
    // never came (blocked popups).
    auto match = reports.begin();
    const std::string url = JsonString(info, "url");
    for (auto it = reports.begin(); it != reports.end(); ++it) {
      if (it->url == url) {
        match = it;
        break;
      }
    }
    WindowOpen open = std::move(*match);
    reports.erase(reports.begin(), std::next(match));
    OnPopupTarget(opener, info, open);
    return;
  }
  const std::string target_id = JsonString(info, "targetId");
  popups_waiting_[target_id] = {opener->GetIdentifier(), info};
  PostOnDelayed(
      TID_UI,
      [this, target_id] {
        if (g_context.load() != this) {
          return;
        }
        auto it = popups_waiting_.find(target_id);
        if (it == popups_waiting_.end()) {
          return;
        }
        auto [opener_id, info] = std::move(it->second);
        popups_waiting_.erase(it);
        if (auto opener = FindBrowser(opener_id)) {
          LOG(WARNING) << "Chromium did not say how popup " << target_id
                       << " was opened";
          WindowOpen unknown;
          unknown.url = JsonString(info, "url");
          OnPopupTarget(opener, info, unknown);
        }
      },
      kWindowOpenWaitMs);
}

void Context::OnWindowOpen(CefRefPtr<BrowserImpl> opener, const json& params) {
  WindowOpen open = ParseWindowOpen(params);
  for (auto it = popups_waiting_.begin(); it != popups_waiting_.end(); ++it) {
    if (it->second.first == opener->GetIdentifier()) {
      json info = std::move(it->second.second);
      popups_waiting_.erase(it);
      OnPopupTarget(opener, info, open);
      return;
    }
  }
  auto& reports = window_opens_[opener->GetIdentifier()];
  reports.push_back(std::move(open));
  // A report no target follows (a blocked popup) must not pair with a
  // later one.
  while (reports.size() > 8) {
    reports.pop_front();
  }
}

void Context::OnPopupTarget(CefRefPtr<BrowserImpl> opener,
                            const json& info,
                            const WindowOpen& open) {
  const std::string target_id = JsonString(info, "targetId");
  static int next_popup_id = 1;
  CefRefPtr<CefClient> client = opener->client();
  bool cancel = false;
  if (auto life_span = LifeSpan(opener)) {
    CefWindowInfo window_info;
    CefBrowserSettings settings;
    CefRefPtr<CefDictionaryValue> extra_info;
    bool no_javascript_access = false;
    CefRefPtr<CefFrame> frame =
        opener->FindFrame(JsonString(info, "openerFrameId")).get();
    if (!frame) {
      frame = opener->GetMainFrame();
    }
    const std::string url =
        open.url.empty() ? JsonString(info, "url") : open.url;
    cancel = life_span->OnBeforePopup(
        opener.get(), frame, next_popup_id++, url, open.frame_name,
        open.disposition, open.user_gesture, open.features, window_info, client,
        settings, extra_info, &no_javascript_access);
  }
  if (cancel || !client) {
    devtools_->Send("Target.closeTarget", {{"targetId", target_id}});
    return;
  }
  CefRefPtr<BrowserImpl> popup = NewBrowser(client, "", false);
  popup->set_popup(true);
  popup->set_opener_id(opener->GetIdentifier());
  popup->set_runtime_style(opener->runtime_style());
  AttachBrowser(popup, target_id, [this, popup] {
    awaiting_x_window_.push_back(popup);
    AssignXWindows();
  });
}

void Context::OnTargetDestroyed(const std::string& target_id) {
  popups_waiting_.erase(target_id);
  foreign_targets_.Destroyed(target_id);
  if (target_id == placeholder_target_) {
    placeholder_target_.clear();
    placeholder_claimed_ = true;
  }
  CefRefPtr<BrowserImpl> browser;
  {
    std::lock_guard<std::mutex> lock(browsers_mutex_);
    auto it = target_browsers_.find(target_id);
    if (it != target_browsers_.end()) {
      auto b = browsers_.find(it->second);
      if (b != browsers_.end()) {
        browser = b->second;
      }
    }
  }
  if (browser) {
    FinishClose(browser, browser->state() != BrowserImpl::State::kClosing);
  }
}

void Context::OnTargetCrashed(const json& params) {
  CefRefPtr<BrowserImpl> browser;
  {
    std::lock_guard<std::mutex> lock(browsers_mutex_);
    auto it = target_browsers_.find(JsonString(params, "targetId"));
    if (it != target_browsers_.end() && browsers_.count(it->second)) {
      browser = browsers_[it->second];
    }
  }
  if (browser) {
    RenderProcessGone(browser, JsonString(params, "status"),
                      params.value("errorCode", 0));
  }
}

void Context::RenderProcessGone(CefRefPtr<BrowserImpl> browser,
                                const std::string& status,
                                int error_code) {
  if (browser->state() != BrowserImpl::State::kOpen ||
      !crashed_.insert(browser->GetIdentifier()).second) {
    return;
  }
  LOG(INFO) << "The renderer of browser " << browser->GetIdentifier()
            << " ended: " << status;
  auto client = browser->client();
  if (auto handler = client ? client->GetRequestHandler() : nullptr) {
    handler->OnRenderProcessTerminated(
        browser.get(), TerminationStatusFor(status), error_code, status);
  }
  if (!browser->windowless() && browser->state() == BrowserImpl::State::kOpen) {
    // Chromium's crash page has links and a reload button: the window shows
    // an empty page instead, with no history to go back to, and the client
    // hears nothing of it.
    browser->Send("Page.navigate", {{"url", kCrashedPageUrl}});
  }
}

bool Context::ShowsCrashedPage(CefRefPtr<BrowserImpl> browser) const {
  return !browser->windowless() && crashed_.count(browser->GetIdentifier());
}

void Context::OnTargetInfoChanged(const json& /*info*/) {
  // Titles come from the page itself (see kTitleScript): Chromium does not
  // report title changes here.
}

void Context::RefreshHistory(CefRefPtr<BrowserImpl> browser) {
  browser->Send(
      "Page.getNavigationHistory", json::object(),
      [browser](const DevToolsReply& reply) {
        if (!reply.ok) {
          return;
        }
        const json entries = reply.result.value("entries", json::array());
        const int current = reply.result.value("currentIndex", 0);
        if (!entries.is_array()) {
          return;
        }
        // Chromium's first page of an app window is ours, not the user's.
        bool back = false;
        for (int i = 0; i < current && i < static_cast<int>(entries.size());
             ++i) {
          back = back ||
                 !JsonString(entries[i], "url").starts_with(kPlaceholderUrl);
        }
        browser->set_history(back,
                             current + 1 < static_cast<int>(entries.size()));
      });
}

void Context::ReportTitle(CefRefPtr<BrowserImpl> browser,
                          const std::string& title) {
  if (browser->state() != BrowserImpl::State::kOpen ||
      ShowsCrashedPage(browser)) {
    return;
  }
  auto& last = last_titles_[browser->GetIdentifier()];
  if (title == last) {
    return;
  }
  last = title;
  auto client = browser->client();
  if (auto display = client ? client->GetDisplayHandler() : nullptr) {
    display->OnTitleChange(browser.get(), title);
  }
}

// --------------------------------------------------------- session events

void Context::OnSessionEvent(CefRefPtr<BrowserImpl> browser,
                             const std::string& method,
                             const json& params,
                             const std::string& session_id) {
  if (page_bridge_ &&
      page_bridge_->OnSessionEvent(browser, session_id, method, params)) {
    return;
  }
  const int browser_id = browser->GetIdentifier();
  const bool committed = committed_browsers_.count(browser_id) > 0;
  if (method == "Runtime.bindingCalled") {
    const std::string name = JsonString(params, "name");
    if (name == kTitleBinding && committed) {
      ReportTitle(browser, JsonString(params, "payload"));
    } else if (name == kPageFullscreenBinding) {
      if (BrowserViewImpl* view = browser->view()) {
        if (WindowImpl* window = view->window()) {
          window->OnPageFullscreenChanged();
        }
      }
    }
  } else if (method == "Page.windowOpen") {
    OnWindowOpen(browser, params);
  } else if (method == "Page.fileChooserOpened") {
    file_dialogs_->OnFileChooserOpened(browser, session_id, params);
  } else if (method == "Page.frameAttached") {
    const std::string frame_id = JsonString(params, "frameId");
    browser->GetOrCreateFrame(frame_id, JsonString(params, "parentFrameId"));
    std::lock_guard<std::mutex> lock(browsers_mutex_);
    frame_browsers_[frame_id] = browser_id;
  } else if (method == "Page.frameNavigated") {
    const json& frame = params.value("frame", json::object());
    const std::string frame_id = JsonString(frame, "id");
    auto f = browser->GetOrCreateFrame(frame_id, JsonString(frame, "parentId"));
    if (f) {
      f->SetUrl(JsonString(frame, "url") + JsonString(frame, "urlFragment"));
      f->SetName(JsonString(frame, "name"));
    }
    {
      std::lock_guard<std::mutex> lock(browsers_mutex_);
      frame_browsers_[frame_id] = browser_id;
    }
    if (frame_id == browser->target_id()) {
      RefreshHistory(browser);
    }
    if (frame_id == browser->target_id() && !committed) {
      auto pending = first_loaders_.find(browser_id);
      if (pending != first_loaders_.end() &&
          pending->second == JsonString(frame, "loaderId")) {
        committed_browsers_.insert(browser_id);
        first_loaders_.erase(pending);
        ForgetPlaceholderHistory(browser);
      }
    }
    if (frame_id == browser->target_id() && crashed_.count(browser_id)) {
      if (ShowsCrashedPage(browser) &&
          JsonString(frame, "url") == kCrashedPageUrl) {
        browser->Send("Page.resetNavigationHistory");
      } else {
        crashed_.erase(browser_id);  // the client loaded a page again
      }
    }
  } else if (method == "Page.frameStartedNavigating") {
    // The first navigation of ours: from its commit on, load and title
    // events are the page's (before it they are the placeholder's).
    if (!committed && navigation_started_.count(browser_id) &&
        JsonString(params, "frameId") == browser->target_id() &&
        !first_loaders_.count(browser_id)) {
      first_loaders_[browser_id] = JsonString(params, "loaderId");
    }
  } else if (method == "Page.navigatedWithinDocument") {
    if (auto f = browser->FindFrame(JsonString(params, "frameId"))) {
      f->SetUrl(JsonString(params, "url"));
    }
    if (JsonString(params, "frameId") == browser->target_id()) {
      RefreshHistory(browser);
    }
  } else if (method == "Page.frameDetached") {
    const std::string frame_id = JsonString(params, "frameId");
    if (JsonString(params, "reason") != "swap") {
      browser->RemoveFrame(frame_id);
      frame_status_.erase(frame_id);
      failed_frames_.erase(frame_id);
      std::lock_guard<std::mutex> lock(browsers_mutex_);
      frame_browsers_.erase(frame_id);
    }
  } else if (method == "Page.frameStartedLoading") {
    const std::string frame_id = JsonString(params, "frameId");
    failed_frames_.erase(frame_id);
    if (frame_id == browser->target_id()) {
      browser->set_loading(true);
    }
  } else if (method == "Page.frameStoppedLoading") {
    const std::string frame_id = JsonString(params, "frameId");
    if (frame_id == browser->target_id()) {
      browser->set_loading(false);
      // Chromium may still be committing the first page when it reports it
      // navigated: forget the placeholder again once the page has loaded.
      if (committed && history_forgotten_.insert(browser_id).second) {
        ForgetPlaceholderHistory(browser);
      }
    }
    if (!committed || failed_frames_.count(frame_id) ||
        browser->state() != BrowserImpl::State::kOpen ||
        ShowsCrashedPage(browser)) {
      return;
    }
    auto frame = browser->FindFrame(frame_id);
    if (!frame) {
      return;
    }
    int status = 200;
    if (auto it = frame_status_.find(frame_id); it != frame_status_.end()) {
      status = it->second;
    }
    if (auto load = Load(browser)) {
      load->OnLoadEnd(browser.get(), frame.get(), status);
    }
  } else if (method == "Network.requestWillBeSent") {
    if (JsonString(params, "type") != "Document") {
      return;
    }
    document_requests_[JsonString(params, "requestId")] = DocumentRequest{
        browser_id, JsonString(params, "frameId"),
        JsonString(params.value("request", json::object()), "url")};
  } else if (method == "Network.responseReceived") {
    if (JsonString(params, "type") != "Document") {
      return;
    }
    const json& response = params.value("response", json::object());
    frame_status_[JsonString(params, "frameId")] =
        response.value("status", 200);
  } else if (method == "Network.loadingFinished") {
    document_requests_.erase(JsonString(params, "requestId"));
  } else if (method == "Network.loadingFailed") {
    const std::string request_id = JsonString(params, "requestId");
    auto it = document_requests_.find(request_id);
    if (JsonString(params, "type") != "Document" ||
        it == document_requests_.end()) {
      return;
    }
    DocumentRequest request = it->second;
    document_requests_.erase(it);
    ReportLoadError(browser, request.frame_id, request_id,
                    JsonString(params, "errorText"),
                    params.value("canceled", false), request.url);
  }
}

void Context::ForgetPlaceholderHistory(CefRefPtr<BrowserImpl> browser) {
  // The page Chromium showed before the browser's first page is no history
  // of the browser: going back from the first page goes nowhere. Only a
  // history of that page and the first page is reset. (Chromium keeps no
  // history that it would hand out for hidden targets.)
  if (browser->windowless()) {
    return;
  }
  browser->Send(
      "Page.getNavigationHistory", json::object(),
      [browser](const DevToolsReply& reply) {
        if (!reply.ok || !reply.result.is_object()) {
          return;
        }
        const json entries = reply.result.value("entries", json::array());
        if (reply.result.value("currentIndex", -1) != 1 ||
            !entries.is_array() || entries.size() != 2 ||
            !entries[0].is_object()) {
          return;
        }
        const std::string first = JsonString(entries[0], "url");
        if (!first.starts_with(kPlaceholderUrl) && first != "about:blank") {
          return;
        }
        browser->Send("Page.resetNavigationHistory", json::object(),
                      [](const DevToolsReply& reset) {
                        if (!reset.ok) {
                          VLOG(1)
                              << "The history was not reset: " << reset.error;
                        }
                      });
      });
}

void Context::ReportLoadError(CefRefPtr<BrowserImpl> browser,
                              const std::string& frame_id,
                              const std::string& loader_id,
                              const std::string& error_text,
                              bool canceled,
                              const std::string& url) {
  if (!loader_id.empty() && !reported_load_errors_.insert(loader_id).second) {
    return;
  }
  if (reported_load_errors_.size() > 4096) {
    reported_load_errors_.clear();
  }
  failed_frames_.insert(frame_id);
  if (browser->state() != BrowserImpl::State::kOpen ||
      ShowsCrashedPage(browser)) {
    return;
  }
  auto frame = browser->FindFrame(frame_id);
  if (!frame) {
    return;
  }
  int code = canceled ? -3 : NetErrorCodeFromText(error_text);
  if (code == 0) {
    code = -2;
  }
  std::string text = error_text.empty() ? "net::ERR_ABORTED" : error_text;
  LOG(INFO) << "Load error " << code << " (" << text << ") for " << url;
  if (auto load = Load(browser)) {
    load->OnLoadError(browser.get(), frame.get(),
                      static_cast<cef_errorcode_t>(code), text, url);
  }
}

// ----------------------------------------------------------------- browsers

CefRefPtr<BrowserImpl> Context::NewBrowser(CefRefPtr<CefClient> client,
                                           const std::string& url,
                                           bool windowless) {
  std::lock_guard<std::mutex> lock(browsers_mutex_);
  CefRefPtr<BrowserImpl> browser =
      new BrowserImpl(next_browser_id_++, client, url, windowless, devtools_);
  browsers_[browser->GetIdentifier()] = browser;
  return browser;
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

CefRefPtr<BrowserImpl> Context::FindBrowser(int id) {
  std::lock_guard<std::mutex> lock(browsers_mutex_);
  auto it = browsers_.find(id);
  return it == browsers_.end() ? nullptr : it->second;
}

CefRefPtr<BrowserImpl> Context::BrowserForFrame(const std::string& frame_id) {
  std::lock_guard<std::mutex> lock(browsers_mutex_);
  auto it = frame_browsers_.find(frame_id);
  if (it == frame_browsers_.end()) {
    it = target_browsers_.find(frame_id);
    if (it == target_browsers_.end()) {
      return nullptr;
    }
  }
  auto b = browsers_.find(it->second);
  return b == browsers_.end() ? nullptr : b->second;
}

std::vector<CefRefPtr<BrowserImpl>> Context::OpenBrowsers() {
  std::vector<CefRefPtr<BrowserImpl>> result;
  std::lock_guard<std::mutex> lock(browsers_mutex_);
  for (auto& [id, browser] : browsers_) {
    if (browser->state() == BrowserImpl::State::kOpen) {
      result.push_back(browser);
    }
  }
  return result;
}

void Context::AddWindow(CefRefPtr<WindowImpl> window) {
  windows_.push_back(window);
}

void Context::RemoveWindow(WindowImpl* window) {
  for (auto it = windows_.begin(); it != windows_.end(); ++it) {
    if (it->get() == window) {
      windows_.erase(it);
      return;
    }
  }
}

void Context::CreateWindowless(CefRefPtr<BrowserImpl> browser) {
  foreign_targets_.CreationStarted();
  devtools_->Send(
      "Target.createTarget",
      {{"url", "about:blank"}, {"hidden", true}, {"background", true}}, "",
      [this, browser](const DevToolsReply& reply) {
        if (g_context.load() != this) {
          return;
        }
        const std::string target_id = JsonString(reply.result, "targetId");
        if (reply.ok && !target_id.empty()) {
          std::lock_guard<std::mutex> lock(browsers_mutex_);
          target_browsers_[target_id] = browser->GetIdentifier();
        }
        CloseForeignTargets(foreign_targets_.CreationFinished(target_id));
        if (!reply.ok || target_id.empty()) {
          LOG(ERROR) << "Cannot create a windowless browser: " << reply.error;
          std::lock_guard<std::mutex> lock(browsers_mutex_);
          browsers_.erase(browser->GetIdentifier());
          return;
        }
        AttachBrowser(browser, target_id, [this, browser] {
          UpdateViewRect(browser);
          BrowserCreated(browser);
        });
      });
}

void Context::CreateInWindow(CefRefPtr<BrowserImpl> browser,
                             CefRefPtr<WindowImpl> /*window*/) {
  if (chromium_gone_) {
    return;
  }
  if (!placeholder_claimed_ && !placeholder_target_.empty()) {
    placeholder_claimed_ = true;
    ClaimAppWindow(browser, placeholder_target_);
    return;
  }
  // Chromium is running: a second start with the same profile hands the
  // new app window to it. The marker tells us which page is ours.
  const std::string marker = "runtime-window-" + std::to_string(next_marker_++);
  window_markers_[marker] = browser;
  std::vector<std::string> args = {"--user-data-dir=" + cache_path_};
  if (geteuid() == 0) {
    args.push_back("--no-sandbox");
    args.push_back("--test-type");
  }
  args.push_back(std::string("--app=") + kPlaceholderUrl + "<!--" + marker +
                 "-->");
  const char* executable_override = getenv("CEF_RUNTIME_CHROMIUM");
  if (!SpawnDetached(executable_override && *executable_override
                         ? executable_override
                         : ChromiumProcess::kDefaultExecutable,
                     args, ChromiumEnvironment())) {
    LOG(ERROR) << "Cannot open another Chromium window";
  }
}

void Context::ClaimAppWindow(CefRefPtr<BrowserImpl> browser,
                             const std::string& target_id) {
  AttachBrowser(browser, target_id, [this, browser] {
    awaiting_x_window_.push_back(browser);
    AssignXWindows();
    PollForXWindows();
    PostOnDelayed(
        TID_UI,
        [this, browser] {
          if (g_context.load() != this) {
            return;
          }
          for (auto it = awaiting_x_window_.begin();
               it != awaiting_x_window_.end(); ++it) {
            if (it->get() == browser.get()) {
              LOG(ERROR) << "Chromium's window for browser "
                         << browser->GetIdentifier() << " was not found";
              awaiting_x_window_.erase(it);
              BrowserCreated(browser);
              return;
            }
          }
        },
        kXWindowWaitMs);
  });
}

void Context::PollForXWindows() {
  if (awaiting_x_window_.empty()) {
    return;
  }
  PostOnDelayed(
      TID_UI,
      [this] {
        if (g_context.load() != this || awaiting_x_window_.empty()) {
          return;
        }
        if (x_.is_open()) {
          OnXReadable();
        }
        AssignXWindows();
        PollForXWindows();
      },
      kXWindowPollMs);
}

void Context::AssignXWindows() {
  if (awaiting_x_window_.empty() || !chromium_) {
    return;
  }
  if (!x_.is_open()) {
    auto waiting = std::move(awaiting_x_window_);
    awaiting_x_window_.clear();
    for (auto& browser : waiting) {
      BrowserCreated(browser);
    }
    return;
  }
  for (XWindowId window : x_.ClientWindowsOfPid(chromium_->pid())) {
    if (awaiting_x_window_.empty()) {
      break;
    }
    if (claimed_x_windows_.count(window)) {
      continue;
    }
    CefRefPtr<BrowserImpl> browser = awaiting_x_window_.front();
    awaiting_x_window_.erase(awaiting_x_window_.begin());
    claimed_x_windows_.insert(window);
    browser->set_x_window(window);
    // Chromium names an app window after its first URL; the window is the
    // program's.
    x_.SetClass(window, program_name_, program_name_);
    if (BrowserViewImpl* view = browser->view()) {
      if (WindowImpl* w = view->window()) {
        w->OnXWindowReady(window);
      }
    }
    BrowserCreated(browser);
  }
}

void Context::AttachBrowser(CefRefPtr<BrowserImpl> browser,
                            const std::string& target_id,
                            std::function<void()> done) {
  {
    std::lock_guard<std::mutex> lock(browsers_mutex_);
    target_browsers_[target_id] = browser->GetIdentifier();
    frame_browsers_[target_id] = browser->GetIdentifier();
  }
  devtools_->Send(
      "Target.attachToTarget", {{"targetId", target_id}, {"flatten", true}}, "",
      [this, browser, target_id, done](const DevToolsReply& reply) {
        if (g_context.load() != this) {
          return;
        }
        const std::string session_id = JsonString(reply.result, "sessionId");
        if (!reply.ok || session_id.empty()) {
          LOG(ERROR) << "Cannot attach to the page of browser "
                     << browser->GetIdentifier() << ": " << reply.error;
          FinishClose(browser, false);
          return;
        }
        browser->SetTarget(target_id, session_id);
        browser->GetOrCreateFrame(target_id, "");
        {
          std::lock_guard<std::mutex> lock(browsers_mutex_);
          session_browsers_[session_id] = browser->GetIdentifier();
        }
        file_dialogs_->PrepareSession(browser, session_id);
        std::vector<std::pair<std::string, json>> commands = {
            {"Page.enable", json::object()},
            {"Runtime.enable", json::object()},
            {"Network.enable",
             {{"maxTotalBufferSize", 0}, {"maxResourceBufferSize", 0}}},
            {"Runtime.addBinding", {{"name", kTitleBinding}}},
            {"Page.addScriptToEvaluateOnNewDocument",
             {{"source", kTitleScript}}},
            {"Runtime.addBinding", {{"name", kPageFullscreenBinding}}},
            {"Page.addScriptToEvaluateOnNewDocument",
             {{"source", kPageFullscreenScript}}},
        };
        auto remaining = std::make_shared<size_t>(commands.size());
        auto prepared = [this, browser, session_id, done] {
          if (g_context.load() != this) {
            return;
          }
          page_bridge_->PrepareSession(browser, session_id, done);
        };
        for (auto& [method, params] : commands) {
          browser->Send(method, params,
                        [remaining, prepared, method](const DevToolsReply& r) {
                          if (!r.ok) {
                            LOG(WARNING) << method << " failed: " << r.error;
                          }
                          if (--*remaining == 0) {
                            prepared();
                          }
                        });
        }
      });
}

void Context::BrowserCreated(CefRefPtr<BrowserImpl> browser) {
  if (browser->state() != BrowserImpl::State::kCreating || chromium_gone_) {
    return;
  }
  browser->set_state(BrowserImpl::State::kOpen);
  if (auto life_span = LifeSpan(browser)) {
    life_span->OnAfterCreated(browser.get());
  }
  if (BrowserViewImpl* view = browser->view()) {
    if (auto delegate = view->delegate()) {
      delegate->OnBrowserCreated(view, browser.get());
    }
  }
  if (close_requested_.erase(browser->GetIdentifier())) {
    CloseBrowser(browser, true);
    return;
  }
  const bool alloy = IsAlloyStyle(browser);
  const bool no_menu =
      ClientEmptiesContextMenu(browser.get(), browser->client());
  VLOG(1) << "Browser " << browser->GetIdentifier() << ": alloy style " << alloy
          << ", context menu " << (no_menu ? "none" : "default");
  page_bridge_->SetBrowserOptions(browser, alloy, no_menu);
  if (browser->x_window()) {
    AttachKeyGrabber(browser);
  }
  page_bridge_->BeforeFirstNavigation(browser, [this, browser] {
    if (g_context.load() != this ||
        browser->state() != BrowserImpl::State::kOpen) {
      return;
    }
    navigation_started_.insert(browser->GetIdentifier());
    if (!browser->initial_url().empty()) {
      Navigate(browser, browser->target_id(), browser->initial_url());
    } else {
      committed_browsers_.insert(browser->GetIdentifier());
    }
  });
}

void Context::Navigate(CefRefPtr<BrowserImpl> browser,
                       const std::string& frame_id,
                       const std::string& url) {
  browser->Send("Page.navigate", {{"url", url}},
                [this, browser, frame_id, url](const DevToolsReply& reply) {
                  if (g_context.load() != this) {
                    return;
                  }
                  if (!reply.ok) {
                    committed_browsers_.insert(browser->GetIdentifier());
                    ReportLoadError(browser, frame_id, "",
                                    "net::ERR_INVALID_URL", false, url);
                    return;
                  }
                  const std::string error_text =
                      JsonString(reply.result, "errorText");
                  if (!error_text.empty()) {
                    committed_browsers_.insert(browser->GetIdentifier());
                    ReportLoadError(browser, frame_id,
                                    JsonString(reply.result, "loaderId"),
                                    error_text, false, url);
                  }
                });
}

void Context::CloseBrowser(CefRefPtr<BrowserImpl> browser, bool force) {
  if (!CefCurrentlyOn(TID_UI)) {
    PostUi([browser, force] {
      if (Context* context = Context::Get()) {
        context->CloseBrowser(browser, force);
      }
    });
    return;
  }
  switch (browser->state()) {
    case BrowserImpl::State::kCreating:
      close_requested_.insert(browser->GetIdentifier());
      return;
    case BrowserImpl::State::kClosing:
    case BrowserImpl::State::kClosed:
      return;
    case BrowserImpl::State::kOpen:
      break;
  }
  browser->set_state(BrowserImpl::State::kClosing);
  bool handled = false;
  if (auto life_span = LifeSpan(browser)) {
    handled = life_span->DoClose(browser.get());
  }
  if (handled && !force) {
    // The client closes the window itself later.
    browser->set_state(BrowserImpl::State::kOpen);
    return;
  }
  if (chromium_gone_) {
    FinishClose(browser, false);
    return;
  }
  devtools_->Send("Target.closeTarget", {{"targetId", browser->target_id()}});
  PostOnDelayed(
      TID_UI,
      [this, browser] {
        if (g_context.load() == this &&
            browser->state() == BrowserImpl::State::kClosing) {
          LOG(WARNING) << "Chromium did not close browser "
                       << browser->GetIdentifier() << " in time";
          FinishClose(browser, false);
        }
      },
      kCloseFallbackMs);
}

void Context::FinishClose(CefRefPtr<BrowserImpl> browser, bool run_do_close) {
  if (browser->state() == BrowserImpl::State::kClosed) {
    return;
  }
  const int id = browser->GetIdentifier();
  window_opens_.erase(id);
  const bool was_created = browser->state() != BrowserImpl::State::kCreating;
  BrowserViewImpl* view = browser->view();
  CefRefPtr<BrowserViewImpl> view_ref = view;
  CefRefPtr<WindowImpl> window = view ? view->window() : nullptr;
  auto life_span = LifeSpan(browser);
  if (was_created && run_do_close) {
    browser->set_state(BrowserImpl::State::kClosing);
    if (window) {
      window->AskCanClose();
    }
    if (life_span) {
      life_span->DoClose(browser.get());
    }
  }
  {
    std::lock_guard<std::mutex> lock(browsers_mutex_);
    browsers_.erase(id);
    for (auto it = target_browsers_.begin(); it != target_browsers_.end();) {
      it = it->second == id ? target_browsers_.erase(it) : std::next(it);
    }
    for (auto it = session_browsers_.begin(); it != session_browsers_.end();) {
      it = it->second == id ? session_browsers_.erase(it) : std::next(it);
    }
    for (auto it = frame_browsers_.begin(); it != frame_browsers_.end();) {
      it = it->second == id ? frame_browsers_.erase(it) : std::next(it);
    }
  }
  for (auto it = awaiting_x_window_.begin(); it != awaiting_x_window_.end();) {
    it = it->get() == browser.get() ? awaiting_x_window_.erase(it)
                                    : std::next(it);
  }
  committed_browsers_.erase(id);
  history_forgotten_.erase(id);
  navigation_started_.erase(id);
  first_loaders_.erase(id);
  last_titles_.erase(id);
  close_requested_.erase(id);
  crashed_.erase(id);
  if (page_bridge_) {
    page_bridge_->OnBrowserClosed(browser);
  }
  if (was_created) {
    if (life_span) {
      life_span->OnBeforeClose(browser.get());
    }
    if (view_ref) {
      if (auto delegate = view_ref->delegate()) {
        delegate->OnBrowserDestroyed(view_ref, browser.get());
      }
    }
  }
  key_grabbers_.erase(id);
  claimed_x_windows_.erase(browser->x_window());
  browser->Destroy();
  if (window) {
    window->OnBrowserClosed();
  }
}

void Context::OnChromiumGone() {
  if (chromium_gone_ || stopping_) {
    return;
  }
  chromium_gone_ = true;
  LOG(ERROR) << "Chromium has gone away; closing every browser";
  if (chromium_) {
    UnwatchFd(chromium_->pipe()->read_fd());
    chromium_->HasExited();
  }
  devtools_->FailPending("Chromium has gone away");
  key_grabbers_.clear();
  std::vector<CefRefPtr<BrowserImpl>> browsers;
  {
    std::lock_guard<std::mutex> lock(browsers_mutex_);
    for (auto& [id, browser] : browsers_) {
      browsers.push_back(browser);
    }
  }
  for (auto& browser : browsers) {
    FinishClose(browser, browser->state() == BrowserImpl::State::kOpen);
  }
  // Windows that never got a browser go too.
  auto windows = windows_;
  for (auto& window : windows) {
    window->OnBrowserClosed();
  }
  CefQuitMessageLoop();
}

// --------------------------------------------------------- host operations

void Context::UpdateViewRect(CefRefPtr<BrowserImpl> browser) {
  auto client = browser->client();
  auto render = client ? client->GetRenderHandler() : nullptr;
  CefRect rect(0, 0, 800, 600);
  if (render) {
    render->GetViewRect(browser.get(), rect);
  }
  if (rect.width <= 0 || rect.height <= 0) {
    rect.width = rect.width > 0 ? rect.width : 1;
    rect.height = rect.height > 0 ? rect.height : 1;
  }
  browser->Send("Emulation.setDeviceMetricsOverride", {{"width", rect.width},
                                                       {"height", rect.height},
                                                       {"deviceScaleFactor", 1},
                                                       {"mobile", false}});
}

void Context::SetZoomLevel(CefRefPtr<BrowserImpl> browser, double level) {
  const bool changed = level != browser->zoom_level();
  browser->set_zoom_level(level);
  if (!zoom_extension_started_) {
    // Until a level other than the current one is asked for, every page is
    // shown at Chromium's own level 0 and the extension is not needed.
    if (!changed) {
      return;
    }
    StartZoomExtension();
  }
  ApplyZoom(browser, 0);
}

void Context::StartZoomExtension() {
  zoom_extension_started_ = true;
  const std::string folder = cache_path_ + "/RuntimeZoom";
  if (!WriteZoomExtension(folder)) {
    LOG(WARNING) << "Cannot write the zoom extension; zoom will not work";
    return;
  }
  devtools_->Send("Extensions.loadUnpacked", {{"path", folder}}, "",
                  [this](const DevToolsReply& reply) {
                    if (!reply.ok) {
                      LOG(WARNING)
                          << "The zoom extension did not load: " << reply.error;
                      return;
                    }
                    zoom_extension_id_ = JsonString(reply.result, "id");
                  });
}

void Context::ApplyZoom(CefRefPtr<BrowserImpl> browser, int attempt) {
  if (browser->windowless() || browser->target_id().empty() ||
      browser->state() == BrowserImpl::State::kClosed) {
    return;
  }
  if (zoom_session_.empty()) {
    zoom_waiting_.push_back([this, browser] { ApplyZoom(browser, 0); });
    return;
  }
  const double factor = std::pow(1.2, browser->zoom_level());
  devtools_->Send(
      "Runtime.evaluate",
      {{"expression", ZoomSetScript(browser->target_id(), factor)},
       {"awaitPromise", true}},
      zoom_session_, [this, browser, attempt](const DevToolsReply& reply) {
        const json value = reply.ok
                               ? reply.result.value("result", json::object())
                                     .value("value", json())
                               : json();
        if (value == true) {
          return;
        }
        // The extension's worker may still be starting.
        if (value == "pending" && attempt < 50 && g_context.load() == this) {
          PostOnDelayed(
              TID_UI,
              [this, browser, attempt] {
                if (g_context.load() == this) {
                  ApplyZoom(browser, attempt + 1);
                }
              },
              100);
          return;
        }
        LOG(WARNING) << "Setting the zoom level failed";
      });
}

void Context::AttachZoomWorker(const std::string& target_id) {
  devtools_->Send("Target.attachToTarget",
                  {{"targetId", target_id}, {"flatten", true}}, "",
                  [this](const DevToolsReply& reply) {
                    if (g_context.load() != this || !reply.ok) {
                      return;
                    }
                    zoom_session_ = JsonString(reply.result, "sessionId");
                    auto waiting = std::move(zoom_waiting_);
                    zoom_waiting_.clear();
                    for (auto& task : waiting) {
                      task();
                    }
                  });
}

void Context::ShowDevTools(CefRefPtr<BrowserImpl> browser) {
  if (browser->target_id().empty()) {
    return;
  }
  devtools_shown_ = true;
  devtools_->Send("Target.openDevTools", {{"targetId", browser->target_id()}},
                  "", [](const DevToolsReply& reply) {
                    if (!reply.ok) {
                      LOG(WARNING)
                          << "Cannot open the developer tools: " << reply.error;
                    }
                  });
}

void Context::Focus(CefRefPtr<BrowserImpl> browser) {
  if (browser->x_window() && x_.is_open()) {
    x_.Activate(browser->x_window());
  }
  if (!browser->windowless()) {
    browser->Send("Page.bringToFront");
  }
}

void Context::AddSession(const std::string& session_id,
                         CefRefPtr<BrowserImpl> browser,
                         const std::string& frame_id) {
  file_dialogs_->PrepareSession(browser, session_id);
  std::lock_guard<std::mutex> lock(browsers_mutex_);
  session_browsers_[session_id] = browser->GetIdentifier();
  if (!frame_id.empty()) {
    frame_browsers_[frame_id] = browser->GetIdentifier();
  }
}

void Context::RemoveSession(const std::string& session_id) {
  std::lock_guard<std::mutex> lock(browsers_mutex_);
  session_browsers_.erase(session_id);
}

bool Context::IsAlloyStyle(CefRefPtr<BrowserImpl> browser) {
  return browser->runtime_style() == CEF_RUNTIME_STYLE_ALLOY;
}

void Context::AttachKeyGrabber(CefRefPtr<BrowserImpl> browser) {
  auto client = browser->client();
  if (!client || !browser->x_window()) {
    return;
  }
  // Alloy style has no browser accelerators: their keys are kept from
  // Chromium at the grab and handed to the page by the runtime, so that they
  // act in no state of the page (loading, error page, crashed renderer).
  const bool alloy = browser->runtime_style() == CEF_RUNTIME_STYLE_ALLOY;
  if (!alloy && !client->GetKeyboardHandler()) {
    return;
  }
  using Verdict = runtime::keys::KeyGrabber::Verdict;
  const int id = browser->GetIdentifier();
  runtime::keys::KeyGrabber::Options options;
  if (alloy) {
    options.extra_grabs = runtime::keys::KeyGrabsOfPlainAccelerators();
  }
  options.redirect = [id](const runtime::keys::RedirectedKey& key) {
    PostUi([id, key] {
      if (Context* context = Context::Get()) {
        context->RedirectKey(id, key);
      }
    });
  };
  auto grabber = runtime::keys::KeyGrabber::Create(
      browser->x_window(),
      runtime::keys::KeyGrabber::OnUIThread(
          [id, alloy](const runtime::keys::GrabbedKey& key) {
            Context* context = Context::Get();
            auto b = context ? context->FindBrowser(id) : nullptr;
            if (!b || b->state() != BrowserImpl::State::kOpen) {
              return Verdict::kLetThrough;
            }
            auto c = b->client();
            if (auto handler = c ? c->GetKeyboardHandler() : nullptr) {
              CefEventHandle native =
                  const_cast<CefEventHandle>(key.native.get());
              for (const auto& event : key.events) {
                bool is_keyboard_shortcut = false;
                if (handler->OnPreKeyEvent(b.get(), event, native,
                                           &is_keyboard_shortcut)) {
                  return Verdict::kSwallow;
                }
              }
            }
            if (alloy && runtime::keys::IsBrowserAccelerator(key.events.front(),
                                                             key.keysym)) {
              return Verdict::kRedirect;
            }
            return Verdict::kLetThrough;
          }),
      options);
  if (!grabber) {
    LOG(ERROR) << "Keys of browser " << id << " cannot be filtered";
    return;
  }
  key_grabbers_[id] = std::move(grabber);
}

void Context::RedirectKey(int browser_id,
                          const runtime::keys::RedirectedKey& key) {
  CefRefPtr<BrowserImpl> browser = FindBrowser(browser_id);
  if (!browser || browser->state() != BrowserImpl::State::kOpen ||
      !page_bridge_) {
    return;
  }
  const runtime::keys::DomKeyboardEvent dom =
      runtime::keys::DomKeyboardEventOf(key.event, key.keysym, key.keycode);
  page_bridge_->EvaluateInEveryFrame(browser,
                                     PageKeyEventScript(key.event, dom));
}

}  // namespace runtime::engine
