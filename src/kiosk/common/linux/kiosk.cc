// The desktop key-binding lockdown: while the kiosk runs, the GNOME desktop's
// own shortcuts (window switching and closing, the run dialog, the overview,
// screenshots, the Super key, the screen saver and some media keys) are
// switched off through the gsettings tool, and the user's values are written
// back when the kiosk closes, restarts, exits or is ended by a signal.
//
// The user's values are also kept in a file in the app-data folder from
// before the first key binding is blanked until they have all been written
// back, so that a run that ends without restoring (a crash, a kill) leaves
// them to the next start, which writes them back first. A kiosk started while
// another one has them switched off leaves them to that one.
//
// Both the switching off and the writing back run on a thread of their own,
// so that the browser engine starts, and closes, meanwhile. WaitForPlatform
// waits for them; the kiosk calls it before its window is created, a restart
// before it replaces the process image, and the exit handler before the
// process ends. A signal that comes while the key bindings are being
// switched off ends the process as soon as that is done, after writing them
// back.

#include "src/kiosk/common/linux/kiosk.h"

#include "build_settings/build_profile.h"

#if KIOSK_PROFILE_PLATFORM_LOCKDOWN

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "include/base/cef_logging.h"
#include "src/kiosk/common/kiosk_helper.h"
#include "src/kiosk/common/linux/child_process.h"
#include "src/kiosk/common/linux/saved_keybindings.h"

#endif  // KIOSK_PROFILE_PLATFORM_LOCKDOWN

