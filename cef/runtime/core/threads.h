// The named threads of a process. The UI loop belongs to the main thread
// (TID_UI, and TID_RENDERER in a renderer process); the IO and
// FILE_BACKGROUND threads run loops of their own (the FILE_USER_VISIBLE,
// FILE_USER_BLOCKING and PROCESS_LAUNCHER ids share the FILE_BACKGROUND
// thread).

#ifndef CEF_RUNTIME_CORE_THREADS_H_
#define CEF_RUNTIME_CORE_THREADS_H_

#include "include/cef_task.h"
#include "runtime/core/message_loop.h"

namespace runtime::core {

// Binds the UI loop to the calling thread and starts accepting UI tasks.
// With |with_workers| also starts the IO and FILE_BACKGROUND threads.
void StartThreads(bool with_workers);

// Stops the threads in a fixed order: the IO thread, then the
// FILE_BACKGROUND thread (each runs its queued tasks, then is joined), then
// the UI loop runs its queued tasks on the calling thread (the UI thread).
// Afterwards every post is refused. Safe to call more than once.
void StopThreads();

// The loop that serves |thread|; null when that thread is not running.
MessageLoop* LoopFor(CefThreadId thread);

// Whether the calling thread is |thread|.
bool CurrentlyOn(CefThreadId thread);

// The id of the named thread the caller runs on, or TID_NUM_VALUES.
CefThreadId CurrentThreadId();

}  // namespace runtime::core

#endif  // CEF_RUNTIME_CORE_THREADS_H_
