/*
 * Carries out the page's "tts." commands on a NativeSpeechSynthesizer. OnQuery checks that the
 * parameter has the JSON type the command needs and then runs the command. For every command
 * except "tts.waitUntilDone", it then replies true only if NativeSpeechSynthesizer::IsAvailable
 * holds, and otherwise fails with kSpeechUnavailable. "tts.waitUntilDone" is handed to
 * FT_WaitUntilDone on the file-background thread, which answers later. A name the handler does not
 * know returns false, so the query stays open to other handlers.
 */
#include "src/kiosk/message_handlers/tts_message_handler.h"

#include "include/base/cef_callback.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "src/kiosk/common/linux/native_speech_synthesizer.h"

namespace {

constexpr int kInvalidParameter = 1101;
constexpr int kVoiceNameRefused = 3100;
constexpr int kLanguageRefused = 3101;
constexpr int kSpeechUnavailable = 3102;

// The low 32 bits of a JSON integer, signed or unsigned.
uint32_t Low32Bits(const nlohmann::json& integer) {
  // The branch keeps get<int64_t> away from unsigned values above its range; both paths truncate,
  // so 4294967297 gives 1 and -1 gives 4294967295.
  return integer.is_number_unsigned()
             ? static_cast<uint32_t>(integer.get<uint64_t>())
             : static_cast<uint32_t>(integer.get<int64_t>());
}

int32_t AsInt32(const nlohmann::json& integer) {
  return static_cast<int32_t>(Low32Bits(integer));
}

// Runs on the file-background thread with its own synthesizer; a limit of -1 becomes 4294967295
// when cast to unsigned.
void FT_WaitUntilDone(
    int limit,
    scoped_refptr<CefMessageRouterBrowserSide::Callback> callback) {
  NativeSpeechSynthesizer synthesizer;
  ReplyJson(callback, synthesizer.WaitUntilDone(static_cast<unsigned>(limit)));
}

}  // namespace

TTSMessageHandler::~TTSMessageHandler() {
  NativeSpeechSynthesizer::Shutdown();
}

bool TTSMessageHandler::OnQuery(scoped_refptr<CefBrowser> /*browser*/,
                                scoped_refptr<CefFrame> /*frame*/,
                                int64_t /*query_id*/,
                                const CefString& /*request*/,
                                const std::string& message_name,
                                const nlohmann::json& parameters,
                                bool /*persistent*/,
                                scoped_refptr<Callback> callback) {
  // Every query this handler is offered sets up the synthesizer, so the
  // first one starts eSpeak.
  NativeSpeechSynthesizer synthesizer;
  const std::string& name = message_name;

  if (name == "tts.stop") {
    synthesizer.Stop();
  } else if (name == "tts.pause") {
    synthesizer.Pause();
  } else if (name == "tts.resume") {
    synthesizer.Resume();
  } else if (name == "tts.setRate" || name == "tts.setVolume") {
    // Only integer JSON values are accepted: 1.5 or "3" fails with kInvalidParameter before the
    // synthesizer is touched.
    if (!parameters.is_number_integer()) {
      return OnInvalidParameter(name, parameters, callback, kInvalidParameter);
    }
    if (name == "tts.setRate") {
      synthesizer.SetRate(AsInt32(parameters));
    } else {
      synthesizer.SetVolume(AsInt32(parameters));
    }
  } else if (name == "tts.setLanguage") {
    if (!parameters.is_number_integer()) {
      return OnInvalidParameter(name, parameters, callback, kInvalidParameter);
    }
    if (!NativeSpeechSynthesizer::SetLanguage(AsInt32(parameters))) {
      return OnFailure(name, "false", callback, kLanguageRefused);
    }
  } else if (name == "tts.setVoiceName") {
    if (!parameters.is_string()) {
      return OnInvalidParameter(name, parameters, callback, kInvalidParameter);
    }
    // The name is cut at its first NUL, so "en\0x" is passed as "en"; with no NUL, find gives npos
    // and the whole name is kept.
    const std::string& voice = parameters.get_ref<const std::string&>();
    if (!NativeSpeechSynthesizer::SetVoiceName(
            voice.substr(0, voice.find('\0')))) {
      return OnFailure(name, "false", callback, kVoiceNameRefused);
    }
  } else if (name == "tts.startSpeaking") {
    if (!parameters.is_string()) {
      return OnInvalidParameter(name, parameters, callback, kInvalidParameter);
    }
    synthesizer.StartSpeaking(parameters.get<std::string>());
  } else if (name == "tts.waitUntilDone") {
    // A missing or non-integer limit becomes -1.
    const int limit = parameters.is_number_integer()
                          ? static_cast<int>(Low32Bits(parameters))
                          : -1;
    // Already on that thread, the wait runs inline instead of posting a task to the same thread;
    // otherwise the callback travels with the task, and the true below tells the router the reply
    // comes later.
    if (CefCurrentlyOn(TID_FILE_BACKGROUND)) {
      FT_WaitUntilDone(limit, callback);
    } else {
      CefPostTask(TID_FILE_BACKGROUND,
                  base::BindOnce(&FT_WaitUntilDone, limit, callback));
    }
    return true;
  } else {
    return false;
  }
  if (!NativeSpeechSynthesizer::IsAvailable()) {
    // eSpeak could not start (no voice data): nothing was done.
    return OnFailure(name, "false", callback, kSpeechUnavailable);
  }
  ReplyJson(callback, true);
  return true;
}

bool TTSMessageHandler::DoLogParameters(const std::string& message_name) {
  return message_name != "tts.startSpeaking";
}
