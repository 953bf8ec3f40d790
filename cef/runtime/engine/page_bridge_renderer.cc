// The renderer helper processes behind the page bridge: starting and
// ending them, and the messages they send.

#include "runtime/engine/page_bridge.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include "include/base/cef_logging.h"
#include "include/cef_request_handler.h"
#include "runtime/engine/browser_registry.h"
#include "runtime/engine/fd_watch.h"
#include "runtime/engine/json_fields.h"
#include "runtime/engine/json_text.h"
#include "runtime/engine/task_util.h"
#include "runtime/engine/value_json.h"

extern char** environ;

namespace runtime::engine {

using nlohmann::json;

namespace {

// The renderer helper is started again after a crash, but not forever.
constexpr int kMaxRendererStarts = 5;

// How long a replacement spare waits for a browser before it ends.
constexpr int kSpareKeptMs = 1000;
// How often, and how many times, an ended spare's exit is looked for
// before it is killed.
constexpr int kReapEveryMs = 20;
constexpr int kReapTries = 50;
// How long an ending helper is waited for before it is killed, and one whose
// channel closed by itself.
constexpr std::chrono::milliseconds kEndWait(2000);
constexpr std::chrono::milliseconds kGoneWait(1000);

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

// --------------------------------------------------------- renderer helpers

bool PageBridge::StartRenderer(const std::string& log_file) {
  log_file_ = log_file;
  executable_ = SelfExecutable();
  if (executable_.empty()) {
    LOG(ERROR) << "Cannot find the program to start its renderer helper";
    return false;
  }
  StartSpare(/*replacement=*/false);
  return true;
}

void PageBridge::StartSpare(bool replacement) {
  if (spare_.channel || executable_.empty()) {
    return;
  }
  spare_ = Renderer();
  if (!StartHelper(spare_)) {
    spare_ = Renderer();
    return;
  }
  if (replacement) {
    PostOnDelayed(
        TID_UI,
        [this, run = run_, owner = spare_.owner] {
          if (run.running()) {
            EndIdleSpare(owner);
          }
        },
        kSpareKeptMs);
  }
}

void PageBridge::EndIdleSpare(const std::shared_ptr<int>& owner) {
  if (spare_.owner != owner || !spare_.channel || spare_.pid <= 0) {
    return;  // a browser took it, or it is gone
  }
  LOG(INFO) << "Ending the unused spare renderer helper, pid " << spare_.pid;
  ended_spares_.push_back(spare_.pid);
  spare_ = Renderer();  // it ends when its channel closes
  ReapEndedLater(0);
}

void PageBridge::ReapEnded(bool wait) {
  std::erase_if(ended_spares_, [wait](pid_t pid) {
    if (wait) {
      WaitForExit(pid, kEndWait);
      return true;
    }
    return waitpid(pid, nullptr, WNOHANG) != 0;
  });
}

void PageBridge::ReapEndedLater(int tries) {
  if (ended_spares_.empty()) {
    return;
  }
  // Looked for again later rather than waited for on the UI thread.
  PostOnDelayed(
      TID_UI,
      [this, run = run_, tries] {
        if (!run.running()) {
          return;
        }
        if (tries + 1 >= kReapTries) {
          for (pid_t pid : ended_spares_) {
            kill(pid, SIGKILL);
          }
        }
        ReapEnded(/*wait=*/false);
        ReapEndedLater(tries + 1);
      },
      kReapEveryMs);
}

void PageBridge::StopRenderer() {
  for (auto& [id, renderer] : renderers_) {
    EndHelper(renderer);
  }
  renderers_.clear();
  EndHelper(spare_);
  ReapEnded(/*wait=*/true);
  executable_.clear();
}

// static
void PageBridge::EndHelper(Renderer& renderer) {
  renderer.channel.reset();  // the helper ends when its channel closes
  if (renderer.pid <= 0) {
    return;
  }
  WaitForExit(renderer.pid, kEndWait);
  renderer.pid = -1;
}

// static
int PageBridge::WaitForExit(pid_t pid, std::chrono::milliseconds limit) {
  using std::chrono::steady_clock;
  const auto deadline = steady_clock::now() + limit;
  auto left_ms = [&deadline] {
    return static_cast<int>(std::max<int64_t>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(
               deadline - steady_clock::now())
               .count()));
  };
  int status = 0;
  // A process descriptor turns readable when the process ends, so the exit
  // is waited for without looking again and again.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) {
    pollfd ended = {pidfd, POLLIN, 0};
    while (poll(&ended, 1, left_ms()) < 0 && errno == EINTR) {
    }
    close(pidfd);
  } else {
    while (waitpid(pid, &status, WNOHANG) == 0 && left_ms() > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  return status;
}

PageBridge::Renderer* PageBridge::RendererFor(CefRefPtr<BrowserImpl> browser) {
  const int browser_id = browser->GetIdentifier();
  auto it = renderers_.find(browser_id);
  if (it != renderers_.end()) {
    return it->second.channel ? &it->second : nullptr;
  }
  if (executable_.empty() || browser->state() == BrowserImpl::State::kClosed) {
    return nullptr;
  }
  Renderer& renderer = renderers_[browser_id];
  if (spare_.channel) {
    renderer = std::move(spare_);
    spare_ = Renderer();
    *renderer.owner = browser_id;
    StartSpare(/*replacement=*/true);
    return &renderer;
  }
  *renderer.owner = browser_id;
  return StartHelper(renderer) ? &renderer : nullptr;
}

bool PageBridge::StartHelper(Renderer& renderer) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    LOG(ERROR) << "Cannot make the renderer channel: " << strerror(errno);
    return false;
  }
  std::vector<std::string> args = {executable_, "--type=renderer",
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
    execve(executable_.c_str(), argv.data(), environ);
    _exit(127);
  }
  close(fds[1]);
  renderer.pid = pid;
  renderer.announced = false;
  std::shared_ptr<int> owner = renderer.owner;
  renderer.channel = std::make_unique<MessageChannel>(
      fds[0],
      [this, owner](std::string text) {
        json message = ParseJsonText(text);
        if (!message.is_object()) {
          ReportUnreadable("the renderer channel", "no JSON object");
          return;
        }
        if (*owner == 0) {
          return;  // the spare says it is ready
        }
        try {
          OnRendererMessage(*owner, message);
        } catch (const json::exception& e) {
          ReportUnreadable("the renderer channel", e.what());
        }
      },
      [this, run = run_, owner] {
        // Not from inside the channel: the handler replaces it.
        PostUi([this, run, owner] {
          if (run.running()) {
            OnHelperGone(owner);
          }
        });
      });
  ++renderer.starts;
  LOG(INFO) << "Renderer helper started, pid " << pid;
  return true;
}