namespace kiosk {

#if KIOSK_PROFILE_PLATFORM_LOCKDOWN

namespace {

struct KeybindingSetting {
  const char* schema;
  const char* key;
  const char* value;  // written while the kiosk runs, in gsettings' syntax
};

constexpr KeybindingSetting kKeybindingsToDisable[] = {
    {"org.gnome.desktop.wm.keybindings", "close", "[]"},
    {"org.gnome.desktop.wm.keybindings", "panel-run-dialog", "[]"},
    {"org.gnome.desktop.wm.keybindings", "switch-applications", "[]"},
    {"org.gnome.desktop.wm.keybindings", "switch-applications-backward", "[]"},
    {"org.gnome.desktop.wm.keybindings", "cycle-windows", "[]"},
    {"org.gnome.desktop.wm.keybindings", "cycle-windows-backward", "[]"},
    {"org.gnome.desktop.wm.keybindings", "minimize", "[]"},
    {"org.gnome.desktop.wm.keybindings", "switch-group", "[]"},
    {"org.gnome.desktop.wm.keybindings", "switch-group-backward", "[]"},
    {"org.gnome.shell.keybindings", "show-screenshot-ui", "[]"},
    {"org.gnome.shell.keybindings", "screenshot", "[]"},
    {"org.gnome.shell.keybindings", "screenshot-window", "[]"},
    {"org.gnome.shell.keybindings", "show-screen-recording-ui", "[]"},
    {"org.gnome.shell.keybindings", "toggle-application-view", "[]"},
    {"org.gnome.shell.keybindings", "switch-to-application-1", "[]"},
    {"org.gnome.shell.keybindings", "switch-to-application-2", "[]"},
    {"org.gnome.shell.keybindings", "switch-to-application-3", "[]"},
    {"org.gnome.shell.keybindings", "switch-to-application-4", "[]"},
    {"org.gnome.shell.keybindings", "switch-to-application-5", "[]"},
    {"org.gnome.shell.keybindings", "switch-to-application-6", "[]"},
    {"org.gnome.shell.keybindings", "switch-to-application-7", "[]"},
    {"org.gnome.shell.keybindings", "switch-to-application-8", "[]"},
    {"org.gnome.shell.keybindings", "switch-to-application-9", "[]"},
    {"org.gnome.mutter", "overlay-key", "''"},
    {"org.gnome.settings-daemon.plugins.media-keys", "screensaver", "[]"},
    {"org.gnome.settings-daemon.plugins.media-keys", "screensaver-static",
     "[]"},
    {"org.gnome.settings-daemon.plugins.media-keys", "home-static", "[]"},
    {"org.gnome.settings-daemon.plugins.media-keys", "www-static", "[]"},
    {"org.gnome.settings-daemon.plugins.media-keys", "suspend-static", "[]"},
    {"org.gnome.settings-daemon.plugins.media-keys", "hibernate-static", "[]"},
    // mutter takes a full-screen window out of its maximised state on these
    // and shrinks it, full-screen state and all.
    {"org.gnome.desktop.wm.keybindings", "toggle-maximized", "[]"},
    {"org.gnome.desktop.wm.keybindings", "unmaximize", "[]"},
};
constexpr size_t kKeybindingCount = std::size(kKeybindingsToDisable);
static_assert(kKeybindingCount == 32);

// The value gsettings reported for each row; empty: nothing saved, nothing
// to write back.
std::array<std::string, kKeybindingCount> g_original_keybinding_values;

// The restore runs at most once per process, wherever it is started from:
// the close of the main window, a restart, the exit handler or a signal.
enum class RestoreState { kNotRestored, kRestoring, kRestored };
std::atomic<RestoreState> g_keybindings_restored{RestoreState::kNotRestored};
static_assert(std::atomic<RestoreState>::is_always_lock_free,
              "a signal handler reads the restore state");

// Set while a thread of the lockdown (switching off or writing back) runs;
// WaitForPlatform waits for it to clear.
std::atomic<bool> g_platform_busy{false};
// Set from the start of the switching off until its last write has ended.
std::atomic<bool> g_lockdown_running{false};
// A restore signal that came while the key bindings were being switched
// off; the lockdown's thread acts on it when it is done.
std::atomic<int> g_pending_signal{0};
static_assert(std::atomic<bool>::is_always_lock_free &&
                  std::atomic<int>::is_always_lock_free,
              "a signal handler uses the lockdown's state");

// The file that keeps the saved values; empty until start-up names it.
std::string g_saved_keybindings_path;

// Beside the file of saved values: locked for the life of the kiosk that has
// the key bindings switched off, so that a second kiosk started meanwhile
// neither writes that kiosk's saved values back nor replaces its file.
constexpr char kLockFileSuffix[] = ".lock";

// The signals that restore the key bindings before they end the kiosk.
constexpr int kRestoreSignals[] = {SIGTERM, SIGINT, SIGHUP};

constexpr std::chrono::seconds kGSettingsTimeout{5};

sigset_t RestoreSignalSet() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal_number : kRestoreSignals) {
    sigaddset(&signals, signal_number);
  }
  return signals;
}

// Holds the restore signals back from this thread while it changes or writes
// back the saved values; a signal that arrives meanwhile waits.
class ScopedRestoreSignalsBlocked {
 public:
  ScopedRestoreSignalsBlocked() {
    const sigset_t signals = RestoreSignalSet();
    pthread_sigmask(SIG_BLOCK, &signals, &previous_);
  }
  ScopedRestoreSignalsBlocked(const ScopedRestoreSignalsBlocked&) = delete;
  ScopedRestoreSignalsBlocked& operator=(const ScopedRestoreSignalsBlocked&) =
      delete;
  ~ScopedRestoreSignalsBlocked() {
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }

 private:
  sigset_t previous_;
};

bool RunGSettings(const std::vector<std::string>& args, std::string* output) {
  std::vector<const char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back("gsettings");
  for (const std::string& arg : args) {
    argv.push_back(arg.c_str());
  }
  argv.push_back(nullptr);
  return RunChildProcess(argv.data(), output, kGSettingsTimeout);
}

bool SetGSettingsValue(const std::string& schema,
                       const std::string& key,
                       const std::string& value) {
  return RunGSettings({"set", schema, key, value}, nullptr);
}

void WriteToStandardError(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(STDERR_FILENO, text.data(), text.size());
    if (written <= 0) {
      return;
    }
    text.remove_prefix(static_cast<size_t>(written));
  }
}

