#include "src/kiosk/common/linux/native_speech_synthesizer.h"

#include <espeak/speak_lib.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "build_settings/build_profile.h"
#include "include/base/cef_logging.h"
#include "src/kiosk/common/linux/espeak_library.h"

namespace {

// Guards every variable of the speech state below. It is never held while
// eSpeak is asked to cancel, synchronise or synthesise, because eSpeak's
// thread may need it in SynthCallback before those calls return.
std::mutex speech_state_lock;

// The text last handed to eSpeak by StartSpeaking; empty when there is
// nothing to resume.
std::string LastSpokenMessage;
// The last non-zero text position eSpeak reported (in characters).
uint32_t CurrentTextPosition = 0;
// eSpeak's null-terminated list of installed voices, fetched once. Owned by
// eSpeak.
const espeak_VOICE** voice_list = nullptr;
// 1 once eSpeak has been initialised successfully, 0 before and after a
// failed initialisation.
int32_t instances_length = 0;
// Set while speech is started or resumed; not cleared when speech ends by
// itself.
bool _speaking = false;

// The text position eSpeak reports when it reaches the end of the text it is
// synthesising now: LastSpokenMessage's length in characters as eSpeak reads
// them, which differs from its length in bytes for non-ASCII text.
uint32_t last_spoken_end_position = 0;

// Set once the process is exiting and LastSpokenMessage is about to be
// destroyed; eSpeak's thread may still deliver events then.
bool speech_state_gone = false;

// Declared after the state it protects, so it is destroyed before it.
struct SpeechStateExitGuard {
  ~SpeechStateExitGuard() {
    std::lock_guard<std::mutex> lock(speech_state_lock);
    speech_state_gone = true;
  }
} speech_state_exit_guard;

std::once_flag espeak_initialization;
std::atomic<bool> shutting_down{false};

constexpr useconds_t kWaitPollMicroseconds = 100;

// How eSpeak decodes the bytes of a text.
enum class TextDecoding {
  // UTF-8; from the first byte that is not valid UTF-8 (or a U+FFFD) on,
  // every byte is one character (espeakCHARS_AUTO).
  kAuto,
  // UTF-8; every invalid sequence is one replacement character
  // (espeakCHARS_UTF8).
  kUtf8,
};

struct DecodedCharacter {
  size_t bytes;     // bytes the character takes in kUtf8 decoding
  bool falls_back;  // kAuto decoding switches to one byte per character here
};

DecodedCharacter DecodeCharacter(std::string_view text, size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) {
    return {1, false};
  }
  if (lead < 0xC0) {
    return {1, true};  // a continuation byte on its own
  }
  const size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (at + length > text.size()) {
    return {text.size() - at, true};  // cut off by the end of the text
  }
  uint32_t code_point = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) {
      return {i, true};
    }
    code_point = (code_point << 6) | (next & 0x3F);
  }
  return {length, code_point > 0x10FFFF || code_point == 0xFFFD};
}

// The number of characters eSpeak reads from |text|, which stops at the
// first zero byte.
uint32_t SpokenCharacterCount(std::string_view text, TextDecoding decoding) {
  text = text.substr(0, text.find('\0'));
  uint64_t count = 0;
  for (size_t at = 0; at < text.size();) {
    const DecodedCharacter character = DecodeCharacter(text, at);
    if (character.falls_back && decoding == TextDecoding::kAuto) {
      count += text.size() - at;
      break;
    }
    ++count;
    at += character.bytes;
  }
  return count > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(count);
}

// Called by eSpeak on its own thread with a batch of events while it plays.
int SynthCallback(short* /*samples*/,
                  int /*sample_count*/,
                  espeak_EVENT* events) {
  if (!events || events[0].text_position <= 0) {
    return 0;
  }
  std::lock_guard<std::mutex> lock(speech_state_lock);
  if (speech_state_gone) {
    return 0;
  }
  CurrentTextPosition = static_cast<uint32_t>(events[0].text_position);
  if (CurrentTextPosition == last_spoken_end_position) {
    LastSpokenMessage.clear();
  }
  return 0;
}

void InitializeEspeak() {
  // Without the library speech is unavailable; the loader has said why.
  const kiosk::EspeakApi* const espeak = kiosk::Espeak();
  if (!espeak) {
    return;
  }
  // Without voice data eSpeak would end the process; it answers a sample
  // rate of 0 (or an error) instead with espeakINITIALIZE_DONT_EXIT.
  const int sample_rate = espeak->initialize(
      AUDIO_OUTPUT_PLAYBACK, 0, nullptr,
      espeakINITIALIZE_PHONEME_EVENTS | espeakINITIALIZE_DONT_EXIT);
  if (sample_rate <= 0) {
    LOG(WARNING) << "[ESPEAK] Initialize fail: speech is not available";
    return;
  }
  espeak->set_synth_callback(SynthCallback);
  const espeak_VOICE** voices = espeak->list_voices(nullptr);

  std::lock_guard<std::mutex> lock(speech_state_lock);
  voice_list = voices;
  instances_length = 1;
}

// eSpeak's functions. Used only once EspeakInitialized(), so loaded.
const kiosk::EspeakApi& LoadedEspeak() {
  return *kiosk::Espeak();
}

bool EspeakInitialized() {
  std::lock_guard<std::mutex> lock(speech_state_lock);
  return instances_length > 0;
}

