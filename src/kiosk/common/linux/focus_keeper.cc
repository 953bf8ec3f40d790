#include "src/kiosk/common/linux/focus_keeper.h"

#if KIOSK_PROFILE_WINDOW_LISTENER

namespace kiosk {

FocusKeeper::Action FocusKeeper::OnEvent(Event event, Clock::time_point now) {
  switch (event) {
    case Event::kDestroyed:
      look_again_at_.reset();
      return Action::kStop;
    case Event::kDesktopChanged:
      // Another window may have been mapped or raised above the kiosk
      // without taking the focus. The kiosk window's own event sequence is
      // left as it is.
      LookAgainAfterDelay(now);
      return Action::kNone;
    case Event::kFocusOut:
      if (previous_was_focus_in_ && tolerate_focus_out_) {
        tolerate_focus_out_ = false;
        LookAgainAfterDelay(now);
        return Action::kNone;
      }
      previous_was_focus_in_ = false;
      tolerate_focus_out_ = true;
      LookAgainAfterDelay(now);
      return Action::kTakeBack;
    case Event::kFocusIn:
      previous_was_focus_in_ = true;
      tolerate_focus_out_ = true;
      return Action::kNone;
    case Event::kOtherOfWindow:
      previous_was_focus_in_ = false;
      tolerate_focus_out_ = true;
      return Action::kNone;
  }
  return Action::kNone;
}

FocusKeeper::Action FocusKeeper::OnLookedAgain(bool kiosk_has_focus,
                                               bool kiosk_on_top,
                                               Clock::time_point now) {
  look_again_at_.reset();
  if (kiosk_has_focus && kiosk_on_top) {
    return Action::kNone;
  }
  // Look once more after the answer: the window manager may override it.
  LookAgainAfterDelay(now);
  return Action::kTakeBack;
}

void FocusKeeper::LookAgainAfterDelay(Clock::time_point now) {
  const Clock::time_point when = now + kLookAgainDelay;
  if (!look_again_at_ || when < *look_again_at_) {
    look_again_at_ = when;
  }
}

}  // namespace kiosk

#endif  // KIOSK_PROFILE_WINDOW_LISTENER
