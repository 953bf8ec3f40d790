/*
 * Replaces NativeSpeechSynthesizer with a recorder backed by the single FakeSpeech object. Its
 * methods append a text describing the call to calls and answer from FakeSpeech's fields, all
 * under the one mutex from Lock, because waits run on other threads. WaitUntilDone blocks on the
 * WaitsReleased condition variable while hold_waits is set and Shutdown has not run; ReleaseWaits
 * and Shutdown change their flag under the lock and then notify every waiter.
 */
#include "tests/bridge/fake_speech_synthesizer.h"

#include <algorithm>

#include "src/kiosk/common/linux/native_speech_synthesizer.h"

namespace {

// Takes the lock on its own, and std::mutex is not recursive, so callers record before locking, as
// SetVoiceName and WaitUntilDone do.
void Record(std::string call) {
  std::lock_guard<std::mutex> lock(FakeSpeech::Lock());
  FakeSpeech::Get().calls.push_back(std::move(call));
}

}  // namespace

std::mutex& FakeSpeech::Lock() {
  static std::mutex lock;
  return lock;
}

FakeSpeech& FakeSpeech::Get() {
  static FakeSpeech speech;
  return speech;
}

std::vector<std::string> FakeSpeech::Calls() {
  std::lock_guard<std::mutex> lock(Lock());
  return Get().calls;
}

void FakeSpeech::Reset() {
  std::lock_guard<std::mutex> lock(Lock());
  Get() = FakeSpeech();
}

void FakeSpeech::ReleaseWaits() {
  {
    std::lock_guard<std::mutex> lock(Lock());
    Get().hold_waits = false;
  }
  WaitsReleased().notify_all();
}

std::condition_variable& FakeSpeech::WaitsReleased() {
  static std::condition_variable released;
  return released;
}

NativeSpeechSynthesizer::NativeSpeechSynthesizer() {
  Record("construct");
}

NativeSpeechSynthesizer::~NativeSpeechSynthesizer() = default;

void NativeSpeechSynthesizer::StartSpeaking(std::string text) {
  Record("StartSpeaking(" + text + ")");
}

void NativeSpeechSynthesizer::Pause() {
  Record("Pause");
}

void NativeSpeechSynthesizer::Resume() {
  Record("Resume");
}

void NativeSpeechSynthesizer::Stop() {
  Record("Stop");
}

void NativeSpeechSynthesizer::SetVolume(int volume) {
  Record("SetVolume(" + std::to_string(volume) + ")");
}

void NativeSpeechSynthesizer::SetRate(int rate) {
  Record("SetRate(" + std::to_string(rate) + ")");
}

bool NativeSpeechSynthesizer::SetLanguage(int language) {
  // Every language is refused after being recorded.
  Record("SetLanguage(" + std::to_string(language) + ")");
  return false;
}

bool NativeSpeechSynthesizer::SetVoiceName(std::string name) {
  Record("SetVoiceName(" + name + ")");
  std::lock_guard<std::mutex> lock(FakeSpeech::Lock());
  const auto& voices = FakeSpeech::Get().voices;
  return std::find(voices.begin(), voices.end(), name) != voices.end();
}

bool NativeSpeechSynthesizer::WaitUntilDone(unsigned limit) {
  Record("WaitUntilDone(" + std::to_string(limit) + ")");
  std::unique_lock<std::mutex> lock(FakeSpeech::Lock());
  // The thread id is stored for tests that check where the wait ran. With hold_waits false, the
  // default, the predicate holds at once and the call returns playback_over without blocking.
  FakeSpeech::Get().wait_threads.push_back(std::this_thread::get_id());
  FakeSpeech::WaitsReleased().wait(lock, [] {
    return !FakeSpeech::Get().hold_waits || FakeSpeech::Get().shut_down;
  });
  return FakeSpeech::Get().playback_over;
}

bool NativeSpeechSynthesizer::IsAvailable() {
  std::lock_guard<std::mutex> lock(FakeSpeech::Lock());
  return FakeSpeech::Get().available;
}

void NativeSpeechSynthesizer::Shutdown() {
  Record("Shutdown");
  {
    std::lock_guard<std::mutex> lock(FakeSpeech::Lock());
    FakeSpeech::Get().shut_down = true;
  }
  FakeSpeech::WaitsReleased().notify_all();
}

std::string NativeSpeechSynthesizer::LastSpokenMessageForTesting() {
  return std::string();
}
