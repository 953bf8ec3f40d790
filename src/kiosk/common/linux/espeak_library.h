// The eSpeak functions the speech synthesizer calls. The programs do not
// link eSpeak: it and the sound libraries it needs are loaded when speech
// is first used, so the processes that never speak (the renderer helpers)
// do not carry them.

#ifndef SRC_KIOSK_COMMON_LINUX_ESPEAK_LIBRARY_H_
#define SRC_KIOSK_COMMON_LINUX_ESPEAK_LIBRARY_H_

#include <espeak/speak_lib.h>

#include <optional>
#include <string>

namespace kiosk {

struct EspeakApi {
  decltype(&espeak_Initialize) initialize = nullptr;
  decltype(&espeak_SetSynthCallback) set_synth_callback = nullptr;
  decltype(&espeak_ListVoices) list_voices = nullptr;
  decltype(&espeak_SetVoiceByName) set_voice_by_name = nullptr;
  decltype(&espeak_SetParameter) set_parameter = nullptr;
  decltype(&espeak_Synth) synth = nullptr;
  decltype(&espeak_Cancel) cancel = nullptr;
  decltype(&espeak_IsPlaying) is_playing = nullptr;
  decltype(&espeak_Synchronize) synchronize = nullptr;
};

// Loads `file` and resolves every function of EspeakApi from it, as
// SharedLibrary::Load does.
std::optional<EspeakApi> LoadEspeak(const char* file, std::string* error);

// The process's eSpeak ("libespeak-ng.so.1"), loaded by the first call from
// any thread. Null, with the reason logged once, when it cannot be loaded.
const EspeakApi* Espeak();

}  // namespace kiosk

#endif  // SRC_KIOSK_COMMON_LINUX_ESPEAK_LIBRARY_H_
