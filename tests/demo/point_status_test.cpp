// The point under the mouse in plot units: its text for known pixels, and the tool tip that
// follows the mouse over the real plot.
#include "point_status.h"

#include <QCoreApplication>
#include <QFrame>
#include <QTest>
#include <ostream>

#include "comfort_fixture.h"

namespace demo {
namespace {

// At the box's start size and range 10: 22 pixels per unit across, 17 up, the origin at (233, 186).
const TPlotGeometry kStart = PlotGeometry(467, 372, 10);

struct TStatusCase {
  QPoint Pixel;
  const char* Text;
};

void PrintTo(const TStatusCase& Case, std::ostream* Out) {
  *Out << "(" << Case.Pixel.x() << ", " << Case.Pixel.y() << ")";
}

class PointStatusTest : public ::testing::TestWithParam<TStatusCase> {};

TEST_P(PointStatusTest, PlotUnitsInTheEnginesFormat) {
  EXPECT_EQ(PointStatus(kStart, GetParam().Pixel).toStdString(), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PointStatusTest,
    ::testing::Values(TStatusCase{{233, 186}, "x = 0\ny = 0"},
                      TStatusCase{{255, 169}, "x = 1\ny = 1"},
                      TStatusCase{{211, 203}, "x = -1\ny = -1"},
                      TStatusCase{{244, 186}, "x = 0.5\ny = 0"},
                      // Fifteen significant digits: 1 / 22 and 1 / 17.
                      TStatusCase{{234, 185}, "x = 0.0454545454545455\ny = 0.0588235294117647"},
                      // The corners: -233 / 22 and 186 / 17, 233 / 22 and -185 / 17.
                      TStatusCase{{0, 0}, "x = -10.5909090909091\ny = 10.9411764705882"},
                      TStatusCase{{466, 371}, "x = 10.5909090909091\ny = -10.8823529411765"}));

TEST(PointStatusTest, WritesTheDecimalSeparatorOfTheEngine) {
  const char Separator = norvex::DecimalSeparator();
  norvex::SetDecimalSeparator(',');
  const QString Text = PointStatus(kStart, QPoint(244, 203));
  norvex::SetDecimalSeparator(Separator);
  EXPECT_EQ(Text.toStdString(), "x = 0,5\ny = -1");
}

TEST(PointStatusTest, ScalesOfTheirOwnOnEachAxis) {
  // 1200 x 1000 at range 25: (1180 / 2) / 25 = 23 across, (980 / 2) / 25 = 19 up.
  const TPlotGeometry Geometry = PlotGeometry(1200, 1000, 25);
  EXPECT_EQ(PointStatus(Geometry, QPoint(600 + 46, 500 - 57)).toStdString(), "x = 2\ny = 3");
}

TEST(PointStatusTest, NothingWithoutPixelsPerUnit) {
  EXPECT_TRUE(PointStatus(PlotGeometry(467, 372, 177), QPoint(240, 180)).isEmpty());  // ppy 0
  EXPECT_TRUE(PointStatus(PlotGeometry(467, 372, 224), QPoint(240, 180)).isEmpty());  // both 0
  EXPECT_TRUE(PointStatus(PlotGeometry(30, 372, 10), QPoint(12, 180)).isEmpty());     // ppx 0
  EXPECT_FALSE(PointStatus(PlotGeometry(467, 372, 176), QPoint(240, 180)).isEmpty());
}

}  // namespace
}  // namespace demo

namespace demo::testing {
namespace {

class PlotToolTipTest : public ComfortTest {
 protected:
  void SetUp() override {
    ComfortTest::SetUp();
    ShowFunctionPage();
  }
};

TEST_F(PlotToolTipTest, FollowsTheMouseOverThePlot) {
  MoveMouseOverPlot(QPoint(255, 169));
  EXPECT_EQ(ToolTipText(), "x = 1\ny = 1");
  MoveMouseOverPlot(QPoint(244, 186));
  EXPECT_EQ(ToolTipText(), "x = 0.5\ny = 0");
  MoveMouseOverPlot(QPoint(0, 0));
  EXPECT_EQ(ToolTipText(), "x = -10.5909090909091\ny = 10.9411764705882");
}

TEST_F(PlotToolTipTest, TakesTheScalesOfTheCurrentPaint) {
  MoveMouseOverPlot(QPoint(244, 186));
  // A press zooms out under the mouse: 223 / 11 = 20 pixels across, so 11 pixels are 0.55.
  QTest::mouseClick(Window->pbfunction, Qt::LeftButton, {}, QPoint(244, 186));
  EXPECT_EQ(ToolTipText(), "x = 0.55\ny = 0");
  MoveMouseOverPlot(QPoint(244, 170));  // 176 / 11 = 16 up
  EXPECT_EQ(ToolTipText(), "x = 0.55\ny = 1");
  TurnWheel(-120);  // back to range 10, at the wheel's pixel (100, 100): -133 / 22 and 86 / 17
  EXPECT_EQ(ToolTipText(), "x = -6.04545454545455\ny = 5.05882352941176");
}

TEST_F(PlotToolTipTest, MovesWithTheOriginWhenTheWindowGrows) {
  Window->resize(492 + 100, 450 + 60);
  QCoreApplication::processEvents();
  // Origin (283, 216), 27 pixels across and 20 up per unit.
  MoveMouseOverPlot(QPoint(283 + 27, 216 - 40));
  EXPECT_EQ(ToolTipText(), "x = 1\ny = 2");
}

TEST_F(PlotToolTipTest, NoneWhileAnAxisHasNoPixelsPerUnit) {
  SetRange(177);  // 176 / 177 = 0 pixels up
  MoveMouseOverPlot(QPoint(240, 180));
  EXPECT_TRUE(ToolTipGoes());
  SetRange(176);
  MoveMouseOverPlot(QPoint(240, 181));
  EXPECT_EQ(ToolTipText(), "x = 7\ny = 5");
}

TEST_F(PlotToolTipTest, GoesWhenTheMouseLeavesThePlot) {
  MoveMouseOverPlot(QPoint(255, 169));
  ASSERT_FALSE(ToolTipText().isEmpty());
  MoveMouseOver(Window->Panel1, QPoint(200, 2));
  EXPECT_TRUE(ToolTipGoes());
}

}  // namespace
}  // namespace demo::testing
