/*
 * Drives page targets through DevTools: attaching browsers to targets, creating hidden targets for
 * windowless browsers, pairing popup targets with Page.windowOpen reports, and reacting to
 * destroyed or crashed targets. Attach binds the target, attaches a flattened session, then sends
 * the load-tracking, fullscreen and page-bridge setup and calls done once all of it has replied.
 * Every reply and delayed task checks run_ first and does nothing after the run ends.
 * AwaitWindowOpen and OnWindowOpen meet in either order through window_opens_ and popups_waiting_,
 * then OnPopupTarget asks the opener's life span handler and attaches a new browser.
 */
#include "runtime/engine/target_manager.h"

#include <utility>
#include <vector>

#include "include/base/cef_logging.h"
#include "include/cef_life_span_handler.h"
#include "include/cef_render_handler.h"
#include "include/cef_request_handler.h"
#include "runtime/engine/browser_registry.h"
#include "runtime/engine/close_sequencer.h"
#include "runtime/engine/json_fields.h"
#include "runtime/engine/load_tracker.h"
#include "runtime/engine/page_bridge.h"
#include "runtime/engine/page_fullscreen.h"
#include "runtime/engine/task_util.h"

namespace runtime::engine {

using nlohmann::json;

namespace {

// Any status not listed, including an empty one, maps to TS_ABNORMAL_TERMINATION.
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

}  // namespace

TargetManager::TargetManager(std::shared_ptr<DevToolsClient> devtools,
                             BrowserRegistry& registry,
                             PageBridge& page_bridge,
                             LoadTracker& loads,
                             CloseSequencer& close,
                             RunWatch run,
                             Delegate delegate)
    : devtools_(std::move(devtools)),
      registry_(registry),
      page_bridge_(page_bridge),
      loads_(loads),
      close_(close),
      run_(std::move(run)),
      delegate_(std::move(delegate)) {}

TargetManager::~TargetManager() = default;

void TargetManager::Attach(CefRefPtr<BrowserImpl> browser,
                           const std::string& target_id,
                           std::function<void()> done) {
  // The target is bound before the attach request goes out, so target events that arrive meanwhile
  // already find this browser through ForTarget.
  registry_.BindTarget(target_id, browser->GetIdentifier());
  devtools_->Send(
      "Target.attachToTarget", {{"targetId", target_id}, {"flatten", true}}, "",
      [this, browser, target_id, done](const DevToolsReply& reply) {
        if (!run_.running()) {
          return;
        }
        const std::string session_id = JsonString(reply.result, "sessionId");
        // A failed reply, or one without a sessionId, hands the browser to the close sequencer,
        // and done is never called.
        if (!reply.ok || session_id.empty()) {
          LOG(ERROR) << "Cannot attach to the page of browser "
                     << browser->GetIdentifier() << ": " << reply.error;
          close_.FinishClose(browser, false);
          return;
        }
        browser->SetTarget(target_id, session_id);
        browser->GetOrCreateFrame(target_id, "");
        registry_.BindSession(session_id, browser->GetIdentifier());
        delegate_.session_attached(browser, session_id);
        // The barrier built below waits for one reply per command plus one call from the page
        // bridge; for example, three load-tracking commands give five commands and six calls.
        auto commands = LoadTracker::SessionCommands();
        commands.push_back(
            {"Runtime.addBinding", {{"name", kPageFullscreenBinding}}});
        commands.push_back({"Page.addScriptToEvaluateOnNewDocument",
                            {{"source", kPageFullscreenScript}}});
        // The page bridge's commands go right behind these: Chromium runs
        // a session's commands in order, so nothing waits for a reply in
        // between.
        auto prepared =
            BarrierClosure(static_cast<int>(commands.size()) + 1, [this, done] {
              if (run_.running()) {
                done();
              }
            });
        for (auto& [method, params] : commands) {
          browser->Send(method, params,
                        [prepared, method](const DevToolsReply& r) {
                          if (!r.ok) {
                            LOG(WARNING) << method << " failed: " << r.error;
                          }
                          prepared();
                        });
        }
        page_bridge_.PrepareSession(browser, session_id, prepared);
      });
}

void TargetManager::CreateWindowless(CefRefPtr<BrowserImpl> browser,
                                     std::function<void()> done) {
  // Chromium gives a hidden target no compositor: it never produces a frame
  // (neither a screencast nor a screenshot answers for it).
  static bool told = false;
  auto client = browser->client();
  // The static makes this note appear at most once per process, for the first windowless browser
  // whose client has a render handler.
  if (!told && client && client->GetRenderHandler()) {
    told = true;
    LOG(INFO) << "Windowless browsers are not painted: OnPaint is not called";
  }
  foreign_targets_.CreationStarted();
  devtools_->Send(
      "Target.createTarget",
      {{"url", "about:blank"}, {"hidden", true}, {"background", true}}, "",
      [this, browser, done](const DevToolsReply& reply) {
        if (!run_.running()) {
          return;
        }
        const std::string target_id = JsonString(reply.result, "targetId");
        if (reply.ok && !target_id.empty()) {
          registry_.BindTarget(target_id, browser->GetIdentifier());
        }
        // Called before the failure check, so the creation is marked finished even when it failed,
        // with an empty id in that case; the targets returned are closed as foreign.
        CloseForeignTargets(foreign_targets_.CreationFinished(target_id));
        if (!reply.ok || target_id.empty()) {
          LOG(ERROR) << "Cannot create a windowless browser: " << reply.error;
          // On failure the browser leaves the registry and done is not called.
          registry_.Remove(browser->GetIdentifier());
          return;
        }
        Attach(browser, target_id, done);
      });
}

void TargetManager::UpdateViewRect(CefRefPtr<BrowserImpl> browser) {
  auto client = browser->client();
  auto render = client ? client->GetRenderHandler() : nullptr;
  // 800x600 stays when there is no render handler; a zero or negative side is raised to 1, so the
  // override never carries an empty size.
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

void TargetManager::ShowDevTools(CefRefPtr<BrowserImpl> browser) {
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

void TargetManager::OnTargetCreated(const json& info) {
  // Other target types are ignored.
  if (JsonString(info, "type") != "page") {
    return;
  }
  const std::string target_id = JsonString(info, "targetId");
  const std::string opener = JsonString(info, "openerId");
  if (!opener.empty()) {
    // An opener that is one of our browsers makes this a popup; an unknown opener falls through to
    // the foreign check.
    if (CefRefPtr<BrowserImpl> opener_browser = registry_.ForTarget(opener)) {
      AwaitWindowOpen(opener_browser, info);
      return;
    }
  }
  if (devtools_shown_ && JsonString(info, "url").starts_with("devtools://")) {
    return;
  }
  CloseForeignTargets(foreign_targets_.Unclaimed(target_id));
}

void TargetManager::CloseForeignTargets(
    const std::vector<std::string>& targets) {
  for (const std::string& target_id : targets) {
    LOG(WARNING) << "Closing a page that no browser of the program opened ("
                 << target_id << ")";
    devtools_->Send("Target.closeTarget", {{"targetId", target_id}});
  }
}

void TargetManager::AwaitWindowOpen(CefRefPtr<BrowserImpl> opener,
                                    const json& info) {
  // Chromium reports the window.open (or link) of the opener and the new
  // target separately, in either order.
  constexpr int kWindowOpenWaitMs = 2000;
  // operator[] makes an empty deque for an opener without reports; only Forget erases it.
  auto& reports = window_opens_[opener->GetIdentifier()];
  if (!reports.empty()) {
    // The report of this target's URL; older ones were of windows that
    // never came (blocked popups).
    auto match = reports.begin();
    // With no report of the same URL, the oldest report is used. For example, reports [a, b, c]
    // and a target whose URL is b's pair with b, and a is dropped with it, leaving [c].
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
  // If no report comes within 2000 ms, the popup is handled anyway with only its URL known,
  // provided the opener browser is still found.
  PostOnDelayed(
      TID_UI,
      [this, target_id] {
        if (!run_.running()) {
          return;
        }
        auto it = popups_waiting_.find(target_id);
        if (it == popups_waiting_.end()) {
          return;
        }
        // The entry is removed before OnPopupTarget, so a later OnWindowOpen cannot pair with it
        // too.
        auto [opener_id, info] = std::move(it->second);
        popups_waiting_.erase(it);
        if (auto opener = registry_.Find(opener_id)) {
          LOG(WARNING) << "Chromium did not say how popup " << target_id
                       << " was opened";
          WindowOpen unknown;
          unknown.url = JsonString(info, "url");
          OnPopupTarget(opener, info, unknown);
        }
      },
      kWindowOpenWaitMs);
}

void TargetManager::OnWindowOpen(CefRefPtr<BrowserImpl> opener,
                                 const json& params) {
  WindowOpen open = ParseWindowOpen(params);
  // The first waiting target of this opener in target-id order takes the report; the map orders by
  // id string, not by arrival.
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

void TargetManager::OnPopupTarget(CefRefPtr<BrowserImpl> opener,
                                  const json& info,
                                  const WindowOpen& open) {
  const std::string target_id = JsonString(info, "targetId");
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
    // The report's URL is preferred; a report made up by the timeout already carries the target's
    // URL.
    const std::string url =
        open.url.empty() ? JsonString(info, "url") : open.url;
    // next_popup_id_ starts at 1 and grows only on calls that reach a handler; the handler may
    // replace client, and the new browser then uses that one.
    cancel = life_span->OnBeforePopup(
        opener.get(), frame, next_popup_id_++, url, open.frame_name,
        open.disposition, open.user_gesture, open.features, window_info, client,
        settings, extra_info, &no_javascript_access);
  }
  // A cancel, or a null client (cleared by the handler or never set on the opener), closes the
  // target without making a browser.
  if (cancel || !client) {
    devtools_->Send("Target.closeTarget", {{"targetId", target_id}});
    return;
  }
  // The popup takes the opener's id and runtime style; popup_attached is called only after its
  // session is prepared.
  CefRefPtr<BrowserImpl> popup = delegate_.new_browser(client);
  popup->set_popup(true);
  popup->set_opener_id(opener->GetIdentifier());
  popup->set_runtime_style(opener->runtime_style());
  Attach(popup, target_id, [this, popup] { delegate_.popup_attached(popup); });
}

void TargetManager::OnTargetDestroyed(const std::string& target_id) {
  // A destroyed target also leaves popups_waiting_, so its pending timeout then finds nothing and
  // returns.
  foreign_targets_.Destroyed(target_id);
  popups_waiting_.erase(target_id);
  if (CefRefPtr<BrowserImpl> browser = registry_.ForTarget(target_id)) {
    // The second argument is true when the browser was not already closing, that is, when the
    // target went away without the program closing it.
    close_.FinishClose(browser,
                       browser->state() != BrowserImpl::State::kClosing);
  }
}

void TargetManager::Forget(int browser_id) {
  // Drops the closed browser's unmatched Page.windowOpen reports.
  window_opens_.erase(browser_id);
}

void TargetManager::OnTargetCrashed(const json& params) {
  CefRefPtr<BrowserImpl> browser =
      registry_.ForTarget(JsonString(params, "targetId"));
  // Only an open browser is handled, and only when loads_.MarkCrashed accepts it.
  if (!browser || browser->state() != BrowserImpl::State::kOpen ||
      !loads_.MarkCrashed(browser)) {
    return;
  }
  const std::string status = JsonString(params, "status");
  LOG(INFO) << "The renderer of browser " << browser->GetIdentifier()
            << " ended: " << status;
  auto client = browser->client();
  if (auto handler = client ? client->GetRequestHandler() : nullptr) {
    handler->OnRenderProcessTerminated(browser.get(),
                                       TerminationStatusFor(status),
                                       params.value("errorCode", 0), status);
  }
  // The state is checked again because the request handler may have closed the browser; windowless
  // browsers get no crashed page.
  if (!browser->windowless() && browser->state() == BrowserImpl::State::kOpen) {
    loads_.ShowCrashedPage(browser);
  }
}

}  // namespace runtime::engine
