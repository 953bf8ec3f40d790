/*
 * Runs the renderer helper. RendererProcess exchanges JSON messages with the browser process over
 * a channel descriptor, keeps the helper's browsers and V8 contexts by id, and turns those
 * messages into the embedder's CefRenderProcessHandler callbacks. Run sends "ready" and spins the
 * UI loop until the channel closes, then invalidates each context and browser. Request blocks
 * until the answer with its id arrives, queueing other messages in deferred_; DeliverDeferred
 * later replays them in arrival order. RendererBrowser and RendererFrame are proxies whose calls
 * become messages sent through the instance that Get returns.
 */
#include "runtime/engine/renderer_process.h"

#include <unistd.h>

#include <chrono>

#include "include/base/cef_logging.h"
#include "runtime/core/message_loop.h"
#include "runtime/engine/fd_watch.h"
#include "runtime/engine/json_fields.h"
#include "runtime/engine/json_text.h"
#include "runtime/engine/value_json.h"

namespace runtime::engine {

using nlohmann::json;

namespace {

// Set by the constructor and cleared by the destructor. Get returns null outside that span, and
// each proxy checks for this.
RendererProcess* g_renderer = nullptr;

constexpr int64_t kReleaseBatchMs = 100;

}  // namespace

RendererProcess* RendererProcess::Get() {
  return g_renderer;
}

RendererProcess::RendererProcess(int channel_fd, CefRefPtr<CefApp> app)
    : channel_fd_(channel_fd), app_(app) {
  // Without an app or a render process handler, messages are still handled but no callbacks run.
  handler_ = app_ ? app_->GetRenderProcessHandler() : nullptr;
  g_renderer = this;
}

RendererProcess::~RendererProcess() {
  g_renderer = nullptr;
}

// Counts each release per context and handle under a mutex, so repeats of one handle go out as a
// single entry. If context 3 releases handle 5 twice and handle 9 once, the batch sends
// {"t":"release","c":3,"h":[[5,2],[9,1]]}.
void RendererProcess::ReleaseHandle(int context_id, int64_t handle) {
  std::lock_guard<std::mutex> lock(releases_mutex_);
  ++releases_[context_id][handle];
  if (releases_posted_) {
    return;
  }
  // Queries let go of their callbacks one after another: a batch every
  // tenth of a second costs the page one call instead of one per query.
  releases_posted_ = true;
  // Only the first release of a batch posts the task. The task looks up Get again, so it does
  // nothing once the process object is gone.
  runtime::core::UiLoop()->PostTask(base::BindOnce([] {
                                      if (auto* renderer = Get()) {
                                        renderer->SendReleases();
                                      }
                                    }),
                                    kReleaseBatchMs);
}

void RendererProcess::SendReleases() {
  std::map<int, std::map<int64_t, int>> releases;
  {
    std::lock_guard<std::mutex> lock(releases_mutex_);
    // Swapped out under the lock, so releases that come in while this batch is sent start a new
    // batch and post their own task.
    releases.swap(releases_);
    releases_posted_ = false;
  }
  for (const auto& [context_id, handles] : releases) {
    // A context that is gone took its values with it.
    if (!contexts_.count(context_id)) {
      continue;
    }
    json list = json::array();
    for (const auto& [handle, copies] : handles) {
      list.push_back({handle, copies});
    }
    Send({{"t", "release"}, {"c", context_id}, {"h", std::move(list)}});
  }
}

int RendererProcess::Run() {
  if (handler_) {
    // Runs before the channel exists, so it comes before any browser or context callback.
    handler_->OnWebKitInitialized();
  }
  channel_ = std::make_unique<MessageChannel>(
      channel_fd_,
      [this](std::string text) {
        // New text is appended while deferred_ holds texts that Request left behind. Handling it
        // directly would overtake them, and DeliverDeferred will reach it in order.
        if (!deferred_.empty()) {
          // Older messages wait to be handled first.
          deferred_.push_back(std::move(text));
          return;
        }
        OnMessageText(std::move(text));
      },
      [] { runtime::core::UiLoop()->Quit(); });
  Send({{"t", "ready"}});
  runtime::core::UiLoop()->Run();
  // Contexts are invalidated and dropped before browsers, so no context outlives the browser it
  // belongs to.
  for (auto& [id, context] : contexts_) {
    context->Invalidate();
  }
  contexts_.clear();
  for (auto& [id, browser] : browsers_) {
    browser->Invalidate();
  }
  browsers_.clear();
  return 0;
}

void RendererProcess::Send(const json& message) {
  if (channel_) {
    channel_->Send(
        message.dump(-1, ' ', false, json::error_handler_t::replace));
  }
}

void RendererProcess::OnMessageText(std::string text) {
  json message = ParseJsonText(text);
  // Any non-object, including text that fails to parse, is reported and dropped.
  if (!message.is_object()) {
    ReportUnreadable("the browser channel", "no JSON object");
    return;
  }
  // What handling one message sends (a query's end and its answer to the
  // page, say) leaves together.
  channel_->Cork();
  // A JSON exception, such as a field of the wrong type, ends only this message, and the channel
  // is still uncorked.
  try {
    Handle(message);
  } catch (const json::exception& e) {
    ReportUnreadable("the browser channel", e.what());
  }
  channel_->Uncork();
}

void RendererProcess::DeliverDeferred() {
  // Cleared first, so a Request made while these messages are handled can post a new delivery.
  // Texts that such a Request appends are drained by this same loop.
  delivery_posted_ = false;
  while (!deferred_.empty()) {
    std::string text = std::move(deferred_.front());
    deferred_.pop_front();
    OnMessageText(std::move(text));
  }
}

// Sends the message with a fresh "rq" id and reads until the matching answer arrives. Every other
// text is queued in deferred_. Gives nullopt when the channel is closed, the wait times out or a
// read fails.
std::optional<json> RendererProcess::Request(json message) {
  // The page answers between two of its tasks: a page that keeps its
  // thread busy longer than this gets a failed call, not a hung helper.
  constexpr int kAnswerWaitMs = 30000;
  if (!channel_ || channel_->closed()) {
    return std::nullopt;
  }
  const int id = next_request_++;
  message["rq"] = id;
  Send(message);
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(kAnswerWaitMs);
  std::optional<json> answer;
  while (!answer) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    std::vector<std::string> arrived;
    // On a timeout or a failed read, texts already read are kept for later rather than lost.
    if (left <= 0 || !channel_ ||
        !channel_->ReadBlocking(static_cast<int>(left), arrived)) {
      for (auto& text : arrived) {
        deferred_.push_back(std::move(text));
      }
      break;
    }
    for (auto& text : arrived) {
      // A cheap substring test first, so only texts that may be answers are parsed. An answer to
      // another id is queued like any other text.
      if (!answer && text.find("\"answer\"") != std::string::npos) {
        json parsed = json::parse(text, nullptr, false);
        if (parsed.is_object() && JsonString(parsed, "t") == "answer" &&
            parsed.value("rq", 0) == id) {
          answer = std::move(parsed);
          continue;
        }
      }
      deferred_.push_back(std::move(text));
    }
  }
  // Deferred texts are handled from the loop, after the caller of Request has returned, not inside
  // its call stack.
  if (!deferred_.empty() && !delivery_posted_) {
    delivery_posted_ = true;
    runtime::core::UiLoop()->PostTask(base::BindOnce(
        &RendererProcess::DeliverDeferred, base::Unretained(this)));
  }
  if (!answer) {
    LOG(WARNING) << "No answer from the page to a " << JsonString(message, "t")
                 << " request";
  }
  return answer;
}