// How many gsettings runs go at once: reads always a few per core; writes as
// many on a desktop whose settings service takes the changes one after
// another (dconf), but one at a time on a backend that rewrites a settings
// file in each process (keyfile), where writes running together would each
// write back the file as they read it and lose the others' changes.
size_t g_concurrent_reads = 1;
size_t g_concurrent_writes = 1;

void ChooseConcurrency() {
  const long cores = sysconf(_SC_NPROCESSORS_ONLN);
  g_concurrent_reads =
      std::clamp<size_t>(cores > 0 ? 2 * static_cast<size_t>(cores) : 2, 2,
                         kMaxConcurrentChildren);
  const char* backend = getenv("GSETTINGS_BACKEND");
  const bool service_backend =
      !backend || !*backend || std::string_view(backend) == "dconf";
  g_concurrent_writes = service_backend ? g_concurrent_reads : 1;
}

// The argument vector of "gsettings set", without allocating.
using SetArguments = std::array<const char*, 6>;
SetArguments SetArgumentsFor(const char* schema,
                             const char* key,
                             const char* value) {
  return {"gsettings", "set", schema, key, value, nullptr};
}

// The rows whose saved value could not be written back.
struct RestoreFailures {
  std::array<size_t, kKeybindingCount> rows;
  size_t count = 0;
};

// Writes every saved value back and, when all went back, removes the file
// that kept them. Allocates nothing and makes only async-signal-safe calls,
// so a signal handler may make it.
RestoreFailures WriteBackSavedValues() {
  std::array<SetArguments, kKeybindingCount> arguments;
  std::array<ChildJob, kKeybindingCount> jobs;
  std::array<size_t, kKeybindingCount> rows;
  size_t count = 0;
  for (size_t row = 0; row < kKeybindingCount; ++row) {
    const std::string& saved = g_original_keybinding_values[row];
    if (saved.empty()) {
      continue;
    }
    const KeybindingSetting& setting = kKeybindingsToDisable[row];
    arguments[count] =
        SetArgumentsFor(setting.schema, setting.key, saved.c_str());
    jobs[count] = ChildJob{arguments[count].data(), nullptr, false};
    rows[count] = row;
    ++count;
  }
  RunChildProcesses(std::span(jobs.data(), count), g_concurrent_writes,
                    kGSettingsTimeout);

  RestoreFailures failures;
  for (size_t i = 0; i < count; ++i) {
    if (!jobs[i].succeeded) {
      failures.rows[failures.count++] = rows[i];
    }
  }
  // What could not be written back stays in the file for the next start.
  if (failures.count == 0 && !g_saved_keybindings_path.empty()) {
    unlink(g_saved_keybindings_path.c_str());
  }
  return failures;
}

// Warns of each row that could not be written back. Inside a signal handler
// the warnings go straight to standard error, since logging is not safe
// there.
void ReportRestoreFailures(const RestoreFailures& failures,
                           bool in_signal_handler) {
  for (size_t i = 0; i < failures.count; ++i) {
    const KeybindingSetting& setting = kKeybindingsToDisable[failures.rows[i]];
    if (in_signal_handler) {
      WriteToStandardError("VL-36163: could not restore gsettings ");
      WriteToStandardError(setting.schema);
      WriteToStandardError(" ");
      WriteToStandardError(setting.key);
      WriteToStandardError("\n");
    } else {
      LOG(WARNING) << "VL-36163: could not restore gsettings " << setting.schema
                   << " " << setting.key;
    }
  }
}

// Claims the once-only restore for the caller; false when it was claimed
// before.
bool ClaimRestore() {
  RestoreState expected = RestoreState::kNotRestored;
  return g_keybindings_restored.compare_exchange_strong(
      expected, RestoreState::kRestoring);
}

// Writes the saved values back on this thread; the caller has claimed the
// restore. The state says restored before the warnings are written, so that
// a signal handler waiting for the restore never waits for the log.
void RestoreClaimed(bool in_signal_handler) {
  const RestoreFailures failures = WriteBackSavedValues();
  g_keybindings_restored.store(RestoreState::kRestored);
  ReportRestoreFailures(failures, in_signal_handler);
}

