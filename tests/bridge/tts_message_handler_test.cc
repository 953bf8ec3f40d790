// The "tts." commands against a synthesizer that records what it is asked.

#include "src/kiosk/message_handlers/tts_message_handler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "src/shared/resource_util.h"
#include "tests/bridge/fake_kiosk.h"
#include "tests/bridge/fake_speech_synthesizer.h"
#include "tests/bridge/fakes.h"
#include "tests/bridge/log_file.h"

namespace {

using bridge_test::Answer;
using bridge_test::Failure;
using bridge_test::FakeBrowser;
using bridge_test::FakeCallback;
using bridge_test::Success;
using namespace std::chrono_literals;

// Members are built in declaration order, so log_ directs logging to its file before handler_
// exists, and handler_ is destroyed before log_ shuts logging down and deletes the file.
class TTSMessageHandlerTest : public testing::Test {
 protected:
  TTSMessageHandlerTest()
      : browser_(new FakeBrowser(std::string(shared::kTestOrigin))) {
    // The body runs only after every member, handler_ included, has been constructed, so these
    // resets come after the handler is built.
    FakeKiosk::Reset();
    FakeSpeech::Reset();
  }

  // Every request goes to handler_ with query id 1; the returned FakeCallback holds whatever
  // answer the router delivers, at once or later from another thread.
  CefRefPtr<FakeCallback> Send(const std::string& request) {
    return bridge_test::Route({&handler_}, browser_, browser_->GetMainFrame(),
                              1, request);
  }

