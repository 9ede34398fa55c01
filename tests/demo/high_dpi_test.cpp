// The window on a screen of device pixel ratio 2 (run with QT_SCALE_FACTOR=2): laid out and
// plotted in logical pixels, every logical pixel of a line two by two device pixels, texts drawn
// at the full resolution.
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <optional>
#include <ostream>
#include <vector>

#include "comfort_fixture.h"
#include "plot_geometry.h"

namespace demo::testing {
namespace {

// Judges the plot by blocks: a logical pixel counts as drawn right when its device pixels share
// one colour. BlockColour gives that colour, or nothing for a mixed block; tests with fixed
// coordinates compare it with known colours, and the render tests with a second painting of the
// same widget at ratio 1. Those leave out the label areas, where glyphs may differ, while the text
// test looks for mixed blocks as proof of sharpness. Label boxes follow the window's current
// range, so a test sets the range first.
constexpr int kRatio = 2;

class HighDpiTest : public ComfortTest {
 protected:
  void SetUp() override {
    ComfortTest::SetUp();
    // A fatal failure here leaves SetUp at once and keeps the test body from running, so a wrong
    // scale factor shows as this one message.
    ASSERT_EQ(Window->devicePixelRatio(), kRatio) << "needs QT_SCALE_FACTOR=2";
    ShowFunctionPage();
  }

  // The same box painted at device pixel ratio 1, as on an ordinary screen.
  QImage LogicalPlot() const {
    // Sized in logical pixels, so its pixel (X, Y) stands against the block at (2X, 2Y) of the
    // fine image.
    QImage Image(Window->pbfunction->size(), QImage::Format_RGB32);
    Image.setDevicePixelRatio(1);
    Window->pbfunction->render(&Image);
    return Image;
  }

