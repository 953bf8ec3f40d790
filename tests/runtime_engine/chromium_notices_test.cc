// Which popup windows of Chromium's are its exclusive-access notice.

#include "runtime/engine/chromium_notices.h"

#include "gtest/gtest.h"

namespace runtime::engine {
namespace {

// The pid of Chromium's process; only popups owned by it can be the notice.
constexpr pid_t kChromium = 4242;

// The places where the notice was seen: over a full-screen window, and over
// a framed window 10 pixels from the left and 20 from the top.
constexpr ScreenRect kFullScreen{0, 0, 1280, 800};
// A framed browser at x 10, y 20, 1050 wide. A centred notice 345 wide starts at 10 + (1050 - 345)
// / 2 = 362.5, accepted as 362, and sits 45 below the browser's top, at y 65.
constexpr ScreenRect kFramed{10, 20, 1050, 775};

struct Case {
  const char* name;
  PopupWindow popup;
  ScreenRect browser;
  bool notice;
};

// On full screen the centre of a 323-wide notice is (1280 - 323) / 2 = 478.5. The cases accept 478
// and 479 but reject 480, and reject any y other than 45 below the browser's top.
TEST(ExclusiveAccessNoticeTest, IsKnownByOwnerTypeAndPlace) {
  const Case cases[] = {
      {"full screen, centred",
       {kChromium, true, {478, 45, 323, 51}},
       kFullScreen,
       true},
      {"framed window, odd width left over",
       {kChromium, true, {362, 65, 345, 51}},
       kFramed,
       true},
      {"one pixel right of centre",
       {kChromium, true, {479, 45, 323, 51}},
       kFullScreen,
       true},
      {"two pixels off centre",
       {kChromium, true, {480, 45, 323, 51}},
       kFullScreen,
       false},
      {"a pixel lower",
       {kChromium, true, {478, 46, 323, 51}},
       kFullScreen,
       false},
      {"a list of suggestions under a field",
       {kChromium, true, {94, 242, 164, 94}},
       kFramed,
       false},
      {"a menu or tooltip in the notice's place",
       {kChromium, false, {478, 45, 323, 51}},
       kFullScreen,
       false},
      {"another program's notice",
       {kChromium + 1, true, {478, 45, 323, 51}},
       kFullScreen,
       false},
      {"a window without a pid",
       {0, true, {478, 45, 323, 51}},
       kFullScreen,
       false},
      {"wider than the window",
       {kChromium, true, {-10, 45, 1300, 51}},
       kFullScreen,
       false},
      {"empty", {kChromium, true, {640, 45, 0, 0}}, kFullScreen, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsExclusiveAccessNotice(c.popup, kChromium, c.browser), c.notice)
        << c.name;
  }
}

TEST(ExclusiveAccessNoticeTest, NothingIsANoticeWithoutChromium) {
  const PopupWindow notice{0, true, {478, 45, 323, 51}};
  // With Chromium's pid given as 0, even a popup whose pid is also 0 matches nothing.
  EXPECT_FALSE(IsExclusiveAccessNotice(notice, 0, kFullScreen));
}

}  // namespace
}  // namespace runtime::engine
