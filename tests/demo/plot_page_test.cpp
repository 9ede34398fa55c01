// The "Function" page rendered headless: the pixels of the paint box after real presses.
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QRegion>
#include <QTest>
#include <ostream>
#include <vector>

#include "axis_label_checks.h"
#include "paintbox.h"
#include "plot_geometry.h"
#include "window_fixture.h"

namespace demo::testing {
namespace {

class PlotPageTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ShowFunctionPage();
  }

  // Presses until the range is Range: left presses widen it, right ones narrow it.
  void SetRange(int Range) {
    while (Window->Range() < Range) PressPlot(Qt::LeftButton);
    while (Window->Range() > Range) PressPlot(Qt::RightButton);
  }

  QRect XLabelBox(const TPlotGeometry& G, int K) const {
    return LabelBox(G, K, TAxis::X, Metrics());
  }
  QRect YLabelBox(const TPlotGeometry& G, int K) const {
    return LabelBox(G, K, TAxis::Y, Metrics());
  }

  QFontMetrics Metrics() const { return QFontMetrics(Window->pbfunction->font()); }
  TPlotGeometry Geometry() const {
    return PlotGeometry(Window->pbfunction->width(), Window->pbfunction->height(), Window->Range());
  }
};

TEST_F(PlotPageTest, AxesRunBetweenTheMarginsWithoutTheirEndPoints) {
  const QImage Image = Plot();
  ASSERT_EQ(Image.size(), QSize(467, 372));
  EXPECT_EQ(Rgb(Image, 0, 0), kWhite);
  EXPECT_EQ(Rgb(Image, 466, 371), kWhite);
  EXPECT_EQ(Rgb(Image, 9, 186), kWhite);
  for (int X = 10; X <= 456; ++X) EXPECT_EQ(Rgb(Image, X, 186), kBlack) << X;
  EXPECT_NE(Rgb(Image, 457, 186), kBlack);
  EXPECT_EQ(Rgb(Image, 233, 9), kWhite);
  for (int Y = 10; Y <= 361; ++Y) EXPECT_EQ(Rgb(Image, 233, Y), kBlack) << Y;
  EXPECT_NE(Rgb(Image, 233, 362), kBlack);
}

TEST_F(PlotPageTest, TicksAndLabelsAtEveryUnitButZero) {
  const QImage Image = Plot();
  // 22 pixels per unit across, 17 up, the origin at (233, 186).
  for (int K = -10; K <= 10; ++K) {
    SCOPED_TRACE(K);
    if (K == 0) continue;
    const int X = 233 + 22 * K;
    const int Y = 186 - 17 * K;
    for (int D = -2; D <= 1; ++D) {  // from 2 above to 2 below, the last one left out
      EXPECT_EQ(Rgb(Image, X, 186 + D), kBlack);
      EXPECT_EQ(Rgb(Image, 233 - D, Y), kBlack);  // from 2 right to 2 left
    }
    EXPECT_NE(Rgb(Image, X, 183), kBlack);
    EXPECT_NE(Rgb(Image, 236, Y), kBlack);
    EXPECT_NE(Rgb(Image, 231, Y), kBlack);  // the tick's end point
    EXPECT_GT(CountInk(Image, XLabelBox(Geometry(), K)), 0);
    EXPECT_GT(CountInk(Image, YLabelBox(Geometry(), K)), 0);
  }
  // Nothing labels the origin: under it there is only the y axis.
  QRect UnderOrigin = XLabelBox(Geometry(), 0);
  EXPECT_EQ(CountInk(Image, UnderOrigin), CountPixels(Image, UnderOrigin, kBlack));
  EXPECT_EQ(CountPixels(Image, UnderOrigin, kBlack), UnderOrigin.height());
}

TEST_F(PlotPageTest, BeforeTheFirstPaintOnlyTheAxesShow) {
  EXPECT_EQ(CountPixels(PlotOnScreen(), QRect(0, 0, 467, 372), kBlue), 0);
  EXPECT_EQ(CountPixels(Plot(), QRect(0, 0, 467, 372), kBlue), 0);
  EXPECT_EQ(PlotTree, nullptr);
}