CefRefPtr<V8ContextImpl> RendererProcess::FindContext(int id) {
  auto it = contexts_.find(id);
  return it == contexts_.end() ? nullptr : it->second;
}

CefRefPtr<RendererBrowser> RendererProcess::FindBrowser(int id) {
  auto it = browsers_.find(id);
  return it == browsers_.end() ? nullptr : it->second;
}

CefRefPtr<RendererBrowser> RendererProcess::BrowserFor(int id) {
  auto browser = FindBrowser(id);
  // A context message can name a browser the helper has not yet been told of. A positive id then
  // gets a non-popup browser; an id of 0 or below gives null.
  if (!browser && id > 0) {
    browser = new RendererBrowser(id, false);
    browsers_[id] = browser;
    if (handler_) {
      handler_->OnBrowserCreated(browser.get(), nullptr);
    }
  }
  return browser;
}

void RendererProcess::Handle(const json& message) {
  const std::string type = JsonString(message, "t");
  if (type == "browser") {
    auto browser = FindBrowser(JsonInt(message, "b"));
    // A second browser message for a known id changes nothing.
    if (!browser) {
      browser = new RendererBrowser(JsonInt(message, "b"),
                                    message.value("popup", false));
      browsers_[browser->GetIdentifier()] = browser;
      if (handler_) {
        handler_->OnBrowserCreated(browser.get(), nullptr);
      }
    }
  } else if (type == "browser_gone") {
    auto browser = FindBrowser(JsonInt(message, "b"));
    if (browser) {
      // Removed from the map before OnBrowserDestroyed runs. The browser is invalidated after the
      // callback, so the handler still sees its frames.
      browsers_.erase(browser->GetIdentifier());
      if (handler_) {
        handler_->OnBrowserDestroyed(browser.get());
      }
      browser->Invalidate();
    }
  } else if (type == "context") {
    auto browser = BrowserFor(JsonInt(message, "b"));
    if (!browser) {
      return;
    }
    auto frame = browser->FrameFor(message.value("frame", json::object()));
    if (!frame) {
      return;
    }
    const int id = JsonInt(message, "c");
    CefRefPtr<V8ContextImpl> context =
        new V8ContextImpl(id, browser.get(), frame.get());
    // A context with no origin field gets the origin "null".
    context->SetOrigin(
        message.contains("origin") ? JsonString(message, "origin") : "null");
    // The new context is stored and made its frame's current one before the handler hears of it.
    // It is also pushed as current for the length of the callback.
    contexts_[id] = context;
    frame->SetCurrentContext(id);
    if (handler_) {
      PushCurrentContext(context);
      handler_->OnContextCreated(browser.get(), frame.get(), context.get());
      PopCurrentContext();
    }
  } else if (type == "context_gone") {
    auto it = contexts_.find(JsonInt(message, "c"));
    if (it == contexts_.end()) {
      return;
    }
    CefRefPtr<V8ContextImpl> context = it->second;
    // Erased before OnContextReleased runs, so FindContext no longer finds it during the callback.
    // It is invalidated only afterwards.
    contexts_.erase(it);
    if (handler_) {
      PushCurrentContext(context);
      handler_->OnContextReleased(context->GetBrowser(), context->GetFrame(),
                                  context.get());
      PopCurrentContext();
    }
    context->Invalidate();
  } else if (type == "call") {
    OnCall(message);
  } else if (type == "uncaught") {
    auto context = FindContext(JsonInt(message, "c"));
    // Uncaught exceptions are reported only for a valid known context and only when a handler
    // exists.
    if (!context || !context->IsValid() || !handler_) {
      return;
    }
    CefRefPtr<CefV8Exception> exception =
        V8ExceptionImpl::FromAnswer(message.value("error", json()));
    CefRefPtr<CefV8StackTrace> stack =
        new V8StackTraceImpl(message.value("stack", json::array()));
    PushCurrentContext(context);
    handler_->OnUncaughtException(context->GetBrowser(), context->GetFrame(),
                                  context.get(), exception, stack);
    PopCurrentContext();
  } else if (type == "msg") {
    auto browser = FindBrowser(JsonInt(message, "b"));
    auto process_message = JsonToMessage(message.value("m", json()));
    if (!browser || !process_message || !handler_) {
      return;
    }
    CefRefPtr<CefFrame> frame =
        browser->FindFrame(JsonString(message, "f")).get();
    // A message for an unknown frame id goes to the main frame. If there is none, it is dropped.
    if (!frame) {
      frame = browser->GetMainFrame();
    }
    if (!frame) {
      return;
    }
    handler_->OnProcessMessageReceived(browser.get(), frame, PID_BROWSER,
                                       process_message);
  } else if (type == "sync") {
    // Echoes the sync id back, or 0 when it is missing.
    Send({{"t", "synced"}, {"id", message.value("id", 0)}});
  }
}

