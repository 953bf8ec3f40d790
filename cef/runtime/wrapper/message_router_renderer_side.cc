// The renderer side of the message router: window.cefQuery and
// window.cefQueryCancel in every context, and the delivery of answers to the
// page's onSuccess / onFailure.

#include <map>
#include <utility>

#include "include/base/cef_logging.h"
#include "include/cef_process_message.h"
#include "include/cef_values.h"
#include "runtime/wrapper/message_router_internal.h"

namespace runtime::wrapper {
namespace {

// Member names read from the single object the page passes to the query function.
constexpr char kMemberRequest[] = "request";
constexpr char kMemberOnSuccess[] = "onSuccess";
constexpr char kMemberOnFailure[] = "onFailure";
constexpr char kMemberPersistent[] = "persistent";

// A member the page left out (undefined) or set to null.
bool IsAbsent(const CefRefPtr<CefV8Value>& value) {
  // A null handle also counts as absent, so callers use the value only after this returns false.
  return !value || value->IsUndefined() || value->IsNull();
}

class RendererSideRouter;

// The native body of both page functions.
class RouterV8Handler : public CefV8Handler {
 public:
  // Holds the router without a reference; the router's destructor clears it through Detach.
  explicit RouterV8Handler(RendererSideRouter* router) : router_(router) {}

  bool Execute(const CefString& name,
               CefRefPtr<CefV8Value> object,
               const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>& retval,
               CefString& exception) override;

  // The router goes away before its handler may (the page can keep the
  // functions): from then on the functions do nothing.
  void Detach() { router_ = nullptr; }

 private:
  RendererSideRouter* router_;

  IMPLEMENT_REFCOUNTING(RouterV8Handler);
};

// Gives each page context that queries a small integer id and keeps the page's callbacks per
// (context id, request id). ExecuteQuery registers a request and sends it to the browser process,
// OnProcessMessageReceived routes each answer to DeliverSuccess or DeliverFailure, and
// ExecuteCancel and OnContextReleased drop requests and tell the browser side.
class RendererSideRouter : public CefMessageRouterRendererSide {
 public:
  RendererSideRouter(const CefMessageRouterConfig& config,
                     std::unique_ptr<V8Api> v8)
      : query_function_(config.js_query_function),
        cancel_function_(config.js_cancel_function),
        names_(config),
        v8_(std::move(v8)),
        handler_(new RouterV8Handler(this)) {}

  // Both page functions share handler_, so detaching it stops every function of every context from
  // reaching this router once it is gone.
  ~RendererSideRouter() override { handler_->Detach(); }

  RendererSideRouter(const RendererSideRouter&) = delete;
  RendererSideRouter& operator=(const RendererSideRouter&) = delete;

  // A null context counts the requests of every context, and a null browser those of every
  // browser; a context that never queried has no id and so counts 0. With requests (1,5) of
  // browser 7 and (2,6) of browser 8, a null context and browser 7 give 1.
  int GetPendingCount(CefRefPtr<CefBrowser> browser,
                      CefRefPtr<CefV8Context> context) override {
    int context_id = kReservedId;
    if (context) {
      context_id = FindContextId(context);
      if (context_id == kReservedId) {
        return 0;
      }
    }
    int count = 0;
    for (const auto& [key, info] : requests_) {
      if (context_id != kReservedId && key.first != context_id) {
        continue;
      }
      if (browser && info.browser_id != browser->GetIdentifier()) {
        continue;
      }
      ++count;
    }
    return count;
  }

  void OnContextCreated(CefRefPtr<CefBrowser> /*browser*/,
                        CefRefPtr<CefFrame> /*frame*/,
                        CefRefPtr<CefV8Context> context) override {
    if (!context) {
      return;
    }
    CefRefPtr<CefV8Value> global = context->GetGlobal();
    if (!global) {
      return;
    }
    // Read-only, hidden from enumeration and undeletable, so the page can neither reassign nor
    // delete the functions.
    const auto attributes = static_cast<CefV8Value::PropertyAttribute>(
        V8_PROPERTY_ATTRIBUTE_READONLY | V8_PROPERTY_ATTRIBUTE_DONTENUM |
        V8_PROPERTY_ATTRIBUTE_DONTDELETE);
    // Both functions use one handler, which tells them apart by the name it receives in Execute.
    global->SetValue(
        query_function_,
        v8_->CreateRouterFunction(query_function_, handler_.get(), true),
        attributes);
    global->SetValue(
        cancel_function_,
        v8_->CreateRouterFunction(cancel_function_, handler_.get(), false),
        attributes);
  }

