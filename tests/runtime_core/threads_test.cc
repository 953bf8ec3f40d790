// The message loop, the named threads and the process entry points.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "include/base/cef_bind.h"
#include "include/cef_app.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "runtime/core/context.h"
#include "runtime/core/message_loop.h"

namespace {

using runtime::core::MessageLoop;

// Runs |loop| on a thread of its own for the life of the object.
class LoopThread {
 public:
  // The loop is bound and run on the new thread, not the constructing one. The constructor can
  // return before either has happened, so tasks posted right after construction must still reach
  // the loop, as the many-threads test relies on.
  explicit LoopThread(MessageLoop* loop) : loop_(loop) {
    thread_ = std::thread([this] {
      loop_->BindToCurrentThread();
      loop_->Run();
    });
  }
  // Quit is called from the thread that owns this object, not from the loop's thread. The join
  // then waits for Run to return, so the loop must outlive this destructor.
  ~LoopThread() {
    loop_->Quit();
    thread_.join();
  }

 private:
  // Not owned: the loop must outlive this object.
  MessageLoop* loop_;
  std::thread thread_;
};

// Two delayed tasks are posted out of order, then two immediate ones, then a quitting task with
// the longest delay, all before the loop is bound. The expected 0, 1, 2, 3 shows that immediate
// tasks run first in posting order, that delayed ones run by due time (10 before 30), and that the
// quit at 60 comes last.
TEST(MessageLoopTest, RunsTasksInOrderOnItsThread) {
  MessageLoop loop;
  std::vector<int> order;
  std::atomic<bool> wrong_thread{false};
  loop.PostTask(
      base::BindOnce([](std::vector<int>* o) { o->push_back(3); }, &order), 30);
  loop.PostTask(
      base::BindOnce([](std::vector<int>* o) { o->push_back(2); }, &order), 10);
  for (int i = 0; i < 2; ++i) {
    loop.PostTask(base::BindOnce(
        [](std::vector<int>* o, int v) { o->push_back(v); }, &order, i));
  }
  // This is checked from inside a running task. The loop should belong to the thread that called
  // BindToCurrentThread, which here is the test's own thread.
  loop.PostTask(base::BindOnce(
                    [](MessageLoop* l, std::atomic<bool>* wrong) {
                      *wrong = !l->BelongsToCurrentThread();
                      l->Quit();
                    },
                    &loop, &wrong_thread),
                60);
  // Every task was posted before binding, and only this Run on the bound thread executes them.
  loop.BindToCurrentThread();
  loop.Run();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_FALSE(wrong_thread);
}

// A Quit given to an idle loop makes the next Run return at once, and that Run uses it up: the
// second Run ends only through the posted Quit.
TEST(MessageLoopTest, QuitBeforeRunReturnsAtOnce) {
  MessageLoop loop;
  loop.BindToCurrentThread();
  loop.Quit();
  loop.Run();
  // The next run blocks until a task quits it.
  loop.PostTask(base::BindOnce(&MessageLoop::Quit, base::Unretained(&loop)));
  loop.Run();
}

TEST(MessageLoopTest, WatchesFileDescriptors) {
  MessageLoop loop;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string received;
  // The handler appends whatever one read gives, so a message split over several wakeups still
  // adds up to "ping". A read of zero or less also unwatches and quits, so the loop does not keep
  // waking on a descriptor that stays readable.
  ASSERT_TRUE(loop.WatchFd(fds[0], POLLIN, [&](short) {
    char buffer[16];
    const ssize_t got = read(fds[0], buffer, sizeof(buffer));
    if (got > 0) {
      received.append(buffer, static_cast<size_t>(got));
    }
    if (received == "ping" || got <= 0) {
      loop.UnwatchFd(fds[0]);
      loop.Quit();
    }
  }));
  // The 20 ms pause makes it likely that Run is already waiting when the data arrives, so the
  // watch has to wake the loop.
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(write(fds[1], "ping", 4), 4);
  });
  loop.BindToCurrentThread();
  loop.Run();
  writer.join();
  EXPECT_EQ(received, "ping");
  // Both ends are closed only after the writer is joined and the loop has stopped watching.
  close(fds[0]);
  close(fds[1]);
}