// Runs a native function that the page called through its global property "k", with arguments
// converted by FromPage. A non-empty return value is kept under the query token "tk" by
// RememberReturn.
void RendererProcess::OnCall(const json& message) {
  auto context = FindContext(JsonInt(message, "c"));
  if (!context || !context->IsValid()) {
    return;
  }
  const std::string key = JsonString(message, "k");
  CefRefPtr<CefV8Value> function = context->GlobalProperty(key);
  if (!function || !function->IsFunction() || !function->GetFunctionHandler()) {
    LOG(WARNING) << "The page called " << key
                 << ", which is not a native function of its context";
    // A query it carried fails rather than waits for ever.
    if (message.contains("tk") && message["tk"].is_number_integer()) {
      Send({{"t", "unanswered"},
            {"c", context->id()},
            {"tk", message["tk"].get<int64_t>()}});
    }
    return;
  }
  CefV8ValueList arguments;
  if (message.contains("a") && message["a"].is_array()) {
    for (const auto& arg : message["a"]) {
      arguments.push_back(V8ValueImpl::FromPage(arg, context.get()));
    }
  }
  CefRefPtr<CefV8Value> retval;
  CefString exception;
  PushCurrentContext(context);
  bool handled = function->GetFunctionHandler()->Execute(
      function->GetFunctionName(), context->GetGlobal(), arguments, retval,
      exception);
  PopCurrentContext();
  // A thrown exception is only logged here; nothing about it is sent to the page.
  if (!exception.empty()) {
    LOG(WARNING) << key << " threw: " << exception.ToString();
  }
  if (handled && retval && message.contains("tk") &&
      message["tk"].is_number_integer()) {
    context->RememberReturn(message["tk"].get<int64_t>(), retval);
  }
  // Tell the page side whether this function gives anything back, so that
  // its stubs return undefined for one that does not.
  const bool returns_value = handled && retval && !retval->IsUndefined();
  // "returns" is sent only when the answer for this key changes. A first call that returns 1 sends
  // true, and further value-returning calls send nothing. A later call that returns undefined
  // sends false.
  auto told = returns_told_.find(key);
  if (told == returns_told_.end() || told->second != returns_value) {
    returns_told_[key] = returns_value;
    Send({{"t", "returns"}, {"k", key}, {"value", returns_value}});
  }
}

