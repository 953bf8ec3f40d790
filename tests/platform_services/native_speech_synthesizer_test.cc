// NativeSpeechSynthesizer with the real eSpeak library. Sound goes to a
// private ALSA configuration whose default device plays nothing and hands
// the samples to the test, so the tests can tell how much was spoken and how
// loud. eSpeak's state is process-wide: every test starts by stopping
// whatever an earlier test left speaking.

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform_services/subprocess.h"
#include "src/kiosk/common/linux/native_speech_synthesizer.h"

namespace platform_services_test {
namespace {

using namespace std::string_literals;
using std::chrono::seconds;
using std::chrono::steady_clock;

// Generous bound for anything that should happen "soon"; reaching it is a
// failure, never a measurement.
constexpr seconds kPatience(60);
// WaitUntilDone's limit in microseconds for waits expected to end early.
constexpr unsigned kLongWait = 60'000'000;

// What eSpeak has written to the sound device.
struct Sound {
  uint64_t bytes = 0;
  uint64_t loudness = 0;  // sum of the absolute sample values

  Sound operator-(const Sound& earlier) const {
    return {bytes - earlier.bytes, loudness - earlier.loudness};
  }
};

// The sound device: a private ALSA configuration whose default device writes
// the raw samples into a named pipe, which a thread of the test reads and
// measures. Reopening a pipe loses nothing, whatever eSpeak does with the
// device between texts.
class SoundSink : public ::testing::Environment {
 public:
  void SetUp() override {
    const std::string pipe_path = (dir_.path() / "speech.raw").string();
    ASSERT_EQ(mkfifo(pipe_path.c_str(), 0600), 0);
    // Read and write, so the pipe never reports an end and writers never
    // wait for a reader.
    fd_ = open(pipe_path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd_, 0);
    const std::string config = (dir_.path() / "asound.conf").string();
    std::ofstream(config) << "pcm.!default {\n"
                             "  type file\n"
                             "  slave.pcm { type null }\n"
                             "  file \""
                          << pipe_path
                          << "\"\n"
                             "  format \"raw\"\n"
                             "}\n";
    setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    // No sound server: eSpeak falls back to ALSA.
    setenv("PULSE_SERVER", ("unix:" + (dir_.path() / "none").string()).c_str(),
           1);
    reader_ = std::thread([this] { Read(); });
    reader_.detach();  // blocked in poll until the process ends
  }

