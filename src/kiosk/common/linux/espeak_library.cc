/*
 * Binds the eSpeak functions at run time: one resolver fills an EspeakApi, and both LoadEspeak,
 * for any file, and Espeak, for libespeak-ng.so.1 once per process, pass it to the shared loaders.
 */
#include "src/kiosk/common/linux/espeak_library.h"

#include "src/kiosk/common/linux/shared_library.h"

namespace kiosk {
namespace {

constexpr char kLibespeak[] = "libespeak-ng.so.1";

bool ResolveEspeak(SharedLibrary& library, EspeakApi& api) {
  // All nine names are resolved in the order of EspeakApi's fields, and the first that fails ends
  // the chain with false.
  return library.Resolve("espeak_Initialize", &api.initialize) &&
         library.Resolve("espeak_SetSynthCallback", &api.set_synth_callback) &&
         library.Resolve("espeak_ListVoices", &api.list_voices) &&
         library.Resolve("espeak_SetVoiceByName", &api.set_voice_by_name) &&
         library.Resolve("espeak_SetParameter", &api.set_parameter) &&
         library.Resolve("espeak_Synth", &api.synth) &&
         library.Resolve("espeak_Cancel", &api.cancel) &&
         library.Resolve("espeak_IsPlaying", &api.is_playing) &&
         library.Resolve("espeak_Synchronize", &api.synchronize);
}

}  // namespace

std::optional<EspeakApi> LoadEspeak(const char* file, std::string* error) {
  return SharedLibrary::Load<EspeakApi>(file, ResolveEspeak, error);
}

const EspeakApi* Espeak() {
  return LoadOnce<EspeakApi>(kLibespeak, ResolveEspeak,
                             "[ESPEAK] speech is not available: ");
}

}  // namespace kiosk
