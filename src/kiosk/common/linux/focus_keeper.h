// The focus keeper's decisions, apart from X: what the window-event listener
// does with each event of the kiosk window and of the desktop, and when it
// looks at the focus again.
//
// A FocusOut that directly follows a FocusIn is let pass at first, since such
// a change often returns on its own (the window manager passing the focus
// through its own windows while it activates the kiosk). It is never let
// stand, though: a short while later the listener looks at the focus and the
// stacking order again, and takes the focus back when another window has it
// or is above the kiosk. Every answer is followed by such a look too, so
// that a window manager which overrides the answer does not win either.

#ifndef SRC_KIOSK_COMMON_LINUX_FOCUS_KEEPER_H_
#define SRC_KIOSK_COMMON_LINUX_FOCUS_KEEPER_H_

#include "build_settings/build_profile.h"

#if KIOSK_PROFILE_WINDOW_LISTENER

#include <chrono>
#include <optional>

namespace kiosk {

class FocusKeeper {
 public:
  using Clock = std::chrono::steady_clock;

  // How long after a FocusOut let pass, after an answer, or after a change
  // of the desktop the listener looks at the focus again.
  static constexpr std::chrono::milliseconds kLookAgainDelay{150};

  enum class Event {
    kFocusIn,         // the kiosk window got the focus
    kFocusOut,        // the kiosk window lost the focus
    kDestroyed,       // the kiosk window is gone
    kOtherOfWindow,   // any other event of the kiosk window
    kDesktopChanged,  // the active window, the stacking order or the
                      // workspace of the desktop changed
  };

  enum class Action {
    kNone,
    kTakeBack,  // focus the kiosk window and raise it
    kStop,      // the listener ends for good
  };

  Action OnEvent(Event event, Clock::time_point now);

  // When the listener must look at the focus and call OnLookedAgain; none
  // while nothing is to be looked at.
  std::optional<Clock::time_point> look_again_at() const {
    return look_again_at_;
  }

  // What the listener saw when it looked: whether the kiosk window (or a
  // window inside it) has the focus, and whether no other window is above
  // it.
  Action OnLookedAgain(bool kiosk_has_focus,
                       bool kiosk_on_top,
                       Clock::time_point now);

 private:
  // Asks for a look at |now| + kLookAgainDelay, unless one is due earlier.
  void LookAgainAfterDelay(Clock::time_point now);

  bool previous_was_focus_in_ = false;
  bool tolerate_focus_out_ = true;
  std::optional<Clock::time_point> look_again_at_;
};

}  // namespace kiosk

#endif  // KIOSK_PROFILE_WINDOW_LISTENER

#endif  // SRC_KIOSK_COMMON_LINUX_FOCUS_KEEPER_H_