  // The boxes of the axes' labels, with room for the glyphs to differ between the resolutions.
  std::vector<QRect> LabelBoxes() const {
    const TPlotGeometry G = PlotGeometry(467, 372, Window->Range());
    const QFontMetrics Metrics(Window->pbfunction->font());
    std::vector<QRect> Boxes;
    // Takes in labels whose text is thinned out too; their boxes merely exclude a little more.
    for (const int K : LabelledValues(Window->Range())) {
      const int Width = Metrics.horizontalAdvance(QString::number(K));
      const int X = G.cx + K * G.ppx;
      const int Y = G.cy - K * G.ppy;
      Boxes.push_back(QRect(X - Width / 2, G.cy + 2, Width, Metrics.height()));
      Boxes.push_back(QRect(G.cx + 4, Y - Metrics.height() / 2, Width, Metrics.height()));
    }
    // Widening moves the top of the x labels from cy + 2 to cy, so parts of the axis itself go
    // uncompared there.
    for (QRect& Box : Boxes) Box.adjust(-2, -2, 2, 2);
    return Boxes;
  }
};

// The colour of the device pixels of a logical pixel, or none when they differ.
std::optional<QRgb> BlockColour(const QImage& Fine, int X, int Y) {
  // Pixel (255, 186) covers device columns 510 and 511 and rows 372 and 373.
  const QRgb Colour = Rgb(Fine, kRatio * X, kRatio * Y);
  for (int Dy = 0; Dy < kRatio; ++Dy)
    for (int Dx = 0; Dx < kRatio; ++Dx)
      if (Rgb(Fine, kRatio * X + Dx, kRatio * Y + Dy) != Colour) return std::nullopt;
  return Colour;
}

bool InAny(const std::vector<QRect>& Boxes, int X, int Y) {
  for (const QRect& Box : Boxes)
    if (Box.contains(X, Y)) return true;
  return false;
}

TEST_F(HighDpiTest, TheWindowKeepsItsLogicalLayoutAtTwiceTheResolution) {
  EXPECT_EQ(Window->size(), QSize(492, 450));
  EXPECT_EQ(Window->pbfunction->geometry(), QRect(0, 33, 467, 372));
  // Computed rather than written out, because the box gives way to a caption that a wider font
  // makes longer.
  EXPECT_EQ(Window->efunction->geometry(), FunctionEditRect(*Window));
  const QImage Shot = Window->grab().toImage();
  EXPECT_EQ(Shot.size(), QSize(984, 900));
  EXPECT_EQ(Shot.devicePixelRatio(), kRatio);
}

TEST_F(HighDpiTest, AxesAndTicksAtTheirLogicalPixels) {
  const QImage Fine = Plot();
  ASSERT_EQ(Fine.size(), QSize(934, 744));
  for (int X = 10; X <= 456; ++X) EXPECT_EQ(BlockColour(Fine, X, 186), kBlack) << X;
  EXPECT_EQ(BlockColour(Fine, 9, 186), kWhite);
  EXPECT_EQ(BlockColour(Fine, 457, 186), kWhite);
  for (int Y = 10; Y <= 361; ++Y) EXPECT_EQ(BlockColour(Fine, 233, Y), kBlack) << Y;
  EXPECT_EQ(BlockColour(Fine, 233, 362), kWhite);
  // Row 100 lies clear of the tick for 5, which falls on row 186 - 5 * 17 = 101.
  EXPECT_EQ(BlockColour(Fine, 234, 100), kWhite);  // one logical pixel wide
  // The tick runs from 186 - 2 to 186 + 2 with its end point left out: rows 184 to 187 are black,
  // 188 is white.
  for (int D = -2; D <= 1; ++D) EXPECT_EQ(BlockColour(Fine, 255, 186 + D), kBlack) << D;
  EXPECT_EQ(BlockColour(Fine, 255, 188), kWhite);
}

TEST_F(HighDpiTest, TheIdentityRunsThroughItsLogicalPixels) {
  Paint("x");
  const QImage Fine = Plot();
  // One unit is 22 pixels across and 17 down: (1, 1) lies at 233 + 22 = 255 and 186 - 17 = 169.
  EXPECT_EQ(BlockColour(Fine, 255, 169), kBlue);
  // The origin would be black from the axes alone; blue shows that the curve is drawn over them.
  EXPECT_EQ(BlockColour(Fine, 233, 186), kBlue);
  EXPECT_EQ(BlockColour(Fine, 211, 203), kBlue);
}

struct TRenderCase {
  const char* Function;
  int Range;
};

void PrintTo(const TRenderCase& Case, std::ostream* Out) {
  *Out << Case.Function << " at range " << Case.Range;
}

class HighDpiRenderTest : public HighDpiTest, public ::testing::WithParamInterface<TRenderCase> {};

TEST_P(HighDpiRenderTest, EveryLogicalPixelAsOnAnOrdinaryScreen) {
  SetRange(GetParam().Range);
  Paint(GetParam().Function);
  const QImage Fine = Plot();
  const QImage Logical = LogicalPlot();
  ASSERT_EQ(Fine.size(), Logical.size() * kRatio);
  const std::vector<QRect> Labels = LabelBoxes();
  int Compared = 0, Differing = 0;
  for (int Y = 0; Y < Logical.height(); ++Y) {
    for (int X = 0; X < Logical.width(); ++X) {
      if (InAny(Labels, X, Y)) continue;
      ++Compared;
      // An empty optional equals no colour, so a mixed block counts as differing.
      if (BlockColour(Fine, X, Y) == Rgb(Logical, X, Y)) continue;
      // Reports the first five places; the count goes on for the check below.
      if (++Differing <= 5) ADD_FAILURE() << "differs at (" << X << ", " << Y << ")";
    }
  }
  EXPECT_EQ(Differing, 0);
  // Keeps the label boxes from hiding a tenth or more of the plot, which would hollow out the
  // comparison.
  EXPECT_GT(Compared, Logical.width() * Logical.height() * 9 / 10);
  // Two plots without a curve would match as well.
  EXPECT_GT(CountPixels(Logical, Logical.rect(), kBlue), 0);
}

// Besides smooth curves: a function undefined left of 0, a pole, a nearly vertical line, and two
// other ranges for other scales and labels.
INSTANTIATE_TEST_SUITE_P(Functions, HighDpiRenderTest,
                         ::testing::Values(TRenderCase{"x", 10}, TRenderCase{"sin(x)*x", 10},
                                           TRenderCase{"sqrt(x)", 10}, TRenderCase{"1/x", 10},
                                           TRenderCase{"10^15*(x-1)", 10}, TRenderCase{"x^2/3", 4},
                                           TRenderCase{"cos(x)", 25}));

TEST_F(HighDpiTest, TextsAreDrawnAtTheFullResolution) {
  // A text scaled up from a logical rendering would fill whole two-by-two blocks; a sharp one has
  // edges inside them.
  const auto HasEdgesInsideBlocks = [](const QImage& Fine, const QRect& Logical) {
    // Asks whether the optional is empty, not which colour it holds.
    for (int Y = Logical.top(); Y <= Logical.bottom(); ++Y)
      for (int X = Logical.left(); X <= Logical.right(); ++X)
        if (!BlockColour(Fine, X, Y)) return true;
    return false;
  };
  const QImage Plotted = Plot();
  const QFontMetrics Metrics(Window->pbfunction->font());
  EXPECT_TRUE(
      HasEdgesInsideBlocks(Plotted, QRect(255 - Metrics.horizontalAdvance("1") / 2, 188,
                                          Metrics.horizontalAdvance("1"), Metrics.height())));
  const QImage Label = Window->Label3->grab().toImage();
  ASSERT_EQ(Label.size(), Window->Label3->size() * kRatio);
  EXPECT_TRUE(HasEdgesInsideBlocks(Label, QRect(QPoint(0, 0), Window->Label3->size())));
}

TEST_F(HighDpiTest, ToolTipInLogicalPixels) {
  MoveMouseOverPlot(QPoint(255, 169));
  EXPECT_EQ(ToolTipText(), "x = 1.00\ny = 1.00");
  MoveMouseOverPlot(QPoint(244, 186));
  // Half a unit: (244 - 233) / 22 = 0.50. Device coordinates taken by mistake would give other
  // values.
  EXPECT_EQ(ToolTipText(), "x = 0.50\ny = 0.00");
}

}  // namespace
}  // namespace demo::testing
