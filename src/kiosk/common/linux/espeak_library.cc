#include "src/kiosk/common/linux/espeak_library.h"

#include "include/base/cef_logging.h"
#include "src/kiosk/common/linux/shared_library.h"

namespace kiosk {
namespace {

constexpr char kLibespeak[] = "libespeak-ng.so.1";

}  // namespace

std::optional<EspeakApi> LoadEspeak(const char* file, std::string* error) {
  SharedLibrary library(file);
  EspeakApi api;
  const bool loaded =
      library.Resolve("espeak_Initialize", &api.initialize) &&
      library.Resolve("espeak_SetSynthCallback", &api.set_synth_callback) &&
      library.Resolve("espeak_ListVoices", &api.list_voices) &&
      library.Resolve("espeak_SetVoiceByName", &api.set_voice_by_name) &&
      library.Resolve("espeak_SetParameter", &api.set_parameter) &&
      library.Resolve("espeak_Synth", &api.synth) &&
      library.Resolve("espeak_Cancel", &api.cancel) &&
      library.Resolve("espeak_IsPlaying", &api.is_playing) &&
      library.Resolve("espeak_Synchronize", &api.synchronize);
  if (!loaded) {
    *error = library.Error();
    return std::nullopt;
  }
  // Never unloaded: eSpeak's own thread runs until the process ends.
  library.Keep();
  return api;
}

const EspeakApi* Espeak() {
  static const std::optional<EspeakApi> api = [] {
    std::string error;
    std::optional<EspeakApi> loaded = LoadEspeak(kLibespeak, &error);
    if (!loaded) {
      LOG(ERROR) << "[ESPEAK] speech is not available: " << error;
    }
    return loaded;
  }();
  return api ? &*api : nullptr;
}

}  // namespace kiosk
