#ifndef CEF_RUNTIME_KEYS_KEY_GRABBER_H_
#define CEF_RUNTIME_KEYS_KEY_GRABBER_H_

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "include/internal/cef_types_wrappers.h"
#include "runtime/keys/x_keysym_conversion.h"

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
  // The key's symbol at the event's shift level, and its X key code.
  XKeysym keysym = 0;
  unsigned int keycode = 0;
};

// A key to grab besides the shortcuts: the keysym with exactly these X
// modifiers (ShiftMask, Mod5Mask, ...), every Caps Lock / Num Lock variant
// included.
struct KeyGrab {
  XKeysym keysym;
  unsigned int x_state;
};

// A key event taken from the window that the page must still get: the
// runtime hands it over itself (KEYEVENT_RAWKEYDOWN or KEYEVENT_KEYUP).
struct RedirectedKey {
  CefKeyEvent event;
  XKeysym keysym = 0;
  unsigned int keycode = 0;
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
//   - swallowed: the key reaches nobody; its release is eaten too;
//   - redirected: the window does not get the key, the Redirect callback
//     does (press and release), so that the page can be given it without
//     the browser seeing it;
//   - no answer by the deadline: swallowed, with a warning in the log.
// While a key that was not let through is held, the grabber holds the whole
// keyboard (an active grab, which X does not end with that key's release):
// every further press goes to the filter too, and one that the filter lets
// through is redirected instead (replaying it would end the hold and let the
// held keys' releases escape). The hold lasts until every key it took is up
// again, in whatever order they go up. Releases during the hold are eaten;
// those of redirected keys and of keys pressed before the hold (a modifier
// let go first, say) go to the Redirect callback.
// The release of a key that was let through is not shown to the filter.
//
// Typical use by the browser runtime, once the window's X id is known:
//
//   grabber_ = runtime::keys::KeyGrabber::Create(
//       xid, runtime::keys::KeyGrabber::OnUIThread(
//                [client, browser](const runtime::keys::GrabbedKey& key) {
//                  // OnPreKeyEvent for each event in turn decides.
//                  return runtime::keys::KeyGrabber::Verdict::kLetThrough;
//                }));
//
// and `grabber_.reset()` before the window goes away or at shut-down.
class KeyGrabber {
 public:
  enum class Verdict { kLetThrough, kSwallow, kRedirect };

  // Delivers the decision for one key. Call at most once, from any thread;
  // calls after the deadline are ignored.
  using Answer = std::function<void(Verdict verdict)>;

  // Called on the grabber's thread, in order, for every redirected key
  // event. It must not block.
  using Redirect = std::function<void(const RedirectedKey& key)>;

  // Called on the grabber's thread for every grabbed key press. It must not
  // block: hand the key on (OnUIThread does that) and answer later.
  using Filter = std::function<void(const GrabbedKey& key, Answer answer)>;

  struct Options {
    // How long the keyboard may stay frozen for one decision.
    std::chrono::milliseconds deadline{300};
    // The X display to connect to; empty means $DISPLAY.
    std::string display;
    // Keys to grab besides F1-F24, Print, ... and every key with Ctrl, Alt
    // or Super.
    std::vector<KeyGrab> extra_grabs;
    // Receives the redirected key events; without it they are dropped.
    Redirect redirect;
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
  // answers with its result.
  static Filter OnUIThread(
      std::function<Verdict(const GrabbedKey& key)> decide);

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
