// Copyright 2026 The Tarnwell Kiosk Authors.
// Closing the main browser ends a page's wait for the end of speech. The
// synthesizer's shut-down is one-way for the whole process, so this test
// has a program of its own.

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include <gtest/gtest.h>

#include "src/kiosk/client.h"
#include "src/kiosk/common/kiosk_helper.h"
#include "src/kiosk/common/linux/native_speech_synthesizer.h"
#include "src/shared/client_manager.h"
#include "support/fake_browser.h"

namespace kiosk {
namespace {

// Generous bound for what should happen at once; reaching it is a failure,
// never a measurement.
constexpr std::chrono::seconds kPatience(30);

// Speech on a sound device that plays nothing, no desktop (the kiosk mode
// and the clipboard clearing find no display) and a HOME of the test.
class CloseEndsSpeechWaitTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string suffix = std::to_string(getpid());
    folder_ = std::filesystem::temp_directory_path() /
              ("kiosk-shell-speech-" + suffix);
    std::filesystem::create_directories(folder_);
    setenv("HOME", folder_.c_str(), 1);
    unsetenv("DISPLAY");
    const std::filesystem::path sound_config = folder_ / "asound.conf";
    std::ofstream(sound_config) << "pcm.!default { type null }\n";
    setenv("ALSA_CONFIG_PATH", sound_config.c_str(), 1);
    // No sound server: eSpeak falls back to ALSA.
    setenv("PULSE_SERVER", ("unix:" + (folder_ / "none").string()).c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path folder_;
};

TEST_F(CloseEndsSpeechWaitTest, ClosingTheMainBrowserEndsTheWait) {
  NativeSpeechSynthesizer synthesizer;
  ASSERT_TRUE(NativeSpeechSynthesizer::IsAvailable());
  shared::ClientManager manager;
  scoped_refptr<testing_support::FakeBrowser> browser =
      new testing_support::FakeBrowser(1);
  scoped_refptr<Client> client =
      new Client(kMainBrowserRole, "https://example.test/student");
  client->OnAfterCreated(browser);

  // Nothing is spoken, so this wait would last its whole limit and hold up
  // the file-background thread, which CEF's shut-down waits for.
  std::future<bool> wait = std::async(std::launch::async, [] {
    return NativeSpeechSynthesizer().WaitUntilDone(60'000'000);
  });
  EXPECT_EQ(wait.wait_for(std::chrono::milliseconds(200)),
            std::future_status::timeout);

  EXPECT_FALSE(client->DoClose(browser));
  client->OnBeforeClose(browser);
  const bool ended = wait.wait_for(kPatience) == std::future_status::ready;
  // Lets the wait go, should the close not have.
  NativeSpeechSynthesizer::Shutdown();
  EXPECT_TRUE(ended);
  EXPECT_TRUE(wait.get());
  SetMainBrowser(nullptr);
}

}  // namespace
}  // namespace kiosk
