/*
 * Wraps a std::function in a ref-counted CefTask, so plain callables can be posted through
 * CefPostTask and CefPostDelayedTask. The task runs its function at most once.
 */
#ifndef CEF_RUNTIME_WRAPPER_FUNCTION_TASK_H_
#define CEF_RUNTIME_WRAPPER_FUNCTION_TASK_H_

#include <functional>
#include <utility>

#include "include/cef_task.h"

namespace runtime {

// A CefTask that runs a std::function once.
class FunctionTask : public CefTask {
 public:
  explicit FunctionTask(std::function<void()> function)
      : function_(std::move(function)) {}

  FunctionTask(const FunctionTask&) = delete;
  FunctionTask& operator=(const FunctionTask&) = delete;

  void Execute() override {
    if (function_) {
      // The function is moved out and cleared before it is called, so re-entrant or repeated
      // Execute calls do nothing. Its captures are also freed when the call returns rather than
      // when the task dies.
      auto function = std::move(function_);
      function_ = nullptr;
      function();
    }
  }

 private:
  std::function<void()> function_;

  IMPLEMENT_REFCOUNTING(FunctionTask);
};

// Posts `function` to `thread`. False when that thread no longer runs tasks.
inline bool PostFunction(CefThreadId thread, std::function<void()> function) {
  return CefPostTask(thread, new FunctionTask(std::move(function)));
}

// `delay_ms` is passed unchanged to CefPostDelayedTask.
inline bool PostDelayedFunction(CefThreadId thread,
                                std::function<void()> function,
                                int64_t delay_ms) {
  return CefPostDelayedTask(thread, new FunctionTask(std::move(function)),
                            delay_ms);
}

}  // namespace runtime

#endif  // CEF_RUNTIME_WRAPPER_FUNCTION_TASK_H_