  void OnContextReleased(CefRefPtr<CefBrowser> /*browser*/,
                         CefRefPtr<CefFrame> frame,
                         CefRefPtr<CefV8Context> context) override {
    // A context that never made a query has no id and nothing to drop.
    const int context_id = FindContextId(context);
    if (context_id == kReservedId) {
      return;
    }
    // Drop the context's requests here and tell the browser side, whose
    // handlers hear OnQueryCanceled.
    bool had_requests = false;
    for (auto it = requests_.begin(); it != requests_.end();) {
      if (it->first.first == context_id) {
        had_requests = true;
        it = requests_.erase(it);
      } else {
        ++it;
      }
    }
    // One cancel message with request id kReservedId stands for every request of the context;
    // without a frame the browser side is not told.
    if (had_requests && frame) {
      SendCancel(frame, context_id, kReservedId);
    }
    // The id is forgotten, so the context gets a fresh id if it is seen again.
    contexts_.erase(context_id);
  }

  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> /*browser*/,
                                CefRefPtr<CefFrame> /*frame*/,
                                CefProcessId /*source_process*/,
                                CefRefPtr<CefProcessMessage> message) override {
    // Returning false leaves messages with any other name to other handlers.
    if (!message || message->GetName().ToString() != names_.query) {
      return false;
    }
    CefRefPtr<CefListValue> args = message->GetArgumentList();
    // A malformed answer is still reported as handled, so no other handler receives it.
    if (!args || args->GetSize() < 4 || args->GetType(0) != VTYPE_INT ||
        args->GetType(1) != VTYPE_INT || args->GetType(2) != VTYPE_BOOL) {
      LOG(WARNING) << "Message router: malformed answer ignored";
      return true;
    }
    const int context_id = args->GetInt(0);
    const int request_id = args->GetInt(1);
    // Index 2 picks the layout: success carries the response at index 3, failure the error code at
    // 3 and the message at 4.
    if (args->GetBool(2)) {
      DeliverSuccess(context_id, request_id, args->GetString(3));
    } else {
      DeliverFailure(context_id, request_id, args->GetInt(3),
                     args->GetString(4));
    }
    return true;
  }

  // window.cefQuery({request, persistent, onSuccess, onFailure})
  bool ExecuteQuery(const CefV8ValueList& arguments,
                    CefRefPtr<CefV8Value>& retval,
                    CefString& exception) {
    // Setting exception and returning true makes the page's call throw with that text; the same
    // pattern holds for every check below.
    if (arguments.size() != 1 || !arguments[0] || !arguments[0]->IsObject()) {
      exception = "Invalid arguments; expecting a single object";
      return true;
    }
    CefRefPtr<CefV8Value> arg = arguments[0];
    CefRefPtr<CefV8Value> request = arg->GetValue(kMemberRequest);
    if (!request || !request->IsString()) {
      exception =
          "Invalid arguments; object member 'request' is required and must "
          "have type string";
      return true;
    }
    CefRefPtr<CefV8Value> on_success = arg->GetValue(kMemberOnSuccess);
    // onSuccess and onFailure may be left out or null; an answer for a missing callback is then
    // dropped in Call.
    if (IsAbsent(on_success)) {
      on_success = nullptr;
    } else if (!on_success->IsFunction()) {
      exception =
          "Invalid arguments; object member 'onSuccess' must have type "
          "function";
      return true;
    }
    CefRefPtr<CefV8Value> on_failure = arg->GetValue(kMemberOnFailure);
    if (IsAbsent(on_failure)) {
      on_failure = nullptr;
    } else if (!on_failure->IsFunction()) {
      exception =
          "Invalid arguments; object member 'onFailure' must have type "
          "function";
      return true;
    }
    bool persistent = false;
    CefRefPtr<CefV8Value> persistent_value = arg->GetValue(kMemberPersistent);
    // persistent stays false when left out or null.
    if (!IsAbsent(persistent_value)) {
      if (!persistent_value->IsBool()) {
        exception =
            "Invalid arguments; object member 'persistent' must have type "
            "boolean";
        return true;
      }
      persistent = persistent_value->GetBoolValue();
    }

    // The request belongs to the context running the call: its frame carries the message and its
    // browser id is stored for GetPendingCount.
    CefRefPtr<CefV8Context> context = v8_->GetCurrentContext();
    CefRefPtr<CefFrame> frame = context ? context->GetFrame() : nullptr;
    CefRefPtr<CefBrowser> browser = context ? context->GetBrowser() : nullptr;
    if (!frame || !browser) {
      exception = "Invalid context";
      return true;
    }
    // The context is registered and the request recorded before the message goes out, so both are
    // in place before any answer can be matched.
    const int context_id = ContextId(context);
    const int request_id = NextRequestId();
    requests_[{context_id, request_id}] = {browser->GetIdentifier(), persistent,
                                           on_success, on_failure};

    CefRefPtr<CefProcessMessage> message =
        CefProcessMessage::Create(names_.query);
    CefRefPtr<CefListValue> message_args = message->GetArgumentList();
    message_args->SetInt(0, context_id);
    message_args->SetInt(1, request_id);
    message_args->SetString(2, request->GetStringValue());
    message_args->SetBool(3, persistent);
    frame->SendProcessMessage(PID_BROWSER, message);

    // The page receives the request id, which it can pass to the cancel function.
    retval = v8_->CreateInt(request_id);
    return true;
  }

