#ifndef CEF_RUNTIME_WRAPPER_MESSAGE_ROUTER_INTERNAL_H_
#define CEF_RUNTIME_WRAPPER_MESSAGE_ROUTER_INTERNAL_H_

#include <functional>
#include <memory>
#include <string>

#include "include/cef_v8.h"
#include "include/wrapper/cef_message_router.h"

// What the two sides of the message router share. The process messages
// between them:
//
//   renderer -> browser  "<query function>Msg"
//       [0] context id (int), [1] request id (int), [2] request (string),
//       [3] persistent (bool)
//   renderer -> browser  "<cancel function>Msg"
//       [0] context id (int), [1] request id (int; 0 = every request of the
//       context)
//   browser -> renderer  "<query function>Msg"
//       [0] context id (int), [1] request id (int), [2] success (bool),
//       success: [3] response (string)
//       failure: [3] error code (int), [4] error message (string)
namespace runtime::wrapper {

inline constexpr int kReservedId = 0;
inline constexpr int kCanceledErrorCode = -1;
inline constexpr char kCanceledErrorMessage[] = "The query has been canceled";

struct RouterMessageNames {
  explicit RouterMessageNames(const CefMessageRouterConfig& config)
      : query(config.js_query_function.ToString() + "Msg"),
        cancel(config.js_cancel_function.ToString() + "Msg") {}

  std::string query;
  std::string cancel;
};

// Both function names must be set and differ.
bool IsValidConfig(const CefMessageRouterConfig& config);

// How the browser side reaches CEF's UI thread. The default uses
// CefCurrentlyOn / CefPostTask; tests substitute a thread of their own.
struct UIThreadAccess {
  std::function<bool()> currently_on_ui;
  std::function<bool(std::function<void()>)> post_to_ui;
};
UIThreadAccess DefaultUIThreadAccess();

CefRefPtr<CefMessageRouterBrowserSide> CreateBrowserSideRouter(
    const CefMessageRouterConfig& config,
    UIThreadAccess ui_thread);

// The V8 calls of the renderer side. The default uses CEF's statics
// (CefV8Context::GetCurrentContext, CefV8Value::Create*); tests substitute
// fakes.
class V8Api {
 public:
  virtual ~V8Api() = default;
  virtual CefRefPtr<CefV8Context> GetCurrentContext() = 0;
  virtual CefRefPtr<CefV8Value> CreateFunction(
      const CefString& name,
      CefRefPtr<CefV8Handler> handler) = 0;
  // cefQuery (`query`) or cefQueryCancel: where the engine can, the page
  // checks their arguments itself and throws at once, as V8 would.
  virtual CefRefPtr<CefV8Value> CreateRouterFunction(
      const CefString& name,
      CefRefPtr<CefV8Handler> handler,
      bool /*query*/) {
    return CreateFunction(name, handler);
  }
  // The query `request_id` of `context` has its last answer, or was
  // cancelled: the engine stops standing in for it.
  virtual void QueryFinished(CefRefPtr<CefV8Context> /*context*/,
                             int /*request_id*/) {}
  // Calls `function` for its effect alone (the page's onSuccess and
  // onFailure): its result and what it throws are dropped. Where the engine
  // can, the call is handed to the page without waiting for it to run.
  virtual void CallForEffect(CefRefPtr<CefV8Context> context,
                             CefRefPtr<CefV8Value> function,
                             const CefV8ValueList& arguments) {
    function->ExecuteFunctionWithContext(context, nullptr, arguments);
  }
  virtual CefRefPtr<CefV8Value> CreateString(const CefString& value) = 0;
  virtual CefRefPtr<CefV8Value> CreateInt(int32_t value) = 0;
  virtual CefRefPtr<CefV8Value> CreateBool(bool value) = 0;
};
std::unique_ptr<V8Api> DefaultV8Api();

CefRefPtr<CefMessageRouterRendererSide> CreateRendererSideRouter(
    const CefMessageRouterConfig& config,
    std::unique_ptr<V8Api> v8);

}  // namespace runtime::wrapper

#endif  // CEF_RUNTIME_WRAPPER_MESSAGE_ROUTER_INTERNAL_H_