TEST(MessageLoopTest, RefusesTasksOnceStopped) {
  MessageLoop loop;
  int ran = 0;
  loop.PostTask(base::BindOnce([](int* r) { ++*r; }, &ran));
  // A delay of the largest int64 is far beyond anything this test waits for, so this task could
  // run only if Drain ran delayed tasks regardless of their time.
  loop.PostTask(base::BindOnce([](int* r) { ++*r; }, &ran),
                std::numeric_limits<int64_t>::max());
  loop.StopAccepting();
  EXPECT_FALSE(loop.PostTask(base::BindOnce([](int* r) { ++*r; }, &ran)));
  // Watching is refused after StopAccepting as well as posting.
  EXPECT_FALSE(loop.WatchFd(0, POLLIN, [](short) {}));
  loop.BindToCurrentThread();
  loop.Drain();
  // The queued task ran; the delayed one was dropped.
  EXPECT_EQ(ran, 1);
}

// Four posters each post 250 tasks from threads other than the loop's, 1000 in all.
TEST(MessageLoopTest, AcceptsTasksFromManyThreads) {
  MessageLoop loop;
  std::atomic<int> ran{0};
  {
    LoopThread runner(&loop);
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t) {
      posters.emplace_back([&] {
        for (int i = 0; i < 250; ++i) {
          loop.PostTask(
              base::BindOnce([](std::atomic<int>* r) { ++*r; }, &ran));
        }
      });
    }
    for (std::thread& poster : posters) {
      poster.join();
    }
    // The posters have finished, but their tasks may still be queued. Waiting for all 1000 before
    // the LoopThread destructor calls Quit keeps the quit from ending Run while tasks are pending.
    while (ran < 1000) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // The runner was joined at the end of the scope, so this read is final.
  EXPECT_EQ(ran, 1000);
}

