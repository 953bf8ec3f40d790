// The browser side of the message router: offers each page query to the
// handlers in registration order and carries the answers back.

#include <algorithm>
#include <list>
#include <map>
#include <mutex>
#include <vector>

#include "include/base/cef_logging.h"
#include "include/cef_process_message.h"
#include "include/cef_values.h"
#include "runtime/wrapper/message_router_internal.h"

namespace runtime::wrapper {
namespace {

// Declared early because CallbackImpl holds a strong reference to the router.
class BrowserSideRouter;

// The callback of one claimed query. Usable from any thread; every answer is
// carried to the UI thread before it reaches the page.
class CallbackImpl : public CefMessageRouterBrowserSide::Callback {
 public:
  // The strong router reference keeps the router alive while a handler still holds this callback,
  // until Detach or a final answer clears it.
  CallbackImpl(CefRefPtr<BrowserSideRouter> router,
               int browser_id,
               int64_t query_id,
               bool persistent)
      : router_(std::move(router)),
        browser_id_(browser_id),
        query_id_(query_id),
        persistent_(persistent) {}

  CallbackImpl(const CallbackImpl&) = delete;
  CallbackImpl& operator=(const CallbackImpl&) = delete;

  void Success(const CefString& response) override;
  void Success(const void* data, size_t size) override;
  void Failure(int error_code, const CefString& error_message) override;

  // The query ended (answered, cancelled): later answers go nowhere.
  void Detach() {
    std::lock_guard<std::mutex> lock(mutex_);
    router_ = nullptr;
  }

 private:
  std::mutex mutex_;
  CefRefPtr<BrowserSideRouter> router_;
  const int browser_id_;
  const int64_t query_id_;
  const bool persistent_;

  IMPLEMENT_REFCOUNTING(CallbackImpl);
};

class BrowserSideRouter : public CefMessageRouterBrowserSide {
 public:
  BrowserSideRouter(const CefMessageRouterConfig& config,
                    UIThreadAccess ui_thread)
      : names_(config), ui_thread_(std::move(ui_thread)) {}

  BrowserSideRouter(const BrowserSideRouter&) = delete;
  BrowserSideRouter& operator=(const BrowserSideRouter&) = delete;

  // Null and already-registered handlers are refused. A handler added with `first` is offered
  // queries before every handler already registered.
  bool AddHandler(Handler* handler, bool first) override {
    if (!handler || std::find(handlers_.begin(), handlers_.end(), handler) !=
                        handlers_.end()) {
      return false;
    }
    if (first) {
      handlers_.push_front(handler);
    } else {
      handlers_.push_back(handler);
    }
    return true;
  }

  // Removing a handler ends its pending queries in every browser. The page gets the cancel
  // failure, and the handler gets OnQueryCanceled.
  bool RemoveHandler(Handler* handler) override {
    auto it = std::find(handlers_.begin(), handlers_.end(), handler);
    if (it == handlers_.end()) {
      return false;
    }
    handlers_.erase(it);
    CancelPendingFor(nullptr, handler, /*notify_renderer=*/true);
    return true;
  }

  void CancelPending(CefRefPtr<CefBrowser> browser, Handler* handler) override {
    CancelPendingFor(browser, handler, /*notify_renderer=*/true);
  }

  // A null browser or null handler matches all.
  int GetPendingCount(CefRefPtr<CefBrowser> browser,
                      Handler* handler) override {
    int count = 0;
    for (const auto& [browser_id, queries] : queries_) {
      if (browser && browser->GetIdentifier() != browser_id) {
        continue;
      }
      for (const auto& [query_id, info] : queries) {
        if (!handler || info.handler == handler) {
          ++count;
        }
      }
    }
    return count;
  }

  // The page is closing, so no failure is sent to the renderer. Handlers still hear
  // OnQueryCanceled.
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override {
    CancelPendingFor(browser, nullptr, /*notify_renderer=*/false);
  }

  void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser) override {
    CancelPendingFor(browser, nullptr, /*notify_renderer=*/false);
  }