TEST_F(PlotPageTest, TheIdentityRunsThroughItsPixels) {
  TPaintCounter Paints(Window->pbfunction);
  Paint("x");
  EXPECT_GE(Paints.Count, 1);  // repainted at once
  const QImage Image = PlotOnScreen();
  EXPECT_EQ(Rgb(Image, 255, 169), kBlue);  // x = 1
  EXPECT_EQ(Rgb(Image, 233, 186), kBlue);  // the origin
  EXPECT_EQ(Rgb(Image, 211, 203), kBlue);  // x = -1
  EXPECT_NE(PlotTree, nullptr);
}

TEST_F(PlotPageTest, SquareRootStartsAtTheOrigin) {
  Paint("sqrt(x)");
  const QImage Image = Plot();
  EXPECT_EQ(CountPixels(Image, QRect(0, 0, 233, 372), kBlue), 0);
  EXPECT_EQ(Rgb(Image, 233, 186), kBlue);
  EXPECT_EQ(Rgb(Image, 233 + 4 * 22, 186 - 2 * 17), kBlue);  // sqrt 4 = 2
}

TEST_F(PlotPageTest, ReciprocalBranchesAreNotJoined) {
  Paint("1/x");
  const QImage Image = Plot();
  EXPECT_EQ(Rgb(Image, 255, 169), kBlue);  // 1/1
  EXPECT_EQ(Rgb(Image, 211, 203), kBlue);  // 1/-1
  // A line joining x = -0.01 (far below) to x = 0.01 (far above) would run down the columns
  // 232 and 233 through the whole box; the branches reach them only beyond its top or bottom.
  EXPECT_EQ(CountPixels(Image, QRect(231, 20, 3, 330), kBlue), 0);
}

TEST_F(PlotPageTest, FunctionFarOutsideTheBoxLeavesNoBlue) {
  Paint("10^12+x");
  EXPECT_NE(PlotTree, nullptr);
  EXPECT_EQ(CountPixels(Plot(), QRect(0, 0, 467, 372), kBlue), 0);
}

TEST_F(PlotPageTest, SteepLineWithFarEndsIsDrawnWhereItRuns) {
  // Rises through the x axis at x = 1 by 10^15 per unit: the samples next to x = 1 lie some 10^14
  // pixels away, yet the line must cover the column of x = 1 from top to bottom.
  Paint("10^15*(x-1)");
  const QImage Image = Plot();
  for (int Y = 0; Y < 372; ++Y) EXPECT_GT(CountPixels(Image, QRect(254, Y, 2, 1), kBlue), 0) << Y;
  EXPECT_EQ(CountPixels(Image, QRect(0, 0, 253, 372), kBlue), 0);
  EXPECT_EQ(CountPixels(Image, QRect(257, 0, 210, 372), kBlue), 0);
}

TEST_F(PlotPageTest, PressesZoomAndEveryPressRepaints) {
  TPaintCounter Paints(Window->pbfunction);
  PressPlot(Qt::LeftButton);
  EXPECT_EQ(Window->Range(), 11);
  PressPlot(Qt::RightButton);
  PressPlot(Qt::MiddleButton);
  EXPECT_EQ(Window->Range(), 9);
  EXPECT_EQ(Paints.Count, 3);
}

TEST_F(PlotPageTest, DoubleClickCountsTwoPresses) {
  DoubleClickPlot();
  EXPECT_EQ(Window->Range(), 12);
}

TEST_F(PlotPageTest, AtRangeOneARightPressStaysAndStillRepaints) {
  SetRange(1);
  TPaintCounter Paints(Window->pbfunction);
  PressPlot(Qt::RightButton);
  EXPECT_EQ(Window->Range(), 1);
  EXPECT_EQ(Paints.Count, 1);

  // Only -1 and 1 are labelled, at the ends of the axes.
  const QImage Image = PlotOnScreen();
  const TPlotGeometry G = Geometry();
  const QRect Band(0, G.cy + 2, G.W, Metrics().height());
  const QRect Left = XLabelBox(G, -1);
  const QRect Right = XLabelBox(G, 1);
  EXPECT_GT(CountInk(Image, Left), 0);
  EXPECT_GT(CountInk(Image, Right), 0);
  const int AxisInBand = CountPixels(Image, QRect(G.cx, Band.top(), 1, Band.height()), kBlack);
  EXPECT_EQ(CountInk(Image, Band), CountInk(Image, Left) + CountInk(Image, Right) + AxisInBand);
}