// Restores the key bindings (or lets the thread that is restoring them
// finish), then ends the process as |signal_number| would have without the
// handler.
void RestoreAndEnd(int signal_number, bool in_signal_handler) {
  if (ClaimRestore()) {
    RestoreClaimed(in_signal_handler);
  } else {
    // Another thread is writing them back (it holds the signals back
    // meanwhile): let it finish before the process ends. Its writes are
    // bounded, so this wait is too.
    const timespec pause = {0, 5 * 1000 * 1000};
    while (g_keybindings_restored.load() != RestoreState::kRestored) {
      nanosleep(&pause, nullptr);
    }
  }

  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  raise(signal_number);
  sigset_t this_signal;
  sigemptyset(&this_signal);
  sigaddset(&this_signal, signal_number);
  pthread_sigmask(SIG_UNBLOCK, &this_signal, nullptr);
  // Not reached: the signal's default action ends the process.
  _exit(128 + signal_number);
}

void RestoreAndEndOnSignal(int signal_number) {
  if (g_lockdown_running.load()) {
    // The key bindings are being switched off on the lockdown's thread:
    // writing them back now would race with it. That thread ends the
    // process when its writes are done, unless it finished meanwhile
    // without seeing this signal.
    g_pending_signal.store(signal_number);
    if (g_lockdown_running.load() || g_pending_signal.exchange(0) == 0) {
      return;
    }
  }
  RestoreAndEnd(signal_number, /*in_signal_handler=*/true);
}

void InstallRestoreSignalHandlers() {
  struct sigaction action = {};
  action.sa_handler = RestoreAndEndOnSignal;
  action.sa_mask = RestoreSignalSet();
  // The handler returns when the lockdown's thread is to end the process.
  action.sa_flags = SA_RESTART;
  for (int signal_number : kRestoreSignals) {
    struct sigaction previous = {};
    sigaction(signal_number, nullptr, &previous);
    // A signal the kiosk was started to ignore (nohup) stays ignored.
    if (previous.sa_handler != SIG_IGN) {
      sigaction(signal_number, &action, nullptr);
    }
  }
}

std::string SavedKeybindingsPath() {
  const std::filesystem::path path =
      std::filesystem::path(GetAppDataDirectory()) / kSavedKeybindingsFileName;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path.string() : absolute.string();
}

enum class LockdownLock { kTaken, kHeldByAnotherKiosk, kUnavailable };

// Locks the lock file beside |saved_path|. The lock is kept until the process
// ends or replaces its image (the descriptor closes on exec), so a crash
// releases it too.
LockdownLock TakeLockdownLock(const std::string& saved_path) {
  const std::string lock_path = saved_path + kLockFileSuffix;
  const int fd =
      open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    return LockdownLock::kUnavailable;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool held = errno == EWOULDBLOCK;
    close(fd);
    return held ? LockdownLock::kHeldByAnotherKiosk
                : LockdownLock::kUnavailable;
  }
  // Deliberately left open: closing it would release the lock.
  return LockdownLock::kTaken;
}

// Writes the saved values of every row to the file; false when it could not.
bool PersistSavedValues() {
  std::vector<SavedKeybinding> entries;
  for (size_t row = 0; row < kKeybindingCount; ++row) {
    if (!g_original_keybinding_values[row].empty()) {
      entries.push_back({kKeybindingsToDisable[row].schema,
                         kKeybindingsToDisable[row].key,
                         g_original_keybinding_values[row]});
    }
  }
  return WriteSavedKeybindings(g_saved_keybindings_path, entries);
}