  // Only a main-frame navigation ends the browser's queries, including those from subframes.
  void OnBeforeBrowse(CefRefPtr<CefBrowser> browser,
                      CefRefPtr<CefFrame> frame) override {
    if (frame && frame->IsMain()) {
      CancelPendingFor(browser, nullptr, /*notify_renderer=*/false);
    }
  }

  // Only the two configured message names are claimed. Any other message returns false, so another
  // receiver can take it.
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                CefRefPtr<CefFrame> frame,
                                CefProcessId /*source_process*/,
                                CefRefPtr<CefProcessMessage> message) override {
    if (!message) {
      return false;
    }
    const std::string name = message->GetName().ToString();
    if (name == names_.query) {
      HandleQuery(browser, frame, message->GetArgumentList());
      return true;
    }
    if (name == names_.cancel) {
      HandleCancel(browser, message->GetArgumentList());
      return true;
    }
    return false;
  }

  // UI thread, posted by CallbackImpl.
  void OnCallbackSuccess(int browser_id,
                         int64_t query_id,
                         const CefString& response) {
    // The query may already have ended through cancel, failure or an earlier non-persistent
    // success. In that case the late answer is dropped.
    QueryInfo* info = Find(browser_id, query_id);
    if (!info) {
      return;
    }
    SendSuccess(*info, response);
    if (!info->persistent) {
      Erase(browser_id, query_id);
    }
  }

  void OnCallbackFailure(int browser_id,
                         int64_t query_id,
                         int error_code,
                         const CefString& error_message) {
    QueryInfo* info = Find(browser_id, query_id);
    if (!info) {
      return;
    }
    // Copied before Erase, because erasing destroys the map entry that `info` points into.
    const QueryInfo ended = *info;
    Erase(browser_id, query_id);
    SendFailure(ended, error_code, error_message);
  }

  // Any thread: runs `task` on the UI thread, later (never inside the
  // caller's stack).
  void PostToUI(std::function<void()> task) {
    // A refused post is only logged: the page then never hears this answer, and the query stays on
    // record.
    if (!ui_thread_.post_to_ui(std::move(task))) {
      LOG(WARNING) << "Message router: answer dropped, the UI thread is gone";
    }
  }

 private:
  // context_id and request_id are the renderer's own identifiers, echoed back in every answer.
  // `callback` stays referenced while the query is pending so that it can be detached when the
  // query ends.
  struct QueryInfo {
    CefRefPtr<CefBrowser> browser;
    CefRefPtr<CefFrame> frame;
    int context_id = 0;
    int request_id = 0;
    bool persistent = false;
    CefRefPtr<CallbackImpl> callback;
    Handler* handler = nullptr;
  };

  void HandleQuery(CefRefPtr<CefBrowser> browser,
                   CefRefPtr<CefFrame> frame,
                   CefRefPtr<CefListValue> args) {
    // Expected arguments are: 0 context id, 1 request id, 2 request text, 3 persistent flag.
    // Anything else is ignored with no answer.
    if (!browser || !frame || !args || args->GetSize() < 4 ||
        args->GetType(0) != VTYPE_INT || args->GetType(1) != VTYPE_INT ||
        args->GetType(2) != VTYPE_STRING || args->GetType(3) != VTYPE_BOOL) {
      LOG(WARNING) << "Message router: malformed query message ignored";
      return;
    }
    QueryInfo info;
    info.browser = browser;
    info.frame = frame;
    info.context_id = args->GetInt(0);
    info.request_id = args->GetInt(1);
    const CefString request = args->GetString(2);
    info.persistent = args->GetBool(3);

    const int browser_id = browser->GetIdentifier();
    // Query ids start at 1 and are unique across all browsers. One is used up even when no handler
    // claims the query.
    const int64_t query_id = ++last_query_id_;
    info.callback =
        new CallbackImpl(this, browser_id, query_id, info.persistent);

    // A copy: handlers may be added or removed while they are asked.
    const std::list<Handler*> handlers = handlers_;
    for (Handler* handler : handlers) {
      // Skips handlers removed by an earlier handler's OnQuery during this same loop.
      if (std::find(handlers_.begin(), handlers_.end(), handler) ==
          handlers_.end()) {
        continue;
      }
      if (handler->OnQuery(browser, frame, query_id, request, info.persistent,
                           info.callback.get())) {
        // Answers are always delivered through a posted task, so the query
        // is on record before any answer arrives.
        info.handler = handler;
        queries_[browser_id][query_id] = info;
        return;
      }
    }
    // No handler claimed the query, so the callback is detached (any later answer is dropped) and
    // the page gets the cancel failure at once.
    info.callback->Detach();
    SendFailure(info, kCanceledErrorCode, kCanceledErrorMessage);
  }