TEST_F(PlotPageTest, RangeOfTwentyFiveLabelsTheEvenValues) {
  // Wide enough that neighbouring labels don't overlap.
  Window->resize(1200, 1000);
  QCoreApplication::processEvents();
  SetRange(25);
  const QImage Image = Plot();
  const TPlotGeometry G = Geometry();
  ASSERT_GE(G.ppx, Metrics().horizontalAdvance("-24"));
  ASSERT_GE(G.ppy, Metrics().height());
  for (int K = -25; K <= 25; ++K) {
    SCOPED_TRACE(K);
    const bool Labelled = K != 0 && K % 2 == 0;
    const QRect Below = XLabelBox(G, K);
    const QRect Beside = YLabelBox(G, K);
    // The y axis runs through the box under the origin, the x axis through the one beside it.
    const int Axis = K == 0 ? Below.height() : 0;
    EXPECT_EQ(CountInk(Image, Below) > Axis, Labelled);
    EXPECT_EQ(CountInk(Image, Beside) > (K == 0 ? Beside.width() : 0), Labelled);
  }
}

TEST_F(PlotPageTest, FaultyFunctionAfterAGoodOne) {
  Paint("x");
  TMessageBoxCloser Closer;
  Paint("x + foo");
  EXPECT_EQ(Closer.Texts, QStringList{"(ERROR) unknown identifier"});
  EXPECT_EQ(Window->focusWidget(), Window->efunction);
  EXPECT_EQ(Window->efunction->selectedText(), "foo");
  EXPECT_EQ(PlotTree, nullptr);
  // The old graph stays on screen until the next paint, which shows the axes alone.
  EXPECT_EQ(Rgb(PlotOnScreen(), 255, 169), kBlue);
  Window->pbfunction->repaint();
  EXPECT_EQ(CountPixels(PlotOnScreen(), QRect(0, 0, 467, 372), kBlue), 0);
  EXPECT_EQ(Rgb(PlotOnScreen(), 255, 186), kBlack);
}

TEST_F(PlotPageTest, EnterInTheEditBoxPaints) {
  Type(Window->efunction, "x");
  QTest::keyClick(Window->efunction, Qt::Key_Return);
  EXPECT_EQ(Rgb(PlotOnScreen(), 255, 169), kBlue);
}

TEST_F(PlotPageTest, ResizingMovesTheOrigin) {
  Window->resize(492 + 100, 450 + 60);
  QCoreApplication::processEvents();
  const QImage Image = Plot();
  ASSERT_EQ(Image.size(), QSize(567, 432));
  // (567 - 20) / 2 + 10 and (432 - 20) / 2 + 10.
  EXPECT_EQ(Rgb(Image, 283, 216), kBlack);
  EXPECT_EQ(Rgb(Image, 556, 216), kBlack);
  EXPECT_NE(Rgb(Image, 557, 216), kBlack);
  EXPECT_EQ(Rgb(Image, 283, 421), kBlack);
  EXPECT_NE(Rgb(Image, 100, 186), kBlack);
  // 27 pixels per unit across, 20 up.
  EXPECT_EQ(Rgb(Image, 283 + 27, 214), kBlack);
  EXPECT_EQ(Rgb(Image, 282, 216 - 20), kBlack);
  EXPECT_NE(Rgb(Image, 281, 216 - 20), kBlack);
}

struct TLabelPixelsCase {
  int Range;
  int Points;  // of the plot's font; 0 for the application's
};

void PrintTo(const TLabelPixelsCase& Case, std::ostream* Out) {
  *Out << "range " << Case.Range;
  if (Case.Points > 0) *Out << " at " << Case.Points << " points";
}

