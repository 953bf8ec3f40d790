// Text to speech through eSpeak in playback mode: eSpeak plays the sound on
// the default audio output from a thread of its own.
//
// NativeSpeechSynthesizer is a front without data. Every instance works on
// one process-wide speech state (the text last handed to eSpeak and the last
// text position eSpeak reported), so callers simply make an instance on the
// stack for each command. The first construction in the process initialises
// eSpeak; the state is safe to use from the UI thread, the file-background
// thread and eSpeak's own thread at once.
//
// eSpeak's library is loaded with that first initialisation. When it cannot
// be loaded or initialised (no voice data, for instance) the kiosk keeps
// running: IsAvailable() answers false and every operation returns
// without calling eSpeak.

#ifndef SRC_KIOSK_COMMON_LINUX_NATIVE_SPEECH_SYNTHESIZER_H_
#define SRC_KIOSK_COMMON_LINUX_NATIVE_SPEECH_SYNTHESIZER_H_

#include <string>

class NativeSpeechSynthesizer {
 public:
  // Initialises eSpeak on the first construction in the process (exactly
  // once, whichever threads construct).
  NativeSpeechSynthesizer();
  ~NativeSpeechSynthesizer();

  // Stops what is being spoken and speaks |text| from its beginning. An
  // empty text changes nothing.
  void StartSpeaking(std::string text);
  // Stops speaking but keeps the text and the last reported position.
  void Pause();
  // Speaks the kept text again from the last position eSpeak reported.
  void Resume();
  // Stops speaking and forgets the text.
  void Stop();
  // eSpeak's volume and rate (words per minute), passed on unchanged.
  void SetVolume(int volume);
  void SetRate(int rate);

  // No language is accepted: always false.
  static bool SetLanguage(int language);
  // Selects the installed voice called exactly |name| (case matters). A name
  // that no installed voice has answers the build's kUnknownVoiceResult and
  // changes nothing; so does every name when eSpeak is not available, since
  // there is no voice list then.
  static bool SetVoiceName(std::string name);

  // Polls eSpeak every 100 microseconds for up to |limit| microseconds of
  // sleeping. The wait ends early when speech that was started (and not
  // paused or stopped) has stopped playing, and when Shutdown() has been
  // called. Answers whether playback is over. Blocks the calling thread:
  // never call it on the UI thread. Answers true at once when eSpeak is not
  // available, since nothing can be playing.
  bool WaitUntilDone(unsigned limit);

  // True once eSpeak has been initialised successfully. False before the
  // first construction and for the rest of the process when the
  // initialisation failed.
  static bool IsAvailable();

  // Tells the synthesizer that the kiosk is shutting down: every wait in
  // progress ends at once and later waits return at once. One-way and
  // process-wide; the application shell calls it when the main window
  // closes, so that no wait holds up the file-background thread.
  static void Shutdown();

  // The text that a later Resume would speak; empty when speech has ended
  // by itself or was stopped. For tests.
  static std::string LastSpokenMessageForTesting();
};

#endif  // SRC_KIOSK_COMMON_LINUX_NATIVE_SPEECH_SYNTHESIZER_H_