  void HandleCancel(CefRefPtr<CefBrowser> browser,
                    CefRefPtr<CefListValue> args) {
    // Expected arguments are: 0 context id, 1 request id. A request id of kReservedId cancels
    // every query of that context.
    if (!browser || !args || args->GetSize() < 2 ||
        args->GetType(0) != VTYPE_INT || args->GetType(1) != VTYPE_INT) {
      LOG(WARNING) << "Message router: malformed cancel message ignored";
      return;
    }
    const int context_id = args->GetInt(0);
    const int request_id = args->GetInt(1);
    auto browser_it = queries_.find(browser->GetIdentifier());
    if (browser_it == queries_.end()) {
      return;
    }
    // Matches are collected and erased first, and handlers are told only afterwards. A handler
    // that calls back into the router therefore finds the maps already updated.
    std::vector<std::pair<int64_t, QueryInfo>> canceled;
    for (auto it = browser_it->second.begin();
         it != browser_it->second.end();) {
      const QueryInfo& info = it->second;
      if (info.context_id == context_id &&
          (request_id == kReservedId || info.request_id == request_id)) {
        canceled.emplace_back(it->first, info);
        it = browser_it->second.erase(it);
      } else {
        ++it;
      }
    }
    // Keeps queries_ free of browser entries with no queries, as Erase and CancelPendingFor also
    // do.
    if (browser_it->second.empty()) {
      queries_.erase(browser_it);
    }
    // The page cancelled these itself: no answer goes back.
    for (auto& [query_id, info] : canceled) {
      CancelQuery(query_id, info, /*notify_renderer=*/false);
    }
  }

  // Ends the pending queries of `browser` (all browsers when null) that
  // belong to `handler` (all handlers when null).
  void CancelPendingFor(CefRefPtr<CefBrowser> browser,
                        Handler* handler,
                        bool notify_renderer) {
    std::vector<std::pair<int64_t, QueryInfo>> canceled;
    for (auto browser_it = queries_.begin(); browser_it != queries_.end();) {
      if (browser && browser->GetIdentifier() != browser_it->first) {
        ++browser_it;
        continue;
      }
      auto& queries = browser_it->second;
      for (auto it = queries.begin(); it != queries.end();) {
        if (!handler || it->second.handler == handler) {
          canceled.emplace_back(it->first, it->second);
          it = queries.erase(it);
        } else {
          ++it;
        }
      }
      // erase returns the following browser entry, so the loop advances either way.
      browser_it =
          queries.empty() ? queries_.erase(browser_it) : std::next(browser_it);
    }
    for (auto& [query_id, info] : canceled) {
      CancelQuery(query_id, info, notify_renderer);
    }
  }

  void CancelQuery(int64_t query_id,
                   const QueryInfo& info,
                   bool notify_renderer) {
    // Detaching first means any answer a handler gives from OnQueryCanceled is dropped.
    info.callback->Detach();
    if (notify_renderer) {
      SendFailure(info, kCanceledErrorCode, kCanceledErrorMessage);
    }
    info.handler->OnQueryCanceled(info.browser, info.frame, query_id);
  }

