/*
 * Keeps the process's three message loops in one Threads record that is never freed. The UI loop
 * is bound to whichever thread calls StartThreads; the IO and FILE loops each run on their own
 * thread. Until StartThreads runs, LoopFor returns null for every id, so posts fail and
 * CurrentlyOn is false. StopThreads stops the workers, then refuses new UI tasks and runs the
 * queued ones if called on the UI thread. The started and stopped flags are set under the mutex
 * and never cleared, so the threads start at most once per process.
 */
#include "runtime/core/threads.h"

#include <pthread.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "include/base/cef_logging.h"

namespace runtime::core {

namespace {

// A thread that runs a message loop until stopped.
class LoopThread {
 public:
  explicit LoopThread(const char* name) : name_(name) {}

  MessageLoop* loop() { return &loop_; }

  // The worker names itself, binds the loop, runs until Quit, then drains whatever was accepted
  // before StopAccepting.
  void Start() {
    thread_ = std::thread([this] {
      pthread_setname_np(pthread_self(), name_);
      loop_.BindToCurrentThread();
      loop_.Run();
      loop_.Drain();
    });
  }

  void Stop() {
    // New posts are refused before quitting, so the Drain after Run sees every task the loop
    // accepted.
    loop_.StopAccepting();
    loop_.Quit();
    if (thread_.joinable()) {
      thread_.join();
    }
  }

  bool running() const { return thread_.joinable(); }

 private:
  const char* name_;
  MessageLoop loop_;
  std::thread thread_;
};

struct Threads {
  std::mutex mutex;
  // The loops live for the whole process so that late posts are refused
  // safely instead of touching freed memory.
  MessageLoop ui;
  LoopThread io{"CefIO"};
  LoopThread file{"CefFile"};
  std::atomic<bool> ui_started{false};
  std::atomic<bool> workers_started{false};
  bool stopped = false;
};

Threads& GetThreads() {
  // Created on first use, thread-safely through the function-local static, and never deleted, so
  // the loops outlive static destructors at exit.
  static Threads* threads = new Threads;
  return *threads;
}

}  // namespace

MessageLoop* UiLoop() {
  return &GetThreads().ui;
}

void StartThreads(bool with_workers) {
  Threads& threads = GetThreads();
  std::lock_guard<std::mutex> lock(threads.mutex);
  // A second start, or a start after StopThreads, does nothing.
  if (threads.ui_started || threads.stopped) {
    return;
  }
  threads.ui.BindToCurrentThread();
  threads.ui_started = true;
  if (with_workers) {
    threads.io.Start();
    threads.file.Start();
    threads.workers_started = true;
  }
}

void StopThreads() {
  Threads& threads = GetThreads();
  {
    std::lock_guard<std::mutex> lock(threads.mutex);
    // Stopping before any start still sets |stopped|, so a later StartThreads does nothing.
    if (threads.stopped || !threads.ui_started) {
      threads.stopped = true;
      return;
    }
    threads.stopped = true;
  }
  if (threads.workers_started) {
    threads.io.Stop();
    threads.file.Stop();
  }
  threads.ui.StopAccepting();
  // Queued UI tasks run only when the caller is on the UI thread; otherwise they stay unrun and
  // the error is logged.
  if (threads.ui.BelongsToCurrentThread()) {
    threads.ui.Drain();
  } else {
    LOG(ERROR) << "The runtime was shut down off its UI thread";
  }
}

MessageLoop* LoopFor(CefThreadId thread) {
  Threads& threads = GetThreads();
  switch (thread) {
    case TID_UI:
    case TID_RENDERER:
      // Reads the atomic flags without the mutex; TID_RENDERER shares the UI loop.
      return threads.ui_started ? &threads.ui : nullptr;
    case TID_IO:
      return threads.workers_started ? threads.io.loop() : nullptr;
    case TID_FILE_BACKGROUND:
    case TID_FILE_USER_VISIBLE:
    case TID_FILE_USER_BLOCKING:
    case TID_PROCESS_LAUNCHER:
      return threads.workers_started ? threads.file.loop() : nullptr;
    default:
      return nullptr;
  }
}

bool CurrentlyOn(CefThreadId thread) {
  MessageLoop* loop = LoopFor(thread);
  return loop && loop->BelongsToCurrentThread();
}

CefThreadId CurrentThreadId() {
  // One id is checked per loop, so the UI thread reports TID_UI even in a renderer, and the FILE
  // thread reports TID_FILE_BACKGROUND.
  for (CefThreadId id : {TID_UI, TID_IO, TID_FILE_BACKGROUND}) {
    if (CurrentlyOn(id)) {
      return id;
    }
  }
  return TID_NUM_VALUES;
}

bool WatchFd(int fd, short events, MessageLoop::FdCallback callback) {
  return UiLoop()->WatchFd(fd, events, std::move(callback));
}

void UnwatchFd(int fd) {
  UiLoop()->UnwatchFd(fd);
}

bool PostTask(CefThreadId thread, base::OnceClosure task, int64_t delay_ms) {
  MessageLoop* loop = LoopFor(thread);
  if (!loop) {
    return false;
  }
  return loop->PostTask(std::move(task), delay_ms);
}

}  // namespace runtime::core
