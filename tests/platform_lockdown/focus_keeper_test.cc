// The focus keeper's decisions over sequences of the kiosk window's and the
// desktop's events, and of the listener's looks at the focus.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/kiosk/common/linux/focus_keeper.h"

namespace {

using kiosk::FocusKeeper;
using Action = FocusKeeper::Action;
using Event = FocusKeeper::Event;
using std::chrono::milliseconds;

constexpr int kDelay = static_cast<int>(FocusKeeper::kLookAgainDelay.count());

// One step of a sequence at |at| ms: an event, or a look at the focus (with
// what the listener saw). |next_look| is when a look is due afterwards (ms),
// or -1 for none.
struct Step {
  enum Kind { kEvent, kLook } kind;
  int at;
  Event event = Event::kOtherOfWindow;
  bool has_focus = true;
  bool on_top = true;
  Action expected = Action::kNone;
  int next_look = -1;
};

Step On(Event event, int at, Action expected, int next_look) {
  return {Step::kEvent, at, event, true, true, expected, next_look};
}

Step Look(int at, bool has_focus, bool on_top, Action expected, int next_look) {
  return {Step::kLook, at,       Event::kOtherOfWindow, has_focus, on_top,
          expected,    next_look};
}

struct Sequence {
  const char* name;
  std::vector<Step> steps;
};

void PrintTo(const Sequence& sequence, std::ostream* out) {
  *out << sequence.name;
}

class FocusKeeperTest : public ::testing::TestWithParam<Sequence> {};

TEST_P(FocusKeeperTest, DecidesEachStep) {
  const auto start = FocusKeeper::Clock::time_point() + std::chrono::hours(1);
  FocusKeeper keeper;
  int index = 0;
  for (const Step& step : GetParam().steps) {
    SCOPED_TRACE("step " + std::to_string(index++));
    const auto now = start + milliseconds(step.at);
    const Action action =
        step.kind == Step::kEvent
            ? keeper.OnEvent(step.event, now)
            : keeper.OnLookedAgain(step.has_focus, step.on_top, now);
    EXPECT_EQ(action, step.expected);
    const std::optional<FocusKeeper::Clock::time_point> expected_look =
        step.next_look < 0
            ? std::nullopt
            : std::optional(start + milliseconds(step.next_look));
    EXPECT_EQ(keeper.look_again_at(), expected_look);
  }
}

constexpr Event kIn = Event::kFocusIn;
constexpr Event kOut = Event::kFocusOut;
constexpr Event kOther = Event::kOtherOfWindow;
constexpr Event kDesktop = Event::kDesktopChanged;
constexpr Action kNone = Action::kNone;
constexpr Action kTakeBack = Action::kTakeBack;

INSTANTIATE_TEST_SUITE_P(
    Sequences,
    FocusKeeperTest,
    ::testing::Values(
        // A FocusOut right after a FocusIn is let pass at first; the look
        // after the delay finds the focus back and does nothing.
        Sequence{"PassingChangeThatReturns",
                 {On(kIn, 0, kNone, -1), On(kOut, 10, kNone, 10 + kDelay),
                  On(kIn, 40, kNone, 10 + kDelay),
                  Look(10 + kDelay, true, true, kNone, -1)}},
        // The same FocusOut, but another window keeps the focus: the look
        // takes it back, and looks once more after its answer.
        Sequence{"StealAfterActivation",
                 {On(kIn, 0, kNone, -1), On(kOut, 10, kNone, 10 + kDelay),
                  Look(10 + kDelay, false, true, kTakeBack, 10 + 2 * kDelay),
                  On(kIn, 200, kNone, 10 + 2 * kDelay),
                  Look(10 + 2 * kDelay, true, true, kNone, -1)}},
        // A FocusOut that follows nothing, or anything but a FocusIn, is
        // answered at once, and looked at again.
        Sequence{"FirstEventIsFocusOut", {On(kOut, 0, kTakeBack, kDelay)}},
        Sequence{"FocusOutAfterAnotherEvent",
                 {On(kIn, 0, kNone, -1), On(kOther, 5, kNone, -1),
                  On(kOut, 10, kTakeBack, 10 + kDelay)}},
        Sequence{
            "TwoFocusOuts",
            {On(kOut, 0, kTakeBack, kDelay), On(kOut, 20, kTakeBack, kDelay)}},
        // The tolerance is spent by one FocusOut: the second is answered.
        Sequence{"FocusInThenTwoFocusOuts",
                 {On(kIn, 0, kNone, -1), On(kOut, 10, kNone, 10 + kDelay),
                  On(kOut, 20, kTakeBack, 10 + kDelay)}},
        // Each FocusIn re-arms the tolerance, but the first look still comes
        // in time: repeated steals cannot push it back.
        Sequence{
            "RepeatedStealsKeepTheFirstLook",
            {On(kIn, 0, kNone, -1), On(kOut, 10, kNone, 10 + kDelay),
             On(kIn, 50, kNone, 10 + kDelay), On(kOut, 60, kNone, 10 + kDelay),
             On(kIn, 100, kNone, 10 + kDelay),
             On(kOut, 110, kNone, 10 + kDelay),
             Look(10 + kDelay, false, true, kTakeBack, 10 + 2 * kDelay)}},
        // A window mapped or raised above the kiosk without the focus: the
        // desktop's change leads to a look, which raises the kiosk.
        Sequence{"WindowAboveWithoutFocus",
                 {On(kDesktop, 0, kNone, kDelay),
                  Look(kDelay, true, false, kTakeBack, 2 * kDelay),
                  On(kDesktop, kDelay + 5, kNone, 2 * kDelay),
                  Look(2 * kDelay, true, true, kNone, -1)}},
        // A desktop change between a FocusIn and a FocusOut leaves the
        // tolerance as it was.
        Sequence{"DesktopChangeKeepsTheTolerance",
                 {On(kIn, 0, kNone, -1), On(kDesktop, 5, kNone, 5 + kDelay),
                  On(kOut, 10, kNone, 5 + kDelay)}},
        // A window manager that keeps overriding the answer is answered on
        // every look.
        Sequence{"OverriddenAnswers",
                 {On(kOut, 0, kTakeBack, kDelay),
                  Look(kDelay, false, false, kTakeBack, 2 * kDelay),
                  Look(2 * kDelay, false, true, kTakeBack, 3 * kDelay),
                  Look(3 * kDelay, true, true, kNone, -1)}},
        // The end of the window ends the listener, and nothing is looked at.
        Sequence{"Destroyed",
                 {On(kIn, 0, kNone, -1), On(kOut, 10, kNone, 10 + kDelay),
                  On(Event::kDestroyed, 20, Action::kStop, -1)}}),
    [](const ::testing::TestParamInfo<Sequence>& info) {
      return std::string(info.param.name);
    });

}  // namespace
