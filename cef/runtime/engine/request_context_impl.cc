// The global request context: the one every browser of the runtime uses.

#include "include/cef_request_context.h"
#include "include/cef_request_context_handler.h"
#include "runtime/engine/engine_context.h"

namespace runtime::engine {

namespace {

// A single stateless object stands for the global context, so sameness is pointer identity, and it
// reports sharing only with itself.
class GlobalRequestContext : public CefRequestContext {
 public:
  bool IsSame(CefRefPtr<CefRequestContext> other) override {
    return other.get() == this;
  }
  bool IsSharingWith(CefRefPtr<CefRequestContext> other) override {
    return IsSame(other);
  }
  bool IsGlobal() override { return true; }
  CefRefPtr<CefRequestContextHandler> GetHandler() override { return nullptr; }
  CefString GetCachePath() override {
    Context* context = Context::Get();
    // Returns an empty string both when no engine Context exists and when the context reports
    // owns_cache_path(), so callers cannot tell these two cases apart.
    if (!context || context->owns_cache_path()) {
      return CefString();
    }
    return context->cache_path();
  }
  CefRefPtr<CefCookieManager> GetCookieManager(
      CefRefPtr<CefCompletionCallback> callback) override {
    return CefCookieManager::GetGlobalManager(callback);
  }

 private:
  IMPLEMENT_REFCOUNTING(GlobalRequestContext);
};

}  // namespace

}  // namespace runtime::engine

CefRefPtr<CefRequestContext> CefRequestContext::GetGlobalContext() {
  // A function-local static is built once, on the first call, and this reference keeps it alive
  // for the rest of the process, so every call returns the same object and IsSame holds between
  // any two of them.
  static CefRefPtr<CefRequestContext> global =
      new runtime::engine::GlobalRequestContext();
  return global;
}
