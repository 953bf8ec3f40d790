#include "runtime/keys/key_grabber.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include "include/base/cef_logging.h"
#include "runtime/keys/x_key_event.h"

// Xlib last: it defines macros (Status, None, Bool) that clash with CEF names.
#include <X11/XF86keysym.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "runtime/keys/x_error_trap.h"

namespace runtime::keys {
namespace {

// Modifiers that make any key a shortcut: Control, Alt (Mod1), Super (Mod4).
constexpr unsigned int kShortcutModifiers = ControlMask | Mod1Mask | Mod4Mask;

// Keys grabbed with every other modifier combination as well: the ones that
// never type text. F13-F18 appear as XF86Tools/Launch5-9 on evdev keymaps.
constexpr KeySym kNonTypingKeysyms[] = {
    XK_F1,          XK_F2,          XK_F3,          XK_F4,
    XK_F5,          XK_F6,          XK_F7,          XK_F8,
    XK_F9,          XK_F10,         XK_F11,         XK_F12,
    XK_F13,         XK_F14,         XK_F15,         XK_F16,
    XK_F17,         XK_F18,         XK_F19,         XK_F20,
    XK_F21,         XK_F22,         XK_F23,         XK_F24,
    XF86XK_Tools,   XF86XK_Launch5, XF86XK_Launch6, XF86XK_Launch7,
    XF86XK_Launch8, XF86XK_Launch9, XK_Print,       XK_Pause,
    XK_Scroll_Lock, XK_Escape,      XK_Menu,        XK_Super_L,
    XK_Super_R,     XK_Tab,
};

// Every Caps Lock / Num Lock combination, for grabs that must hold
// whatever lock is on.
constexpr unsigned int kLockVariants[] = {0, LockMask, Mod2Mask,
                                          LockMask | Mod2Mask};

struct PendingDecision {
  std::mutex mutex;
  std::condition_variable answered;
  std::optional<KeyGrabber::Verdict> verdict;
};

}  // namespace

class KeyGrabber::Impl {
 public:
  Impl(Display* display, Window window, Filter filter, Options options)
      : display_(display),
        window_(window),
        filter_(std::move(filter)),
        options_(std::move(options)),
        trap_(std::make_unique<XErrorTrap>(display)) {}

  ~Impl() {
    if (thread_.joinable()) {
      stop_ = true;
      const uint64_t one = 1;
      [[maybe_unused]] ssize_t written = write(wake_fd_, &one, sizeof(one));
      thread_.join();
    }
    // Closing the connection releases every grab and a frozen keyboard.
    XCloseDisplay(display_);
    trap_.reset();
    if (wake_fd_ >= 0) {
      close(wake_fd_);
    }
  }

  bool Start() {
    wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_fd_ < 0) {
      return false;
    }
    Bool detectable = False;
    XkbSetDetectableAutoRepeat(display_, True, &detectable);
    Grab();
    thread_ = std::thread([this] { Run(); });
    return true;
  }

 private:
  void Grab() {
    XUngrabKey(display_, AnyKey, AnyModifier, window_);

    // Every key together with Control, Alt or Super, whatever other
    // modifiers (Shift, Caps Lock, Num Lock, AltGr, ...) are on.
    for (unsigned int mods = 0; mods <= 0xff; ++mods) {
      if (mods & kShortcutModifiers) {
        XGrabKey(display_, AnyKey, mods, window_, False, GrabModeAsync,
                 GrabModeSync);
      }
    }

    // The non-typing keys with every modifier combination, one request per
    // key: the server would check each of the hundreds of single grabs
    // against the list before it. A grab of a key the same client already
    // holds with some of these modifiers (above) replaces that one, with
    // the same modes.
    std::set<KeyCode> keycodes;
    for (KeySym keysym : kNonTypingKeysyms) {
      for (KeyCode keycode : KeycodesOf(keysym)) {
        keycodes.insert(keycode);
      }
    }
    for (KeyCode keycode : keycodes) {
      XGrabKey(display_, keycode, AnyModifier, window_, False, GrabModeAsync,
               GrabModeSync);
    }

    // The extra keys with exactly their modifiers.
    for (const KeyGrab& grab : options_.extra_grabs) {
      for (KeyCode keycode : KeycodesOf(grab.keysym)) {
        for (unsigned int lock : kLockVariants) {
          XGrabKey(display_, keycode, grab.x_state | lock, window_, False,
                   GrabModeAsync, GrabModeSync);
        }
      }
    }
    XSync(display_, False);
    if (const int refused = trap_->TakeErrorCount()) {
      LOG(WARNING) << "Key filter: " << refused
                   << " key grabs were refused (X error "
                   << trap_->last_error_code()
                   << "); those keys are not filtered";
    }
  }

