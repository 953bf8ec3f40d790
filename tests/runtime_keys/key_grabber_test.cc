// The key grabber against a real X server (Xvfb + openbox without key
// bindings): a plain X window records the keys it receives while xdotool
// types, and the filter decides the grabbed ones.

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "runtime/core/logging.h"
#include "runtime/keys/key_grabber.h"
#include "runtime/keys/keyboard_codes.h"

// X headers last: they define None and Status.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace runtime::keys {
namespace {

using std::chrono::milliseconds;
using testing::Contains;
using testing::IsSupersetOf;
using testing::Not;

struct WindowKey {
  bool press;
  std::string name;  // keysym name of the key's unshifted symbol
  unsigned int state;
};

// A top-level window that records every key event it gets.
class RecordingWindow {
 public:
  RecordingWindow() {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) {
      return;
    }
    const int screen = DefaultScreen(display_);
    window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0,
                                  300, 200, 0, BlackPixel(display_, screen),
                                  WhitePixel(display_, screen));
    XSelectInput(
        display_, window_,
        KeyPressMask | KeyReleaseMask | StructureNotifyMask | FocusChangeMask);
    XStoreName(display_, window_, "key grabber test");
    // A window manager that is still starting may lose the first map
    // request: ask again until the window is viewable.
    for (int i = 0; i < 50 && !Viewable(); ++i) {
      XMapWindow(display_, window_);
      XSync(display_, False);
      std::this_thread::sleep_for(milliseconds(100));
    }
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    XSync(display_, False);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    focused_ = focus == window_;
  }

  ~RecordingWindow() {
    if (display_ != nullptr) {
      XDestroyWindow(display_, window_);
      XCloseDisplay(display_);
    }
  }

  bool ok() const { return display_ != nullptr && focused_; }
  Window window() const { return window_; }

  // Collects key events until the release of `marker` (a keysym name) or the
  // time-out.
  std::vector<WindowKey> ReadUntilRelease(const std::string& marker,
                                          milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type != KeyPress && event.type != KeyRelease) {
          continue;
        }
        const KeySym keysym = XLookupKeysym(&event.xkey, 0);
        const char* name = XKeysymToString(keysym);
        keys_.push_back(
            {event.type == KeyPress, name ? name : "?", event.xkey.state});
        if (event.type == KeyRelease && keys_.back().name == marker) {
          return keys_;
        }
      }
      pollfd fd = {ConnectionNumber(display_), POLLIN, 0};
      poll(&fd, 1, 20);
    }
    ADD_FAILURE() << "the window never got the release of " << marker;
    return keys_;
  }

 private:
  bool Viewable() {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display_, window_, &attributes) &&
           attributes.map_state == IsViewable;
  }

  Display* display_ = nullptr;
  Window window_ = 0;
  bool focused_ = false;
  std::vector<WindowKey> keys_;
};

std::vector<std::string> Presses(const std::vector<WindowKey>& keys) {
  std::vector<std::string> names;
  for (const WindowKey& key : keys) {
    if (key.press) {
      names.push_back(key.name);
    }
  }
  return names;
}

std::vector<std::string> Releases(const std::vector<WindowKey>& keys) {
  std::vector<std::string> names;
  for (const WindowKey& key : keys) {
    if (!key.press) {
      names.push_back(key.name);
    }
  }
  return names;
}