class AxisLabelPixelsTest : public PlotPageTest,
                            public ::testing::WithParamInterface<TLabelPixelsCase> {
 protected:
  void SetUp() override {
    PlotPageTest::SetUp();
    if (GetParam().Points > 0) {
      QFont Font = Window->pbfunction->font();
      Font.setPointSize(GetParam().Points);
      Window->pbfunction->setFont(Font);
    }
    SetRange(GetParam().Range);
  }

  // Whether Image shows Text in Box as the text drawn alone on white, apart from the pixels of
  // Covered.
  bool ShowsText(const QImage& Image, const QRect& Box, const QString& Text,
                 const QRegion& Covered) const {
    QImage Alone(Box.size(), Image.format());
    Alone.fill(Qt::white);
    QPainter Painter(&Alone);
    Painter.setFont(Window->pbfunction->font());
    Painter.setPen(Window->pbfunction->palette().color(QPalette::WindowText));
    Painter.drawText(0, Metrics().ascent(), Text);
    Painter.end();
    for (int Y = 0; Y < Box.height(); ++Y)
      for (int X = 0; X < Box.width(); ++X) {
        const QPoint Pixel = Box.topLeft() + QPoint(X, Y);
        if (!Image.rect().contains(Pixel) || Covered.contains(Pixel)) continue;
        if (Rgb(Image, Pixel.x(), Pixel.y()) != Rgb(Alone, X, Y)) return false;
      }
    return true;
  }
};

// Every labelled value's tick by the plot's rule: from 2 above the x axis to 2 below, from 2
// right of the y axis to 2 left, the last pixel left out.
std::vector<QRect> Ticks(const TPlotGeometry& G, int Range) {
  std::vector<QRect> Ticks;
  for (const int K : LabelledValues(Range)) {
    Ticks.push_back(QRect(G.cx + K * G.ppx, G.cy - 2, 1, 4));
    Ticks.push_back(QRect(G.cx - 1, G.cy - K * G.ppy, 4, 1));
  }
  return Ticks;
}

TEST_P(AxisLabelPixelsTest, TextsApartAndATickAtEveryLabelledValue) {
  const QImage Image = Plot();
  const TPlotGeometry G = Geometry();
  QRegion Lines = QRegion(10, G.cy, G.W - 20, 1) + QRegion(G.cx, 10, 1, G.H - 20);
  for (const QRect& Tick : Ticks(G, GetParam().Range)) {
    EXPECT_EQ(CountPixels(Image, Tick, kBlack), 4) << "tick at " << Tick.x() << ", " << Tick.y();
    Lines += Tick;
  }
  QRegion Texts;
  std::vector<QRect> Across;
  for (const TAxis Axis : {TAxis::X, TAxis::Y}) {
    SCOPED_TRACE(Axis == TAxis::X ? "x axis" : "y axis");
    std::vector<TLabelBox> Labels = LabelBoxes(G, GetParam().Range, Axis, Metrics());
    for (TLabelBox& Label : Labels) {
      Label.Drawn = ShowsText(Image, Label.Box, QString::number(Label.Value), Lines);
      if (!Label.Drawn) continue;
      // Nor do the texts of one axis run into those of the other.
      for (const QRect& Other : Across)
        EXPECT_FALSE(Label.Box.intersects(Other)) << Label.Value << " on both axes";
      if (Axis == TAxis::X) Across.push_back(Label.Box);
      Texts += Label.Box;
    }
    ExpectThinnedLabels(Labels, GetParam().Range, Axis, Metrics());
  }
  // Nothing else is drawn.
  int Strays = 0;
  for (int Y = 0; Y < Image.height(); ++Y)
    for (int X = 0; X < Image.width(); ++X)
      if (Rgb(Image, X, Y) != kWhite && !Lines.contains(QPoint(X, Y)) &&
          !Texts.contains(QPoint(X, Y)))
        ++Strays;
  EXPECT_EQ(Strays, 0);
}

INSTANTIATE_TEST_SUITE_P(Ranges, AxisLabelPixelsTest,
                         ::testing::Values(TLabelPixelsCase{12, 0}, TLabelPixelsCase{25, 0},
                                           TLabelPixelsCase{100, 0}, TLabelPixelsCase{25, 16}));

}  // namespace
}  // namespace demo::testing