// ---------------------------------------------------------------- proxies

void RendererBrowser::Invalidate() {
  valid_ = false;
  frames_.clear();
}

CefRefPtr<RendererFrame> RendererBrowser::FrameFor(const json& info) {
  // Each frame is created the first time its id is seen; its url, name and parent are refreshed on
  // every call. An empty id or an invalidated browser gives null.
  const std::string id = JsonString(info, "id");
  if (id.empty() || !valid_) {
    return nullptr;
  }
  auto it = frames_.find(id);
  CefRefPtr<RendererFrame> frame;
  if (it == frames_.end()) {
    const bool main = info.value("main", false);
    frame = new RendererFrame(this, id, main);
    frames_[id] = frame;
    if (main) {
      main_frame_id_ = id;
    }
  } else {
    frame = it->second;
  }
  frame->Update(info);
  return frame;
}

CefRefPtr<RendererFrame> RendererBrowser::FindFrame(const std::string& id) {
  auto it = frames_.find(id);
  return it == frames_.end() ? nullptr : it->second;
}

CefRefPtr<CefFrame> RendererBrowser::GetMainFrame() {
  // Null until a frame marked main has been seen.
  return FindFrame(main_frame_id_).get();
}

CefRefPtr<CefFrame> RendererBrowser::GetFrameByIdentifier(
    const CefString& identifier) {
  return FindFrame(identifier.ToString()).get();
}

CefRefPtr<CefFrame> RendererBrowser::GetFrameByName(const CefString& name) {
  // Returns the first match in the map's id order when several frames share a name.
  for (auto& [id, frame] : frames_) {
    if (frame->GetName() == name) {
      return frame.get();
    }
  }
  return nullptr;
}

void RendererBrowser::GetFrameIdentifiers(std::vector<CefString>& identifiers) {
  identifiers.clear();
  for (auto& [id, frame] : frames_) {
    identifiers.push_back(id);
  }
}

void RendererBrowser::GetFrameNames(std::vector<CefString>& names) {
  names.clear();
  for (auto& [id, frame] : frames_) {
    names.push_back(frame->GetName());
  }
}

// A blocking request to the browser process. It gives false when there is no renderer, the browser
// is invalid, no answer comes, or the field is missing.
bool RendererBrowser::State(const char* name) {
  auto* renderer = RendererProcess::Get();
  if (!renderer || !valid_) {
    return false;
  }
  auto answer = renderer->Request({{"t", "browser_state"}, {"b", id_}});
  if (!answer || !answer->contains("v") || !(*answer)["v"].is_object()) {
    return false;
  }
  return (*answer)["v"].value(name, false);
}

