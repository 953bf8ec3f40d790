/*
 * Turns the DevTools events of each browser's sessions into CEF load, title and frame calls.
 * SessionCommands lists what every session enables, including a binding and a new-document script
 * through which the main frame reports its title. OnSessionEvent keeps the browser's frame tree
 * and the registry's frame bindings in step, along with document requests, response statuses and
 * failed frames. Load ends and titles reach the client only once the browser is committed, meaning
 * its first own navigation has committed, so the placeholder page Chromium shows first stays
 * hidden. A crashed browser is held on about:blank with no history.
 */
#include "runtime/engine/load_tracker.h"

#include "include/base/cef_logging.h"
#include "include/cef_display_handler.h"
#include "include/cef_load_handler.h"
#include "runtime/engine/browser_registry.h"
#include "runtime/engine/chromium_arguments.h"
#include "runtime/engine/json_fields.h"
#include "runtime/engine/net_errors.h"

namespace runtime::engine {

using nlohmann::json;

namespace {

// The page's title reaches us through a binding that a script of ours takes
// away from the page before any page script runs. Only the main frame
// reports; an empty title is reported as the URL, as Chromium shows it.
constexpr char kTitleBinding[] = "__cefRuntimeTitle";
// The script runs in each new document before page scripts. It moves the binding into a closure
// and deletes the global, so the page cannot call it, and `last` keeps the same title from being
// sent twice in a row.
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

// What a browser window shows once its page's renderer has died: nothing,
// and no way to anywhere else.
constexpr char kCrashedPageUrl[] = "about:blank";

// Loader ids of reported errors kept at most, so that a page that fails
// forever does not grow the set without end.
constexpr size_t kReportedErrorsKept = 4096;

// Gives null when the browser has no client or its client offers no load handler.
CefRefPtr<CefLoadHandler> Load(CefRefPtr<BrowserImpl> browser) {
  auto client = browser->client();
  return client ? client->GetLoadHandler() : nullptr;
}

}  // namespace

LoadTracker::LoadTracker(BrowserRegistry& registry, RunWatch run)
    : registry_(registry), run_(std::move(run)) {}

LoadTracker::~LoadTracker() = default;

// static
std::vector<std::pair<std::string, json>> LoadTracker::SessionCommands() {
  // Both buffer sizes of 0 ask for no response bodies to be buffered; only the request and
  // response events are used here.
  return {
      {"Page.enable", json::object()},
      {"Runtime.enable", json::object()},
      {"Network.enable",
       {{"maxTotalBufferSize", 0}, {"maxResourceBufferSize", 0}}},
      {"Runtime.addBinding", {{"name", kTitleBinding}}},
      {"Page.addScriptToEvaluateOnNewDocument", {{"source", kTitleScript}}},
  };
}

void LoadTracker::OnSessionEvent(CefRefPtr<BrowserImpl> browser,
                                 const std::string& method,
                                 const json& params) {
  const int browser_id = browser->GetIdentifier();
  if (method == "Runtime.bindingCalled") {
    // Titles sent before the commit belong to the placeholder and are dropped.
    if (JsonString(params, "name") == kTitleBinding && committed(browser_id)) {
      ReportTitle(browser, JsonString(params, "payload"));
    }
  } else if (method == "Page.frameAttached") {
    const std::string frame_id = JsonString(params, "frameId");
    // Each attached frame gets a frame object under its parent and is bound to this browser in the
    // registry, so later events that name only a frame id can find it.
    browser->GetOrCreateFrame(frame_id, JsonString(params, "parentFrameId"));
    registry_.BindFrame(frame_id, browser_id);
  } else if (method == "Page.frameNavigated") {
    OnFrameNavigated(browser, params);
  } else if (method == "Page.frameStartedNavigating") {
    // The first navigation of ours: from its commit on, load and title
    // events are the page's (before it they are the placeholder's).
    if (!committed(browser_id) && navigation_started_.count(browser_id) &&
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
    // A frame detached with reason "swap" lives on in another process, so its frame object, status
    // and binding are kept.
    if (JsonString(params, "reason") != "swap") {
      browser->RemoveFrame(frame_id);
      frame_status_.erase(frame_id);
      failed_frames_.erase(frame_id);
      registry_.UnbindFrame(frame_id);
    }
  } else if (method == "Page.frameStartedLoading") {
    const std::string frame_id = JsonString(params, "frameId");
    // A new load clears the frame's failure, so its next stop may report OnLoadEnd again.
    failed_frames_.erase(frame_id);
    if (frame_id == browser->target_id()) {
      browser->set_loading(true);
    }
  } else if (method == "Page.frameStoppedLoading") {
    OnFrameStoppedLoading(browser, JsonString(params, "frameId"));
  } else if (method == "Network.requestWillBeSent") {
    // Document requests are kept by request id, so a later Network.loadingFailed can name the
    // frame and URL.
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
    // The status is kept per frame and read when the frame stops loading; a response without a
    // status counts as 200.
    frame_status_[JsonString(params, "frameId")] =
        response.value("status", 200);
  } else if (method == "Network.loadingFinished") {
    document_requests_.erase(JsonString(params, "requestId"));
  } else if (method == "Network.loadingFailed") {
    OnLoadingFailed(browser, params);
  }
}

void LoadTracker::OnFrameNavigated(CefRefPtr<BrowserImpl> browser,
                                   const json& params) {
  const int browser_id = browser->GetIdentifier();
  const json& frame = params.value("frame", json::object());
  const std::string frame_id = JsonString(frame, "id");
  auto f = browser->GetOrCreateFrame(frame_id, JsonString(frame, "parentId"));
  if (f) {
    // The event gives the fragment apart from the URL, so the two are joined to keep the "#" part.
    f->SetUrl(JsonString(frame, "url") + JsonString(frame, "urlFragment"));
    f->SetName(JsonString(frame, "name"));
  }
  registry_.BindFrame(frame_id, browser_id);
  if (frame_id == browser->target_id()) {
    RefreshHistory(browser);
  }
  // The browser commits when its main frame navigates with the loader recorded at
  // frameStartedNavigating. For example, recording loader A and then navigating with A commits,
  // while a navigation with the placeholder's loader does not.
  if (frame_id == browser->target_id() && !committed(browser_id)) {
    auto pending = first_loaders_.find(browser_id);
    if (pending != first_loaders_.end() &&
        pending->second == JsonString(frame, "loaderId")) {
      committed_browsers_.insert(browser_id);
      first_loaders_.erase(pending);
      ForgetPlaceholderHistory(browser);
    }
  }
  // While the crashed page shows, reaching about:blank resets the history so that back leads
  // nowhere. Any other main-frame navigation means the client loaded a page, which ends the
  // crashed state.
  if (frame_id == browser->target_id() && crashed_.count(browser_id)) {
    if (ShowsCrashedPage(browser) &&
        JsonString(frame, "url") == kCrashedPageUrl) {
      browser->Send("Page.resetNavigationHistory");
    } else {
      crashed_.erase(browser_id);  // the client loaded a page again
    }
  }
}

void LoadTracker::OnFrameStoppedLoading(CefRefPtr<BrowserImpl> browser,
                                        const std::string& frame_id) {
  if (frame_id == browser->target_id()) {
    browser->set_loading(false);
    // Chromium may still be committing the first page when it reports it
    // navigated: forget the placeholder again once the page has loaded.
    if (committed(browser->GetIdentifier()) &&
        history_forgotten_.insert(browser->GetIdentifier()).second) {
      ForgetPlaceholderHistory(browser);
    }
  }
  // OnLoadEnd is skipped before the commit, for a frame whose load failed, for a browser that is
  // no longer open, and while the crashed page shows.
  if (!committed(browser->GetIdentifier()) || failed_frames_.count(frame_id) ||
      browser->state() != BrowserImpl::State::kOpen ||
      ShowsCrashedPage(browser)) {
    return;
  }
  auto frame = browser->FindFrame(frame_id);
  if (!frame) {
    return;
  }
  // Without a recorded document response the status stays 200.
  int status = 200;
  if (auto it = frame_status_.find(frame_id); it != frame_status_.end()) {
    status = it->second;
  }
  if (auto load = Load(browser)) {
    load->OnLoadEnd(browser.get(), frame.get(), status);
  }
}

void LoadTracker::OnLoadingFailed(CefRefPtr<BrowserImpl> browser,
                                  const json& params) {
  const std::string request_id = JsonString(params, "requestId");
  auto it = document_requests_.find(request_id);
  // Only failures of tracked document requests are reported, each once since the entry is erased
  // here; the request id goes in as the id that ReportLoadError deduplicates by.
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

void LoadTracker::RefreshHistory(CefRefPtr<BrowserImpl> browser) {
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
        // back is true when any entry before the current one is not the placeholder. For example,
        // [placeholder, page] at index 1 gives no back, [page1, page2] at index 1 gives back, and
        // forward is true when an entry follows the current one.
        for (int i = 0; i < current && i < static_cast<int>(entries.size());
             ++i) {
          back = back ||
                 !JsonString(entries[i], "url").starts_with(kPlaceholderUrl);
        }
        browser->set_history(back,
                             current + 1 < static_cast<int>(entries.size()));
      });
}

void LoadTracker::ForgetPlaceholderHistory(CefRefPtr<BrowserImpl> browser) {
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
        // The reset happens only when the history is exactly two entries, the placeholder or
        // about:blank followed by the current page at index 1; any longer history is the user's
        // and is left alone.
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

void LoadTracker::ReportTitle(CefRefPtr<BrowserImpl> browser,
                              const std::string& title) {
  if (browser->state() != BrowserImpl::State::kOpen ||
      ShowsCrashedPage(browser)) {
    return;
  }
  // The last title is kept per browser, so a repeat is not reported; Forget drops it.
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

void LoadTracker::ReportLoadError(CefRefPtr<BrowserImpl> browser,
                                  const std::string& frame_id,
                                  const std::string& loader_id,
                                  const std::string& error_text,
                                  bool canceled,
                                  const std::string& url) {
  // Errors with a loader id are reported once per id, while an empty id, as from a refused
  // Page.navigate, is never deduplicated.
  if (!loader_id.empty() && !reported_load_errors_.insert(loader_id).second) {
    return;
  }
  // Once the set passes 4096 ids it is cleared whole, which bounds its memory but lets an old id
  // report again.
  if (reported_load_errors_.size() > kReportedErrorsKept) {
    reported_load_errors_.clear();
  }
  // The frame is marked failed even when nothing is reported below, so its stop still sends no
  // OnLoadEnd.
  failed_frames_.insert(frame_id);
  if (browser->state() != BrowserImpl::State::kOpen ||
      ShowsCrashedPage(browser)) {
    return;
  }
  auto frame = browser->FindFrame(frame_id);
  if (!frame) {
    return;
  }
  // A cancelled request gives -3, and an error text that maps to no code (0) gives -2.
  int code = canceled ? -3 : NetErrorCodeFromText(error_text);
  if (code == 0) {
    code = -2;
  }
  // An empty error text is reported as "net::ERR_ABORTED".
  std::string text = error_text.empty() ? "net::ERR_ABORTED" : error_text;
  LOG(INFO) << "Load error " << code << " (" << text << ") for " << url;
  if (auto load = Load(browser)) {
    load->OnLoadError(browser.get(), frame.get(),
                      static_cast<cef_errorcode_t>(code), text, url);
  }
}

void LoadTracker::StartFirstNavigation(CefRefPtr<BrowserImpl> browser) {
  navigation_started_.insert(browser->GetIdentifier());
  // With no initial URL there is no first page to wait for, so the browser counts as committed at
  // once.
  if (!browser->initial_url().empty()) {
    Navigate(browser, browser->target_id(), browser->initial_url());
  } else {
    committed_browsers_.insert(browser->GetIdentifier());
  }
}

void LoadTracker::Navigate(CefRefPtr<BrowserImpl> browser,
                           const std::string& frame_id,
                           const std::string& url) {
  // The reply reports failures that Chromium decides before any request goes out; those that come
  // later arrive as Network.loadingFailed.
  browser->Send("Page.navigate", {{"url", url}},
                [this, browser, frame_id, url](const DevToolsReply& reply) {
                  // A reply that arrives after the run has ended touches nothing.
                  if (!run_.running()) {
                    return;
                  }
                  // A refused navigate has no loader. It is reported as an invalid URL, and the
                  // browser counts as committed so that later events reach the client.
                  if (!reply.ok) {
                    committed_browsers_.insert(browser->GetIdentifier());
                    ReportLoadError(browser, frame_id, "",
                                    "net::ERR_INVALID_URL", false, url);
                    return;
                  }
                  const std::string error_text =
                      JsonString(reply.result, "errorText");
                  // An error text in the reply is reported under the reply's loader id, so a later
                  // failure with that same id is not reported again.
                  if (!error_text.empty()) {
                    committed_browsers_.insert(browser->GetIdentifier());
                    ReportLoadError(browser, frame_id,
                                    JsonString(reply.result, "loaderId"),
                                    error_text, false, url);
                  }
                });
}

bool LoadTracker::MarkCrashed(CefRefPtr<BrowserImpl> browser) {
  // True only the first time a browser is marked, so the caller acts once per crash.
  return crashed_.insert(browser->GetIdentifier()).second;
}

void LoadTracker::ShowCrashedPage(CefRefPtr<BrowserImpl> browser) {
  browser->Send("Page.navigate", {{"url", kCrashedPageUrl}});
}

void LoadTracker::Forget(int browser_id) {
  // Drops this browser's entry from every set and map keyed by browser id.
  crashed_.erase(browser_id);
  history_forgotten_.erase(browser_id);
  committed_browsers_.erase(browser_id);
  navigation_started_.erase(browser_id);
  first_loaders_.erase(browser_id);
  last_titles_.erase(browser_id);
}

}  // namespace runtime::engine