void PageBridge::SendToRenderer(int browser_id, const json& message) {
  auto it = renderers_.find(browser_id);
  if (it != renderers_.end() && it->second.channel) {
    it->second.channel->Send(
        message.dump(-1, ' ', false, json::error_handler_t::replace));
  }
}

void PageBridge::OnHelperGone(const std::shared_ptr<int>& owner) {
  if (*owner != 0) {
    OnRendererGone(*owner);
  } else if (spare_.owner == owner) {
    LOG(ERROR) << "The spare renderer helper has gone away";
    EndHelper(spare_);
    spare_ = Renderer();
  }
}

void PageBridge::OnRendererGone(int browser_id) {
  auto it = renderers_.find(browser_id);
  if (it == renderers_.end() || it->second.pid <= 0) {
    return;
  }
  Renderer& renderer = it->second;
  LOG(ERROR) << "The renderer helper has gone away";
  // Its channel is closed, so it is ending; a helper that hangs on its way
  // out is ended here rather than waited for.
  const int status = WaitForExit(renderer.pid, kGoneWait);
  const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  renderer.pid = -1;
  renderer.channel.reset();
  for (auto p = pending_answers_.begin(); p != pending_answers_.end();) {
    p = p->first.first == browser_id ? pending_answers_.erase(p) : std::next(p);
  }
  // The queries on their way through it will not be answered: they fail,
  // as they would have gone with the page of a crashed renderer.
  for (const auto& [id, info] : contexts_) {
    auto pending = pending_queries_.find(id);
    if (info.browser_id != browser_id || pending == pending_queries_.end()) {
      continue;
    }
    for (int64_t token : pending->second) {
      FailPageCall(id, token, "The query has been canceled");
    }
    pending_queries_.erase(pending);
  }
  // The browser's pages lost their renderer side: the client hears of it
  // like of a crashed renderer, and the contexts start again with a new
  // helper.
  std::map<int, ContextInfo> contexts;
  for (auto c = contexts_.begin(); c != contexts_.end();) {
    if (c->second.browser_id == browser_id) {
      context_ids_.erase(
          {c->second.session_id, c->second.execution_context_id});
      contexts.insert(*c);
      c = contexts_.erase(c);
    } else {
      ++c;
    }
  }
  std::vector<std::function<void()>> waiting;
  for (auto s = syncs_.begin(); s != syncs_.end();) {
    if (s->second.first == browser_id) {
      waiting.push_back(std::move(s->second.second));
      s = syncs_.erase(s);
    } else {
      ++s;
    }
  }
  for (auto& done : waiting) {
    done();
  }
  auto browser = registry_.Find(browser_id);
  if (!browser || browser->state() == BrowserImpl::State::kClosed) {
    return;
  }
  auto client = browser->client();
  if (auto handler = client ? client->GetRequestHandler() : nullptr) {
    handler->OnRenderProcessTerminated(
        browser.get(), killed ? TS_PROCESS_WAS_KILLED : TS_PROCESS_CRASHED,
        status, "renderer helper gone");
  }
  // The handler may have closed the browser or started anew.
  it = renderers_.find(browser_id);
  if (it == renderers_.end() || it->second.channel ||
      it->second.starts >= kMaxRendererStarts || !StartHelper(it->second)) {
    return;
  }
  AnnounceBrowser(browser);
  for (auto& [id, info] : contexts) {
    contexts_[id] = info;
    context_ids_[{info.session_id, info.execution_context_id}] = id;
    AnnounceContext(id, info);
  }
}