// Sent without waiting for an answer; an invalid browser sends nothing.
void RendererBrowser::Call(const char* method) {
  if (auto* renderer = RendererProcess::Get(); renderer && valid_) {
    renderer->Send({{"t", "browser_call"}, {"b", id_}, {"m", method}});
  }
}

void RendererFrame::Call(const char* method) {
  if (auto* renderer = RendererProcess::Get(); renderer && IsValid()) {
    renderer->Send({{"t", "frame_call"},
                    {"b", browser_->GetIdentifier()},
                    {"f", id_},
                    {"m", method}});
  }
}

void RendererFrame::VisitText(const char* expression,
                              CefRefPtr<CefStringVisitor> visitor) {
  auto* renderer = RendererProcess::Get();
  // Without a current context id nothing is evaluated, and the visitor is never called.
  if (!renderer || !visitor || !context_id_) {
    return;
  }
  auto answer = renderer->Request(
      {{"t", "evaluate"}, {"c", context_id_}, {"code", expression}});
  std::string text;
  // A failed evaluation or a non-string result reaches the visitor as an empty string.
  if (answer && answer->contains("v") && (*answer)["v"].is_string()) {
    text = (*answer)["v"].get<std::string>();
  }
  // As in CEF, the visitor hears of the text after the call returned.
  runtime::core::UiLoop()->PostTask(
      base::BindOnce([](CefRefPtr<CefStringVisitor> visitor,
                        std::string text) { visitor->Visit(text); },
                     visitor, std::move(text)));
}

void RendererFrame::GetSource(CefRefPtr<CefStringVisitor> visitor) {
  VisitText(
      "document.documentElement ? document.documentElement.outerHTML : ''",
      visitor);
}

void RendererFrame::GetText(CefRefPtr<CefStringVisitor> visitor) {
  VisitText("document.body ? document.body.innerText : ''", visitor);
}

void RendererFrame::LoadRequest(CefRefPtr<CefRequest> request) {
  if (request) {
    LoadURL(request->GetURL());
  }
}

void RendererFrame::Update(const json& info) {
  url_ = JsonString(info, "url");
  name_ = JsonString(info, "name");
  parent_id_ = JsonString(info, "parent");
}

// A frame's validity follows its browser's, which Invalidate clears.
bool RendererFrame::IsValid() {
  return browser_->IsValid();
}

void RendererFrame::LoadURL(const CefString& url) {
  // Unlike Call, this sends even when the browser is no longer valid.
  if (auto* renderer = RendererProcess::Get()) {
    renderer->Send({{"t", "load"},
                    {"b", browser_->GetIdentifier()},
                    {"f", id_},
                    {"url", url.ToString()}});
  }
}

// The script url and start line are ignored, and nothing waits for the evaluation.
void RendererFrame::ExecuteJavaScript(const CefString& code,
                                      const CefString& /*script_url*/,
                                      int /*start_line*/) {
  auto* renderer = RendererProcess::Get();
  if (renderer && context_id_) {
    renderer->Send(
        {{"t", "eval"}, {"c", context_id_}, {"code", code.ToString()}});
  }
}

CefRefPtr<CefFrame> RendererFrame::GetParent() {
  return parent_id_.empty() ? nullptr : browser_->FindFrame(parent_id_).get();
}

CefRefPtr<CefV8Context> RendererFrame::GetV8Context() {
  auto* renderer = RendererProcess::Get();
  // Null when the frame has no context yet or its context is gone.
  return renderer ? renderer->FindContext(context_id_).get() : nullptr;
}

void RendererFrame::SendProcessMessage(CefProcessId target_process,
                                       CefRefPtr<CefProcessMessage> message) {
  auto* renderer = RendererProcess::Get();
  // Only messages to the browser process are sent; other targets are dropped.
  if (!renderer || !message || target_process != PID_BROWSER) {
    return;
  }
  renderer->Send({{"t", "msg"},
                  {"b", browser_->GetIdentifier()},
                  {"f", id_},
                  {"m", MessageToJson(message)}});
}

}  // namespace runtime::engine