  // window.cefQueryCancel(id)
  bool ExecuteCancel(const CefV8ValueList& arguments,
                     CefRefPtr<CefV8Value>& retval,
                     CefString& exception) {
    // IsInt is required, so a non-integer number or any other type throws.
    if (arguments.size() != 1 || !arguments[0] || !arguments[0]->IsInt()) {
      exception = "Invalid arguments; expecting a single integer";
      return true;
    }
    bool canceled = false;
    const int request_id = arguments[0]->GetIntValue();
    // NextRequestId never hands out kReservedId, so 0 cancels nothing and the call returns false.
    if (request_id != kReservedId) {
      CefRefPtr<CefV8Context> context = v8_->GetCurrentContext();
      const int context_id = context ? FindContextId(context) : kReservedId;
      // Only requests of the calling context can be cancelled; the same request id in another
      // context is left alone.
      if (context_id != kReservedId &&
          requests_.erase({context_id, request_id}) > 0) {
        if (CefRefPtr<CefFrame> frame = context->GetFrame()) {
          SendCancel(frame, context_id, request_id);
        }
        v8_->QueryFinished(context, request_id);
        canceled = true;
      }
    }
    // True only when a pending request was found and removed.
    retval = v8_->CreateBool(canceled);
    return true;
  }

  const CefString& query_function() const { return query_function_; }
  const CefString& cancel_function() const { return cancel_function_; }

 private:
  // browser_id is the browser's identifier at query time; persistent keeps the entry after a
  // success answer.
  struct RequestInfo {
    int browser_id = 0;
    bool persistent = false;
    CefRefPtr<CefV8Value> on_success;
    CefRefPtr<CefV8Value> on_failure;
  };

  // Ids start at 1 and go up by one across all contexts; if the counter reads kReservedId or a
  // negative value it goes back to 1, so a handed-out id is never 0 or negative.
  int NextRequestId() {
    if (++last_request_id_ == kReservedId || last_request_id_ < 0) {
      last_request_id_ = 1;
    }
    return last_request_id_;
  }

  // A linear scan comparing with IsSame; kReservedId means the context is not registered.
  int FindContextId(CefRefPtr<CefV8Context> context) {
    if (!context) {
      return kReservedId;
    }
    for (const auto& [id, known] : contexts_) {
      if (known->IsSame(context)) {
        return id;
      }
    }
    return kReservedId;
  }

  // New ids follow the same rule as request ids, starting at 1 and never 0 or negative.
  int ContextId(CefRefPtr<CefV8Context> context) {
    const int known = FindContextId(context);
    if (known != kReservedId) {
      return known;
    }
    if (++last_context_id_ == kReservedId || last_context_id_ < 0) {
      last_context_id_ = 1;
    }
    contexts_[last_context_id_] = context;
    return last_context_id_;
  }

