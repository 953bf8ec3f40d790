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

namespace runtime::engine {

using nlohmann::json;

namespace {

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

}  // namespace

TargetManager::TargetManager(std::shared_ptr<DevToolsClient> devtools,
                             BrowserRegistry& registry,
                             PageBridge& page_bridge,
                             CloseSequencer& close,
                             RunWatch run,
                             Delegate delegate)
    : devtools_(std::move(devtools)),
      registry_(registry),
      page_bridge_(page_bridge),
      close_(close),
      run_(std::move(run)),
      delegate_(std::move(delegate)) {}

TargetManager::~TargetManager() = default;

void TargetManager::Attach(CefRefPtr<BrowserImpl> browser,
                           const std::string& target_id,
                           std::function<void()> done) {
  registry_.BindTarget(target_id, browser->GetIdentifier());
  devtools_->Send(
      "Target.attachToTarget", {{"targetId", target_id}, {"flatten", true}}, "",
      [this, browser, target_id, done](const DevToolsReply& reply) {
        if (!run_.running()) {
          return;
        }
        const std::string session_id = JsonString(reply.result, "sessionId");
        if (!reply.ok || session_id.empty()) {
          LOG(ERROR) << "Cannot attach to the page of browser "
                     << browser->GetIdentifier() << ": " << reply.error;
          close_.FinishClose(browser, false);
          return;
        }
        browser->SetTarget(target_id, session_id);
        browser->GetOrCreateFrame(target_id, "");
        registry_.BindSession(session_id, browser->GetIdentifier());
        auto commands = LoadTracker::SessionCommands();
        auto remaining = std::make_shared<size_t>(commands.size());
        auto prepared = [this, browser, session_id, done] {
          if (!run_.running()) {
            return;
          }
          page_bridge_.PrepareSession(browser, session_id, done);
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

void TargetManager::CreateWindowless(CefRefPtr<BrowserImpl> browser,
                                     std::function<void()> done) {
  devtools_->Send(
      "Target.createTarget",
      {{"url", "about:blank"}, {"hidden", true}, {"background", true}}, "",
      [this, browser, done](const DevToolsReply& reply) {
        if (!run_.running()) {
          return;
        }
        const std::string target_id = JsonString(reply.result, "targetId");
        if (!reply.ok || target_id.empty()) {
          LOG(ERROR) << "Cannot create a windowless browser: " << reply.error;
          registry_.Remove(browser->GetIdentifier());
          return;
        }
        Attach(browser, target_id, done);
      });
}

void TargetManager::UpdateViewRect(CefRefPtr<BrowserImpl> browser) {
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

void TargetManager::ShowDevTools(CefRefPtr<BrowserImpl> browser) {
  if (browser->target_id().empty()) {
    return;
  }
  devtools_->Send("Target.openDevTools", {{"targetId", browser->target_id()}},
                  "", [](const DevToolsReply& reply) {
                    if (!reply.ok) {
                      LOG(WARNING)
                          << "Cannot open the developer tools: " << reply.error;
                    }
                  });
}

void TargetManager::OnTargetCreated(const json& info) {
  if (JsonString(info, "type") != "page") {
    return;
  }
  const std::string opener = JsonString(info, "openerId");
  if (opener.empty()) {
    return;
  }
  if (CefRefPtr<BrowserImpl> opener_browser = registry_.ForTarget(opener)) {
    OnPopupTarget(opener_browser, info);
  }
}

void TargetManager::OnPopupTarget(CefRefPtr<BrowserImpl> opener,
                                  const json& info) {
  const std::string target_id = JsonString(info, "targetId");
  CefRefPtr<CefClient> client = opener->client();
  bool cancel = false;
  auto life_span = client ? client->GetLifeSpanHandler() : nullptr;
  if (life_span) {
    CefWindowInfo window_info;
    CefBrowserSettings settings;
    CefRefPtr<CefDictionaryValue> extra_info;
    CefPopupFeatures features;
    bool no_javascript_access = false;
    cancel = life_span->OnBeforePopup(
        opener.get(), opener->GetMainFrame(), next_popup_id_++,
        JsonString(info, "url"), "", CEF_WOD_NEW_POPUP, true, features,
        window_info, client, settings, extra_info, &no_javascript_access);
  }
  if (cancel || !client) {
    devtools_->Send("Target.closeTarget", {{"targetId", target_id}});
    return;
  }
  CefRefPtr<BrowserImpl> popup = delegate_.new_browser(client);
  popup->set_popup(true);
  popup->set_opener_id(opener->GetIdentifier());
  Attach(popup, target_id, [this, popup] { delegate_.popup_attached(popup); });
}

void TargetManager::OnTargetDestroyed(const std::string& target_id) {
  if (CefRefPtr<BrowserImpl> browser = registry_.ForTarget(target_id)) {
    close_.FinishClose(browser,
                       browser->state() != BrowserImpl::State::kClosing);
  }
}

void TargetManager::OnTargetCrashed(const json& params) {
  CefRefPtr<BrowserImpl> browser =
      registry_.ForTarget(JsonString(params, "targetId"));
  if (!browser || browser->state() != BrowserImpl::State::kOpen) {
    return;
  }
  auto client = browser->client();
  if (auto handler = client ? client->GetRequestHandler() : nullptr) {
    handler->OnRenderProcessTerminated(
        browser.get(), TerminationStatusFor(JsonString(params, "status")),
        params.value("errorCode", 0), JsonString(params, "status"));
  }
}

}  // namespace runtime::engine
