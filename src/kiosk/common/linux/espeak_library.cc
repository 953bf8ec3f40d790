#include "src/kiosk/common/linux/espeak_library.h"

#include <dlfcn.h>

#include <memory>

#include "include/base/cef_logging.h"

namespace kiosk {
namespace {

constexpr char kLibespeak[] = "libespeak-ng.so.1";

struct LibraryCloser {
  void operator()(void* library) const { dlclose(library); }
};

// Points `*function` at the symbol `name` of `library`; false when the
// library has no such symbol.
template <typename Function>
bool Resolve(void* library, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(dlsym(library, name));
  return *function != nullptr;
}

}  // namespace

std::optional<EspeakApi> LoadEspeak(const char* file, std::string* error) {
  std::unique_ptr<void, LibraryCloser> library(
      dlopen(file, RTLD_NOW | RTLD_LOCAL));
  void* const handle = library.get();
  EspeakApi api;
  const bool loaded =
      handle && Resolve(handle, "espeak_Initialize", &api.initialize) &&
      Resolve(handle, "espeak_SetSynthCallback", &api.set_synth_callback) &&
      Resolve(handle, "espeak_ListVoices", &api.list_voices) &&
      Resolve(handle, "espeak_SetVoiceByName", &api.set_voice_by_name) &&
      Resolve(handle, "espeak_SetParameter", &api.set_parameter) &&
      Resolve(handle, "espeak_Synth", &api.synth) &&
      Resolve(handle, "espeak_Cancel", &api.cancel) &&
      Resolve(handle, "espeak_IsPlaying", &api.is_playing) &&
      Resolve(handle, "espeak_Synchronize", &api.synchronize);
  if (!loaded) {
    const char* reason = dlerror();
    *error = std::string(file) +
             " cannot be loaded: " + (reason ? reason : "unknown reason");
    return std::nullopt;
  }
  // Never unloaded: eSpeak's own thread runs until the process ends.
  library.release();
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