  void SendCancel(CefRefPtr<CefFrame> frame, int context_id, int request_id) {
    CefRefPtr<CefProcessMessage> message =
        CefProcessMessage::Create(names_.cancel);
    CefRefPtr<CefListValue> args = message->GetArgumentList();
    args->SetInt(0, context_id);
    args->SetInt(1, request_id);
    frame->SendProcessMessage(PID_BROWSER, message);
  }

  void DeliverSuccess(int context_id,
                      int request_id,
                      const CefString& response) {
    // An answer whose request is no longer in the map is dropped.
    auto it = requests_.find({context_id, request_id});
    if (it == requests_.end()) {
      return;  // cancelled or its context went away
    }
    // The callback is copied out first, since erase destroys the entry that holds it.
    CefRefPtr<CefV8Value> on_success = it->second.on_success;
    // A persistent request stays registered after each success and can receive more answers; only
    // a failure or a cancel ends it.
    if (!it->second.persistent) {
      requests_.erase(it);
      Finished(context_id, request_id);
    }
    // The page's callback runs last, after the map and the engine are updated, so a callback that
    // queries or cancels sees the current state.
    Call(context_id, on_success, {v8_->CreateString(response)});
  }

  void DeliverFailure(int context_id,
                      int request_id,
                      int error_code,
                      const CefString& error_message) {
    auto it = requests_.find({context_id, request_id});
    if (it == requests_.end()) {
      return;
    }
    CefRefPtr<CefV8Value> on_failure = it->second.on_failure;
    // A failure ends the request whether or not it is persistent.
    requests_.erase(it);
    Finished(context_id, request_id);
    Call(context_id, on_failure,
         {v8_->CreateInt(error_code), v8_->CreateString(error_message)});
  }

  // If the context is no longer registered, the engine is not told.
  void Finished(int context_id, int request_id) {
    auto context = contexts_.find(context_id);
    if (context != contexts_.end()) {
      v8_->QueryFinished(context->second, request_id);
    }
  }

  void Call(int context_id,
            CefRefPtr<CefV8Value> function,
            const CefV8ValueList& arguments) {
    // Nothing runs when the page gave no callback, when the context was released, or when it is no
    // longer valid.
    auto context_it = contexts_.find(context_id);
    if (!function || context_it == contexts_.end()) {
      return;
    }
    CefRefPtr<CefV8Context> context = context_it->second;
    if (!context->IsValid()) {
      return;
    }
    v8_->CallForEffect(context, function, arguments);
  }

  const CefString query_function_;
  const CefString cancel_function_;
  const RouterMessageNames names_;
  const std::unique_ptr<V8Api> v8_;
  const CefRefPtr<RouterV8Handler> handler_;
  // Context id to context; entries are added by ContextId on a context's first query and removed
  // in OnContextReleased.
  std::map<int, CefRefPtr<CefV8Context>> contexts_;
  // (context id, request id) -> request
  std::map<std::pair<int, int>, RequestInfo> requests_;
  int last_context_id_ = kReservedId;
  int last_request_id_ = kReservedId;
};

bool RouterV8Handler::Execute(const CefString& name,
                              CefRefPtr<CefV8Value> /*object*/,
                              const CefV8ValueList& arguments,
                              CefRefPtr<CefV8Value>& retval,
                              CefString& exception) {
  // After Detach both functions return false, leaving the call unhandled.
  if (!router_) {
    return false;
  }
  if (name == router_->query_function()) {
    return router_->ExecuteQuery(arguments, retval, exception);
  }
  if (name == router_->cancel_function()) {
    return router_->ExecuteCancel(arguments, retval, exception);
  }
  return false;
}

}  // namespace

CefRefPtr<CefMessageRouterRendererSide> CreateRendererSideRouter(
    const CefMessageRouterConfig& config,
    std::unique_ptr<V8Api> v8) {
  // An invalid configuration or a missing V8Api produces no router.
  if (!IsValidConfig(config) || !v8) {
    return nullptr;
  }
  return new RendererSideRouter(config, std::move(v8));
}

}  // namespace runtime::wrapper
