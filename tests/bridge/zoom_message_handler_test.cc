// The "zoom." commands against a fake browser host.

#include "src/kiosk/message_handlers/zoom_message_handler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "src/shared/resource_util.h"
#include "tests/bridge/fake_kiosk.h"
#include "tests/bridge/fakes.h"
#include "tests/bridge/log_file.h"

namespace {

using bridge_test::Failure;
using bridge_test::FakeBrowser;
using bridge_test::FakeCallback;
using bridge_test::Success;

// ln(scale) / ln(1.2)
double LevelOf(double scale) {
  // For example, LevelOf(2.0) = 0.6931 / 0.1823 ≈ 3.8018, and LevelOf(1.0) = 0.
  return std::log(scale) / 0.1823215567939546;
}

class ZoomMessageHandlerTest : public testing::Test {
 protected:
  ZoomMessageHandlerTest()
      : browser_(new FakeBrowser(std::string(shared::kTestOrigin))) {
    FakeKiosk::Reset();
  }

  // Routes through this handler alone, on the main frame, with query id 1.
  CefRefPtr<FakeCallback> Send(const std::string& request) {
    return bridge_test::Route({&handler_}, browser_, browser_->GetMainFrame(),
                              1, request);
  }
  double level() { return browser_->fake_host()->GetZoomLevel(); }

  bridge_test::LogFile log_;
  CefRefPtr<FakeBrowser> browser_;
  ZoomMessageHandler handler_;
};

// answer is the success reply's text, which is the applied scale minus 1, and scale_after is the
// scale the browser must then hold.
struct ZoomCase {
  double start_scale;
  std::string request;
  std::string answer;
  double scale_after;
};

class ZoomCommandTest : public ZoomMessageHandlerTest,
                        public testing::WithParamInterface<ZoomCase> {};

TEST_P(ZoomCommandTest, SetsTheLevelAndAnswersTheScaleOffset) {
  // The browser stores levels, so the starting scale is converted first.
  browser_->fake_host()->set_zoom_level(LevelOf(GetParam().start_scale));
  EXPECT_EQ(Send(GetParam().request)->answer(), Success(GetParam().answer));
  EXPECT_NEAR(level(), LevelOf(GetParam().scale_after), 1e-9);
  // Catches a level of plus or minus infinity, such as log(0) from zooming 0.5 out by 0.5.
  // Clamping must prevent that.
  EXPECT_TRUE(std::isfinite(level()));
}

INSTANTIATE_TEST_SUITE_P(
    Commands,
    ZoomCommandTest,
    testing::Values(
        ZoomCase{1.0, "zoom.zoomIn", "0.5", 1.5},
        ZoomCase{1.0, "zoom.zoomOut", "-0.5", 0.5},
        ZoomCase{1.0, "zoom.zoomIn:1", "1.0", 2.0},
        ZoomCase{1.0, "zoom.zoomIn:-0.5", "-0.5", 0.5},
        ZoomCase{1.0, "zoom.zoomOut:-1", "1.0", 2.0},
        ZoomCase{1.0, "zoom.zoomIn:null", "0.5", 1.5},
        ZoomCase{2.0, "zoom.reset:\"anything\"", "0.0", 1.0},
        ZoomCase{1.0, "zoom.zoomLevel:[1]", "0.0", 1.0},
        // Kept within the browser's range; the reply tells what was applied.
        ZoomCase{1.0, "zoom.zoomIn:100", "4.0", 5.0},
        ZoomCase{1.0, "zoom.zoomIn:1e308", "4.0", 5.0},
        ZoomCase{1.0, "zoom.zoomOut:0.9", "-0.75", 0.25},
        ZoomCase{0.5, "zoom.zoomOut:0.3", "-0.75", 0.25},
        // A scale of zero or less is below the range like any other.
        ZoomCase{0.5, "zoom.zoomOut", "-0.75", 0.25},
        ZoomCase{1.5, "zoom.zoomOut:1.5", "-0.75", 0.25},
        ZoomCase{1.5, "zoom.zoomOut:2", "-0.75", 0.25},
        ZoomCase{1.0, "zoom.zoomIn:-1e308", "-0.75", 0.25}));

// Scale 2.0 reads back as 1.0. No level is written, so set_levels stays empty.
TEST_F(ZoomMessageHandlerTest, ZoomLevelReadsTheBrowser) {
  browser_->fake_host()->set_zoom_level(LevelOf(2.0));
  const auto answer = Send("zoom.zoomLevel")->answer();
  ASSERT_TRUE(answer && answer->success);
  EXPECT_NEAR(std::stod(answer->text), 1.0, 1e-12);
  EXPECT_TRUE(browser_->fake_host()->set_levels().empty());
}

// Each default step adds 0.5 to the scale: 1.5, 2.0 and 2.5 give levels 2.2239, 3.8018 and 5.0257.
TEST_F(ZoomMessageHandlerTest, StepsAddToTheScale) {
  EXPECT_EQ(Send("zoom.zoomIn")->answer(), Success("0.5"));
  EXPECT_NEAR(level(), 2.2239, 1e-4);
  Send("zoom.zoomIn");
  EXPECT_NEAR(level(), 3.8018, 1e-4);
  Send("zoom.zoomIn");
  EXPECT_NEAR(level(), 5.0257, 1e-4);
}

struct RefusedZoomCase {
  std::string request;
  std::string message;
};

class RefusedZoomTest : public ZoomMessageHandlerTest,
                        public testing::WithParamInterface<RefusedZoomCase> {};

// Starting from 1.5 makes any change visible. A parameter that is not a number fails with 1101 and
// writes no level.
TEST_P(RefusedZoomTest, Fails1101AndLeavesTheZoom) {
  browser_->fake_host()->set_zoom_level(LevelOf(1.5));
  EXPECT_EQ(Send(GetParam().request)->answer(),
            Failure(1101, GetParam().message));
  EXPECT_TRUE(browser_->fake_host()->set_levels().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Requests,
    RefusedZoomTest,
    testing::Values(
        RefusedZoomCase{"zoom.zoomIn:\"1\"", "Invalid parameter: \"1\""},
        RefusedZoomCase{"zoom.zoomOut:true", "Invalid parameter: true"},
        RefusedZoomCase{"zoom.zoomIn:[0.5]", "Invalid parameter: [0.5]"},
        RefusedZoomCase{"zoom.zoomIn:{}", "Invalid parameter: {}"}));

// Command names match exactly: case, a trailing space and the bare prefix all go unclaimed, which
// answers -1.
TEST_F(ZoomMessageHandlerTest, OtherNamesAreNotClaimed) {
  for (const char* request :
       {"zoom.zoomin", "zoom.zoom", "zoom.reset ", "Zoom.reset", "zoom."}) {
    EXPECT_EQ(Send(request)->answer(),
              Failure(-1, "The query has been canceled"))
        << request;
  }
  EXPECT_TRUE(browser_->fake_host()->set_levels().empty());
}

// The log line carries the parameter as well as the command name.
TEST_F(ZoomMessageHandlerTest, HandledMessageShowsTheWholeRequest) {
  Send("zoom.zoomIn:0.25");
  EXPECT_EQ(log_.Texts(),
            std::vector<std::string>{"Handled message: zoom.zoomIn:0.25"});
}

}  // namespace