  bridge_test::LogFile log_;
  CefRefPtr<FakeBrowser> browser_;
  TTSMessageHandler handler_;
};

struct SpeechCase {
  std::string request;
  // When empty, the test expects the router's cancel answer, Failure(-1, "The query has been
  // canceled").
  std::optional<Answer> answer;         // none: declined (-1 from the router)
  std::vector<std::string> calls = {};  // after the construction of the front
};

class SpeechCommandTest : public TTSMessageHandlerTest,
                          public testing::WithParamInterface<SpeechCase> {};

// The expected calls are "construct" followed by the case's own calls; for "tts.setRate:150" that
// is {"construct", "SetRate(150)"}.
TEST_P(SpeechCommandTest, CallsTheSynthesizerAndAnswers) {
  const auto callback = Send(GetParam().request);
  EXPECT_EQ(callback->answer(), GetParam().answer.value_or(Failure(
                                    -1, "The query has been canceled")));
  std::vector<std::string> expected = {"construct"};
  expected.insert(expected.end(), GetParam().calls.begin(),
                  GetParam().calls.end());
  EXPECT_EQ(FakeSpeech::Calls(), expected);
}

// Integers are cut to 32 bits: 4294967446 is 2^32 + 150, so SetRate(150). A voice name ends at an
// embedded NUL, but spoken text keeps it, which is why the expected call is built with an explicit
// length of 18. Names must match exactly: "tts.Stop" and "tts.stop " are declined.
INSTANTIATE_TEST_SUITE_P(
    Commands,
    SpeechCommandTest,
    testing::Values(
        SpeechCase{"tts.stop", Success("true"), {"Stop"}},
        SpeechCase{"tts.pause:{\"a\":1}", Success("true"), {"Pause"}},
        SpeechCase{"tts.resume:[]", Success("true"), {"Resume"}},
        SpeechCase{"tts.setRate:150", Success("true"), {"SetRate(150)"}},
        SpeechCase{"tts.setRate:4294967446", Success("true"), {"SetRate(150)"}},
        SpeechCase{"tts.setRate:150.0",
                   Failure(1101, "Invalid parameter: 150.0")},
        SpeechCase{"tts.setRate:\"150\"",
                   Failure(1101, "Invalid parameter: \"150\"")},
        SpeechCase{"tts.setRate", Failure(1101, "Invalid parameter: null")},
        SpeechCase{"tts.setVolume:-5", Success("true"), {"SetVolume(-5)"}},
        SpeechCase{"tts.setVolume:true",
                   Failure(1101, "Invalid parameter: true")},
        SpeechCase{"tts.setLanguage:7",
                   Failure(3101, "false"),
                   {"SetLanguage(7)"}},
        SpeechCase{"tts.setLanguage:\"en\"",
                   Failure(1101, "Invalid parameter: \"en\"")},
        SpeechCase{"tts.setVoiceName:\"English\"",
                   Success("true"),
                   {"SetVoiceName(English)"}},
        SpeechCase{"tts.setVoiceName:\"English\\u0000tail\"",
                   Success("true"),
                   {"SetVoiceName(English)"}},
        SpeechCase{"tts.setVoiceName:\"english\"",
                   Failure(3100, "false"),
                   {"SetVoiceName(english)"}},
        SpeechCase{"tts.setVoiceName:5", Failure(1101, "Invalid parameter: 5")},
        SpeechCase{"tts.startSpeaking:\"\"",
                   Success("true"),
                   {"StartSpeaking()"}},
        SpeechCase{"tts.startSpeaking:\"a\\u0000b\"",
                   Success("true"),
                   {std::string("StartSpeaking(a\0b)", 18)}},
        SpeechCase{"tts.startSpeaking",
                   Failure(1101, "Invalid parameter: null")},
        // Every name is offered to the synthesizer front first.
        SpeechCase{"tts.Stop", std::nullopt},
        SpeechCase{"tts.stop ", std::nullopt},
        SpeechCase{"kiosk.version", std::nullopt}));

TEST_F(TTSMessageHandlerTest, WithoutESpeakTheCommandsFail) {
  // Only these requests are expected to answer 3102 while the synthesizer is unavailable.
  FakeSpeech::Get().available = false;
  for (const char* request :
       {"tts.stop", "tts.pause", "tts.resume", "tts.setRate:150",
        "tts.setVolume:50", "tts.startSpeaking:\"words\""}) {
    EXPECT_EQ(Send(request)->answer(), Failure(3102, "false")) << request;
  }
  // Parameter errors and the two refusals keep their own answers.
  EXPECT_EQ(Send("tts.setRate:\"x\"")->answer(),
            Failure(1101, "Invalid parameter: \"x\""));
  EXPECT_EQ(Send("tts.setLanguage:7")->answer(), Failure(3101, "false"));
}

struct WaitCase {
  std::string request;
  std::string call;
};

class WaitUntilDoneTest : public TTSMessageHandlerTest,
                          public testing::WithParamInterface<WaitCase> {};

TEST_P(WaitUntilDoneTest, WaitsOnTheFileThreadAndAnswersFromThere) {
  // With playback not over, the wait answers "false". "construct" appears twice because a second
  // front is recorded before the WaitUntilDone call.
  FakeSpeech::Get().playback_over = false;
  const auto callback = Send(GetParam().request);
  const auto answer = callback->WaitForAnswer(10s);
  EXPECT_EQ(answer, Success("false"));
  EXPECT_EQ(
      FakeSpeech::Calls(),
      (std::vector<std::string>{"construct", "construct", GetParam().call}));
  // The lock is held while reading wait_threads because the thread that ran the wait writes to it;
  // the recorded thread must differ from the test's own thread.
  std::lock_guard<std::mutex> lock(FakeSpeech::Lock());
  ASSERT_EQ(FakeSpeech::Get().wait_threads.size(), 1u);
  EXPECT_NE(FakeSpeech::Get().wait_threads[0], std::this_thread::get_id());
}

// A missing value, a fraction or a string becomes 4294967295, and so does -1 read as 32 unsigned
// bits. 4294967297 is 2^32 + 1, so it becomes 1.
INSTANTIATE_TEST_SUITE_P(
    Limits,
    WaitUntilDoneTest,
    testing::Values(
        WaitCase{"tts.waitUntilDone:0", "WaitUntilDone(0)"},
        WaitCase{"tts.waitUntilDone:4294967297", "WaitUntilDone(1)"},
        WaitCase{"tts.waitUntilDone:-1", "WaitUntilDone(4294967295)"},
        WaitCase{"tts.waitUntilDone", "WaitUntilDone(4294967295)"},
        WaitCase{"tts.waitUntilDone:1.5", "WaitUntilDone(4294967295)"},
        WaitCase{"tts.waitUntilDone:\"9\"", "WaitUntilDone(4294967295)"}));

// All five requests share query id 1 but get separate callbacks. Each is answered "true", and the
// recorded waits must keep the order 0 to 4 in which they were posted.
TEST_F(TTSMessageHandlerTest, WaitsAreAnsweredInPostingOrder) {
  std::vector<CefRefPtr<FakeCallback>> callbacks;
  for (int i = 0; i < 5; ++i) {
    callbacks.push_back(Send("tts.waitUntilDone:" + std::to_string(i)));
  }
  for (const auto& callback : callbacks) {
    EXPECT_EQ(callback->WaitForAnswer(10s), Success("true"));
  }
  std::vector<std::string> waits;
  // "construct" entries are skipped, so only the order of the waits is compared.
  for (const std::string& call : FakeSpeech::Calls()) {
    if (call.starts_with("WaitUntilDone")) {
      waits.push_back(call);
    }
  }
  EXPECT_EQ(waits,
            (std::vector<std::string>{"WaitUntilDone(0)", "WaitUntilDone(1)",
                                      "WaitUntilDone(2)", "WaitUntilDone(3)",
                                      "WaitUntilDone(4)"}));
}

TEST_F(TTSMessageHandlerTest, ShutDownEndsAWaitInProgress) {
  {
    // hold_waits is set under the lock because the file-background thread reads it.
    std::lock_guard<std::mutex> lock(FakeSpeech::Lock());
    FakeSpeech::Get().hold_waits = true;
  }
  // A handler of the test's own, separate from handler_, so it can be destroyed while its wait is
  // still held.
  auto handler = std::make_unique<TTSMessageHandler>();
  const auto callback =
      bridge_test::Route({handler.get()}, browser_, browser_->GetMainFrame(), 2,
                         "tts.waitUntilDone");
  // No answer within 200 ms shows that the wait really is being held when the handler is reset.
  EXPECT_EQ(callback->WaitForAnswer(200ms), std::nullopt);
  // The handlers go away when the main browser closes: the kiosk shuts down.
  handler.reset();
  EXPECT_EQ(callback->WaitForAnswer(10s), Success("true"));
  // Should the wait still be held, the file-background thread goes on.
  FakeSpeech::ReleaseWaits();
  // Waiting again lets the released thread finish before the fixture and its fakes are torn down.
  callback->WaitForAnswer(10s);
}

TEST_F(TTSMessageHandlerTest, SpokenTextIsNeverLogged) {
  Send("tts.startSpeaking:\"private words\"");
  Send("tts.setRate:120");
  // The spoken text is left out of the log, leaving only the command name, while setRate is logged
  // together with its parameter.
  EXPECT_EQ(log_.Texts(),
            (std::vector<std::string>{"Handled message: tts.startSpeaking",
                                      "Handled message: tts.setRate:120"}));
}

}  // namespace
