// The point under the mouse in plot units, to the digits a pixel resolves, and the function there:
// its text for known pixels, and the tool tip that follows the mouse over the real plot.
#include "point_status.h"

#include <QCoreApplication>
#include <QFrame>
#include <QTest>
#include <ostream>
#include <vector>

#include "comfort_fixture.h"

namespace demo {
namespace {

using norvex::extended;

// At the box's start size and range 10: 22 pixels per unit across, 17 up, the origin at (233, 186).
const TPlotGeometry kStart = PlotGeometry(467, 372, 10);

TEST(PixelDecimalsTest, TheFewestThatTellNeighbouringPixelsApart) {
  // The result is the smallest count of decimals whose step is no wider than a pixel: 10 pixels
  // per unit need 1, as a pixel is 0.1, but 11 need 2, as a pixel is about 0.09. The sign is
  // ignored, so -17 counts as 17, and 2^30 lies between 10^9 and 10^10, which gives 10.
  const std::pair<std::int32_t, int> Cases[] = {{1, 0},   {2, 1},    {10, 1},      {11, 2},
                                                {22, 2},  {100, 2},  {101, 3},     {1000, 3},
                                                {-17, 2}, {1001, 4}, {1 << 30, 10}};
  for (const auto& [PixelsPerUnit, Decimals] : Cases)
    EXPECT_EQ(PixelDecimals(PixelsPerUnit), Decimals) << PixelsPerUnit;
}

TEST(PixelDecimalsTest, NeighbouringPixelsShowDifferentValues) {
  // Range 1 in boxes whose half is 1, 9, 10, 11, 99, 100, 101 and 1000 pixels wide.
  for (const int Half : {1, 9, 10, 11, 99, 100, 101, 1000}) {
    // The margins take 10 pixels on each side, so at range 1 a width of 2 * Half + 20 leaves
    // exactly Half pixels per unit.
    const TPlotGeometry Geometry = PlotGeometry(2 * Half + 20, 100, 1);
    QString Previous;
    for (int X = Geometry.cx - Half; X <= Geometry.cx + Half; ++X) {
      // Only the first line, the x, is compared. No function is given, so the text has no f(x)
      // line. Previous starts empty and therefore differs from the first text.
      const QString Text = PointStatus(Geometry, QPoint(X, 50), {}).section('\n', 0, 0);
      EXPECT_NE(Text, Previous) << Half << " pixels per unit at " << X;
      Previous = Text;
    }
  }
}

struct TStatusCase {
  QPoint Pixel;
  const char* Text;
};

// GoogleTest finds PrintTo by the argument's type, so it has to stay in the namespace of
// TStatusCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const TStatusCase& Case, std::ostream* Out) {
  *Out << "(" << Case.Pixel.x() << ", " << Case.Pixel.y() << ")";
}

class PointStatusTest : public ::testing::TestWithParam<TStatusCase> {};

TEST_P(PointStatusTest, PlotUnitsToTheHundredth) {
  EXPECT_EQ(PointStatus(kStart, GetParam().Pixel, {}).toStdString(), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PointStatusTest,
    ::testing::Values(TStatusCase{{233, 186}, "x = 0.00\ny = 0.00"},
                      TStatusCase{{255, 169}, "x = 1.00\ny = 1.00"},
                      TStatusCase{{211, 203}, "x = -1.00\ny = -1.00"},
                      TStatusCase{{244, 186}, "x = 0.50\ny = 0.00"},
                      // 1 / 22 and 1 / 17, -1 / 22 and -1 / 17.
                      TStatusCase{{234, 185}, "x = 0.05\ny = 0.06"},
                      TStatusCase{{232, 187}, "x = -0.05\ny = -0.06"},
                      // The corners: -233 / 22 and 186 / 17, 233 / 22 and -185 / 17.
                      TStatusCase{{0, 0}, "x = -10.59\ny = 10.94"},
                      TStatusCase{{466, 371}, "x = 10.59\ny = -10.88"}));

TEST(PointStatusTest, WritesTheDecimalSeparatorOfTheEngine) {
  // The separator is global to the engine. It is put back before the expectation, so the other
  // tests see the old one whatever the outcome here.
  const char Separator = norvex::DecimalSeparator();
  norvex::SetDecimalSeparator(',');
  const QString Text = PointStatus(kStart, QPoint(244, 203), [](extended X) { return X; });
  norvex::SetDecimalSeparator(Separator);
  // Pixel (244, 203) is 11 / 22 across and 17 / 17 down. The coordinates are padded to the
  // decimals of their axis, while the function's value is written in the engine's own format
  // without trailing zeros, hence 0,50 beside 0,5.
  EXPECT_EQ(Text.toStdString(), "x = 0,50\ny = -1,00\nf(x) = 0,5");
}

TEST(PointStatusTest, DecimalsOfTheirOwnOnEachAxis) {
  // 1200 x 100 at range 5: (1180 / 2) / 5 = 118 across, (80 / 2) / 5 = 8 up; 1 / 118 rounds up.
  const TPlotGeometry Geometry = PlotGeometry(1200, 100, 5);
  // The origin is at (600, 50). More than 100 pixels per unit across need three decimals, while 8
  // up need just one: 59 / 118 = 0.500 and 4 / 8 = 0.5.
  EXPECT_EQ(PointStatus(Geometry, QPoint(600 + 59, 50 - 4), {}).toStdString(),
            "x = 0.500\ny = 0.5");
  // One pixel left is -1 / 118 = -0.00847, and one pixel up is 1 / 8 = 0.125, which rounds to 0.1.
  EXPECT_EQ(PointStatus(Geometry, QPoint(600 - 1, 50 - 1), {}).toStdString(),
            "x = -0.008\ny = 0.1");
  // Halves away from zero: 2 / 8 is 0.25.
  EXPECT_EQ(PointStatus(Geometry, QPoint(600, 50 + 2), {}).toStdString(), "x = 0.000\ny = -0.3");
}

TEST(PointStatusTest, TheFunctionAtTheXShownInTheEnginesFormat) {
  // Records every x at which the function is called, so the test sees the argument and the number
  // of calls, not only the text.
  std::vector<extended> Asked;
  const TFunctionAt Square = [&Asked](extended X) -> TFunctionValue {
    Asked.push_back(X);
    return X * X;
  };
  // 1 / 22 is shown as 0.05, and that is the x squared.
  EXPECT_EQ(PointStatus(kStart, QPoint(234, 185), Square).toStdString(),
            "x = 0.05\ny = 0.06\nf(x) = 0.0025");
  // Exactly one call, with the rounded x at full precision. The unrounded 1 / 22 would give about
  // 0.00207 instead of 0.0025. This check stands before the next PointStatus, which adds another x
  // to the list.
  EXPECT_EQ(Asked, std::vector<extended>{5.0L / 100});
  EXPECT_EQ(PointStatus(kStart, QPoint(233 + 3 * 22, 186), Square).toStdString(),
            "x = 3.00\ny = 0.00\nf(x) = 9");
}

// A function value is either a number or an error text. The error follows "f(x):" with no equals
// sign, and the coordinates are still shown.
TEST(PointStatusTest, TheFunctionsErrorWhereItFails) {
  const TFunctionAt Failing = [](extended) -> TFunctionValue { return "division by zero"; };
  EXPECT_EQ(PointStatus(kStart, QPoint(233, 186), Failing).toStdString(),
            "x = 0.00\ny = 0.00\nf(x): division by zero");
}

TEST(PointStatusTest, NothingWithoutPixelsPerUnit) {
  const TFunctionAt Identity = [](extended X) -> TFunctionValue { return X; };
  // One axis without pixels is enough for an empty text: at range 177 there is still 223 / 177 = 1
  // pixel across, but 176 / 177 = 0 up. At 224 both are 0.
  EXPECT_TRUE(PointStatus(PlotGeometry(467, 372, 177), QPoint(240, 180), Identity).isEmpty());
  EXPECT_TRUE(PointStatus(PlotGeometry(467, 372, 224), QPoint(240, 180), Identity).isEmpty());
  // Here the width is at fault: (30 - 20) / 2 = 5 pixels for 10 units gives 0 across.
  EXPECT_TRUE(PointStatus(PlotGeometry(30, 372, 10), QPoint(12, 180), Identity).isEmpty());
  // The last range that works at this size: 176 / 176 = 1 up and 223 / 176 = 1 across.
  EXPECT_FALSE(PointStatus(PlotGeometry(467, 372, 176), QPoint(240, 180), Identity).isEmpty());
}

}  // namespace
}  // namespace demo