// The entry points set process-wide state once, so each scenario runs in a
// child process; a failed requirement makes the child exit with 1.
#define REQUIRE(condition)                                          \
  do {                                                              \
    if (!(condition)) {                                             \
      std::fprintf(stderr, "requirement failed: %s\n", #condition); \
      std::_Exit(1);                                                \
    }                                                               \
  } while (false)

class TestApp : public CefApp, public CefBrowserProcessHandler {
 public:
  // Returning itself lets one object receive both the app and the browser-process callbacks.
  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override {
    return this;
  }
  void OnBeforeCommandLineProcessing(
      const CefString& process_type,
      CefRefPtr<CefCommandLine> command_line) override {
    seen_type = process_type.ToString();
    // An empty type is the browser process. Only there is use-alloy-style appended, which the
    // browser scenario later finds in the global command line.
    if (process_type.empty()) {
      command_line->AppendSwitch("use-alloy-style");
    }
  }
  void OnContextInitialized() override {
    // REQUIRE exits the child with 1, so a call off the UI thread fails the whole scenario.
    REQUIRE(CefCurrentlyOn(TID_UI));
    context_initialized = true;
  }

  // "unset" tells "never called" apart from the empty type of the browser process.
  std::string seen_type = "unset";
  bool context_initialized = false;

 private:
  IMPLEMENT_REFCOUNTING(TestApp);
};

// Posts itself around UI -> IO -> FILE -> UI, checking the thread each time.
void Hop(int step, std::vector<CefThreadId>* trail) {
  static const CefThreadId kRoute[] = {TID_UI, TID_IO, TID_FILE_BACKGROUND,
                                       TID_UI};
  // Each step checks both that it is on the expected thread and that every other thread of the
  // route reports false, so the named threads are distinct. Steps 0 to 2 post the next step; step
  // 3, back on UI, quits the loop, leaving four entries in trail.
  REQUIRE(CefCurrentlyOn(kRoute[step]));
  for (CefThreadId other : kRoute) {
    REQUIRE(other == kRoute[step] || !CefCurrentlyOn(other));
  }
  trail->push_back(kRoute[step]);
  if (step + 1 < 4) {
    REQUIRE(
        CefPostTask(kRoute[step + 1], base::BindOnce(&Hop, step + 1, trail)));
  } else {
    CefQuitMessageLoop();
  }
}

// Posts a task when destroyed.
class PostsOnRelease : public CefTask {
 public:
  void Execute() override {}
  // This runs when the last reference goes, which the browser scenario arranges after CefShutdown.
  // The post's result is ignored, so it only has to return.
  ~PostsOnRelease() override {
    CefPostTask(TID_UI, base::BindOnce([] {}));
  }

 private:
  IMPLEMENT_REFCOUNTING(PostsOnRelease);
};

void BrowserProcessScenario() {
  std::string log_file = testing::TempDir() + "runtime_core_debug.log";
  // Before CefInitialize there is no UI thread: posts are refused and no thread counts as UI.
  REQUIRE(!CefPostTask(TID_UI, base::BindOnce([] {})));
  REQUIRE(!CefCurrentlyOn(TID_UI));

  bool engine_started = false;
  bool engine_stopped = false;
  // The start hook checks that the log file reached the engine settings, then queues
  // OnContextInitialized on UI. Its return value becomes the start's result.
  runtime::core::SetEngineHooksForTesting(
      {[&](const CefMainArgs&, const CefSettings& settings,
           CefRefPtr<CefApp> app) {
         engine_started = true;
         REQUIRE(CefString(&settings.log_file).ToString() == log_file);
         // As the default engine does.
         return CefPostTask(
             TID_UI,
             base::BindOnce(
                 [](CefRefPtr<CefApp> a) {
                   a->GetBrowserProcessHandler()->OnContextInitialized();
                 },
                 app));
       },
       [&] { engine_stopped = true; },
       [](const CefMainArgs&, CefRefPtr<CefApp>, const std::string&) {
         return 0;
       }});

  const char* argv[] = {"/opt/kiosk", "--start-maximized"};
  CefMainArgs args(2, const_cast<char**>(argv));
  CefRefPtr<TestApp> app = new TestApp();
  // With no --type switch this is the browser process, for which CefExecuteProcess returns -1.
  REQUIRE(CefExecuteProcess(args, app, nullptr) == -1);

  CefSettings settings;
  CefString(&settings.log_file) = log_file;
  REQUIRE(CefInitialize(args, settings, app, nullptr));
  // A second CefInitialize is refused while the first is in effect.
  REQUIRE(!CefInitialize(args, settings, app, nullptr));
  REQUIRE(engine_started);
  // OnBeforeCommandLineProcessing was called with the empty browser type.
  REQUIRE(app->seen_type.empty());
  CefRefPtr<CefCommandLine> global = CefCommandLine::GetGlobalCommandLine();
  REQUIRE(global);
  REQUIRE(global->HasSwitch("start-maximized"));
  REQUIRE(global->HasSwitch("use-alloy-style"));
  REQUIRE(global->IsReadOnly());
  // After a successful CefInitialize, the calling thread itself is the UI thread.
  REQUIRE(CefCurrentlyOn(TID_UI));

  std::vector<CefThreadId> trail;
  REQUIRE(CefPostTask(TID_UI, base::BindOnce(&Hop, 0, &trail)));
  bool delayed_ran = false;
  REQUIRE(CefPostDelayedTask(
      TID_UI, base::BindOnce([](bool* r) { *r = true; }, &delayed_ran), 5));
  CefRunMessageLoop();
  // The start hook's task was queued on UI before Hop, so it has run by the time Hop quits.
  REQUIRE(app->context_initialized);
  REQUIRE(trail.size() == 4);

  // A task queued on the IO thread before the shut-down still runs.
  std::atomic<bool> io_ran{false};
  CefRefPtr<CefTaskRunner> io = CefTaskRunner::GetForThread(TID_IO);
  REQUIRE(io && !io->BelongsToCurrentThread());
  // The 20 ms sleep makes the task likely to be queued or running when CefShutdown starts, so
  // io_ran being true shows that shutdown waits for it.
  REQUIRE(io->PostTask(CefCreateClosureTask(base::BindOnce(
      [](std::atomic<bool>* r) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        *r = true;
      },
      &io_ran))));
  CefRefPtr<CefTask> late = new PostsOnRelease();
  CefShutdown();
  REQUIRE(engine_stopped);
  REQUIRE(io_ran);
  REQUIRE(!CefPostTask(TID_UI, base::BindOnce([] {})));
  // Posting the kept task after shutdown is refused. Releasing it next runs its destructor, which
  // posts once more after shutdown.
  REQUIRE(!CefPostTask(TID_IO, late));
  late = nullptr;
  app = nullptr;
  // _Exit ends the child at once with 0, skipping static destructors and gtest teardown.
  std::_Exit(0);
}

