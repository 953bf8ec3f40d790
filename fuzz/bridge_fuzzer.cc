// Feeds page queries to the five handlers as the message router does. The
// first byte of an input picks a command whose parameter text is the rest of
// the input, or, for values past the list, takes the whole rest as the
// request text, so both the request splitting and the parameters of every
// command get fuzzed. With the high bit of the first byte set, the request
// text first goes the way a page's call does: written into the call's JSON
// as a string's content (escapes, lone surrogates and stray bytes included)
// and read back by the runtime's decoding, which must give valid UTF-8 or
// nothing.
//
// The environment and the speech synthesizer are the tests' fakes; the
// storage folder is a temporary one; no worker thread runs, so nothing is
// fetched from the network and no wait is started.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/core/logging.h"
#include "runtime/core/threads.h"
#include "runtime/engine/json_text.h"
#include "src/kiosk/message_handlers/kiosk_message_handler.h"
#include "src/kiosk/message_handlers/local_storage_message_handler.h"
#include "src/kiosk/message_handlers/tts_message_handler.h"
#include "src/kiosk/message_handlers/unhandled_message_handler.h"
#include "src/kiosk/message_handlers/zoom_message_handler.h"
#include "src/shared/resource_util.h"
#include "tests/bridge/fake_kiosk.h"
#include "tests/bridge/fakes.h"

namespace {

const char* const kCommands[] = {
    "kiosk.exit",
    "kiosk.home",
    "kiosk.version",
    "kiosk.platformVersion",
    "kiosk.restart",
    "kiosk.clearcache",
    "kiosk.ps",
    "kiosk.networkInfo",
    "kiosk.clearClipboard",
    "kiosk.isKioskEnabled",
    "kiosk.accessibilityMode",
    "kiosk.challengeKiosk",
    "kiosk.testMonitor",
    "kiosk.logTestMonitorEvent",
    "kiosk.loggedTestMonitorEvent",
    "storage.getItem",
    "storage.setItem",
    "storage.removeItem",
    "storage.clear",
    "storage.key",
    "storage.length",
    "tts.stop",
    "tts.pause",
    "tts.resume",
    "tts.setRate",
    "tts.setVolume",
    "tts.setLanguage",
    "tts.setVoiceName",
    "tts.startSpeaking",
    "tts.waitUntilDone",
    "zoom.zoomIn",
    "zoom.zoomOut",
    "zoom.reset",
    "zoom.zoomLevel",
};
constexpr std::size_t kCommandCount = sizeof(kCommands) / sizeof(kCommands[0]);

struct Bridge {
  Bridge() {
    runtime::core::LogConfig quiet;
    quiet.to_stderr = false;
    runtime::core::ConfigureLogging(quiet);
    // The fuzzer's thread is the UI thread; the IO and file-background
    // threads do not run.
    runtime::core::StartThreads(/*with_workers=*/false);

    const char* shm = "/dev/shm";
    std::string pattern = std::string(access(shm, W_OK) == 0 ? shm : "/tmp") +
                          "/bridge-fuzz.XXXXXX";
    storage = std::string(mkdtemp(pattern.data())) + "/storage";
    FakeKiosk::Get().storage_directory = storage;
    FakeKiosk::Get().test_monitor_browser = test_monitor;

    kiosk = std::make_unique<KioskMessageHandler>();
    local_storage = std::make_unique<LocalStorageMessageHandler>();
    zoom = std::make_unique<ZoomMessageHandler>();
    tts = std::make_unique<TTSMessageHandler>();
    unhandled = std::make_unique<UnhandledMessageHandler>();
  }

  std::vector<CefMessageRouterBrowserSide::Handler*> Handlers() {
    return {kiosk.get(), local_storage.get(), zoom.get(), tts.get(),
            unhandled.get()};
  }

  // Keeps what the inputs leave behind from growing without bound.
  void Tidy(uint64_t round) {
    test_monitor->fake_main_frame()->clear_sent_messages();
    browser->fake_main_frame()->clear_loaded_urls();
    FakeKiosk::Get().calls.clear();
    if (round % 512 == 0) {
      std::error_code ignored;
      std::filesystem::remove_all(storage, ignored);
    }
  }

  CefRefPtr<bridge_test::FakeBrowser> browser = new bridge_test::FakeBrowser(
      std::string(shared::kTestOrigin) + "student/");
  CefRefPtr<bridge_test::FakeBrowser> test_monitor =
      new bridge_test::FakeBrowser("http://testmonitor/", 2);
  std::string storage;
  std::unique_ptr<KioskMessageHandler> kiosk;
  std::unique_ptr<LocalStorageMessageHandler> local_storage;
  std::unique_ptr<ZoomMessageHandler> zoom;
  std::unique_ptr<TTSMessageHandler> tts;
  std::unique_ptr<UnhandledMessageHandler> unhandled;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static Bridge* bridge = new Bridge();
  static uint64_t round = 0;
  if (size == 0) {
    return 0;
  }
  std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 0x80) {
    const nlohmann::json call = runtime::engine::ParseJsonText(
        R"({"k":"cefQuery","a":[{"o":{"request":")" + rest + R"("}}]})");
    if (call.is_discarded()) {
      return 0;
    }
    const nlohmann::json* request = &call;
    for (const char* key : {"a", "0", "o", "request"}) {
      if (request->is_array() && !request->empty()) {
        request = &request->front();
      } else if (request->is_object() && request->contains(key)) {
        request = &(*request)[key];
      } else {
        return 0;
      }
    }
    if (!request->is_string()) {
      return 0;
    }
    rest = request->get<std::string>();
    // What the decoding gives is valid UTF-8: a strict dump accepts it.
    (void)nlohmann::json(rest).dump();
  }
  const uint8_t pick = data[0] & 0x7f;
  const std::string request =
      pick < kCommandCount ? std::string(kCommands[pick]) + ":" + rest : rest;
  // Few query ids, so that logged test-monitor events can be answered and
  // the map of pending ones stays small.
  const int64_t query_id = static_cast<int64_t>(++round % 64);
  CefRefPtr<bridge_test::FakeCallback> callback =
      bridge_test::Route(bridge->Handlers(), bridge->browser,
                         bridge->browser->GetMainFrame(), query_id, request);
  // A query is answered at most once.
  if (callback->answers().size() > 1) {
    __builtin_trap();
  }
  bridge->Tidy(round);
  return 0;
}
