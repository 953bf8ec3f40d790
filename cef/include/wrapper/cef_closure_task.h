// Tasks made from base::OnceClosure.

#ifndef CEF_INCLUDE_WRAPPER_CEF_CLOSURE_TASK_H_
#define CEF_INCLUDE_WRAPPER_CEF_CLOSURE_TASK_H_

#include "include/base/cef_bind.h"
#include "include/base/cef_callback.h"
#include "include/cef_task.h"

// A task that runs |closure|.
CefRefPtr<CefTask> CefCreateClosureTask(base::OnceClosure closure);

// Posts |closure| to the named thread.
bool CefPostTask(CefThreadId threadId, base::OnceClosure closure);

// Posts |closure| to the named thread after |delay_ms| milliseconds.
bool CefPostDelayedTask(CefThreadId threadId,
                        base::OnceClosure closure,
                        int64_t delay_ms);

#endif  // CEF_INCLUDE_WRAPPER_CEF_CLOSURE_TASK_H_