  // Everything written so far, read and measured.
  Sound Settled() {
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(lock_);
        int waiting = 0;
        if (ioctl(fd_, FIONREAD, &waiting) != 0 || waiting == 0) {
          return sound_;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // Bytes measured so far, without waiting for the pipe to empty.
  uint64_t BytesNow() {
    std::lock_guard<std::mutex> lock(lock_);
    return sound_.bytes;
  }

 private:
  void Read() {
    uint8_t buffer[65536];
    for (;;) {
      pollfd readable = {fd_, POLLIN, 0};
      if (poll(&readable, 1, -1) <= 0) {
        continue;
      }
      std::lock_guard<std::mutex> lock(lock_);
      const ssize_t count = read(fd_, buffer, sizeof(buffer));
      for (ssize_t i = 0; i < count; ++i) {
        if (odd_byte_) {
          const auto sample = static_cast<int16_t>(*odd_byte_ | buffer[i] << 8);
          sound_.loudness += static_cast<uint64_t>(std::abs(sample));
          odd_byte_.reset();
        } else {
          odd_byte_ = buffer[i];
        }
      }
      sound_.bytes += count > 0 ? static_cast<uint64_t>(count) : 0;
    }
  }

  TempDir dir_;
  int fd_ = -1;
  std::thread reader_;
  std::mutex lock_;
  Sound sound_;
  std::optional<uint8_t> odd_byte_;
};

SoundSink* const sound_sink =
    static_cast<SoundSink*>(::testing::AddGlobalTestEnvironment(new SoundSink));

Sound SoundSoFar() {
  return sound_sink->Settled();
}

bool PlaybackOver() {
  return NativeSpeechSynthesizer().WaitUntilDone(0);
}

// Speaks |text| to its end and answers what was written meanwhile.
Sound SpeakToTheEnd(const std::string& text) {
  NativeSpeechSynthesizer synthesizer;
  const Sound before = SoundSoFar();
  synthesizer.StartSpeaking(text);
  EXPECT_TRUE(synthesizer.WaitUntilDone(kLongWait));
  return SoundSoFar() - before;
}

// Polls |condition| until it holds or the patience runs out.
template <typename Condition>
bool Eventually(Condition condition) {
  const auto deadline = steady_clock::now() + kPatience;
  while (steady_clock::now() < deadline) {
    if (condition()) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return condition();
}

std::string LongText() {
  std::string text;
  for (int i = 0; i < 300; ++i) {
    text += "The quick brown fox jumps over the lazy dog. ";
  }
  return text;
}

constexpr char kSentence[] = "The quick brown fox jumps over the lazy dog.";

class NativeSpeechSynthesizerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(NativeSpeechSynthesizer::IsAvailable())
        << "eSpeak did not initialise: is espeak-ng-data installed?";
    synthesizer_.Stop();
    synthesizer_.SetRate(175);
    synthesizer_.SetVolume(100);
  }

  NativeSpeechSynthesizer synthesizer_;
};

TEST_F(NativeSpeechSynthesizerTest, SpeaksTextToTheEnd) {
  const Sound spoken = SpeakToTheEnd(kSentence);
  EXPECT_GT(spoken.bytes, 0u);
  EXPECT_GT(spoken.loudness, 0u);
  EXPECT_TRUE(PlaybackOver());
}

TEST_F(NativeSpeechSynthesizerTest, EmptyTextLeavesSpeechGoingOn) {
  const std::string text = LongText();
  synthesizer_.StartSpeaking(text);
  synthesizer_.StartSpeaking("");
  EXPECT_FALSE(PlaybackOver());
  EXPECT_EQ(NativeSpeechSynthesizer::LastSpokenMessageForTesting(), text);
  synthesizer_.Stop();
}

TEST_F(NativeSpeechSynthesizerTest, StartWhileSpeakingReplacesTheText) {
  // The second text is long too: a short one may be spoken to its end, and
  // its kept text emptied, before the check.
  const std::string second = "Second. " + LongText();
  synthesizer_.StartSpeaking(LongText());
  synthesizer_.StartSpeaking(second);
  EXPECT_EQ(NativeSpeechSynthesizer::LastSpokenMessageForTesting(), second);
  synthesizer_.Stop();
  EXPECT_TRUE(synthesizer_.WaitUntilDone(kLongWait));
}

// The end of speech is recognised by the position eSpeak reports, counted in
// characters: the kept text is emptied, so there is nothing to resume.
struct SpeechEndCase {
  const char* name;
  std::string text;
};

void PrintTo(const SpeechEndCase& test_case, std::ostream* out) {
  *out << test_case.name;
}

class SpeechEndTest : public NativeSpeechSynthesizerTest,
                      public ::testing::WithParamInterface<SpeechEndCase> {};

TEST_P(SpeechEndTest, EmptiesTheKeptTextAtTheEnd) {
  synthesizer_.StartSpeaking(GetParam().text);
  EXPECT_TRUE(synthesizer_.WaitUntilDone(kLongWait));
  EXPECT_TRUE(Eventually([] {
    return NativeSpeechSynthesizer::LastSpokenMessageForTesting().empty();
  }));
}

const SpeechEndCase kSpeechEndTexts[] = {
    {"Ascii", "hello world"s},
    {"TrailingBlanks", "Ending in blanks and a full stop.   "s},
    {"Accents", "Grüße aus Köln, schöne Straße."s},
    {"Japanese", "日本語のテキスト"s},
    {"Emoji", "Smile 😀 please"s},
    {"ReplacementCharacter",
     "A replacement character \xEF\xBF\xBD in the middle"s},
    {"ZeroByte", "Before a zero byte\0after it is never read"s},
};

INSTANTIATE_TEST_SUITE_P(
    Texts,
    SpeechEndTest,
    ::testing::ValuesIn(kSpeechEndTexts),
    [](const ::testing::TestParamInfo<SpeechEndCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(NativeSpeechSynthesizerTest, PauseAndResumeGoOnFromThePosition) {
  const std::string text = LongText();
  const uint64_t whole = SpeakToTheEnd(text).bytes;
  ASSERT_GT(whole, 0u);

  const uint64_t start = SoundSoFar().bytes;
  synthesizer_.StartSpeaking(text);
  ASSERT_TRUE(
      Eventually([&] { return sound_sink->BytesNow() - start > whole / 3; }));
  synthesizer_.Pause();
  ASSERT_LT(SoundSoFar().bytes - start, whole * 3 / 4)
      << "speech went too far before the pause to tell a resume from a "
         "restart";
  EXPECT_TRUE(PlaybackOver());
  EXPECT_EQ(NativeSpeechSynthesizer::LastSpokenMessageForTesting(), text);
  synthesizer_.Pause();  // a second pause does nothing

  const uint64_t resumed_at = SoundSoFar().bytes;
  synthesizer_.Resume();
  EXPECT_FALSE(PlaybackOver());
  synthesizer_.Resume();  // already speaking: does nothing
  EXPECT_TRUE(synthesizer_.WaitUntilDone(kLongWait));
  const uint64_t after_resume = SoundSoFar().bytes - resumed_at;
  EXPECT_GT(after_resume, 0u);
  // A restart would speak the whole text again.
  EXPECT_LT(after_resume, whole * 9 / 10);
}

TEST_F(NativeSpeechSynthesizerTest, StopForgetsTheText) {
  synthesizer_.StartSpeaking(LongText());
  EXPECT_FALSE(PlaybackOver());
  synthesizer_.Stop();
  EXPECT_TRUE(PlaybackOver());
  EXPECT_EQ(NativeSpeechSynthesizer::LastSpokenMessageForTesting(), "");

  const Sound stopped = SoundSoFar();
  synthesizer_.Resume();  // nothing to resume
  EXPECT_TRUE(PlaybackOver());
  synthesizer_.Stop();  // nothing speaking: still fine
  EXPECT_EQ((SoundSoFar() - stopped).bytes, 0u);
}

TEST_F(NativeSpeechSynthesizerTest, RateChangesTheLengthOfSpeech) {
  synthesizer_.SetRate(80);
  const Sound slow = SpeakToTheEnd(kSentence);
  synthesizer_.SetRate(450);
  const Sound fast = SpeakToTheEnd(kSentence);
  EXPECT_GT(slow.bytes, 2 * fast.bytes);
}

TEST_F(NativeSpeechSynthesizerTest, VolumeChangesTheLoudness) {
  synthesizer_.SetVolume(10);
  const Sound quiet = SpeakToTheEnd(kSentence);
  synthesizer_.SetVolume(200);
  const Sound loud = SpeakToTheEnd(kSentence);
  EXPECT_GT(quiet.loudness, 0u);
  EXPECT_GT(loud.loudness, 4 * quiet.loudness);
}

TEST_F(NativeSpeechSynthesizerTest, SetLanguageAcceptsNothing) {
  for (const int language : {0, 1, 2, 1033, -1, INT_MAX}) {
    EXPECT_FALSE(NativeSpeechSynthesizer::SetLanguage(language)) << language;
  }
}

// Voices are chosen by their exact name; a name that no voice has exactly
// is refused (in kiosk-linux) and leaves the voice in use as it was.
TEST_F(NativeSpeechSynthesizerTest, VoiceByExactName) {
  ASSERT_TRUE(NativeSpeechSynthesizer::SetVoiceName("German"));
  const Sound german = SpeakToTheEnd(kSentence);
  ASSERT_TRUE(NativeSpeechSynthesizer::SetVoiceName("English (America)"));
  const Sound english = SpeakToTheEnd(kSentence);

  for (const char* name : {"german", "GERMAN", "English (america)",
                           "No Such Voice", "", "German "}) {
    EXPECT_FALSE(NativeSpeechSynthesizer::SetVoiceName(name)) << name;
  }
  // Still English: closer to the English sound than to the German one.
  const Sound after = SpeakToTheEnd(kSentence);
  auto distance = [](const Sound& a, const Sound& b) {
    return a.bytes > b.bytes ? a.bytes - b.bytes : b.bytes - a.bytes;
  };
  ASSERT_NE(german.bytes, english.bytes);
  EXPECT_LT(distance(after, english), distance(after, german));
}

TEST_F(NativeSpeechSynthesizerTest, WaitWithLimitZeroAnswersAtOnce) {
  EXPECT_TRUE(synthesizer_.WaitUntilDone(0));
  synthesizer_.StartSpeaking(LongText());
  EXPECT_FALSE(synthesizer_.WaitUntilDone(0));
  synthesizer_.Stop();
  EXPECT_TRUE(synthesizer_.WaitUntilDone(0));
}

// Without speech that was started and then ended, a wait takes its whole
// limit.
TEST_F(NativeSpeechSynthesizerTest,
       WaitLastsTheWholeLimitWhenNothingWasStarted) {
  constexpr unsigned kLimit = 200'000;
  const auto start = steady_clock::now();
  EXPECT_TRUE(synthesizer_.WaitUntilDone(kLimit));
  EXPECT_GE(steady_clock::now() - start, std::chrono::microseconds(kLimit));
}

TEST_F(NativeSpeechSynthesizerTest, WaitForPausedSpeechLastsTheWholeLimit) {
  synthesizer_.StartSpeaking(LongText());
  synthesizer_.Pause();
  constexpr unsigned kLimit = 200'000;
  const auto start = steady_clock::now();
  EXPECT_TRUE(synthesizer_.WaitUntilDone(kLimit));
  EXPECT_GE(steady_clock::now() - start, std::chrono::microseconds(kLimit));
}

// The wait runs on another thread while this one starts and stops speech,
// as the file-background thread and the UI thread do.
TEST_F(NativeSpeechSynthesizerTest, WaitOnAnotherThreadSeesTheEnd) {
  synthesizer_.StartSpeaking(LongText());
  bool done = false;
  std::thread waiter(
      [&done] { done = NativeSpeechSynthesizer().WaitUntilDone(kLongWait); });
  synthesizer_.StartSpeaking(kSentence);
  waiter.join();
  EXPECT_TRUE(done);
}

TEST_F(NativeSpeechSynthesizerTest, ManyThreadsConstructAtOnce) {
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([] {
      NativeSpeechSynthesizer synthesizer;
      EXPECT_TRUE(NativeSpeechSynthesizer::IsAvailable());
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
}

// Without voice data the kiosk keeps running: eSpeak is not available, the
// operations do nothing, the voice is refused and waits end at once.
TEST(NativeSpeechSynthesizerProcessTest, MissingVoiceDataKeepsRunning) {
  TempDir empty_data;
  const ProcessResult run =
      RunProcess({PLATFORM_SERVICES_PROBE, "speech-unavailable"},
                 {"ESPEAK_DATA_PATH=" + empty_data.path().string(),
                  "HOME=" + empty_data.path().string()});
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "available=0 voice=0 unknown_voice=0 done=1\n");
}

// A page's first commands set rate and volume and then speak. eSpeak must
// still be able to play afterwards; the fault this guards against shows in
// some runs only, so there are many, several at a time.
TEST(NativeSpeechSynthesizerProcessTest, SpeaksAfterSettingsAtStart) {
  std::vector<std::future<ProcessResult>> runs;
  for (int i = 0; i < 24; ++i) {
    runs.push_back(std::async(std::launch::async, [] {
      return RunProcess({PLATFORM_SERVICES_PROBE, "speech-after-settings"});
    }));
    if (runs.size() % 6 == 0) {
      for (auto& run : runs) {
        run.wait();
      }
    }
  }
  for (auto& future : runs) {
    const ProcessResult run = future.get();
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "done=1 ended=1\n") << run.err;
  }
}

TEST(NativeSpeechSynthesizerProcessTest, ShutdownEndsWaits) {
  const ProcessResult run =
      RunProcess({PLATFORM_SERVICES_PROBE, "speech-shutdown"});
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "first=1 later=1\n");
}

}  // namespace
}  // namespace platform_services_test