// Sets an absolute eSpeak parameter; true when eSpeak took it.
//
// eSpeak queues the change behind the text being spoken. When nothing is
// spoken, the change is the only queued command and this waits the moment
// it takes to apply it: a cancel (Stop, or StartSpeaking) that meets the
// change still queued before eSpeak has first played anything leaves
// eSpeak's sound output unable to open for the rest of the process.
bool SetParameterAndSettle(espeak_PARAMETER parameter, int value) {
  const bool idle = LoadedEspeak().is_playing() != 1;
  const espeak_ERROR result = LoadedEspeak().set_parameter(parameter, value, 0);
  if (idle) {
    LoadedEspeak().synchronize();
  }
  return result == EE_OK;
}

bool Speaking() {
  std::lock_guard<std::mutex> lock(speech_state_lock);
  return _speaking;
}

}  // namespace

NativeSpeechSynthesizer::NativeSpeechSynthesizer() {
  std::call_once(espeak_initialization, InitializeEspeak);
}

NativeSpeechSynthesizer::~NativeSpeechSynthesizer() = default;

void NativeSpeechSynthesizer::StartSpeaking(std::string text) {
  if (text.empty() || !EspeakInitialized()) {
    return;
  }
  Stop();
  {
    std::lock_guard<std::mutex> lock(speech_state_lock);
    _speaking = true;
    LastSpokenMessage = text;
    last_spoken_end_position = SpokenCharacterCount(text, TextDecoding::kAuto);
  }
  // eSpeak copies |size| bytes, so the size includes the terminating zero.
  const espeak_ERROR result =
      LoadedEspeak().synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0,
                           espeakCHARS_AUTO, nullptr, nullptr);
  if (result != EE_OK) {
    LOG(INFO) << "[ESPEAK] Start Fail";
  }
}

void NativeSpeechSynthesizer::Pause() {
  {
    std::lock_guard<std::mutex> lock(speech_state_lock);
    if (instances_length <= 0 || !_speaking) {
      return;
    }
    _speaking = false;
  }
  LoadedEspeak().cancel();
  LoadedEspeak().synchronize();
}

void NativeSpeechSynthesizer::Resume() {
  std::string text;
  uint32_t position = 0;
  {
    std::lock_guard<std::mutex> lock(speech_state_lock);
    if (instances_length <= 0 || _speaking || LastSpokenMessage.empty()) {
      return;
    }
    _speaking = true;
    text = LastSpokenMessage;
    position = CurrentTextPosition;
    last_spoken_end_position = SpokenCharacterCount(text, TextDecoding::kUtf8);
  }
  const espeak_ERROR result = LoadedEspeak().synth(
      text.c_str(), text.size() + 1, position, POS_CHARACTER, 0,
      espeakCHARS_UTF8, nullptr, nullptr);
  if (result != EE_OK) {
    LOG(INFO) << "[ESPEAK] Resume fail";
  }
}

void NativeSpeechSynthesizer::Stop() {
  {
    std::lock_guard<std::mutex> lock(speech_state_lock);
    if (instances_length <= 0) {
      return;
    }
    _speaking = false;
  }
  const espeak_ERROR result = LoadedEspeak().cancel();
  LoadedEspeak().synchronize();
  {
    std::lock_guard<std::mutex> lock(speech_state_lock);
    LastSpokenMessage.clear();
    CurrentTextPosition = 0;
    last_spoken_end_position = 0;
  }
  if (result != EE_OK) {
    LOG(INFO) << "[ESPEAK] Stop fail";
  }
}

void NativeSpeechSynthesizer::SetVolume(int volume) {
  if (!EspeakInitialized()) {
    return;
  }
  if (!SetParameterAndSettle(espeakVOLUME, volume)) {
    LOG(INFO) << "[ESPEAK] Set volume fail";
  }
}

void NativeSpeechSynthesizer::SetRate(int rate) {
  if (!EspeakInitialized()) {
    return;
  }
  if (!SetParameterAndSettle(espeakRATE, rate)) {
    LOG(INFO) << "[ESPEAK] Set rate fail";
  }
}

// static
bool NativeSpeechSynthesizer::SetLanguage(int /*language*/) {
  return false;
}

// static
bool NativeSpeechSynthesizer::SetVoiceName(std::string name) {
  const espeak_VOICE** voices = nullptr;
  {
    std::lock_guard<std::mutex> lock(speech_state_lock);
    // Without a working eSpeak there is no voice list either.
    if (instances_length > 0) {
      voices = voice_list;
    }
  }
  if (!voices) {
    return BuildProfile::kUnknownVoiceResult;
  }
  for (const espeak_VOICE** voice = voices; *voice; ++voice) {
    if ((*voice)->name && name == (*voice)->name) {
      LOG(INFO) << "Set voiceName: " << name;
      const espeak_ERROR result =
          LoadedEspeak().set_voice_by_name(name.c_str());
      LOG(INFO) << "err: " << static_cast<int>(result);
      return result == EE_OK;
    }
  }
  return BuildProfile::kUnknownVoiceResult;
}

bool NativeSpeechSynthesizer::WaitUntilDone(unsigned limit) {
  if (!EspeakInitialized()) {
    return true;
  }
  // Counted in 64 bits, so the count cannot wrap for any limit.
  for (uint64_t slept = 0; slept < limit; slept += kWaitPollMicroseconds) {
    if (shutting_down.load()) {
      break;
    }
    if (LoadedEspeak().is_playing() != 1 && Speaking()) {
      break;
    }
    usleep(kWaitPollMicroseconds);
  }
  return LoadedEspeak().is_playing() != 1;
}

// static
bool NativeSpeechSynthesizer::IsAvailable() {
  return EspeakInitialized();
}

// static
void NativeSpeechSynthesizer::Shutdown() {
  shutting_down.store(true);
}

// static
std::string NativeSpeechSynthesizer::LastSpokenMessageForTesting() {
  std::lock_guard<std::mutex> lock(speech_state_lock);
  return LastSpokenMessage;
}
