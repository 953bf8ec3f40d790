#ifndef CEF_RUNTIME_ENGINE_TASK_UTIL_H_
#define CEF_RUNTIME_ENGINE_TASK_UTIL_H_

#include <functional>
#include <memory>
#include <utility>

#include "include/cef_task.h"

namespace runtime::engine {

// Runs `task` on the thread `id` (posted, never inline). False when the
// thread no longer takes tasks.
bool PostOn(CefThreadId id, std::function<void()> task);
bool PostOnDelayed(CefThreadId id, std::function<void()> task, int64_t ms);

inline bool PostUi(std::function<void()> task) {
  return PostOn(TID_UI, std::move(task));
}
inline bool PostIo(std::function<void()> task) {
  return PostOn(TID_IO, std::move(task));
}

// Runs `task` at once when already on `id`, else posts it there.
void RunOn(CefThreadId id, std::function<void()> task);

// A closure that runs `done` once it has itself been run `count` times, as
// Chromium's base::BarrierClosure; copies share the count. One thread.
inline std::function<void()> BarrierClosure(int count,
                                            std::function<void()> done) {
  auto left = std::make_shared<int>(count);
  return [left, done = std::move(done)] {
    if (--*left == 0 && done) {
      done();
    }
  };
}

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_TASK_UTIL_H_
