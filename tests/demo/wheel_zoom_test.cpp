// The mouse wheel over the plot: whole steps out of the angle deltas, and each step a press.
#include "wheel_zoom.h"

#include <climits>
#include <ostream>
#include <vector>

#include "comfort_fixture.h"

namespace demo {
namespace {

// Steps has one entry for each entry of Deltas. One TWheelSteps takes the whole row, so what is
// left of a delta counts towards the next.
struct TWheelCase {
  const char* Name;
  std::vector<int> Deltas;
  bool Inverted;
  std::vector<int> Steps;  // after each delta
};

void PrintTo(const TWheelCase& Case, std::ostream* Out) { *Out << Case.Name; }

class WheelStepsTest : public ::testing::TestWithParam<TWheelCase> {};

// A step is 120 units of angle, and the signed rest is kept. In "parts toward", -100 gives no
// step, -30 makes it -130, which is one step with -10 left, and another -100 makes only -110.
// Turning round doesn't discard the rest: 100 - 130 leaves -30, and -100 more completes a step.
TEST_P(WheelStepsTest, OneStepPerNotchOfAngle) {
  const TWheelCase& Case = GetParam();
  TWheelSteps Wheel;
  std::vector<int> Steps;
  for (const int Delta : Case.Deltas) Steps.push_back(Wheel.Add(Delta, Case.Inverted));
  EXPECT_EQ(Steps, Case.Steps);
}

// The INT_MIN rows guard against overflow: its negation doesn't fit an int, and neither would a
// sum with a negative rest.
INSTANTIATE_TEST_SUITE_P(
    Cases, WheelStepsTest,
    ::testing::Values(
        TWheelCase{"notches", {120, 120, -120}, false, {1, 1, -1}},
        TWheelCase{"several notches at once", {360, -240}, false, {3, -2}},
        // High-resolution wheels: parts of a notch add up, whichever way they come.
        TWheelCase{"eighths", {15, 15, 15, 15, 15, 15, 15, 15}, false, {0, 0, 0, 0, 0, 0, 0, 1}},
        TWheelCase{"parts toward", {-100, -30, -100}, false, {0, -1, 0}},
        TWheelCase{"the rest carries over", {200, 40}, false, {1, 1}},
        TWheelCase{"back and forth", {100, -100, 100, -100}, false, {0, 0, 0, 0}},
        TWheelCase{"turning round", {100, -130, -100}, false, {0, 0, -1}},
        TWheelCase{"sideways only", {0, 0}, false, {0, 0}},
        // Natural scrolling reports the wheel the other way round; the zoom follows the wheel.
        TWheelCase{"inverted", {120, -240, 60, 60}, true, {-1, 2, 0, -1}},
        TWheelCase{"largest deltas", {INT_MAX, INT_MIN}, false, {INT_MAX / 120, INT_MIN / 120}},
        TWheelCase{"smallest inverted", {INT_MIN}, true, {-(INT_MIN / 120)}}));

// The sign goes into the button and Count stays positive. For 0 steps only the count matters, as
// nothing is pressed.
TEST(WheelPressesTest, AwayIsALeftPressTowardARightOne) {
  const TWheelPresses Away = WheelPresses(3);
  EXPECT_EQ(Away.Button, Qt::LeftButton);
  EXPECT_EQ(Away.Count, 3);
  const TWheelPresses Toward = WheelPresses(-2);
  EXPECT_EQ(Toward.Button, Qt::RightButton);
  EXPECT_EQ(Toward.Count, 2);
  EXPECT_EQ(WheelPresses(0).Count, 0);
}

}  // namespace
}  // namespace demo

namespace demo::testing {
namespace {

class PlotWheelTest : public ComfortTest {
 protected:
  void SetUp() override {
    ComfortTest::SetUp();
    ShowFunctionPage();
  }
};

// 360 is three notches in one event, which must count as three separate presses: 11 becomes 14,
// with three repaints on top of the first.
TEST_F(PlotWheelTest, AStepAwayZoomsOutAsALeftPress) {
  TPaintCounter Paints(Window->pbfunction);
  TurnWheel(120);
  EXPECT_EQ(Window->Range(), 11);
  TurnWheel(360);
  EXPECT_EQ(Window->Range(), 14);
  EXPECT_EQ(Paints.Count, 4);  // every step repaints, as every press does
}

TEST_F(PlotWheelTest, AStepTowardZoomsInAsARightPress) {
  TPaintCounter Paints(Window->pbfunction);
  TurnWheel(-120);
  TurnWheel(-240);
  EXPECT_EQ(Window->Range(), 7);
  EXPECT_EQ(Paints.Count, 3);
}

TEST_F(PlotWheelTest, HighResolutionDeltasZoomOncePerNotch) {
  TPaintCounter Paints(Window->pbfunction);
  // Three quarters of a notch come to 90 units, so nothing may zoom or repaint until the fourth
  // makes 120.
  for (int Part = 1; Part < 4; ++Part) TurnWheel(30);
  EXPECT_EQ(Window->Range(), 10);
  EXPECT_EQ(Paints.Count, 0);
  TurnWheel(30);
  EXPECT_EQ(Window->Range(), 11);
  TurnWheel(-60);
  TurnWheel(-60);
  EXPECT_EQ(Window->Range(), 10);
  EXPECT_EQ(Paints.Count, 2);
}

TEST_F(PlotWheelTest, AtRangeOneAStepTowardStaysAndStillRepaints) {
  SetRange(1);
  // Created after SetRange, so that the repaints on the way down to range 1 aren't counted.
  TPaintCounter Paints(Window->pbfunction);
  TurnWheel(-120);
  EXPECT_EQ(Window->Range(), 1);
  EXPECT_EQ(Paints.Count, 1);
}

TEST_F(PlotWheelTest, InvertedDeltasFollowTheWheel) {
  TurnWheel(-120, true);  // the wheel turned away, reported the other way round
  EXPECT_EQ(Window->Range(), 11);
}

TEST_F(PlotWheelTest, SidewaysWheelDoesNothing) {
  TPaintCounter Paints(Window->pbfunction);
  TurnWheelSideways(120);
  TurnWheelSideways(-240);
  EXPECT_EQ(Window->Range(), 10);
  EXPECT_EQ(Paints.Count, 0);
}

TEST_F(PlotWheelTest, AZoomedPlotIsTheOneAPressDraws) {
  Paint("sin(x)*x");
  TurnWheel(120);
  const QImage ByWheel = PlotOnScreen();
  // Back to 10 and out to 11 again, so the same range is now drawn by a press and the two pictures
  // can be compared pixel by pixel.
  Window->pbfunctionMouseDown(Qt::RightButton);
  Window->pbfunctionMouseDown(Qt::LeftButton);
  EXPECT_EQ(Window->Range(), 11);
  EXPECT_EQ(PlotOnScreen(), ByWheel);
  // Two plots without a graph would be equal as well, so the curve has to be there.
  EXPECT_GT(CountPixels(ByWheel, ByWheel.rect(), kBlue), 0);
}

}  // namespace
}  // namespace demo::testing
