// CefTaskRunner, CefCurrentlyOn, CefPostTask and CefPostDelayedTask over the
// runtime's named threads.

#include "include/base/cef_bind.h"
#include "include/cef_task.h"
#include "runtime/core/threads.h"

namespace {

// The CefRefPtr bound into the closure keeps the task alive until the closure runs or is dropped.
void RunTask(CefRefPtr<CefTask> task) {
  task->Execute();
}

// Holds only a thread id and looks its loop up on every call, so each answer reflects whether that
// thread is running at the time.
class TaskRunnerImpl : public CefTaskRunner {
 public:
  explicit TaskRunnerImpl(CefThreadId thread) : thread_(thread) {}
  TaskRunnerImpl(const TaskRunnerImpl&) = delete;
  TaskRunnerImpl& operator=(const TaskRunnerImpl&) = delete;

  // Two runners are the same when their ids map to one loop. A TID_UI runner and a TID_RENDERER
  // runner therefore match, as do runners for the FILE ids.
  bool IsSame(CefRefPtr<CefTaskRunner> that) override {
    auto* other = static_cast<TaskRunnerImpl*>(that.get());
    return other && runtime::core::LoopFor(other->thread_) ==
                        runtime::core::LoopFor(thread_);
  }
  bool BelongsToCurrentThread() override {
    return runtime::core::CurrentlyOn(thread_);
  }
  bool BelongsToThread(CefThreadId threadId) override {
    // False when |threadId| has no running loop. A TID_FILE_BACKGROUND runner belongs to
    // TID_FILE_USER_BLOCKING, because both use the FILE loop.
    return runtime::core::LoopFor(threadId) != nullptr &&
           runtime::core::LoopFor(threadId) == runtime::core::LoopFor(thread_);
  }
  bool PostTask(CefRefPtr<CefTask> task) override {
    return CefPostTask(thread_, task);
  }
  bool PostDelayedTask(CefRefPtr<CefTask> task, int64_t delay_ms) override {
    return CefPostDelayedTask(thread_, task, delay_ms);
  }

 private:
  const CefThreadId thread_;

  IMPLEMENT_REFCOUNTING(TaskRunnerImpl);
};

}  // namespace

CefRefPtr<CefTaskRunner> CefTaskRunner::GetForCurrentThread() {
  const CefThreadId thread = runtime::core::CurrentThreadId();
  // TID_NUM_VALUES from CurrentThreadId means the caller is on none of the named threads.
  if (thread == TID_NUM_VALUES) {
    return nullptr;
  }
  return new TaskRunnerImpl(thread);
}

CefRefPtr<CefTaskRunner> CefTaskRunner::GetForThread(CefThreadId threadId) {
  // Null when that thread is not running, for example before StartThreads or for an IO id in a
  // process started without workers.
  if (!runtime::core::LoopFor(threadId)) {
    return nullptr;
  }
  return new TaskRunnerImpl(threadId);
}

bool CefCurrentlyOn(CefThreadId threadId) {
  return runtime::core::CurrentlyOn(threadId);
}

bool CefPostTask(CefThreadId threadId, CefRefPtr<CefTask> task) {
  return CefPostDelayedTask(threadId, task, 0);
}

bool CefPostDelayedTask(CefThreadId threadId,
                        CefRefPtr<CefTask> task,
                        int64_t delay_ms) {
  // A null task is refused before any loop is looked up.
  if (!task) {
    return false;
  }
  return runtime::core::PostTask(
      threadId, base::BindOnce(&RunTask, std::move(task)), delay_ms);
}
