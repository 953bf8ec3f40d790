/*
 * Runs a single-thread task loop that sleeps in poll() on an eventfd plus any watched descriptors.
 * Other threads add immediate tasks, delayed tasks and fd watches under one mutex, then write to
 * the eventfd to wake the loop. The thread set by BindToCurrentThread moves due delayed tasks to
 * the ready queue, runs the tasks that were ready, then polls and dispatches fd callbacks. Tasks
 * and callbacks run with the mutex released, so they may post, watch or unwatch. After
 * StopAccepting, Drain runs the remaining ready work and drops the rest.
 */
#include "runtime/core/message_loop.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "include/base/cef_logging.h"

namespace runtime::core {

MessageLoop::MessageLoop() {
  wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake_fd_ < 0) {
    PLOG(FATAL) << "eventfd";
  }
}

MessageLoop::~MessageLoop() {
  if (wake_fd_ >= 0) {
    close(wake_fd_);
  }
}

void MessageLoop::BindToCurrentThread() {
  // Until this runs, owner_ holds a default id that matches no running thread, so every post wakes
  // the loop.
  owner_ = std::this_thread::get_id();
}

bool MessageLoop::BelongsToCurrentThread() const {
  return owner_.load() == std::this_thread::get_id();
}

bool MessageLoop::PostTask(base::OnceClosure task, int64_t delay_ms) {
  if (!task) {
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!accepting_) {
      return false;
    }
    if (delay_ms <= 0) {
      ready_.push_back(std::move(task));
    } else {
      // Keep the due time representable.
      constexpr int64_t kMaxDelayMs = int64_t{365} * 24 * 60 * 60 * 1000;
      delay_ms = std::min(delay_ms, kMaxDelayMs);
      // The sequence number keeps posting order among equal due times. The closure sits behind a
      // shared_ptr because priority_queue::top() is const, and PromoteDueTasks moves the closure
      // out through it.
      delayed_.push(DelayedTask{
          Clock::now() + std::chrono::milliseconds(delay_ms), next_sequence_++,
          std::make_shared<base::OnceClosure>(std::move(task))});
    }
  }
  WakeFromElsewhere();
  return true;
}

bool MessageLoop::WatchFd(int fd, short events, FdCallback callback) {
  if (fd < 0 || !callback) {
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!accepting_) {
      return false;
    }
    // A fresh id per watch lets PollOnce tell a registration made during its poll() from the one
    // it polled.
    watches_[fd] = Watch{events, next_watch_id_++,
                         std::make_shared<FdCallback>(std::move(callback))};
  }
  WakeFromElsewhere();
  return true;
}

void MessageLoop::UnwatchFd(int fd) {
  std::shared_ptr<FdCallback> callback;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = watches_.find(fd);
    if (it == watches_.end()) {
      return;
    }
    // Destroy the callback outside the lock: it may own objects whose
    // destructors post tasks.
    callback = std::move(it->second.callback);
    watches_.erase(it);
  }
  WakeFromElsewhere();
}

void MessageLoop::Run() {
  while (!quit_) {
    const int timeout = PromoteDueTasks();
    if (RunReadyTasks(/*stop_on_quit=*/true)) {
      // Ready tasks may have posted more: poll without blocking.
      PollOnce(0);
      continue;
    }
    if (quit_) {
      break;
    }
    PollOnce(timeout);
  }
  // A Quit() while the loop is idle leaves quit_ set, so the next Run() skips the loop and only
  // clears it here.
  quit_ = false;
}

void MessageLoop::RunUntilIdle() {
  PromoteDueTasks();
  RunReadyTasks(/*stop_on_quit=*/false);
  PollOnce(0);
}

void MessageLoop::Quit() {
  quit_ = true;
  Wake();
}

void MessageLoop::StopAccepting() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    accepting_ = false;
  }
  Wake();
}

bool MessageLoop::IsAccepting() const {
  return accepting_;
}

void MessageLoop::Drain() {
  PromoteDueTasks();
  // Tasks cannot add more once the loop refuses new ones.
  RunReadyTasks(/*stop_on_quit=*/false);
  decltype(delayed_) delayed;
  std::map<int, Watch> watches;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    delayed.swap(delayed_);
    watches.swap(watches_);
  }
  // |delayed| and |watches| are destroyed here, outside the lock.
}