void PageBridge::OnRendererMessage(int browser_id, const json& message) {
  auto renderer_it = renderers_.find(browser_id);
  if (renderer_it == renderers_.end()) {
    return;
  }
  Renderer& renderer = renderer_it->second;
  // A helper speaks for its own browser's contexts only.
  const auto own_context = [this, browser_id](int context_id) {
    auto it = contexts_.find(context_id);
    return it != contexts_.end() && it->second.browser_id == browser_id;
  };
  const std::string type = JsonString(message, "t");
  if (type == "install") {
    const int context_id = JsonInt(message, "c");
    const std::string key = JsonString(message, "k");
    const int attributes = JsonInt(message, "attr");
    const bool is_function = message.value("fn", false);
    const std::string check = JsonString(message, "check");
    if (key.empty()) {
      return;
    }
    // Which functions renderer code installs is the helper's own matter, and
    // the bridge script of its pages to come offers them: learnt even from a
    // context that went while the helper ran its OnContextCreated.
    if (is_function) {
      bool known = false;
      for (const auto& function : renderer.functions) {
        known = known || function.name == key;
      }
      if (!known) {
        renderer.functions.push_back({key, attributes, check});
      }
      if (message.value("returns", false) &&
          renderer.value_functions.insert(key).second) {
        const std::string expression = std::string(kBridgeInternals) +
                                       ".setReturns(" + json(key).dump() +
                                       ", true)";
        for (const auto& [id, info] : contexts_) {
          if (info.browser_id == browser_id) {
            EvaluateIn(id, expression);
          }
        }
      }
    }
    if (!own_context(context_id)) {
      return;
    }
    EvaluateIn(context_id, std::string(kBridgeInternals) + ".install(" +
                               json(key).dump() + ", " +
                               (is_function ? "true" : "false") + ", " +
                               message.value("v", json()).dump() + ", " +
                               std::to_string(attributes) + ", " +
                               json(check).dump() + ")");
  } else if (type == "returns") {
    // What a native function returned: the page's stubs follow it.
    const std::string key = JsonString(message, "k");
    const bool returns = message.value("value", false);
    if (key.empty() || (renderer.value_functions.count(key) > 0) == returns) {
      return;
    }
    if (returns) {
      renderer.value_functions.insert(key);
    } else {
      renderer.value_functions.erase(key);
    }
    const std::string expression = std::string(kBridgeInternals) +
                                   ".setReturns(" + json(key).dump() + ", " +
                                   (returns ? "true" : "false") + ")";
    for (const auto& [id, info] : contexts_) {
      if (info.browser_id == browser_id) {
        EvaluateIn(id, expression);
      }
    }
    UpdateScripts();
  } else if (type == "invoke") {
    const int context_id = JsonInt(message, "c");
    auto context = contexts_.find(context_id);
    if (context != contexts_.end() &&
        context->second.browser_id == browser_id) {
      // The same function text every time, so that the page compiles it
      // once; the handle and the arguments travel as values.
      static const std::string declaration =
          std::string("function(h, a) { globalThis.") + kBridgeInternals +
          ".invoke(h, a); }";
      json arguments = json::array();
      arguments.push_back({{"value", message.value("h", int64_t{0})}});
      arguments.push_back({{"value", message.value("a", json::array())}});
      devtools_->Send(
          "Runtime.callFunctionOn",
          {{"functionDeclaration", declaration},
           {"executionContextId", context->second.execution_context_id},
           {"arguments", std::move(arguments)},
           {"silent", true}},
          context->second.session_id);
    }
  } else if (type == "done") {
    auto pending = pending_queries_.find(JsonInt(message, "c"));
    if (pending != pending_queries_.end() && message.contains("tk") &&
        message["tk"].is_number_integer()) {
      pending->second.erase(message["tk"].get<int64_t>());
    }
  } else if (type == "release") {
    const int context_id = JsonInt(message, "c");
    const json handles = message.value("h", json());
    if (!own_context(context_id) || !handles.is_array()) {
      return;
    }
    json list = json::array();
    for (const auto& entry : handles) {
      if (entry.is_array() && entry.size() == 2 &&
          entry[0].is_number_integer() && entry[1].is_number_integer()) {
        list.push_back({entry[0].get<int64_t>(), entry[1].get<int64_t>()});
      }
    }
    if (!list.empty()) {
      EvaluateIn(context_id, std::string(kBridgeInternals) + ".release(" +
                                 list.dump() + ")");
    }
  } else if (type == "unanswered") {
    if (own_context(JsonInt(message, "c")) && message.contains("tk") &&
        message["tk"].is_number_integer()) {
      FailPageCall(JsonInt(message, "c"), message["tk"].get<int64_t>(),
                   "The query has been canceled");
    }
  } else if (type == "eval") {
    if (own_context(JsonInt(message, "c"))) {
      EvaluateIn(JsonInt(message, "c"), JsonString(message, "code"));
    }
  } else if (type == "evaluate" || type == "call" || type == "get" ||
             type == "keys" || type == "delete" || type == "set" ||
             type == "neuter") {
    AnswerRequest(browser_id, message);
  } else if (type == "browser_state" || type == "browser_call" ||
             type == "frame_call") {
    OnRendererCall(browser_id, message);
  } else if (type == "msg") {
    auto browser = registry_.Find(browser_id);
    auto process_message = JsonToMessage(message.value("m", json()));
    if (!browser || browser->state() == BrowserImpl::State::kClosed) {
      return;
    }
    if (!process_message) {
      ReportUnreadable("the renderer channel", "a process message");
      return;
    }
    // A frame that is gone is not stood in for by another: its messages
    // (a query, the origin of its document) are its own.
    const std::string frame_id = JsonString(message, "f");
    CefRefPtr<CefFrame> frame = frame_id.empty()
                                    ? browser->GetMainFrame()
                                    : browser->FindFrame(frame_id).get();
    auto client = browser->client();
    if (client && frame) {
      client->OnProcessMessageReceived(browser.get(), frame, PID_RENDERER,
                                       process_message);
    }
  } else if (type == "load") {
    auto browser = registry_.Find(browser_id);
    if (browser) {
      if (auto frame = browser->FindFrame(JsonString(message, "f"))) {
        frame->LoadURL(JsonString(message, "url"));
      }
    }
  } else if (type == "synced") {
    auto it = syncs_.find(JsonInt(message, "id"));
    if (it != syncs_.end() && it->second.first == browser_id) {
      auto done = std::move(it->second.second);
      syncs_.erase(it);
      done();
    }
  }
}

}  // namespace runtime::engine
