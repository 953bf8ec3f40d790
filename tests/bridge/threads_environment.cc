// Every bridge test program runs the runtime's named threads: the test's main
// thread is the UI thread, and the IO and file-background threads run as in
// the browser process.

#include <gtest/gtest.h>

#include "runtime/core/threads.h"

namespace {

class ThreadsEnvironment : public testing::Environment {
 public:
  void SetUp() override { runtime::core::StartThreads(/*with_workers=*/true); }
  void TearDown() override { runtime::core::StopThreads(); }
};

[[maybe_unused]] testing::Environment* const g_threads =
    testing::AddGlobalTestEnvironment(new ThreadsEnvironment);

}  // namespace
