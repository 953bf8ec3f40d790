/*
 * Supplies the defaults the message router factories rely on: the configuration's function names
 * and threshold, a check that the two page function names are usable, a UI thread access built on
 * CefCurrentlyOn and PostFunction, and a V8Api that calls CEF's V8 statics or the engine's own
 * context and value types. The public Create methods of both router sides pass these defaults to
 * the internal factories, which tests can call with substitutes instead.
 */
#include "runtime/wrapper/message_router_internal.h"

#include "include/cef_task.h"
#include "include/cef_v8.h"
#include "runtime/engine/bridge_script.h"
#include "runtime/engine/renderer_v8.h"
#include "runtime/wrapper/function_task.h"

CefMessageRouterConfig::CefMessageRouterConfig()
    : js_query_function("cefQuery"),
      js_cancel_function("cefQueryCancel"),
      message_size_threshold(16384) {}

namespace runtime::wrapper {
namespace {

class DefaultV8 : public V8Api {
 public:
  CefRefPtr<CefV8Context> GetCurrentContext() override {
    return CefV8Context::GetCurrentContext();
  }
  CefRefPtr<CefV8Value> CreateFunction(
      const CefString& name,
      CefRefPtr<CefV8Handler> handler) override {
    return CefV8Value::CreateFunction(name, handler);
  }
  CefRefPtr<CefV8Value> CreateRouterFunction(const CefString& name,
                                             CefRefPtr<CefV8Handler> handler,
                                             bool query) override {
    // cefQuery's argument checks apply when `query` is true and cefQueryCancel's otherwise; the
    // raw pointer from get() is taken up by the returned CefRefPtr.
    return runtime::engine::V8ValueImpl::CheckedFunction(
               name.ToString(), handler,
               query ? runtime::engine::kCheckQuery
                     : runtime::engine::kCheckCancel)
        .get();
  }
  void QueryFinished(CefRefPtr<CefV8Context> context, int request_id) override {
    if (context) {
      // The cast assumes every context passed here is the engine's V8ContextImpl; a null context
      // is skipped.
      static_cast<runtime::engine::V8ContextImpl*>(context.get())
          ->QueryFinished(request_id);
    }
  }
  void CallForEffect(CefRefPtr<CefV8Context> context,
                     CefRefPtr<CefV8Value> function,
                     const CefV8ValueList& arguments) override {
    // When InvokeInPage returns false, the function runs at once with no receiver object, and its
    // result is dropped.
    if (!static_cast<runtime::engine::V8ValueImpl*>(function.get())
             ->InvokeInPage(context, arguments)) {
      function->ExecuteFunctionWithContext(context, nullptr, arguments);
    }
  }
  CefRefPtr<CefV8Value> CreateString(const CefString& value) override {
    return CefV8Value::CreateString(value);
  }
  CefRefPtr<CefV8Value> CreateInt(int32_t value) override {
    return CefV8Value::CreateInt(value);
  }
  CefRefPtr<CefV8Value> CreateBool(bool value) override {
    return CefV8Value::CreateBool(value);
  }
};

}  // namespace

bool IsValidConfig(const CefMessageRouterConfig& config) {
  // The renderer side tells the two functions apart only by name, and each process message name is
  // built from one of them.
  return !config.js_query_function.empty() &&
         !config.js_cancel_function.empty() &&
         config.js_query_function != config.js_cancel_function;
}

UIThreadAccess DefaultUIThreadAccess() {
  // The second function queues a task on the UI thread and passes on PostFunction's result.
  return {[] { return CefCurrentlyOn(TID_UI); },
          [](std::function<void()> task) {
            return PostFunction(TID_UI, std::move(task));
          }};
}

std::unique_ptr<V8Api> DefaultV8Api() {
  return std::make_unique<DefaultV8>();
}

}  // namespace runtime::wrapper

// static
CefRefPtr<CefMessageRouterBrowserSide> CefMessageRouterBrowserSide::Create(
    const CefMessageRouterConfig& config) {
  return runtime::wrapper::CreateBrowserSideRouter(
      config, runtime::wrapper::DefaultUIThreadAccess());
}

// static
CefRefPtr<CefMessageRouterRendererSide> CefMessageRouterRendererSide::Create(
    const CefMessageRouterConfig& config) {
  return runtime::wrapper::CreateRendererSideRouter(
      config, runtime::wrapper::DefaultV8Api());
}