// A previous run that ended without restoring left its saved values in the
// file: write them back, and keep them as this run's saved values, since
// what gsettings reports now may still be blank.
void RecoverUnrestoredKeybindings() {
  const SavedKeybindingsFile file =
      ReadSavedKeybindings(g_saved_keybindings_path);
  if (file.status == SavedKeybindingsStatus::kAbsent) {
    return;
  }
  if (file.status == SavedKeybindingsStatus::kUnreadable) {
    LOG(WARNING) << "VL-36163: could not read the saved gsettings file "
                 << g_saved_keybindings_path;
    return;
  }
  LOG(WARNING) << "VL-36163: restoring gsettings left switched off by an "
                  "earlier run";
  for (const SavedKeybinding& entry : file.entries) {
    for (size_t row = 0; row < kKeybindingCount; ++row) {
      const KeybindingSetting& setting = kKeybindingsToDisable[row];
      if (entry.schema != setting.schema || entry.key != setting.key ||
          entry.value.empty()) {
        continue;
      }
      g_original_keybinding_values[row] = entry.value;
      if (!SetGSettingsValue(entry.schema, entry.key, entry.value)) {
        LOG(WARNING) << "VL-36163: could not restore gsettings "
                     << setting.schema << " " << setting.key;
      }
      break;
    }
  }
}

// Reads every row, saves what was read (in the file first), then blanks the
// saved rows. The runs of each step go at once, within the chosen bounds;
// the warnings come in table order.
void SaveAndDisableKeybindings() {
  std::array<std::array<const char*, 5>, kKeybindingCount> get_arguments;
  std::array<std::string, kKeybindingCount> outputs;
  std::array<ChildJob, kKeybindingCount> reads;
  for (size_t row = 0; row < kKeybindingCount; ++row) {
    const KeybindingSetting& setting = kKeybindingsToDisable[row];
    get_arguments[row] = {"gsettings", "get", setting.schema, setting.key,
                          nullptr};
    reads[row] = ChildJob{get_arguments[row].data(), &outputs[row], false};
  }
  RunChildProcesses(reads, g_concurrent_reads, kGSettingsTimeout);

  std::array<bool, kKeybindingCount> read = {};
  std::array<bool, kKeybindingCount> recovered = {};
  for (size_t row = 0; row < kKeybindingCount; ++row) {
    const KeybindingSetting& setting = kKeybindingsToDisable[row];
    if (!reads[row].succeeded || outputs[row].empty()) {
      LOG(WARNING) << "VL-36163: could not read gsettings " << setting.schema
                   << " " << setting.key << ", leaving it untouched";
      continue;
    }
    read[row] = true;
    std::string& saved = g_original_keybinding_values[row];
    recovered[row] = !saved.empty();
    if (!recovered[row]) {
      saved = outputs[row];
    }
  }

  if (std::find(read.begin(), read.end(), true) == read.end()) {
    return;
  }
  // Never blank a key binding whose value is not safe in the file.
  if (!PersistSavedValues()) {
    for (size_t row = 0; row < kKeybindingCount; ++row) {
      if (!read[row]) {
        continue;
      }
      if (!recovered[row]) {
        g_original_keybinding_values[row].clear();
      }
      read[row] = false;
      const KeybindingSetting& setting = kKeybindingsToDisable[row];
      LOG(WARNING) << "VL-36163: could not save gsettings " << setting.schema
                   << " " << setting.key << " to " << g_saved_keybindings_path
                   << ", leaving it untouched";
    }
    return;
  }

  std::array<SetArguments, kKeybindingCount> set_arguments;
  std::array<ChildJob, kKeybindingCount> writes;
  std::array<size_t, kKeybindingCount> rows;
  size_t count = 0;
  for (size_t row = 0; row < kKeybindingCount; ++row) {
    if (!read[row]) {
      continue;
    }
    const KeybindingSetting& setting = kKeybindingsToDisable[row];
    set_arguments[count] =
        SetArgumentsFor(setting.schema, setting.key, setting.value);
    writes[count] = ChildJob{set_arguments[count].data(), nullptr, false};
    rows[count] = row;
    ++count;
  }
  RunChildProcesses(std::span(writes.data(), count), g_concurrent_writes,
                    kGSettingsTimeout);
  for (size_t i = 0; i < count; ++i) {
    if (!writes[i].succeeded) {
      const KeybindingSetting& setting = kKeybindingsToDisable[rows[i]];
      LOG(WARNING) << "VL-36163: could not disable gsettings " << setting.schema
                   << " " << setting.key;
    }
  }
}

