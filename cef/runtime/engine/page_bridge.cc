/*
 * Connects page JavaScript with the renderer helper over DevTools sessions. Each page session gets
 * a binding and a bridge script that scripts_ registers for new documents; the script text depends
 * on the browser's renderer functions and options. Child iframe sessions are attached, enabled,
 * prepared the same way and then let run. Default execution contexts get sequential ids kept both
 * in contexts_ and in context_ids_ (keyed by session and DevTools context id), and each is
 * announced to the helper after its browser; page calls through the binding go on to the helper or
 * are failed back into the page. Removing a context, session or browser cascades through these
 * maps and tells the helper.
 */
#include "runtime/engine/page_bridge.h"

#include "include/base/cef_logging.h"
#include "include/cef_request_handler.h"
#include "runtime/engine/browser_registry.h"
#include "runtime/engine/json_fields.h"
#include "runtime/engine/json_text.h"
#include "runtime/engine/task_util.h"
#include "runtime/engine/value_json.h"

namespace runtime::engine {

using nlohmann::json;

namespace {

// How long the renderer helper may take to confirm what it was sent.
constexpr int kSyncTimeoutMs = 3000;

}  // namespace

PageBridge::PageBridge(BrowserRegistry& registry,
                       std::shared_ptr<DevToolsClient> devtools,
                       RunWatch run,
                       Delegate delegate)
    : registry_(registry),
      devtools_(std::move(devtools)),
      run_(std::move(run)),
      delegate_(std::move(delegate)),
      scripts_(
          [this](const std::string& session_id,
                 const std::string& source,
                 std::function<void(std::optional<std::string>)> added) {
            // `added` receives the identifier from the reply, or nullopt when the command failed.
            devtools_->Send(
                "Page.addScriptToEvaluateOnNewDocument", {{"source", source}},
                session_id, [added](const DevToolsReply& reply) {
                  if (!reply.ok) {
                    LOG(WARNING) << "Registering the bridge script failed: "
                                 << reply.error;
                    added(std::nullopt);
                    return;
                  }
                  added(JsonString(reply.result, "identifier"));
                });
          },
          [this](const std::string& session_id, const std::string& id) {
            // No reply callback: the removal is not awaited.
            devtools_->Send("Page.removeScriptToEvaluateOnNewDocument",
                            {{"identifier", id}}, session_id);
          }) {}

PageBridge::~PageBridge() {
  // The renderer side is stopped before the members go.
  StopRenderer();
}

// ------------------------------------------------------------- sessions

std::string PageBridge::ScriptFor(int browser_id) {
  // Defaults stand when the browser has no renderer entry or no options.
  BridgeOptions options;
  auto renderer = renderers_.find(browser_id);
  if (renderer != renderers_.end()) {
    options.functions = renderer->second.functions;
    options.value_functions.assign(renderer->second.value_functions.begin(),
                                   renderer->second.value_functions.end());
  }
  auto it = browser_options_.find(browser_id);
  if (it != browser_options_.end()) {
    // The pair holds block history buttons first, suppress context menu second.
    options.block_history_buttons = it->second.first;
    options.suppress_context_menu = it->second.second;
  }
  return BridgeScript(options);
}

void PageBridge::SetBrowserOptions(CefRefPtr<BrowserImpl> browser,
                                   bool block_history_buttons,
                                   bool suppress_context_menu) {
  // Overwrites earlier options; scripts show them only once PrepareSession or UpdateScripts
  // rebuilds them.
  browser_options_[browser->GetIdentifier()] = {block_history_buttons,
                                                suppress_context_menu};
}

void PageBridge::PrepareSession(CefRefPtr<BrowserImpl> browser,
                                const std::string& session_id,
                                std::function<void()> done) {
  // Creates the entry or reuses it, so a child flag set by AttachChild stays.
  SessionInfo& session = sessions_[session_id];
  session.browser_id = browser->GetIdentifier();
  // done runs when three things are settled: the binding reply, the script registration and the
  // auto-attach reply. A failed step is logged and still counts, so a failure does not hold done
  // back.
  auto finish = BarrierClosure(3, std::move(done));
  auto step = [finish](const DevToolsReply& reply) {
    if (!reply.ok) {
      LOG(WARNING) << "Preparing a page session failed: " << reply.error;
    }
    finish();
  };
  devtools_->Send("Runtime.addBinding", {{"name", kBridgeBinding}}, session_id,
                  step);
  scripts_.Set(session_id, ScriptFor(session.browser_id));
  scripts_.WhenSettled({session_id}, finish);
  // Every target that starts from this one waits until it was seen:
  // out-of-process iframes get the bridge, the others (workers, worklets)
  // are let go at once.
  devtools_->Send(
      "Target.setAutoAttach",
      {{"autoAttach", true},
       {"waitForDebuggerOnStart", true},
       {"flatten", true},
       {"filter", json::array({{{"type", "browser"}, {"exclude", true}},
                               {{"type", "tab"}, {"exclude", true}},
                               {{"type", "page"}, {"exclude", true}},
                               json::object()})}},
      session_id, step);
}

// Every session's script is rebuilt, not only this browser's; done waits only for this browser's
// sessions.
void PageBridge::UpdateScripts(int browser_id, std::function<void()> done) {
  std::set<std::string> own;
  for (const auto& [session_id, session] : sessions_) {
    scripts_.Set(session_id, ScriptFor(session.browser_id));
    if (session.browser_id == browser_id) {
      own.insert(session_id);
    }
  }
  // Without done the scripts still change, but nothing is awaited.
  if (done) {
    scripts_.WhenSettled(std::move(own), std::move(done));
  }
}

void PageBridge::BeforeFirstNavigation(CefRefPtr<BrowserImpl> browser,
                                       std::function<void()> then) {
  // Announced first so that the helper knows the browser.
  AnnounceBrowser(browser);
  const int browser_id = browser->GetIdentifier();
  auto renderer = renderers_.find(browser_id);
  // Without a helper channel there is nothing to sync with, and the scripts are updated at once.
  if (renderer == renderers_.end() || !renderer->second.channel) {
    UpdateScripts(browser_id, then);
    return;
  }
  // syncs_ keeps the continuation under this id until it is taken out and run, at the latest by
  // the timeout below.
  const int id = next_sync_++;
  // The flag lets proceed act only once, however many times it is called.
  auto fired = std::make_shared<bool>(false);
  auto proceed = [this, browser_id, then, fired] {
    if (*fired) {
      return;
    }
    *fired = true;
    UpdateScripts(browser_id, then);
  };
  syncs_[id] = {browser_id, proceed};
  SendToRenderer(browser_id, {{"t", "sync"}, {"id", id}});
  // After kSyncTimeoutMs (3000 ms) a sync still waiting is logged and continued anyway, so a
  // silent helper cannot hold the first navigation forever.
  PostOnDelayed(
      TID_UI,
      [this, run = run_, id] {
        // A task that runs after the run ended returns without touching this bridge.
        if (!run.running()) {
          return;
        }
        auto it = syncs_.find(id);
        if (it != syncs_.end()) {
          LOG(WARNING) << "The renderer helper did not answer in time";
          // Moved out and erased before the call, so the entry cannot be found and run again.
          auto done = std::move(it->second.second);
          syncs_.erase(it);
          done();
        }
      },
      kSyncTimeoutMs);
}

void PageBridge::AnnounceBrowser(CefRefPtr<BrowserImpl> browser) {
  // Without a renderer entry nothing is sent and the browser stays unannounced, so a later call
  // may still announce it.
  Renderer* renderer = RendererFor(browser);
  if (renderer && !renderer->announced) {
    renderer->announced = true;
    SendToRenderer(browser->GetIdentifier(), {{"t", "browser"},
                                              {"b", browser->GetIdentifier()},
                                              {"popup", browser->IsPopup()}});
  }
}

void PageBridge::AnnounceContext(int id, const ContextInfo& info) {
  auto browser = registry_.Find(info.browser_id);
  // If the browser or frame is not found, the frame fields go as empty strings and main as false.
  auto frame = browser ? browser->FindFrame(info.frame_id) : nullptr;
  SendToRenderer(info.browser_id,
                 {{"t", "context"},
                  {"b", info.browser_id},
                  {"c", id},
                  {"origin", info.origin},
                  {"frame",
                   {{"id", info.frame_id},
                    {"url", frame ? frame->url() : ""},
                    {"name", frame ? frame->GetName().ToString() : ""},
                    {"main", frame && frame->IsMain()},
                    {"parent", frame ? frame->parent_id() : ""}}}});
}

bool PageBridge::OnSessionEvent(CefRefPtr<BrowserImpl> browser,
                                const std::string& session_id,
                                const std::string& method,
                                const json& params) {
  // True marks an event the bridge handled; false leaves it to the caller.
  if (method == "Runtime.executionContextCreated") {
    ContextCreated(browser, session_id,
                   params.value("context", json::object()));
    return true;
  }
  if (method == "Runtime.executionContextDestroyed") {
    // The key pairs the session with DevTools' context id, since those ids repeat across sessions.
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
  if (method == "Runtime.exceptionThrown") {
    ReportUncaughtException(session_id,
                            params.value("exceptionDetails", json::object()));
    return true;
  }
  if (method == "Runtime.bindingCalled") {
    // Calls of other bindings are left to the caller.
    if (JsonString(params, "name") != kBridgeBinding) {
      return false;
    }
    auto it =
        context_ids_.find({session_id, JsonInt(params, "executionContextId")});
    // A call from a context without an id here (not a default one) is ignored.
    if (it != context_ids_.end()) {
      OnPageCall(it->second, JsonString(params, "payload"));
    }
    return true;
  }
  if (method == "Target.attachedToTarget") {
    AttachChild(browser, session_id, params);
    return true;
  }
  if (method == "Target.detachedFromTarget") {
    // The sessionId in the params is the detached child's, not that of the session the event came
    // on.
    SessionGone(JsonString(params, "sessionId"));
    return true;
  }
  return false;
}

void PageBridge::OnPageCall(int context_id, const std::string& payload) {
  const json call = ParseJsonText(payload);
  // The page's text as it came, with its context and type added: the
  // helper reads it as the page wrote it.
  const std::string text = PageCallMessage(payload, call, context_id);
  // An empty text means the payload is not a call; the page is told, if it waits for an answer.
  if (text.empty()) {
    ReportUnreadable("the page bridge", "a page call that is no call");
    FailPageCall(context_id, CallToken(payload),
                 "The request could not be read");
    return;
  }
  // Room for the helper's own message that passes the query on.
  if (text.size() + 4096 > MessageChannel::kMaxMessageSize) {
    ReportUnreadable("the page bridge", "a page call too large to carry");
    FailPageCall(context_id, CallToken(payload), "The request is too large");
    return;
  }
  auto it = contexts_.find(context_id);
  auto renderer = it == contexts_.end()
                      ? renderers_.end()
                      : renderers_.find(it->second.browser_id);
  // No context, no helper channel, or a failed send: the page's call is failed as canceled.
  if (renderer == renderers_.end() || !renderer->second.channel ||
      !renderer->second.channel->Send(text)) {
    FailPageCall(context_id, CallToken(payload), "The query has been canceled");
    return;
  }
  const int64_t token = CallToken(payload);
  const std::string& key = call["k"].get_ref<const std::string&>();
  for (const auto& function : renderer->second.functions) {
    // Only query functions with a positive token are remembered per context, under the function
    // named by the call's "k".
    if (token > 0 && function.name == key && function.check == kCheckQuery) {
      auto& pending = pending_queries_[context_id];
      pending.insert(token);
      // Bounded at 4096 per context: past that the first entry goes.
      if (pending.size() > 4096) {
        pending.erase(pending.begin());
      }
    }
  }
}

void PageBridge::FailPageCall(int context_id,
                              int64_t token,
                              const std::string& why) {
  // A call without a positive token has no one waiting for an answer, so nothing is evaluated.
  if (token <= 0) {
    return;
  }
  // The reason is written as a JSON string literal, so quotes in it cannot break the expression.
  EvaluateIn(context_id, std::string(kBridgeInternals) + ".fail(" +
                             std::to_string(token) + ", " + json(why).dump() +
                             ")");
}

void PageBridge::ContextCreated(CefRefPtr<BrowserImpl> browser,
                                const std::string& session_id,
                                const json& context) {
  const json& aux = context.value("auxData", json::object());
  // Only default contexts get an id; all others are ignored here.
  if (!aux.value("isDefault", false)) {
    return;
  }
  const std::string frame_id = JsonString(aux, "frameId");
  auto frame = browser->FindFrame(frame_id);
  if (!frame) {
    // An unknown frame is created with an empty URL so that the context has a frame.
    frame = browser->GetOrCreateFrame(frame_id, "");
  }
  if (!frame) {
    return;
  }
  const int id = next_context_id_++;
  // The document's security origin; Chromium writes an opaque one as "://"
  // (or "null", or leaves it out).
  std::string origin = JsonString(context, "origin");
  if (origin.empty() || origin == "://") {
    origin = "null";
  }
  ContextInfo info{browser->GetIdentifier(), session_id, JsonInt(context, "id"),
                   frame_id, origin};
  // Both maps are written together and erased together in ContextGone; they must stay in step.
  contexts_[id] = info;
  context_ids_[{session_id, info.execution_context_id}] = id;
  AnnounceBrowser(browser);
  AnnounceContext(id, info);
}

void PageBridge::ContextGone(int context_id) {
  auto it = contexts_.find(context_id);
  if (it == contexts_.end()) {
    return;
  }
  const int browser_id = it->second.browser_id;
  context_ids_.erase({it->second.session_id, it->second.execution_context_id});
  contexts_.erase(it);
  pending_queries_.erase(context_id);
  std::vector<std::pair<int, int>> waiting;
  // Each helper request still waiting on this context is answered with an error instead of being
  // left open.
  for (const auto& [request, context] : pending_answers_) {
    if (context == context_id) {
      waiting.push_back(request);
    }
  }
  for (const auto& [helper, request] : waiting) {
    SendAnswer(helper, request,
               {{"error", {{"message", "The context is gone"}}}});
  }
  SendToRenderer(browser_id, {{"t", "context_gone"}, {"c", context_id}});
}

void PageBridge::SessionContextsGone(const std::string& session_id) {
  // Ids are gathered first because ContextGone erases from contexts_.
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
  // Only child sessions were handed to delegate_.add_session, so only they are removed through it.
  if (it != sessions_.end() && it->second.child) {
    delegate_.remove_session(session_id);
  }
  sessions_.erase(session_id);
  scripts_.Forget(session_id);
}

void PageBridge::AttachChild(CefRefPtr<BrowserImpl> browser,
                             const std::string& /*parent_session*/,
                             const json& params) {
  const std::string child = JsonString(params, "sessionId");
  const json& info = params.value("targetInfo", json::object());
  if (child.empty()) {
    return;
  }
  // Auto-attach paused the target, so it is resumed before it is let go.
  if (JsonString(info, "type") != "iframe") {
    // A worker or worklet: it has no bridge, as in CEF, and runs as it
    // would without the runtime.
    devtools_->Send("Runtime.runIfWaitingForDebugger", json::object(), child);
    devtools_->Send("Target.detachFromTarget", {{"sessionId", child}});
    return;
  }
  const std::string target_id = JsonString(info, "targetId");
  // The delegate gets the child session first; the child flag makes SessionGone remove it there
  // again.
  delegate_.add_session(browser, child, target_id);
  sessions_[child].child = true;
  // The frame's own domains, then the bridge, then the frame may run.
  auto devtools = devtools_;
  // After three enable replies the session is prepared, and only then is the frame resumed.
  auto enabled = BarrierClosure(3, [this, browser, child, devtools] {
    PrepareSession(browser, child, [this, devtools, child] {
      // A frame that Chromium did not hold (a sandboxed srcdoc one) may
      // have a document already: it gets the bridge now.
      if (sessions_.count(child)) {
        // The guard skips a document that already ran the bridge script.
        const std::string late = std::string("if (!('") + kBridgeInternals +
                                 "' in globalThis)) {\n" +
                                 scripts_.Source(child) + "\n}";
        for (const auto& [id, info] : contexts_) {
          if (info.session_id == child) {
            EvaluateIn(id, late);
          }
        }
      }
      devtools->Send("Runtime.runIfWaitingForDebugger", json::object(), child);
    });
  });
  // Every reply, failed or not, counts toward the barrier.
  auto after = [enabled](const DevToolsReply&) { enabled(); };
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
  // The last match is kept, taken as the newest since ids grow with each new context.
  for (const auto& [id, info] : contexts_) {
    if (info.browser_id == browser->GetIdentifier() &&
        info.frame_id == frame_id) {
      newest = id;
    }
  }
  // No context for the frame: false, and nothing is evaluated.
  if (!newest) {
    return false;
  }
  EvaluateIn(newest, code);
  return true;
}

void PageBridge::EvaluateInEveryFrame(CefRefPtr<BrowserImpl> browser,
                                      const std::string& code) {
  for (const auto& [id, info] : contexts_) {
    if (info.browser_id == browser->GetIdentifier()) {
      EvaluateIn(id, code);
    }
  }
}

void PageBridge::EvaluateIn(int context_id, const std::string& expression) {
  auto it = contexts_.find(context_id);
  if (it == contexts_.end()) {
    return;
  }
  // silent keeps exceptions thrown by the expression from being reported.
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
  // Contexts go first, so their waiting answers are failed and the helper is told before the
  // sessions are dropped.
  for (int id : gone) {
    ContextGone(id);
  }
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    if (it->second.browser_id == browser_id) {
      scripts_.Forget(it->first);
      // Sessions of this browser are dropped with their scripts.
      it = sessions_.erase(it);
    } else {
      ++it;
    }
  }
  browser_options_.erase(browser_id);
  auto renderer = renderers_.find(browser_id);
  if (renderer != renderers_.end()) {
    if (renderer->second.announced) {
      // browser_gone is sent only to a helper that was told of the browser.
      SendToRenderer(browser_id, {{"t", "browser_gone"}, {"b", browser_id}});
    }
    EndHelper(renderer->second);
    renderers_.erase(renderer);
  }
}

void PageBridge::SendProcessMessage(CefRefPtr<BrowserImpl> browser,
                                    const std::string& frame_id,
                                    CefRefPtr<CefProcessMessage> message) {
  // A null message sends nothing.
  if (!message) {
    return;
  }
  // Announced first so that the helper knows the browser before its message.
  AnnounceBrowser(browser);
  SendToRenderer(browser->GetIdentifier(), {{"t", "msg"},
                                            {"b", browser->GetIdentifier()},
                                            {"f", frame_id},
                                            {"m", MessageToJson(message)}});
}

}  // namespace runtime::engine
