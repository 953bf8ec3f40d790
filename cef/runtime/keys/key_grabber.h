#ifndef CEF_RUNTIME_KEYS_KEY_GRABBER_H_
#define CEF_RUNTIME_KEYS_KEY_GRABBER_H_

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "include/internal/cef_types_wrappers.h"

union _XEvent;

namespace runtime::keys {

// One grabbed key press, as the filter sees it.
struct GrabbedKey {
  // KEYEVENT_RAWKEYDOWN, then KEYEVENT_CHAR when the key types a character.
  // Ask OnPreKeyEvent with each in turn; the key is swallowed as soon as one
  // of them is.
  std::vector<CefKeyEvent> events;
  // The X KeyPress itself (an XEvent), for OnPreKeyEvent's os_event.
  std::shared_ptr<const _XEvent> native;
};

// Decides the keys that the browser's window would otherwise get unseen:
// F1-F24, Print, Pause, Scroll Lock, Escape, Menu, both Super keys, Tab, and
// every key pressed together with Ctrl, Alt or Super. Plain typing is never
// grabbed.
//
// The grabber has an X connection and a thread of its own. It holds
// synchronous passive key grabs on one top-level window (every Caps Lock /
// Num Lock variant included). While a grabbed key waits for its decision the
// keyboard of the whole display is frozen, so every decision has a hard
// deadline:
//   - let through: the key is replayed and reaches the window as a real
//     event (Chromium then acts on it as usual);
//   - swallowed: the key reaches nobody; its release is eaten too. While it
//     is held every other key goes to the filter as well, and whatever is let
//     through (a modifier released first, for example) is replayed;
//   - no answer by the deadline: swallowed, with a warning in the log.
// The release of a key that was let through is not shown to the filter.
//
// Typical use by the browser runtime, once the window's X id is known:
//
//   grabber_ = runtime::keys::KeyGrabber::Create(
//       xid, runtime::keys::KeyGrabber::OnUIThread(
//                [client, browser](const runtime::keys::GrabbedKey& key) {
//                  // true swallows: OnPreKeyEvent for each event in turn.
//                }));
//
// and `grabber_.reset()` before the window goes away or at shut-down.
class KeyGrabber {
 public:
  // Delivers the decision for one key: true swallows it. Call at most once,
  // from any thread; calls after the deadline are ignored.
  using Answer = std::function<void(bool swallow)>;

  // Called on the grabber's thread for every grabbed key press. It must not
  // block: hand the key on (OnUIThread does that) and answer later.
  using Filter = std::function<void(const GrabbedKey& key, Answer answer)>;

  struct Options {
    // How long the keyboard may stay frozen for one decision.
    std::chrono::milliseconds deadline{300};
    // The X display to connect to; empty means $DISPLAY.
    std::string display;
  };

  // Opens the grabber's connection and sets the grabs on `window` (an X
  // window id). When it returns the grabs are in force. Returns null when the
  // display cannot be opened. Xlib must have been set up for threads
  // (XInitThreads) before any connection of the process was opened.
  static std::unique_ptr<KeyGrabber> Create(unsigned long window,
                                            Filter filter,
                                            const Options& options);
  static std::unique_ptr<KeyGrabber> Create(unsigned long window,
                                            Filter filter);

  // A Filter that runs `decide` on CEF's UI thread (CefPostTask(TID_UI)) and
  // answers with its result. `decide` returns true to swallow the key.
  static Filter OnUIThread(std::function<bool(const GrabbedKey& key)> decide);

  // Releases the grabs and a frozen keyboard, stops the thread and closes the
  // connection. A decision still pending is dropped (the key is let through).
  ~KeyGrabber();

  KeyGrabber(const KeyGrabber&) = delete;
  KeyGrabber& operator=(const KeyGrabber&) = delete;

  class Impl;

 private:
  explicit KeyGrabber(std::unique_ptr<Impl> impl);

  std::unique_ptr<Impl> impl_;
};

}  // namespace runtime::keys

#endif  // CEF_RUNTIME_KEYS_KEY_GRABBER_H_
