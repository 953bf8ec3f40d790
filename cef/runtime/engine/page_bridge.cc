#include "runtime/engine/page_bridge.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "include/base/cef_logging.h"
#include "include/cef_request_handler.h"
#include "runtime/engine/browser_registry.h"
#include "runtime/engine/fd_watch.h"
#include "runtime/engine/json_fields.h"
#include "runtime/engine/task_util.h"
#include "runtime/engine/value_json.h"

extern char** environ;

namespace runtime::engine {

using nlohmann::json;

namespace {

// The renderer helper is started again after a crash, but not forever.
constexpr int kMaxRendererStarts = 5;
constexpr int kSyncTimeoutMs = 3000;

std::string SelfExecutable() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (n <= 0) {
    return std::string();
  }
  path[n] = '\0';
  return path;
}

}  // namespace

PageBridge::PageBridge(BrowserRegistry& registry,
                       std::shared_ptr<DevToolsClient> devtools,
                       RunWatch run,
                       Delegate delegate)
    : registry_(registry),
      devtools_(std::move(devtools)),
      run_(std::move(run)),
      delegate_(std::move(delegate)) {}

PageBridge::~PageBridge() {
  StopRenderer();
}

// ---------------------------------------------------------- renderer helper

bool PageBridge::StartRenderer(const std::string& log_file) {
  log_file_ = log_file;
  const std::string executable = SelfExecutable();
  if (executable.empty()) {
    LOG(ERROR) << "Cannot find the program to start its renderer helper";
    return false;
  }
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    LOG(ERROR) << "Cannot make the renderer channel: " << strerror(errno);
    return false;
  }
  std::vector<std::string> args = {executable, "--type=renderer",
                                   "--runtime-channel=3"};
  if (!log_file_.empty()) {
    args.push_back("--log-file=" + log_file_);
  }
  std::vector<char*> argv;
  for (auto& arg : args) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);
  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    LOG(ERROR) << "Cannot start the renderer helper: " << strerror(errno);
    return false;
  }
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) {
      _exit(127);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    int channel = fcntl(fds[1], F_DUPFD, 10);
    if (channel < 0 || dup2(channel, 3) < 0) {
      _exit(127);
    }
    if (syscall(SYS_close_range, 4, ~0u, 0) != 0) {
      for (int fd = 4; fd < 1024; ++fd) {
        close(fd);
      }
    }
    execve(executable.c_str(), argv.data(), environ);
    _exit(127);
  }
  close(fds[1]);
  renderer_pid_ = pid;
  renderer_ = std::make_unique<MessageChannel>(
      fds[0],
      [this](std::string text) {
        json message = json::parse(text, nullptr, false);
        if (!message.is_object()) {
          return;
        }
        try {
          OnRendererMessage(message);
        } catch (const json::exception& e) {
          LOG(ERROR) << "A message from the renderer helper was not as "
                        "expected: "
                     << e.what();
        }
      },
      [this] {
        // Not from inside the channel: the handler replaces it.
        PostUi([this, run = run_] {
          if (run.running()) {
            OnRendererGone();
          }
        });
      });
  ++renderer_starts_;
  LOG(INFO) << "Renderer helper started, pid " << pid;
  return true;
}

