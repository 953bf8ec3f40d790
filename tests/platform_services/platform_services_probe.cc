// Helper program of the platform services tests. The tests run it where the
// test process itself cannot be: in fresh network, PID or mount namespaces,
// or with a speech state of its own.
//
//   platform_services_probe network
//       Prints kiosk::GetNetworkInfo() unchanged.
//   platform_services_probe ps
//       Prints kiosk::GetProcessInfo() as JSON.
//   platform_services_probe ps-fixture
//       Meant to run as PID 1 of a fresh PID namespace: starts idle children
//       with chosen command lines and a zombie, then prints the process list.
//   platform_services_probe ps-empty-proc
//       Meant to run in a fresh mount namespace: hides /proc behind an empty
//       tmpfs, then prints the process list.
//   platform_services_probe speech-unavailable
//       Drives every speech operation and prints what it observed; for runs
//       in which eSpeak cannot initialise.
//   platform_services_probe speech-after-settings
//       Sets rate and volume, then speaks a text to its end.
//   platform_services_probe speech-shutdown
//       Ends a wait for the end of speech through Shutdown().
//
// With PLATFORM_PROBE_IDLE set in its environment it only sleeps until it is
// killed (the children of ps-fixture).

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "src/kiosk/common/linux/kiosk.h"
#include "src/kiosk/common/linux/native_speech_synthesizer.h"

extern char** environ;

namespace {

constexpr char kIdleVariable[] = "PLATFORM_PROBE_IDLE";

// The command lines of the ps-fixture children, in start order.
const std::vector<std::vector<std::string>>& FixtureCommandLines() {
  static const std::vector<std::vector<std::string>> lines = {
      {"/usr/bin/bash"},
      {"/usr/bin/viewer", "/srv/docs/guide.pdf", "--page=3"},
      {"prog --type=renderer --lang=en"},
      {"/opt/app/"},
      {"/usr/bin/bash"},
      {"C:\\Programs\\tool.exe", "-x"},
      {"\xff\xfe-odd"},
      {"first\nsecond", "x"},
  };
  return lines;
}

// Starts this program again, idle, with |args| as its command line, and
// returns once the new image runs.
bool StartIdleChild(const std::vector<std::string>& args) {
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) {
    return false;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    return false;
  }
  if (pid == 0) {
    std::vector<std::string> owned_args = args;
    std::vector<char*> argv;
    for (std::string& arg : owned_args) {
      argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    setenv(kIdleVariable, "1", 1);
    execve("/proc/self/exe", argv.data(), environ);
    _exit(127);
  }
  close(ready[1]);
  char byte;
  // The read end sees end-of-file once exec has closed the child's copy.
  while (read(ready[0], &byte, 1) < 0 && errno == EINTR) {
  }
  close(ready[0]);
  return true;
}

// Leaves a child that has exited and is not reaped.
bool MakeZombie() {
  const pid_t pid = fork();
  if (pid < 0) {
    return false;
  }
  if (pid == 0) {
    _exit(0);
  }
  siginfo_t info;
  return waitid(P_PID, pid, &info, WEXITED | WNOWAIT) == 0;
}

int PrintProcessList() {
  // A plain dump: it throws on text that is not UTF-8.
  std::cout << kiosk::GetProcessInfo().dump() << std::flush;
  return 0;
}

int ProcessFixture() {
  if (getpid() != 1) {
    std::cerr << "ps-fixture must run as PID 1 of its own PID namespace\n";
    return 2;
  }
  const auto& lines = FixtureCommandLines();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!StartIdleChild(lines[i])) {
      return 3;
    }
    if (i == 3 && !MakeZombie()) {
      return 3;
    }
  }
  return PrintProcessList();
}

int ProcessListWithoutProc() {
  if (mount("none", "/proc", "tmpfs", 0, nullptr) != 0) {
    std::perror("mount tmpfs on /proc");
    return 2;
  }
  return PrintProcessList();
}

int SpeechUnavailable() {
  NativeSpeechSynthesizer synthesizer;
  NativeSpeechSynthesizer second;
  synthesizer.StartSpeaking("Nothing can be spoken without voice data.");
  synthesizer.Pause();
  synthesizer.Resume();
  synthesizer.SetRate(200);
  synthesizer.SetVolume(50);
  const bool voice = NativeSpeechSynthesizer::SetVoiceName("English (America)");
  const bool unknown_voice =
      NativeSpeechSynthesizer::SetVoiceName("No Such Voice");
  // Would take more than an hour if it waited.
  const bool done = second.WaitUntilDone(UINT_MAX);
  synthesizer.Stop();
  std::cout << "available=" << NativeSpeechSynthesizer::IsAvailable()
            << " voice=" << voice << " unknown_voice=" << unknown_voice
            << " done=" << done << std::endl;
  return 0;
}

// The first commands of a page: settings, then a text. Prints whether the
// text was spoken to its end.
int SpeechAfterSettings() {
  NativeSpeechSynthesizer synthesizer;
  synthesizer.SetRate(300);
  synthesizer.SetVolume(80);
  synthesizer.StartSpeaking("hello world");
  const bool done = synthesizer.WaitUntilDone(60'000'000);
  // The end of the text is reported by eSpeak's thread just after playback.
  bool ended = false;
  for (int i = 0; i < 3000 && !ended; ++i) {
    ended = NativeSpeechSynthesizer::LastSpokenMessageForTesting().empty();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::cout << "done=" << done << " ended=" << ended << std::endl;
  return 0;
}

int SpeechShutdown() {
  NativeSpeechSynthesizer synthesizer;
  if (!NativeSpeechSynthesizer::IsAvailable()) {
    std::cerr << "eSpeak is not available\n";
    return 2;
  }
  // Nothing was started, so this wait would last more than an hour.
  std::promise<bool> started;
  std::future<bool> result = std::async(std::launch::async, [&started] {
    started.set_value(true);
    return NativeSpeechSynthesizer().WaitUntilDone(UINT_MAX);
  });
  started.get_future().wait();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  NativeSpeechSynthesizer::Shutdown();
  const bool first = result.get();
  const bool later = synthesizer.WaitUntilDone(UINT_MAX);
  std::cout << "first=" << first << " later=" << later << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (getenv(kIdleVariable)) {
    for (;;) {
      pause();
    }
  }
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "network") {
    std::cout << kiosk::GetNetworkInfo() << std::flush;
    return 0;
  }
  if (command == "ps") {
    return PrintProcessList();
  }
  if (command == "ps-fixture") {
    return ProcessFixture();
  }
  if (command == "ps-empty-proc") {
    return ProcessListWithoutProc();
  }
  if (command == "speech-unavailable") {
    return SpeechUnavailable();
  }
  if (command == "speech-after-settings") {
    return SpeechAfterSettings();
  }
  if (command == "speech-shutdown") {
    return SpeechShutdown();
  }
  std::cerr << "unknown command: " << command << "\n";
  return 2;
}