  // Key codes whose unshifted symbol is `keysym`.
  std::vector<KeyCode> KeycodesOf(KeySym keysym) {
    std::vector<KeyCode> result;
    int min_keycode = 0;
    int max_keycode = 0;
    XDisplayKeycodes(display_, &min_keycode, &max_keycode);
    int per_keycode = 0;
    KeySym* map =
        XGetKeyboardMapping(display_, static_cast<KeyCode>(min_keycode),
                            max_keycode - min_keycode + 1, &per_keycode);
    if (map == nullptr) {
      return result;
    }
    for (int keycode = min_keycode; keycode <= max_keycode; ++keycode) {
      if (per_keycode > 0 &&
          map[(keycode - min_keycode) * per_keycode] == keysym) {
        result.push_back(static_cast<KeyCode>(keycode));
      }
    }
    XFree(map);
    return result;
  }

  void Run() {
    const int x_fd = ConnectionNumber(display_);
    while (!stop_) {
      while (!stop_ && XEventsQueued(display_, QueuedAfterFlush) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        Handle(event);
      }
      if (stop_) {
        break;
      }
      pollfd fds[2] = {{x_fd, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0 && errno != EINTR) {
        LOG(ERROR) << "Key filter: poll failed; keys are no longer filtered";
        break;
      }
      if (fds[0].revents & (POLLERR | POLLHUP)) {
        LOG(ERROR) << "Key filter: X connection lost";
        break;
      }
    }
    if (grab_active_) {
      XAllowEvents(display_, AsyncKeyboard, CurrentTime);
      XUngrabKeyboard(display_, CurrentTime);
    }
    XUngrabKey(display_, AnyKey, AnyModifier, window_);
    XSync(display_, False);
  }

  void Handle(XEvent& event) {
    switch (event.type) {
      case KeyPress:
        OnKeyPress(event);
        break;
      case KeyRelease:
        OnKeyRelease(event);
        break;
      case MappingNotify:
        XRefreshKeyboardMapping(&event.xmapping);
        if (event.xmapping.request == MappingKeyboard ||
            event.xmapping.request == MappingModifier) {
          Grab();
        }
        break;
      default:
        break;
    }
  }

  // Every KeyPress that reaches this connection froze the keyboard: either
  // it activated one of the passive grabs, or it came while a hold has the
  // keyboard.
  void OnKeyPress(XEvent& event) {
    const XKeyEvent& key = event.xkey;
    const bool holding = grab_active_;
    const bool repeat = holding && held_.count(key.keycode) > 0;
    if (!grab_active_) {
      grab_active_ = true;
      grab_keycode_ = key.keycode;
      held_.clear();
    }
    GrabbedKey grabbed = Describe(event, repeat);
    Verdict verdict = Decide(grabbed);
    if (verdict == Verdict::kLetThrough && holding) {
      // Replaying would end the hold: the held keys' releases would reach
      // the window.
      verdict = Verdict::kRedirect;
    }
    switch (verdict) {
      case Verdict::kLetThrough:
        // Ends the grab and hands the key on as if it had never been
        // grabbed.
        XAllowEvents(display_, ReplayKeyboard, key.time);
        grab_active_ = false;
        held_.clear();
        break;
      case Verdict::kSwallow:
      case Verdict::kRedirect: {
        const bool redirect = verdict == Verdict::kRedirect;
        held_[key.keycode] = redirect;
        if (redirect) {
          Forward(grabbed.events.front(), grabbed.keysym, key.keycode);
        }
        if (!keyboard_taken_) {
          keyboard_taken_ = TakeKeyboard();
        }
        // Keep the grab and see the next key event frozen as well.
        AllowNextKeyEvent(key);
        break;
      }
    }
    XFlush(display_);
  }

  // Releases only reach this connection while a hold has the keyboard.
  void OnKeyRelease(XEvent& event) {
    const XKeyEvent& key = event.xkey;
    if (!grab_active_) {
      XAllowEvents(display_, AsyncKeyboard, key.time);
      XFlush(display_);
      return;
    }
    auto held = held_.find(key.keycode);
    // A key pressed before the hold (a modifier let go first, say) reached
    // the page on its press: its release goes there too.
    const bool redirect = held == held_.end() || held->second;
    if (held != held_.end()) {
      held_.erase(held);
    }
    if (redirect) {
      XKeyInput input;
      input.press = false;
      input.state = key.state;
      input.keycode = key.keycode;
      input.keysym = LookupKeysym(key);
      Forward(KeyEventsFromX(input).front(), input.keysym, key.keycode);
    }
    if (keyboard_taken_ ? held_.empty() : key.keycode == grab_keycode_) {
      EndHold(key);
    } else {
      AllowNextKeyEvent(key);
    }
    XFlush(display_);
  }

  // Turns the passive grab of the key that started a hold into a grab of the
  // whole keyboard, which X does not end when that key goes up: the hold
  // then lasts until every key it took is up again, whatever order they go
  // up in. The keyboard stays frozen between key events, so nothing that
  // comes after the hold reaches this connection.
  bool TakeKeyboard() {
    return XGrabKeyboard(display_, window_, False, GrabModeAsync, GrabModeSync,
                         CurrentTime) == GrabSuccess;
  }

  void AllowNextKeyEvent(const XKeyEvent& key) {
    // Events that were queued while the keyboard was frozen may be older
    // than the grab of the whole keyboard: their time would be refused.
    XAllowEvents(display_, SyncKeyboard,
                 keyboard_taken_ ? CurrentTime : key.time);
  }

  void EndHold(const XKeyEvent& key) {
    if (keyboard_taken_) {
      XUngrabKeyboard(display_, CurrentTime);
    } else {
      // X ends a passive grab with the release of the key that started it.
      XAllowEvents(display_, AsyncKeyboard, key.time);
    }
    grab_active_ = false;
    keyboard_taken_ = false;
    held_.clear();
  }

  void Forward(const CefKeyEvent& event, XKeysym keysym, unsigned int keycode) {
    if (options_.redirect) {
      RedirectedKey redirected;
      redirected.event = event;
      redirected.keysym = keysym;
      redirected.keycode = keycode;
      options_.redirect(redirected);
    }
  }

  XKeysym LookupKeysym(const XKeyEvent& key) {
    KeySym keysym = NoSymbol;
    unsigned int consumed = 0;
    if (!XkbLookupKeySym(display_, static_cast<KeyCode>(key.keycode), key.state,
                         &consumed, &keysym)) {
      keysym = XLookupKeysym(const_cast<XKeyEvent*>(&key), 0);
    }
    return keysym;
  }

  GrabbedKey Describe(const XEvent& event, bool repeat) {
    const XKeyEvent& key = event.xkey;
    XKeyInput input;
    input.press = true;
    input.state = key.state;
    input.keycode = key.keycode;
    input.is_repeat = repeat;
    input.keysym = LookupKeysym(key);
    GrabbedKey grabbed;
    grabbed.events = KeyEventsFromX(input);
    grabbed.native = std::make_shared<const XEvent>(event);
    grabbed.keysym = input.keysym;
    grabbed.keycode = key.keycode;
    return grabbed;
  }

  Verdict Decide(const GrabbedKey& grabbed) {
    if (!filter_) {
      return Verdict::kLetThrough;
    }
    auto pending = std::make_shared<PendingDecision>();
    Answer answer = [pending](Verdict verdict) {
      std::lock_guard<std::mutex> lock(pending->mutex);
      if (!pending->verdict) {
        pending->verdict = verdict;
        pending->answered.notify_all();
      }
    };
    filter_(grabbed, std::move(answer));

    const auto deadline = std::chrono::steady_clock::now() + options_.deadline;
    std::unique_lock<std::mutex> lock(pending->mutex);
    while (!pending->verdict && !stop_) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) {
        break;
      }
      // Short slices, so that a stop request is noticed.
      pending->answered.wait_for(
          lock, std::min<std::chrono::steady_clock::duration>(
                    deadline - now, std::chrono::milliseconds(20)));
    }
    if (pending->verdict) {
      return *pending->verdict;
    }
    if (stop_) {
      return Verdict::kLetThrough;
    }
    LOG(WARNING) << "Key filter gave no answer within "
                 << options_.deadline.count() << " ms; key "
                 << grabbed.events.front().windows_key_code << " swallowed";
    return Verdict::kSwallow;
  }

  Display* const display_;
  const Window window_;
  const Filter filter_;
  const Options options_;
  std::unique_ptr<XErrorTrap> trap_;
  int wake_fd_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;

  // Grab state, touched by the grabber's thread only.
  bool grab_active_ = false;
  unsigned int grab_keycode_ = 0;
  // Whether the hold has the whole keyboard (XGrabKeyboard) rather than the
  // passive grab of the key that started it.
  bool keyboard_taken_ = false;
  // Keys pressed during the hold and not let through, with whether they
  // were redirected.
  std::map<unsigned int, bool> held_;
};

KeyGrabber::KeyGrabber(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

KeyGrabber::~KeyGrabber() = default;

// static
std::unique_ptr<KeyGrabber> KeyGrabber::Create(unsigned long window,
                                               Filter filter) {
  return Create(window, std::move(filter), Options());
}

// static
std::unique_ptr<KeyGrabber> KeyGrabber::Create(unsigned long window,
                                               Filter filter,
                                               const Options& options) {
  Display* display =
      XOpenDisplay(options.display.empty() ? nullptr : options.display.c_str());
  if (display == nullptr) {
    LOG(ERROR) << "Key filter: cannot open the X display";
    return nullptr;
  }
  auto impl = std::make_unique<Impl>(display, static_cast<Window>(window),
                                     std::move(filter), options);
  if (!impl->Start()) {
    LOG(ERROR) << "Key filter: cannot start";
    return nullptr;
  }
  return std::unique_ptr<KeyGrabber>(new KeyGrabber(std::move(impl)));
}

}  // namespace runtime::keys