void PageBridge::StopRenderer() {
  if (!renderer_) {
    return;
  }
  renderer_.reset();  // the helper ends when its channel closes
  if (renderer_pid_ > 0) {
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
    int status = 0;
    while (waitpid(renderer_pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(renderer_pid_, SIGKILL);
        waitpid(renderer_pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    renderer_pid_ = -1;
  }
}

void PageBridge::SendToRenderer(const json& message) {
  if (renderer_) {
    renderer_->Send(
        message.dump(-1, ' ', false, json::error_handler_t::replace));
  }
}

void PageBridge::OnRendererGone() {
  LOG(ERROR) << "The renderer helper has gone away";
  int status = 0;
  bool killed = false;
  if (renderer_pid_ > 0) {
    // Its channel is closed, so it is ending; a helper that hangs on its
    // way out is ended here rather than waited for.
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
    pid_t reaped;
    while ((reaped = waitpid(renderer_pid_, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (reaped == 0) {
      kill(renderer_pid_, SIGKILL);
      waitpid(renderer_pid_, &status, 0);
    }
    killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }
  renderer_pid_ = -1;
  renderer_.reset();
  // Every page lost its renderer side: the clients hear of it like of a
  // crashed renderer, and the contexts start again with a new helper.
  std::map<int, ContextInfo> contexts;
  contexts.swap(contexts_);
  context_ids_.clear();
  announced_browsers_.clear();
  auto syncs = std::move(syncs_);
  syncs_.clear();
  for (auto& [id, done] : syncs) {
    done();
  }
  for (auto& browser : registry_.Open()) {
    auto client = browser->client();
    if (auto handler = client ? client->GetRequestHandler() : nullptr) {
      handler->OnRenderProcessTerminated(
          browser.get(), killed ? TS_PROCESS_WAS_KILLED : TS_PROCESS_CRASHED,
          status, "renderer helper gone");
    }
  }
  if (renderer_starts_ >= kMaxRendererStarts || !StartRenderer(log_file_)) {
    return;
  }
  for (auto& [id, info] : contexts) {
    auto browser = registry_.Find(info.browser_id);
    if (!browser || browser->state() == BrowserImpl::State::kClosed) {
      continue;
    }
    AnnounceBrowser(browser);
    auto frame = browser->FindFrame(info.frame_id);
    contexts_[id] = info;
    context_ids_[{info.session_id, info.execution_context_id}] = id;
    SendToRenderer({{"t", "context"},
                    {"b", info.browser_id},
                    {"c", id},
                    {"frame",
                     {{"id", info.frame_id},
                      {"url", frame ? frame->url() : ""},
                      {"name", frame ? frame->GetName().ToString() : ""},
                      {"main", frame && frame->IsMain()},
                      {"parent", frame ? frame->parent_id() : ""}}}});
  }
}

void PageBridge::OnRendererMessage(const json& message) {
  const std::string type = JsonString(message, "t");
  if (type == "install") {
    const int context_id = JsonInt(message, "c");
    const std::string key = JsonString(message, "k");
    const int attributes = JsonInt(message, "attr");
    const bool is_function = message.value("fn", false);
    if (key.empty()) {
      return;
    }
    if (is_function) {
      bool known = false;
      for (const auto& [name, attr] : functions_) {
        known = known || name == key;
      }
      if (!known) {
        functions_.push_back({key, attributes});
      }
    }
    EvaluateIn(context_id, std::string(kBridgeInternals) + ".install(" +
                               json(key).dump() + ", " +
                               (is_function ? "true" : "false") + ", " +
                               message.value("v", json()).dump() + ", " +
                               std::to_string(attributes) + ")");
  } else if (type == "returns") {
    // What a native function returned: the page's stubs follow it.
    const std::string key = JsonString(message, "k");
    const bool is_void = !message.value("value", true);
    if (key.empty() || (void_functions_.count(key) > 0) == is_void) {
      return;
    }
    if (is_void) {
      void_functions_.insert(key);
    } else {
      void_functions_.erase(key);
    }
    const std::string expression = std::string(kBridgeInternals) + ".setVoid(" +
                                   json(key).dump() + ", " +
                                   (is_void ? "true" : "false") + ")";
    for (const auto& [id, info] : contexts_) {
      EvaluateIn(id, expression);
    }
    UpdateScripts(nullptr);
  } else if (type == "invoke") {
    EvaluateIn(JsonInt(message, "c"),
               std::string(kBridgeInternals) + ".invoke(" +
                   std::to_string(message.value("h", 0)) + ", " +
                   message.value("a", json::array()).dump() + ")");
  } else if (type == "eval") {
    EvaluateIn(JsonInt(message, "c"), JsonString(message, "code"));
  } else if (type == "msg") {
    auto browser = registry_.Find(JsonInt(message, "b"));
    auto process_message = JsonToMessage(message.value("m", json()));
    if (!browser || !process_message ||
        browser->state() == BrowserImpl::State::kClosed) {
      return;
    }
    CefRefPtr<CefFrame> frame =
        browser->FindFrame(JsonString(message, "f")).get();
    if (!frame) {
      frame = browser->GetMainFrame();
    }
    auto client = browser->client();
    if (client && frame) {
      client->OnProcessMessageReceived(browser.get(), frame, PID_RENDERER,
                                       process_message);
    }
  } else if (type == "load") {
    auto browser = registry_.Find(JsonInt(message, "b"));
    if (browser) {
      if (auto frame = browser->FindFrame(JsonString(message, "f"))) {
        frame->LoadURL(JsonString(message, "url"));
      }
    }
  } else if (type == "synced") {
    auto it = syncs_.find(JsonInt(message, "id"));
    if (it != syncs_.end()) {
      auto done = std::move(it->second);
      syncs_.erase(it);
      done();
    }
  }
}

// ------------------------------------------------------------- sessions

std::string PageBridge::ScriptFor(int browser_id) {
  BridgeOptions options;
  options.functions = functions_;
  options.void_functions.assign(void_functions_.begin(), void_functions_.end());
  auto it = browser_options_.find(browser_id);
  if (it != browser_options_.end()) {
    options.block_browser_shortcuts = it->second.first;
    options.suppress_context_menu = it->second.second;
  }
  return BridgeScript(options);
}

void PageBridge::SetBrowserOptions(CefRefPtr<BrowserImpl> browser,
                                   bool block_browser_shortcuts,
                                   bool suppress_context_menu) {
  browser_options_[browser->GetIdentifier()] = {block_browser_shortcuts,
                                                suppress_context_menu};
}

void PageBridge::PrepareSession(CefRefPtr<BrowserImpl> browser,
                                const std::string& session_id,
                                std::function<void()> done) {
  SessionInfo& session = sessions_[session_id];
  session.browser_id = browser->GetIdentifier();
  session.script = ScriptFor(session.browser_id);
  auto remaining = std::make_shared<int>(3);
  auto step = [remaining, done](const DevToolsReply& reply) {
    if (!reply.ok) {
      LOG(WARNING) << "Preparing a page session failed: " << reply.error;
    }
    if (--*remaining == 0 && done) {
      done();
    }
  };
  devtools_->Send("Runtime.addBinding", {{"name", kBridgeBinding}}, session_id,
                  step);
  devtools_->Send(
      "Page.addScriptToEvaluateOnNewDocument", {{"source", session.script}},
      session_id, [this, session_id, step](const DevToolsReply& reply) {
        auto it = sessions_.find(session_id);
        if (it != sessions_.end() && reply.ok) {
          it->second.script_id = JsonString(reply.result, "identifier");
        }
        step(reply);
      });
  devtools_->Send(
      "Target.setAutoAttach",
      {{"autoAttach", true},
       {"waitForDebuggerOnStart", true},
       {"flatten", true},
       {"filter", json::array({{{"type", "iframe"}}, {{"exclude", true}}})}},
      session_id, step);
}

void PageBridge::UpdateScripts(std::function<void()> done) {
  auto remaining = std::make_shared<int>(1);
  auto finish = [remaining, done] {
    if (--*remaining == 0 && done) {
      done();
    }
  };
  for (auto& [session_id, session] : sessions_) {
    std::string script = ScriptFor(session.browser_id);
    if (script == session.script) {
      continue;
    }
    session.script = script;
    if (!session.script_id.empty()) {
      devtools_->Send("Page.removeScriptToEvaluateOnNewDocument",
                      {{"identifier", session.script_id}}, session_id);
    }
    ++*remaining;
    std::string id = session_id;
    devtools_->Send(
        "Page.addScriptToEvaluateOnNewDocument", {{"source", script}},
        session_id, [this, id, finish](const DevToolsReply& reply) {
          auto it = sessions_.find(id);
          if (it != sessions_.end() && reply.ok) {
            it->second.script_id = JsonString(reply.result, "identifier");
          }
          finish();
        });
  }
  finish();
}

void PageBridge::BeforeFirstNavigation(CefRefPtr<BrowserImpl> browser,
                                       std::function<void()> then) {
  AnnounceBrowser(browser);
  if (!renderer_) {
    UpdateScripts(then);
    return;
  }
  const int id = next_sync_++;
  auto fired = std::make_shared<bool>(false);
  auto proceed = [this, then, fired] {
    if (*fired) {
      return;
    }
    *fired = true;
    UpdateScripts(then);
  };
  syncs_[id] = proceed;
  SendToRenderer({{"t", "sync"}, {"id", id}});
  PostOnDelayed(
      TID_UI,
      [this, run = run_, id] {
        if (!run.running()) {
          return;
        }
        auto it = syncs_.find(id);
        if (it != syncs_.end()) {
          LOG(WARNING) << "The renderer helper did not answer in time";
          auto done = std::move(it->second);
          syncs_.erase(it);
          done();
        }
      },
      kSyncTimeoutMs);
}

void PageBridge::AnnounceBrowser(CefRefPtr<BrowserImpl> browser) {
  if (announced_browsers_.insert(browser->GetIdentifier()).second) {
    SendToRenderer({{"t", "browser"},
                    {"b", browser->GetIdentifier()},
                    {"popup", browser->IsPopup()}});
  }
}

bool PageBridge::OnSessionEvent(CefRefPtr<BrowserImpl> browser,
                                const std::string& session_id,
                                const std::string& method,
                                const json& params) {
  if (method == "Runtime.executionContextCreated") {
    ContextCreated(browser, session_id,
                   params.value("context", json::object()));
    return true;
  }
  if (method == "Runtime.executionContextDestroyed") {
    auto it =
        context_ids_.find({session_id, JsonInt(params, "executionContextId")});
    if (it != context_ids_.end()) {
      ContextGone(it->second);
    }
    return true;
  }
  if (method == "Runtime.executionContextsCleared") {
    SessionContextsGone(session_id);
    return true;
  }
  if (method == "Runtime.bindingCalled") {
    if (JsonString(params, "name") != kBridgeBinding) {
      return false;
    }
    auto it =
        context_ids_.find({session_id, JsonInt(params, "executionContextId")});
    if (it == context_ids_.end()) {
      return true;
    }
    json call = json::parse(JsonString(params, "payload"), nullptr, false);
    if (!call.is_object() || !call.contains("k") || !call["k"].is_string()) {
      return true;
    }
    call["t"] = "call";
    call["c"] = it->second;
    SendToRenderer(call);
    return true;
  }
  if (method == "Target.attachedToTarget") {
    AttachChild(browser, session_id, params);
    return true;
  }
  if (method == "Target.detachedFromTarget") {
    SessionGone(JsonString(params, "sessionId"));
    return true;
  }
  return false;
}

void PageBridge::ContextCreated(CefRefPtr<BrowserImpl> browser,
                                const std::string& session_id,
                                const json& context) {
  const json& aux = context.value("auxData", json::object());
  if (!aux.value("isDefault", false)) {
    return;
  }
  const std::string frame_id = JsonString(aux, "frameId");
  auto frame = browser->FindFrame(frame_id);
  if (!frame) {
    frame = browser->GetOrCreateFrame(frame_id, "");
  }
  if (!frame) {
    return;
  }
  const int id = next_context_id_++;
  ContextInfo info{browser->GetIdentifier(), session_id, JsonInt(context, "id"),
                   frame_id};
  contexts_[id] = info;
  context_ids_[{session_id, info.execution_context_id}] = id;
  AnnounceBrowser(browser);
  SendToRenderer({{"t", "context"},
                  {"b", browser->GetIdentifier()},
                  {"c", id},
                  {"frame",
                   {{"id", frame_id},
                    {"url", frame->url()},
                    {"name", frame->GetName().ToString()},
                    {"main", frame->IsMain()},
                    {"parent", frame->parent_id()}}}});
}

void PageBridge::ContextGone(int context_id) {
  auto it = contexts_.find(context_id);
  if (it == contexts_.end()) {
    return;
  }
  context_ids_.erase({it->second.session_id, it->second.execution_context_id});
  contexts_.erase(it);
  SendToRenderer({{"t", "context_gone"}, {"c", context_id}});
}

void PageBridge::SessionContextsGone(const std::string& session_id) {
  std::vector<int> gone;
  for (auto& [id, info] : contexts_) {
    if (info.session_id == session_id) {
      gone.push_back(id);
    }
  }
  for (int id : gone) {
    ContextGone(id);
  }
}

void PageBridge::SessionGone(const std::string& session_id) {
  SessionContextsGone(session_id);
  auto it = sessions_.find(session_id);
  if (it != sessions_.end() && it->second.child) {
    delegate_.remove_session(session_id);
  }
  sessions_.erase(session_id);
}

void PageBridge::AttachChild(CefRefPtr<BrowserImpl> browser,
                             const std::string& /*parent_session*/,
                             const json& params) {
  const std::string child = JsonString(params, "sessionId");
  const json& info = params.value("targetInfo", json::object());
  if (child.empty()) {
    return;
  }
  const std::string target_id = JsonString(info, "targetId");
  delegate_.add_session(browser, child, target_id);
  sessions_[child].child = true;
  // The frame's own domains, then the bridge, then the frame may run.
  auto devtools = devtools_;
  auto remaining = std::make_shared<int>(3);
  auto after = [this, browser, child, devtools,
                remaining](const DevToolsReply&) {
    if (--*remaining != 0) {
      return;
    }
    PrepareSession(browser, child, [devtools, child] {
      devtools->Send("Runtime.runIfWaitingForDebugger", json::object(), child);
    });
  };
  devtools_->Send("Page.enable", json::object(), child, after);
  devtools_->Send("Runtime.enable", json::object(), child, after);
  devtools_->Send("Network.enable",
                  {{"maxTotalBufferSize", 0}, {"maxResourceBufferSize", 0}},
                  child, after);
}

bool PageBridge::EvaluateInFrame(CefRefPtr<BrowserImpl> browser,
                                 const std::string& frame_id,
                                 const std::string& code) {
  // The newest context of the frame is its current document's.
  int newest = 0;
  for (const auto& [id, info] : contexts_) {
    if (info.browser_id == browser->GetIdentifier() &&
        info.frame_id == frame_id) {
      newest = id;
    }
  }
  if (!newest) {
    return false;
  }
  EvaluateIn(newest, code);
  return true;
}

void PageBridge::EvaluateIn(int context_id, const std::string& expression) {
  auto it = contexts_.find(context_id);
  if (it == contexts_.end()) {
    return;
  }
  devtools_->Send("Runtime.evaluate",
                  {{"expression", expression},
                   {"contextId", it->second.execution_context_id},
                   {"silent", true}},
                  it->second.session_id);
}

void PageBridge::OnBrowserClosed(CefRefPtr<BrowserImpl> browser) {
  const int browser_id = browser->GetIdentifier();
  std::vector<int> gone;
  for (auto& [id, info] : contexts_) {
    if (info.browser_id == browser_id) {
      gone.push_back(id);
    }
  }
  for (int id : gone) {
    ContextGone(id);
  }
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    it = it->second.browser_id == browser_id ? sessions_.erase(it)
                                             : std::next(it);
  }
  browser_options_.erase(browser_id);
  if (announced_browsers_.erase(browser_id)) {
    SendToRenderer({{"t", "browser_gone"}, {"b", browser_id}});
  }
}

void PageBridge::SendProcessMessage(CefRefPtr<BrowserImpl> browser,
                                    const std::string& frame_id,
                                    CefRefPtr<CefProcessMessage> message) {
  if (!message) {
    return;
  }
  AnnounceBrowser(browser);
  SendToRenderer({{"t", "msg"},
                  {"b", browser->GetIdentifier()},
                  {"f", frame_id},
                  {"m", MessageToJson(message)}});
}

}  // namespace runtime::engine
