// Tasks and task runners for the named threads.

#ifndef CEF_INCLUDE_CEF_TASK_H_
#define CEF_INCLUDE_CEF_TASK_H_

#include "include/cef_base.h"

typedef cef_thread_id_t CefThreadId;

// A unit of work posted to a thread.
class CefTask : public virtual CefBaseRefCounted {
 public:
  virtual void Execute() = 0;
};

// Posts tasks to one thread.
class CefTaskRunner : public virtual CefBaseRefCounted {
 public:
  // The runner of the current thread; null on a thread without one.
  static CefRefPtr<CefTaskRunner> GetForCurrentThread();

  // The runner of the named thread.
  static CefRefPtr<CefTaskRunner> GetForThread(CefThreadId threadId);

  virtual bool IsSame(CefRefPtr<CefTaskRunner> that) = 0;
  virtual bool BelongsToCurrentThread() = 0;
  virtual bool BelongsToThread(CefThreadId threadId) = 0;
  virtual bool PostTask(CefRefPtr<CefTask> task) = 0;
  virtual bool PostDelayedTask(CefRefPtr<CefTask> task, int64_t delay_ms) = 0;
};

// Whether the current thread is the named thread.
bool CefCurrentlyOn(CefThreadId threadId);

// Posts |task| to the named thread. False when the thread does not accept
// tasks (not running or already shut down).
bool CefPostTask(CefThreadId threadId, CefRefPtr<CefTask> task);

// Posts |task| to run on the named thread after |delay_ms| milliseconds.
bool CefPostDelayedTask(CefThreadId threadId,
                        CefRefPtr<CefTask> task,
                        int64_t delay_ms);

#endif  // CEF_INCLUDE_CEF_TASK_H_
