/*
 * Wraps a std::function in a ref-counted CefTask so closures can be posted to a CEF thread, at
 * once or after a delay. RunOn calls the closure inline when already on that thread.
 */
#include "runtime/engine/task_util.h"

namespace runtime::engine {

namespace {

class FunctionTask : public CefTask {
 public:
  explicit FunctionTask(std::function<void()> task) : task_(std::move(task)) {}
  void Execute() override {
    if (task_) {
      // Moving the closure out first makes a repeated Execute a no-op and frees its captures right
      // after it runs.
      auto task = std::move(task_);
      task_ = nullptr;
      task();
    }
  }

 private:
  std::function<void()> task_;
  IMPLEMENT_REFCOUNTING(FunctionTask);
};

}  // namespace

bool PostOn(CefThreadId id, std::function<void()> task) {
  return CefPostTask(id, new FunctionTask(std::move(task)));
}

bool PostOnDelayed(CefThreadId id, std::function<void()> task, int64_t ms) {
  return CefPostDelayedTask(id, new FunctionTask(std::move(task)), ms);
}

void RunOn(CefThreadId id, std::function<void()> task) {
  if (CefCurrentlyOn(id)) {
    task();
  } else {
    PostOn(id, std::move(task));
  }
}

}  // namespace runtime::engine