  QueryInfo* Find(int browser_id, int64_t query_id) {
    auto browser_it = queries_.find(browser_id);
    if (browser_it == queries_.end()) {
      return nullptr;
    }
    auto it = browser_it->second.find(query_id);
    // The returned pointer stays valid only until that query is erased.
    return it == browser_it->second.end() ? nullptr : &it->second;
  }

  void Erase(int browser_id, int64_t query_id) {
    auto browser_it = queries_.find(browser_id);
    if (browser_it == queries_.end()) {
      return;
    }
    browser_it->second.erase(query_id);
    if (browser_it->second.empty()) {
      queries_.erase(browser_it);
    }
  }

  void SendSuccess(const QueryInfo& info, const CefString& response) {
    CefRefPtr<CefProcessMessage> message =
        CefProcessMessage::Create(names_.query);
    CefRefPtr<CefListValue> args = message->GetArgumentList();
    // Success layout: 0 context id, 1 request id, 2 true, 3 response text.
    args->SetInt(0, info.context_id);
    args->SetInt(1, info.request_id);
    args->SetBool(2, true);
    args->SetString(3, response);
    info.frame->SendProcessMessage(PID_RENDERER, message);
  }

  void SendFailure(const QueryInfo& info,
                   int error_code,
                   const CefString& error_message) {
    CefRefPtr<CefProcessMessage> message =
        CefProcessMessage::Create(names_.query);
    CefRefPtr<CefListValue> args = message->GetArgumentList();
    // Failure layout: 0 context id, 1 request id, 2 false, 3 error code, 4 error message.
    args->SetInt(0, info.context_id);
    args->SetInt(1, info.request_id);
    args->SetBool(2, false);
    args->SetInt(3, error_code);
    args->SetString(4, error_message);
    info.frame->SendProcessMessage(PID_RENDERER, message);
  }

  const RouterMessageNames names_;
  const UIThreadAccess ui_thread_;
  std::list<Handler*> handlers_;
  // browser id -> query id -> query
  std::map<int, std::map<int64_t, QueryInfo>> queries_;
  int64_t last_query_id_ = 0;
};

void CallbackImpl::Success(const CefString& response) {
  // The router is copied under the lock and posted outside it. A non-persistent query detaches on
  // its first success, so a second Success posts nothing; a persistent one keeps the router for
  // further answers.
  CefRefPtr<BrowserSideRouter> router;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    router = router_;
    if (!persistent_) {
      router_ = nullptr;
    }
  }
  if (!router) {
    return;
  }
  const int browser_id = browser_id_;
  const int64_t query_id = query_id_;
  router->PostToUI([router, browser_id, query_id, response] {
    router->OnCallbackSuccess(browser_id, query_id, response);
  });
}

// Null data gives an empty answer whatever `size` says. Otherwise exactly `size` bytes are taken.
void CallbackImpl::Success(const void* data, size_t size) {
  // Binary answers reach the page as text.
  Success(
      CefString(std::string(static_cast<const char*>(data), data ? size : 0)));
}

// A failure always ends the query, persistent or not, so the router is cleared for both kinds and
// any later answer is ignored.
void CallbackImpl::Failure(int error_code, const CefString& error_message) {
  CefRefPtr<BrowserSideRouter> router;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    router = std::move(router_);
    router_ = nullptr;
  }
  if (!router) {
    return;
  }
  const int browser_id = browser_id_;
  const int64_t query_id = query_id_;
  router->PostToUI([router, browser_id, query_id, error_code, error_message] {
    router->OnCallbackFailure(browser_id, query_id, error_code, error_message);
  });
}

}  // namespace

CefRefPtr<CefMessageRouterBrowserSide> CreateBrowserSideRouter(
    const CefMessageRouterConfig& config,
    UIThreadAccess ui_thread) {
  // An invalid config gives no router at all.
  if (!IsValidConfig(config)) {
    return nullptr;
  }
  return new BrowserSideRouter(config, std::move(ui_thread));
}

}  // namespace runtime::wrapper
