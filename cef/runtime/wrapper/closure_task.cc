// Tasks made from base::OnceClosure.

#include "include/wrapper/cef_closure_task.h"

#include "runtime/core/threads.h"

namespace {

// Adapts a OnceClosure to the ref-counted CefTask interface.
class CefOnceClosureTask : public CefTask {
 public:
  explicit CefOnceClosureTask(base::OnceClosure closure)
      : closure_(std::move(closure)) {}
  CefOnceClosureTask(const CefOnceClosureTask&) = delete;
  CefOnceClosureTask& operator=(const CefOnceClosureTask&) = delete;

  void Execute() override {
    // Running through std::move consumes the closure, so a second Execute finds it empty and does
    // nothing.
    if (closure_) {
      std::move(closure_).Run();
    }
  }

 private:
  base::OnceClosure closure_;

  IMPLEMENT_REFCOUNTING(CefOnceClosureTask);
};

}  // namespace

CefRefPtr<CefTask> CefCreateClosureTask(base::OnceClosure closure) {
  return new CefOnceClosureTask(std::move(closure));
}

// Both posting functions hand the closure straight to the runtime's PostTask, with a delay of 0
// for the immediate form. The result is whatever that call reports.
bool CefPostTask(CefThreadId threadId, base::OnceClosure closure) {
  return runtime::core::PostTask(threadId, std::move(closure), 0);
}

bool CefPostDelayedTask(CefThreadId threadId,
                        base::OnceClosure closure,
                        int64_t delay_ms) {
  return runtime::core::PostTask(threadId, std::move(closure), delay_ms);
}
