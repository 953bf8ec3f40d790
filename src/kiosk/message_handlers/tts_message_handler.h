// The page's "tts." commands, spoken through the native speech synthesizer.

#ifndef SRC_KIOSK_MESSAGE_HANDLERS_TTS_MESSAGE_HANDLER_H_
#define SRC_KIOSK_MESSAGE_HANDLERS_TTS_MESSAGE_HANDLER_H_

#include <cstdint>
#include <string>

#include "src/kiosk/common/json_message_handler.h"

// Every command answers on the UI thread before OnQuery returns, except
// "tts.waitUntilDone", which waits on the file-background thread and answers
// from there.
class TTSMessageHandler : public JsonMessageHandler {
 public:
  using JsonMessageHandler::OnQuery;

  TTSMessageHandler() = default;
  // The handler goes away when the main browser closes, as the kiosk shuts
  // down: every wait for the end of speech ends then, so that none holds up
  // the file-background thread.
  ~TTSMessageHandler() override;

  bool OnQuery(scoped_refptr<CefBrowser> browser,
               scoped_refptr<CefFrame> frame,
               int64_t query_id,
               const CefString& request,
               const std::string& message_name,
               const nlohmann::json& parameters,
               bool persistent,
               scoped_refptr<Callback> callback) override;

  // False for "tts.startSpeaking": texts to be spoken never reach the log.
  bool DoLogParameters(const std::string& message_name) override;
};

#endif  // SRC_KIOSK_MESSAGE_HANDLERS_TTS_MESSAGE_HANDLER_H_