void MessageLoop::Wake() {
  const uint64_t one = 1;
  // A full counter still wakes the loop; nothing else can fail here.
  [[maybe_unused]] ssize_t written = write(wake_fd_, &one, sizeof(one));
}

void MessageLoop::WakeFromElsewhere() {
  // The loop's own thread looks at its queue and watches again before it
  // blocks: waking it through the eventfd would only cost system calls.
  if (!BelongsToCurrentThread()) {
    Wake();
  }
}

void MessageLoop::ConsumeWakeUps() {
  uint64_t count = 0;
  [[maybe_unused]] ssize_t got = read(wake_fd_, &count, sizeof(count));
}

int MessageLoop::PromoteDueTasks() {
  std::lock_guard<std::mutex> lock(mutex_);
  const Clock::time_point now = Clock::now();
  while (!delayed_.empty() && delayed_.top().due <= now) {
    ready_.push_back(std::move(*delayed_.top().task));
    delayed_.pop();
  }
  if (delayed_.empty()) {
    return -1;
  }
  const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
                        delayed_.top().due - now)
                        .count();
  // duration_cast truncates, so +1 rounds up: 2.7 ms left gives 2, then 3, and poll() does not
  // return just before the task is due. The one-hour cap keeps the value within int.
  return static_cast<int>(std::min<int64_t>(wait + 1, 60 * 60 * 1000));
}

bool MessageLoop::RunReadyTasks(bool stop_on_quit) {
  size_t count = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the tasks present now run; tasks they post wait for the next pass, after a poll.
    count = ready_.size();
  }
  bool ran = false;
  for (size_t i = 0; i < count; ++i) {
    if (stop_on_quit && quit_) {
      break;
    }
    base::OnceClosure task;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (ready_.empty()) {
        break;
      }
      task = std::move(ready_.front());
      ready_.pop_front();
    }
    // Runs without the lock, so the task can post to this loop without deadlocking on mutex_.
    std::move(task).Run();
    ran = true;
  }
  return ran;
}

void MessageLoop::PollOnce(int timeout_ms) {
  std::vector<pollfd> fds;
  std::vector<uint64_t> ids;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!ready_.empty()) {
      timeout_ms = 0;
    }
    fds.reserve(watches_.size() + 1);
    ids.reserve(watches_.size() + 1);
    fds.push_back(pollfd{wake_fd_, POLLIN, 0});
    // Index 0 is the eventfd with id 0. Watch ids start at 1, so ids[i] stays paired with fds[i]
    // for the checks below.
    ids.push_back(0);
    for (const auto& [fd, watch] : watches_) {
      fds.push_back(pollfd{fd, watch.events, 0});
      ids.push_back(watch.id);
    }
  }
  // Polls the snapshot with the mutex released while other threads may change watches_. An EINTR
  // return just ends this pass, and Run() polls again.
  const int result = poll(fds.data(), fds.size(), timeout_ms);
  if (result < 0) {
    if (errno != EINTR) {
      PLOG(ERROR) << "poll";
    }
    return;
  }
  if (fds[0].revents) {
    ConsumeWakeUps();
  }
  for (size_t i = 1; i < fds.size(); ++i) {
    if (!fds[i].revents) {
      continue;
    }
    std::shared_ptr<FdCallback> callback;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = watches_.find(fds[i].fd);
      // Skip a watch that was removed or replaced since the poll began.
      if (it == watches_.end() || it->second.id != ids[i]) {
        continue;
      }
      // The copied shared_ptr keeps the callback alive even if it unwatches its own fd during the
      // call.
      callback = it->second.callback;
    }
    (*callback)(fds[i].revents);
    // POLLNVAL means the fd is not open. The watch is dropped unless the callback already removed
    // or replaced it, which the id check detects.
    if (fds[i].revents & POLLNVAL) {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = watches_.find(fds[i].fd);
      if (it != watches_.end() && it->second.id == ids[i]) {
        LOG(WARNING) << "Dropped the watch of closed file descriptor "
                     << fds[i].fd;
        watches_.erase(it);
      }
    }
  }
}

}  // namespace runtime::core
