// What the handlers asked of the speech synthesizer, for tests that link the
// fake synthesizer (fake_speech_synthesizer.cc) instead of eSpeak.

#ifndef TESTS_BRIDGE_FAKE_SPEECH_SYNTHESIZER_H_
#define TESTS_BRIDGE_FAKE_SPEECH_SYNTHESIZER_H_

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct FakeSpeech {
  // Calls in order, e.g. "construct", "SetRate(150)", "WaitUntilDone(0)".
  std::vector<std::string> calls;
  // The answers of SetVoiceName for a name in |voices| and for any other.
  std::vector<std::string> voices = {"English"};
  // What IsAvailable answers: false as if eSpeak had no voice data.
  bool available = true;
  // What WaitUntilDone answers.
  bool playback_over = true;
  // Whether WaitUntilDone holds its thread until Shutdown (or ReleaseWaits)
  // is called, as a wait does while speech goes on.
  bool hold_waits = false;
  // Whether Shutdown has been called.
  bool shut_down = false;
  // The threads WaitUntilDone ran on.
  std::vector<std::thread::id> wait_threads;

  // Thread-safe access: waits run on another thread.
  static std::mutex& Lock();
  static FakeSpeech& Get();
  static std::vector<std::string> Calls();
  static void Reset();
  // Lets every held wait end, whether or not Shutdown was called.
  static void ReleaseWaits();
  // Signalled when Shutdown or ReleaseWaits is called.
  static std::condition_variable& WaitsReleased();
};

#endif  // TESTS_BRIDGE_FAKE_SPEECH_SYNTHESIZER_H_