void Type(const std::string& xdotool_arguments) {
  const std::string command = "xdotool " + xdotool_arguments;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// What the filter was asked, as (Windows key code, modifiers) of the first
// event of each key.
struct Asked {
  int key_code;
  uint32_t modifiers;
  bool operator==(const Asked&) const = default;
};

void PrintTo(const Asked& asked, std::ostream* os) {
  *os << "{key " << asked.key_code << ", modifiers " << asked.modifiers << "}";
}

// What the redirect callback got: "+name" for a press, "-name" for a
// release (keysym names).
class Redirected {
 public:
  KeyGrabber::Redirect callback() {
    return [this](const RedirectedKey& key) {
      const char* name = XKeysymToString(key.keysym);
      std::lock_guard<std::mutex> lock(mutex_);
      keys_.push_back((key.event.type == KEYEVENT_KEYUP ? "-" : "+") +
                      std::string(name ? name : "?"));
    };
  }

  std::vector<std::string> keys() {
    std::lock_guard<std::mutex> lock(mutex_);
    return keys_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> keys_;
};

// The kiosk's kind of filter: F5 with any modifiers and Alt+F4 are
// swallowed, Ctrl+R is redirected (a browser accelerator that the page must
// still get). Answers from another thread, as the UI thread would.
class SwallowF5AndAltF4 {
 public:
  KeyGrabber::Filter filter() {
    return [this](const GrabbedKey& key, KeyGrabber::Answer answer) {
      const CefKeyEvent& event = key.events.front();
      {
        std::lock_guard<std::mutex> lock(mutex_);
        asked_.push_back({event.windows_key_code, event.modifiers});
      }
      EXPECT_NE(key.native, nullptr);
      KeyGrabber::Verdict verdict = KeyGrabber::Verdict::kLetThrough;
      if (event.windows_key_code == VKEY_F1 + 4 ||
          (event.windows_key_code == VKEY_F1 + 3 &&
           (event.modifiers & EVENTFLAG_ALT_DOWN))) {
        verdict = KeyGrabber::Verdict::kSwallow;
      } else if (event.windows_key_code == VKEY_A + ('r' - 'a') &&
                 (event.modifiers & EVENTFLAG_CONTROL_DOWN)) {
        verdict = KeyGrabber::Verdict::kRedirect;
      }
      std::thread([answer, verdict] {
        std::this_thread::sleep_for(milliseconds(5));
        answer(verdict);
      }).detach();
    };
  }

  std::vector<Asked> asked() {
    std::lock_guard<std::mutex> lock(mutex_);
    return asked_;
  }

 private:
  std::mutex mutex_;
  std::vector<Asked> asked_;
};

class KeyGrabberTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    XInitThreads();
    // Report X errors of the test's own connection instead of exiting.
    XSetErrorHandler([](Display*, XErrorEvent* error) {
      ADD_FAILURE() << "X error " << static_cast<int>(error->error_code)
                    << " on request " << static_cast<int>(error->request_code);
      return 0;
    });
  }

  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X display";
    window_ = std::make_unique<RecordingWindow>();
    ASSERT_TRUE(window_->ok()) << "the test window did not get the focus";
  }

  std::unique_ptr<RecordingWindow> window_;
};

constexpr int kF4 = VKEY_F1 + 3;
constexpr int kF5 = VKEY_F1 + 4;
constexpr int kF6 = VKEY_F1 + 5;
constexpr int kW = VKEY_A + ('w' - 'a');

TEST_F(KeyGrabberTest, SwallowsWhatTheFilterSwallowsAndReplaysTheRest) {
  SwallowF5AndAltF4 filter;
  auto grabber = KeyGrabber::Create(window_->window(), filter.filter());
  ASSERT_NE(grabber, nullptr);

  Type("key --delay 40 F5 alt+F4 F6 ctrl+w a");
  const std::vector<WindowKey> keys =
      window_->ReadUntilRelease("a", milliseconds(10000));

  EXPECT_THAT(Presses(keys), Not(Contains("F5")));
  EXPECT_THAT(Presses(keys), Not(Contains("F4")));
  // The release of a swallowed key is eaten too. (xdotool lets Alt go before
  // F4: that order is covered below.)
  EXPECT_THAT(Releases(keys), Not(Contains("F5")));
  EXPECT_THAT(Presses(keys),
              IsSupersetOf({"Alt_L", "F6", "Control_L", "w", "a"}));
  for (const WindowKey& key : keys) {
    if (key.press && key.name == "w") {
      EXPECT_TRUE(key.state & ControlMask) << "Ctrl+W arrived without Ctrl";
    }
  }

  // Plain typing ("a") and lone modifiers are never grabbed.
  EXPECT_EQ(filter.asked(), (std::vector<Asked>{{kF5, 0},
                                                {kF4, EVENTFLAG_ALT_DOWN},
                                                {kF6, 0},
                                                {kW, EVENTFLAG_CONTROL_DOWN}}));
}

// The grabs hold whatever lock keys are on.
class KeyGrabberLockTest : public KeyGrabberTest,
                           public testing::WithParamInterface<const char*> {};