TEST(RuntimeLifecycleTest, BrowserProcessRunsTasksOnTheNamedThreads) {
  // The threadsafe style re-executes the test binary for the child, so each scenario starts from
  // fresh process-wide state.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(BrowserProcessScenario(), testing::ExitedWithCode(0), "");
}

void SubProcessScenario() {
  runtime::core::SetEngineHooksForTesting(
      {[](const CefMainArgs&, const CefSettings&, CefRefPtr<CefApp>) {
         return false;
       },
       [] {},
       [](const CefMainArgs&, CefRefPtr<CefApp>, const std::string& type) {
         // The run hook gets the type from --type. Its thread counts as both renderer and UI,
         // while IO is not available in this process.
         REQUIRE(type == "renderer");
         REQUIRE(CefCurrentlyOn(TID_RENDERER));
         REQUIRE(CefCurrentlyOn(TID_UI));
         REQUIRE(!CefPostTask(TID_IO, base::BindOnce([] {})));
         // The quit is queued before the loop runs, so CefRunMessageLoop returns after running it.
         // The hook's 7 must then come back from CefExecuteProcess unchanged.
         CefPostTask(TID_RENDERER, base::BindOnce(&CefQuitMessageLoop));
         CefRunMessageLoop();
         return 7;
       }});
  const char* argv[] = {"/opt/kiosk", "--type=renderer",
                        "--log-severity=disable"};
  CefMainArgs args(3, const_cast<char**>(argv));
  CefRefPtr<TestApp> app = new TestApp();
  REQUIRE(CefExecuteProcess(args, app, nullptr) == 7);
  REQUIRE(app->seen_type == "renderer");
  // Once the subprocess has run, the renderer thread no longer takes tasks.
  REQUIRE(!CefPostTask(TID_RENDERER, base::BindOnce([] {})));
  std::_Exit(0);
}

TEST(RuntimeLifecycleTest, SubProcessRunsTheEngineAndReturnsItsCode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(SubProcessScenario(), testing::ExitedWithCode(0), "");
}

void FailedStartScenario() {
  runtime::core::SetEngineHooksForTesting(
      {[](const CefMainArgs&, const CefSettings&, CefRefPtr<CefApp>) {
         return false;
       },
       [] { std::_Exit(2); },
       [](const CefMainArgs&, CefRefPtr<CefApp>, const std::string&) {
         return 0;
       }});
  const char* argv[] = {"/opt/kiosk"};
  CefMainArgs args(1, const_cast<char**>(argv));
  CefSettings settings;
  CefString(&settings.log_file) = testing::TempDir() + "runtime_core_fail.log";
  REQUIRE(!CefInitialize(args, settings, nullptr, nullptr));
  REQUIRE(!CefPostTask(TID_IO, base::BindOnce([] {})));
  // Without a successful start there is nothing to shut down.
  CefShutdown();
  std::_Exit(0);
}

TEST(RuntimeLifecycleTest, FailedEngineStartFailsInitialize) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(FailedStartScenario(), testing::ExitedWithCode(0), "");
}

}  // namespace