// The lockdown's thread at start-up: saves and switches off the key
// bindings, then acts on a restore signal that came meanwhile.
void* SwitchOffOnOwnThread(void* /*unused*/) {
  RecoverUnrestoredKeybindings();
  SaveAndDisableKeybindings();
  g_lockdown_running.store(false);
  if (const int signal_number = g_pending_signal.exchange(0)) {
    RestoreAndEnd(signal_number, /*in_signal_handler=*/false);
  }
  g_platform_busy.store(false);
  g_platform_busy.notify_all();
  return nullptr;
}

// The thread that writes the key bindings back at close; the restore is
// claimed before it starts.
void* RestoreOnOwnThread(void* /*unused*/) {
  RestoreClaimed(/*in_signal_handler=*/false);
  g_platform_busy.store(false);
  g_platform_busy.notify_all();
  return nullptr;
}

// Runs |body| on a new thread that holds the restore signals back for its
// whole life, or on the calling thread when no thread can be started.
void RunOnOwnThread(void* (*body)(void*)) {
  g_platform_busy.store(true);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  bool started = false;
  {
    // The new thread takes its signal mask from this one.
    ScopedRestoreSignalsBlocked blocked;
    started = pthread_create(&thread, &attributes, body, nullptr) == 0;
  }
  pthread_attr_destroy(&attributes);
  if (!started) {
    ScopedRestoreSignalsBlocked blocked;
    body(nullptr);
  }
}

// The exit handler: whatever the lockdown's threads are doing is finished
// first, then the key bindings go back unless that was done already.
void RestoreKeybindings() {
  WaitForPlatform();
  ScopedRestoreSignalsBlocked blocked;
  if (ClaimRestore()) {
    RestoreClaimed(/*in_signal_handler=*/false);
  }
}

}  // namespace

#endif  // KIOSK_PROFILE_PLATFORM_LOCKDOWN

void InitializePlatform(const CefMainArgs& /*args*/) {
#if KIOSK_PROFILE_PLATFORM_LOCKDOWN
  // One lockdown at a time.
  WaitForPlatform();
  // A signal that arrives now is held back until the lockdown's state and
  // the handlers are in place.
  ScopedRestoreSignalsBlocked blocked;
  const std::string saved_path = SavedKeybindingsPath();
  if (TakeLockdownLock(saved_path) == LockdownLock::kHeldByAnotherKiosk) {
    // That kiosk has them switched off and writes them back when it ends.
    LOG(WARNING) << "VL-36163: another kiosk has the gsettings switched off, "
                    "leaving them untouched";
    return;
  }
  ChooseConcurrency();
  g_saved_keybindings_path = saved_path;
  g_lockdown_running.store(true);
  InstallRestoreSignalHandlers();
  std::atexit(RestoreKeybindings);
  RunOnOwnThread(SwitchOffOnOwnThread);
#endif  // KIOSK_PROFILE_PLATFORM_LOCKDOWN
}

void UninitializePlatform(scoped_refptr<CefBrowser> /*browser*/) {
#if KIOSK_PROFILE_PLATFORM_LOCKDOWN
  // What start-up switched off is saved and blanked before it goes back.
  WaitForPlatform();
  // A signal handler that finds the restore claimed waits for it, so the
  // thread that writes must be running before a signal can come.
  ScopedRestoreSignalsBlocked blocked;
  if (ClaimRestore()) {
    RunOnOwnThread(RestoreOnOwnThread);
  }
#endif  // KIOSK_PROFILE_PLATFORM_LOCKDOWN
}

void WaitForPlatform() {
#if KIOSK_PROFILE_PLATFORM_LOCKDOWN
  while (g_platform_busy.load()) {
    g_platform_busy.wait(true);
  }
#endif  // KIOSK_PROFILE_PLATFORM_LOCKDOWN
}

}  // namespace kiosk