TEST_P(KeyGrabberLockTest, StillGrabsWithLockOn) {
  const std::string lock_key = GetParam();
  Type("key " + lock_key);
  window_->ReadUntilRelease(lock_key, milliseconds(5000));

  SwallowF5AndAltF4 filter;
  auto grabber = KeyGrabber::Create(window_->window(), filter.filter());
  ASSERT_NE(grabber, nullptr);

  Type("key --delay 40 F5 alt+F4 F6 a");
  const std::vector<WindowKey> keys =
      window_->ReadUntilRelease("a", milliseconds(10000));
  EXPECT_THAT(Presses(keys), Not(Contains("F5")));
  EXPECT_THAT(Presses(keys), Not(Contains("F4")));
  EXPECT_THAT(Presses(keys), Contains("F6"));
  ASSERT_EQ(filter.asked().size(), 3u);
  for (const Asked& asked : filter.asked()) {
    EXPECT_TRUE(asked.modifiers &
                (lock_key == "Num_Lock" ? EVENTFLAG_NUM_LOCK_ON
                                        : EVENTFLAG_CAPS_LOCK_ON));
  }
}

INSTANTIATE_TEST_SUITE_P(Locks,
                         KeyGrabberLockTest,
                         testing::Values("Num_Lock", "Caps_Lock"));

TEST_F(KeyGrabberTest, ReleaseOfASwallowedKeyIsEaten) {
  SwallowF5AndAltF4 filter;
  auto grabber = KeyGrabber::Create(window_->window(), filter.filter());
  ASSERT_NE(grabber, nullptr);

  Type("keydown alt keydown F4 keyup F4 keyup alt key a");
  const std::vector<WindowKey> keys =
      window_->ReadUntilRelease("a", milliseconds(10000));
  EXPECT_THAT(Presses(keys), Not(Contains("F4")));
  EXPECT_THAT(Releases(keys), Not(Contains("F4")));
  EXPECT_THAT(Presses(keys), Contains("Alt_L"));
  EXPECT_THAT(Releases(keys), Contains("Alt_L"));
}

// Orders of presses and releases around a key that is not let through.
// Whatever is released first, no release of a swallowed key reaches the
// window; releases taken from the window that the page must still get (a
// modifier whose press it saw, a redirected key) go to the redirect.
struct HoldCase {
  const char* name;
  const char* typed;  // xdotool arguments
  std::vector<std::string> window_presses_absent;
  std::vector<std::string> window_releases_absent;
  std::vector<std::string> redirected;
};

class KeyGrabberHoldTest : public KeyGrabberTest,
                           public testing::WithParamInterface<HoldCase> {};

TEST_P(KeyGrabberHoldTest, NoReleaseEscapesTheHold) {
  const HoldCase& param = GetParam();
  SwallowF5AndAltF4 filter;
  Redirected redirected;
  KeyGrabber::Options options;
  options.redirect = redirected.callback();
  auto grabber =
      KeyGrabber::Create(window_->window(), filter.filter(), options);
  ASSERT_NE(grabber, nullptr);

  Type(std::string(param.typed) + " key a");
  const std::vector<WindowKey> keys =
      window_->ReadUntilRelease("a", milliseconds(10000));
  for (const std::string& name : param.window_presses_absent) {
    EXPECT_THAT(Presses(keys), Not(Contains(name)));
  }
  for (const std::string& name : param.window_releases_absent) {
    EXPECT_THAT(Releases(keys), Not(Contains(name)));
  }
  EXPECT_EQ(redirected.keys(), param.redirected);
}

