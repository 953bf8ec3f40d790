/*
 * Applies each browser's zoom level through a helper extension whose service worker is driven over
 * DevTools. SetZoomLevel stores the level and, on the first actual change, StartExtension writes
 * the extension to extension_folder_ and loads it unpacked. OnTargetCreated spots the worker's
 * target and AttachWorker attaches to it, storing session_. Apply evaluates ZoomSetScript in that
 * session; calls made while there is no session, including after OnDetached, wait in waiting_
 * until the next attachment runs them or Clear drops them.
 */
#include "runtime/engine/zoom_controller.h"

#include <cmath>

#include "include/base/cef_logging.h"
#include "runtime/engine/json_fields.h"
#include "runtime/engine/task_util.h"
#include "runtime/engine/zoom_extension.h"

namespace runtime::engine {

using nlohmann::json;

ZoomController::ZoomController(std::shared_ptr<DevToolsClient> devtools,
                               RunWatch run,
                               std::string extension_folder)
    : devtools_(std::move(devtools)),
      run_(std::move(run)),
      extension_folder_(std::move(extension_folder)) {}

ZoomController::~ZoomController() = default;

bool ZoomController::OnTargetCreated(const json& info) {
  const std::string url = JsonString(info, "url");
  // Returns true for every extension service worker whose URL ends in /worker.js, even one it does
  // not attach to; the id filter is skipped while extension_id_ is still unknown, since the worker
  // target may appear before the loadUnpacked reply.
  if (JsonString(info, "type") != "service_worker" ||
      !url.starts_with("chrome-extension://") || !url.ends_with("/worker.js")) {
    return false;
  }
  if (extension_id_.empty() || url.find(extension_id_) != std::string::npos) {
    AttachWorker(JsonString(info, "targetId"));
  }
  return true;
}

void ZoomController::OnDetached(const std::string& session_id) {
  if (session_id == session_) {
    session_.clear();
  }
}

void ZoomController::SetZoomLevel(CefRefPtr<BrowserImpl> browser,
                                  double level) {
  // changed is taken before the store: with a stored 0, asking for 0 leaves the extension unloaded
  // while asking for 1 starts it. Once started, every call reapplies, even an unchanged level.
  const bool changed = level != browser->zoom_level();
  browser->set_zoom_level(level);
  if (!extension_started_) {
    // Until a level other than the current one is asked for, every page is
    // shown at Chromium's own level 0 and the extension is not needed.
    if (!changed) {
      return;
    }
    StartExtension();
  }
  Apply(browser, 0);
}

void ZoomController::StartExtension() {
  // Marked started before the write, so a failed write or load is not retried by later calls.
  extension_started_ = true;
  if (!WriteZoomExtension(extension_folder_)) {
    LOG(WARNING) << "Cannot write the zoom extension; zoom will not work";
    return;
  }
  devtools_->Send("Extensions.loadUnpacked", {{"path", extension_folder_}}, "",
                  [this](const DevToolsReply& reply) {
                    if (!reply.ok) {
                      LOG(WARNING)
                          << "The zoom extension did not load: " << reply.error;
                      return;
                    }
                    extension_id_ = JsonString(reply.result, "id");
                  });
}

void ZoomController::Clear() {
  waiting_.clear();
}

void ZoomController::Apply(CefRefPtr<BrowserImpl> browser, int attempt) {
  if (browser->windowless() || browser->target_id().empty() ||
      browser->state() == BrowserImpl::State::kClosed) {
    return;
  }
  if (session_.empty()) {
    // Queued with attempt reset to 0 and run when AttachWorker gets a session.
    waiting_.push_back([this, browser] { Apply(browser, 0); });
    return;
  }
  // Each level step is a factor of 1.2: level 1 gives 1.2, level 2 gives 1.44, level -1 about
  // 0.833, level 0 gives 1.
  const double factor = std::pow(1.2, browser->zoom_level());
  devtools_->Send("Runtime.evaluate",
                  {{"expression", ZoomSetScript(browser->target_id(), factor)},
                   {"awaitPromise", true}},
                  session_,
                  [this, browser, attempt](const DevToolsReply& reply) {
                    const json value =
                        reply.ok ? reply.result.value("result", json::object())
                                       .value("value", json())
                                 : json();
                    if (value == true) {
                      return;
                    }
                    // The extension's worker may still be starting.
                    if (value == "pending" && attempt < 50 && run_.running()) {
                      PostOnDelayed(
                          TID_UI,
                          [this, browser, attempt] {
                            if (run_.running()) {
                              Apply(browser, attempt + 1);
                            }
                          },
                          100);
                      return;
                    }
                    LOG(WARNING) << "Setting the zoom level failed";
                  });
}

void ZoomController::AttachWorker(const std::string& target_id) {
  // flatten attaches in flattened mode, so later commands reach the worker by the returned session
  // id.
  devtools_->Send("Target.attachToTarget",
                  {{"targetId", target_id}, {"flatten", true}}, "",
                  [this](const DevToolsReply& reply) {
                    if (!run_.running() || !reply.ok) {
                      return;
                    }
                    session_ = JsonString(reply.result, "sessionId");
                    // The queue is taken before the tasks run, so a task that queues again lands
                    // in the fresh waiting_ instead of the list being iterated; clear leaves the
                    // moved-from vector empty.
                    auto waiting = std::move(waiting_);
                    waiting_.clear();
                    for (auto& task : waiting) {
                      task();
                    }
                  });
}

}  // namespace runtime::engine