namespace demo::testing {
namespace {

// Starts on the function page, as the paint box has to be visible to get the mouse and show a tip.
class PlotToolTipTest : public ComfortTest {
 protected:
  void SetUp() override {
    ComfortTest::SetUp();
    ShowFunctionPage();
  }
};

TEST_F(PlotToolTipTest, FollowsTheMouseOverThePlot) {
  MoveMouseOverPlot(QPoint(255, 169));
  EXPECT_EQ(ToolTipText(), "x = 1.00\ny = 1.00");
  MoveMouseOverPlot(QPoint(244, 186));
  EXPECT_EQ(ToolTipText(), "x = 0.50\ny = 0.00");
  MoveMouseOverPlot(QPoint(0, 0));
  EXPECT_EQ(ToolTipText(), "x = -10.59\ny = 10.94");
}

TEST_F(PlotToolTipTest, TakesTheScalesOfTheCurrentPaint) {
  MoveMouseOverPlot(QPoint(244, 186));
  // A press zooms out under the mouse: 223 / 11 = 20 pixels across, so 11 pixels are 0.55.
  QTest::mouseClick(Window->pbfunction, Qt::LeftButton, {}, QPoint(244, 186));
  // The mouse has not moved since the press, so the tip has to be renewed by the change of range
  // itself. Otherwise it would still show 0.50 from the old scale.
  EXPECT_EQ(ToolTipText(), "x = 0.55\ny = 0.00");
  MoveMouseOverPlot(QPoint(244, 170));  // 176 / 11 = 16 up
  EXPECT_EQ(ToolTipText(), "x = 0.55\ny = 1.00");
  TurnWheel(-120);  // back to range 10, at the wheel's pixel (100, 100): -133 / 22 and 86 / 17
  EXPECT_EQ(ToolTipText(), "x = -6.05\ny = 5.06");
}

TEST_F(PlotToolTipTest, MovesWithTheOriginWhenTheWindowGrows) {
  // The box grows to 567 x 432, so half of it without margins is 273 x 206 pixels. At range 10
  // that gives the scales below, and adding the margin of 10 gives the origin.
  Window->resize(492 + 100, 450 + 60);
  QCoreApplication::processEvents();
  // Origin (283, 216), 27 pixels across and 20 up per unit.
  MoveMouseOverPlot(QPoint(283 + 27, 216 - 40));
  EXPECT_EQ(ToolTipText(), "x = 1.00\ny = 2.00");
}

TEST_F(PlotToolTipTest, NoneWhileAnAxisHasNoPixelsPerUnit) {
  SetRange(177);  // 176 / 177 = 0 pixels up
  MoveMouseOverPlot(QPoint(240, 180));
  EXPECT_TRUE(ToolTipGoes());
  SetRange(176);  // a pixel a unit: whole numbers
  MoveMouseOverPlot(QPoint(240, 181));
  // The origin stays at (233, 186), so the mouse is 7 pixels right of it and 5 above. With one
  // pixel per unit no decimals are shown.
  EXPECT_EQ(ToolTipText(), "x = 7\ny = 5");
}

TEST_F(PlotToolTipTest, ThePlottedFunctionAtTheX) {
  Paint("x^2");
  MoveMouseOverPlot(QPoint(233 + 33, 186));  // 33 / 22 = 1.5
  EXPECT_EQ(ToolTipText(), "x = 1.50\ny = 0.00\nf(x) = 2.25");
  Paint("1/x");
  // Column 233 is x = 0, where 1/x fails. The tip then carries the engine's message, and the next
  // move to x = -2 must bring a value back.
  MoveMouseOverPlot(QPoint(233, 100));
  EXPECT_EQ(ToolTipText(), "x = 0.00\ny = 5.06\nf(x): division by zero");
  MoveMouseOverPlot(QPoint(233 - 44, 100));
  EXPECT_EQ(ToolTipText(), "x = -2.00\ny = 5.06\nf(x) = -0.5");
}

TEST_F(PlotToolTipTest, NothingOfTheFunctionAfterAFaultyOne) {
  Paint("x");
  TMessageBoxCloser Closer;
  Paint("x + foo");
  // The faulty text drops the tree of the earlier "x". The tip must then show the coordinates
  // alone, not the value of a function that is no longer plotted.
  ASSERT_EQ(PlotTree, nullptr);
  MoveMouseOverPlot(QPoint(244, 186));
  EXPECT_EQ(ToolTipText(), "x = 0.50\ny = 0.00");
}

TEST_F(PlotToolTipTest, GoesWhenTheMouseLeavesThePlot) {
  MoveMouseOverPlot(QPoint(255, 169));
  // Makes sure that a tip was there first; without one, its going away would prove nothing.
  ASSERT_FALSE(ToolTipText().isEmpty());
  MoveMouseOver(Window->Panel1, QPoint(200, 2));
  EXPECT_TRUE(ToolTipGoes());
}

}  // namespace
}  // namespace demo::testing
