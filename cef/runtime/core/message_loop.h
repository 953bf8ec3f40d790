// A message loop: a task queue served by one thread, woken through an
// eventfd, that can also watch file descriptors. The runtime's UI, IO and
// FILE_BACKGROUND threads each run one.

#ifndef CEF_RUNTIME_CORE_MESSAGE_LOOP_H_
#define CEF_RUNTIME_CORE_MESSAGE_LOOP_H_

#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

#include "include/base/cef_callback.h"
#include "include/cef_task.h"

namespace runtime::core {

class MessageLoop {
 public:
  // Called on the loop's thread with the poll() events that occurred
  // (POLLIN, POLLOUT, POLLHUP, POLLERR, POLLNVAL).
  using FdCallback = std::function<void(short revents)>;

  MessageLoop();
  MessageLoop(const MessageLoop&) = delete;
  MessageLoop& operator=(const MessageLoop&) = delete;
  ~MessageLoop();

  // Makes the calling thread the loop's thread.
  void BindToCurrentThread();
  bool BelongsToCurrentThread() const;

  // Queues |task| to run on the loop's thread after |delay_ms| (0: as soon
  // as possible, in posting order). Any thread. False once the loop has
  // stopped accepting tasks; |task| is then destroyed on the caller's
  // thread.
  bool PostTask(base::OnceClosure task, int64_t delay_ms = 0);

  // Calls |callback| on the loop's thread whenever poll() reports one of
  // |events| (POLLIN, POLLOUT, ...; POLLHUP, POLLERR and POLLNVAL are
  // always reported) on |fd|. Replaces an earlier watch of |fd|. A watch
  // whose fd reports POLLNVAL is removed after its callback. Any thread.
  // False once the loop has stopped accepting tasks.
  bool WatchFd(int fd, short events, FdCallback callback);

  // Ends the watch of |fd|; its callback is not called again once this
  // returns on the loop's thread. Any thread.
  void UnwatchFd(int fd);

  // Runs tasks and watches on the loop's thread until Quit(). A Quit()
  // that came while the loop was not running makes the next Run() return
  // at once.
  void Run();

  // Runs the tasks that are ready and the fd callbacks that are pending,
  // once, without blocking. The loop's thread.
  void RunUntilIdle();

  // Makes Run() return after the task it is running. Any thread.
  void Quit();

  // Stops accepting tasks and watches. Any thread.
  void StopAccepting();
  bool IsAccepting() const;

  // On the loop's thread after StopAccepting(): runs every queued task that
  // is due (tasks they post are refused), drops delayed tasks and watches.
  void Drain();

 private:
  using Clock = std::chrono::steady_clock;

  struct DelayedTask {
    Clock::time_point due;
    uint64_t sequence;
    std::shared_ptr<base::OnceClosure> task;
    bool operator>(const DelayedTask& other) const {
      return due != other.due ? due > other.due : sequence > other.sequence;
    }
  };

  struct Watch {
    short events;
    uint64_t id;
    std::shared_ptr<FdCallback> callback;
  };

  void Wake();
  // Wake() unless called on the loop's own thread.
  void WakeFromElsewhere();
  void ConsumeWakeUps();
  // Moves due delayed tasks to the ready queue; returns the poll timeout
  // in milliseconds until the next delayed task (-1: none).
  int PromoteDueTasks();
  // Runs the ready tasks that were queued when it was called; stops early
  // when quit is requested. Returns whether any task ran.
  bool RunReadyTasks(bool stop_on_quit);
  // Polls the eventfd and the watched fds for up to |timeout_ms| and runs
  // the callbacks of the fds that are ready.
  void PollOnce(int timeout_ms);

  int wake_fd_ = -1;
  std::atomic<std::thread::id> owner_{};
  std::atomic<bool> quit_{false};
  std::atomic<bool> accepting_{true};

  mutable std::mutex mutex_;
  std::deque<base::OnceClosure> ready_;
  std::priority_queue<DelayedTask,
                      std::vector<DelayedTask>,
                      std::greater<DelayedTask>>
      delayed_;
  uint64_t next_sequence_ = 0;
  std::map<int, Watch> watches_;
  uint64_t next_watch_id_ = 1;
};

// The UI loop of this process (the main thread's). Never null.
MessageLoop* UiLoop();

// Watches on the UI loop; see MessageLoop::WatchFd / UnwatchFd.
bool WatchFd(int fd, short events, MessageLoop::FdCallback callback);
void UnwatchFd(int fd);

// Posts to the named thread's loop; see MessageLoop::PostTask.
bool PostTask(CefThreadId thread, base::OnceClosure task, int64_t delay_ms);

}  // namespace runtime::core

#endif  // CEF_RUNTIME_CORE_MESSAGE_LOOP_H_