INSTANTIATE_TEST_SUITE_P(
    Orders,
    KeyGrabberHoldTest,
    testing::Values(HoldCase{"ModifierUpLast",
                             "keydown alt keydown F4 keyup F4 keyup alt",
                             {"F4"},
                             {"F4"},
                             {}},
                    HoldCase{"ModifierUpFirst",
                             "keydown alt keydown F4 keyup alt keyup F4",
                             {"F4"},
                             {"F4", "Alt_L"},
                             {"-Alt_L"}},
                    HoldCase{"ShiftUpFirst",
                             "keydown shift keydown F5 keyup shift keyup F5",
                             {"F5"},
                             {"F5", "Shift_L"},
                             {"-Shift_L"}},
                    HoldCase{"RedirectedKeyAndCtrlUpFirst",
                             "keydown ctrl keydown r keyup ctrl keyup r",
                             {"r"},
                             {"r", "Control_L"},
                             {"+r", "-Control_L", "-r"}},
                    HoldCase{"KeyLetThroughDuringTheHoldIsRedirected",
                             "keydown F5 key F6 keyup F5",
                             {"F5", "F6"},
                             {"F5", "F6"},
                             {"+F6", "-F6"}},
                    // The key that started the hold goes up before keys
                    // pressed during it: the hold outlasts it.
                    HoldCase{"StarterUpBeforeARedirectedKey",
                             "keydown F5 keydown F6 keyup F5 keyup F6",
                             {"F5", "F6"},
                             {"F5", "F6"},
                             {"+F6", "-F6"}},
                    HoldCase{"StarterUpBeforeASwallowedKey",
                             "keydown F5 keydown alt keydown F4 keyup F5 "
                             "keyup F4 keyup alt",
                             {"F5", "F4", "Alt_L"},
                             {"F5", "F4", "Alt_L"},
                             {"+Alt_L", "-Alt_L"}},
                    HoldCase{"RedirectedStarterAndCtrlUpBeforeASwallowedKey",
                             "keydown ctrl keydown r keydown F5 keyup r "
                             "keyup ctrl keyup F5",
                             {"r", "F5"},
                             {"r", "F5", "Control_L"},
                             {"+r", "-r", "-Control_L"}}),
    [](const testing::TestParamInfo<HoldCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(KeyGrabberTest, KeysPressedWhileASwallowedKeyIsHeldGoToTheFilter) {
  SwallowF5AndAltF4 filter;
  auto grabber = KeyGrabber::Create(window_->window(), filter.filter());
  ASSERT_NE(grabber, nullptr);

  // F6 comes while the swallowed F5 is held: it is asked about.
  Type("keydown F5 key F6 keyup F5 key a");
  window_->ReadUntilRelease("a", milliseconds(10000));
  EXPECT_THAT(filter.asked(), Contains(Asked{kF6, 0}));
}

TEST_F(KeyGrabberTest, FilterWithoutAnswerIsCutOffAtTheDeadline) {
  char log_path[] = "/tmp/key_grabber_test_log.XXXXXX";
  const int log_fd = mkstemp(log_path);
  ASSERT_GE(log_fd, 0);
  close(log_fd);
  core::LogConfig log_config;
  log_config.file = log_path;
  log_config.to_stderr = false;
  core::ConfigureLogging(log_config);

  std::mutex mutex;
  std::vector<KeyGrabber::Answer> unanswered;
  KeyGrabber::Options options;
  options.deadline = milliseconds(150);
  auto grabber = KeyGrabber::Create(
      window_->window(),
      [&](const GrabbedKey&, KeyGrabber::Answer answer) {
        std::lock_guard<std::mutex> lock(mutex);
        unanswered.push_back(std::move(answer));
      },
      options);
  ASSERT_NE(grabber, nullptr);

  const auto start = std::chrono::steady_clock::now();
  Type("key --delay 40 F5 ctrl+w a b");
  const std::vector<WindowKey> keys =
      window_->ReadUntilRelease("b", milliseconds(10000));
  const auto elapsed = std::chrono::steady_clock::now() - start;

  // Both grabbed keys are swallowed; the keyboard is not left frozen.
  EXPECT_THAT(Presses(keys), Not(Contains("F5")));
  EXPECT_THAT(Presses(keys), Not(Contains("w")));
  EXPECT_THAT(Presses(keys), IsSupersetOf({"a", "b"}));
  EXPECT_LT(elapsed, milliseconds(5000));

  // Each cut-off is logged.
  grabber.reset();
  core::ShutdownLogging();
  std::ifstream log_file(log_path);
  std::stringstream log;
  log << log_file.rdbuf();
  unlink(log_path);
  EXPECT_NE(log.str().find("Key filter gave no answer within 150 ms; key 116 "
                           "swallowed"),
            std::string::npos)
      << log.str();

  // A late answer changes nothing and does not crash.
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(unanswered.size(), 2u);
  for (auto& answer : unanswered) {
    answer(KeyGrabber::Verdict::kLetThrough);
  }
}

TEST_F(KeyGrabberTest, DestroyingTheGrabberReleasesTheKeys) {
  SwallowF5AndAltF4 filter;
  auto grabber = KeyGrabber::Create(window_->window(), filter.filter());
  ASSERT_NE(grabber, nullptr);
  grabber.reset();

  Type("key --delay 40 F5 a");
  const std::vector<WindowKey> keys =
      window_->ReadUntilRelease("a", milliseconds(10000));
  EXPECT_THAT(Presses(keys), Contains("F5"));
  EXPECT_TRUE(filter.asked().empty());
}

}  // namespace
}  // namespace runtime::keys
