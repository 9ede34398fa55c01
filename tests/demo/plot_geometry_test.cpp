/*
 * Checks the plot's arithmetic without opening a window. The tests follow a graph through its
 * stages: the box size and range give the integer geometry and the labelled values, sample numbers
 * give x values, a sample becomes a 64-bit pixel or nothing, and a segment between pixels is cut
 * to a rectangle. Expected values are written out as numbers, mostly for a box of 467 x 372, so a
 * change in rounding at one stage shows up there.
 */
#include "plot_geometry.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <vector>

namespace demo {
namespace {

using norvex::extended;

struct TGeometryCase {
  std::int32_t W, H, Range;
  TPlotGeometry Expected;
};

// Each side loses 10 pixels of margin before halving: (467 - 20) / 2 = 223, then 223 / 10 = 22
// pixels per unit, and the origin lies at 223 + 10 = 233. The order of the divisions matters,
// because each one drops its remainder.
TEST(PlotGeometryTest, IntegerQuotientsTruncatedTowardZero) {
  const TGeometryCase Cases[] = {
      {467, 372, 10, {467, 372, 223, 176, 22, 17, 233, 186}},
      {467, 372, 1, {467, 372, 223, 176, 223, 176, 233, 186}},
      // ppy reaches 0 at a range of 177, ppx at 224.
      {467, 372, 177, {467, 372, 223, 176, 1, 0, 233, 186}},
      {467, 372, 224, {467, 372, 223, 176, 0, 0, 233, 186}},
      // A box narrower than its margins: -9 / 2 is -4 and -4 / 3 is -1, not -5 and -2.
      {11, 12, 3, {11, 12, -4, -4, -1, -1, 6, 6}},
  };
  for (const TGeometryCase& Case : Cases) {
    SCOPED_TRACE(::testing::Message() << Case.W << "x" << Case.H << " range " << Case.Range);
    const TPlotGeometry G = PlotGeometry(Case.W, Case.H, Case.Range);
    const TPlotGeometry& E = Case.Expected;
    EXPECT_EQ(G.W, E.W);
    EXPECT_EQ(G.H, E.H);
    EXPECT_EQ(G.hw, E.hw);
    EXPECT_EQ(G.hh, E.hh);
    EXPECT_EQ(G.ppx, E.ppx);
    EXPECT_EQ(G.ppy, E.ppy);
    EXPECT_EQ(G.cx, E.cx);
    EXPECT_EQ(G.cy, E.cy);
  }
}

// Both ends are included if the steps reach them, and 0 is left out because the origin has no
// label. Counting starts at From, so a span by 2 has to start at an even number: from -25 it would
// give the odd ones.
std::vector<std::int32_t> Span(std::int32_t From, std::int32_t To, std::int32_t Step) {
  std::vector<std::int32_t> Values;
  for (std::int32_t K = From; K <= To; K += Step)
    if (K != 0) Values.push_back(K);
  return Values;
}

// From 10 on the step is the range / 10 in whole numbers: 19 still gives 1, 25 gives 2, and 109
// gives 10, so its last label is 100.
TEST(LabelledValuesTest, EveryValueBelowTenThenMultiplesOfATenth) {
  EXPECT_EQ(LabelledValues(1), (std::vector<std::int32_t>{-1, 1}));
  EXPECT_EQ(LabelledValues(9), Span(-9, 9, 1));
  EXPECT_EQ(LabelledValues(10), Span(-10, 10, 1));
  EXPECT_EQ(LabelledValues(19), Span(-19, 19, 1));
  EXPECT_EQ(LabelledValues(25), Span(-24, 24, 2));  // 25 isn't a multiple of 2
  EXPECT_EQ(LabelledValues(100), Span(-100, 100, 10));
  EXPECT_EQ(LabelledValues(109), Span(-100, 100, 10));
}

// A sample's number is its x in hundredths, and samples run to twice the range: range 10 ends at
// number 2000, which is x = 20.
TEST(SamplesTest, TwoRangesEachSideInHundredths) {
  EXPECT_EQ(LastSampleIndex(10), 2000);
  EXPECT_EQ(LastSampleIndex(1), 200);
  // Beyond what 32 bits hold, which the widest range needs.
  EXPECT_EQ(LastSampleIndex(std::numeric_limits<std::int32_t>::max()), 429496729400LL);
  EXPECT_EQ(SampleX(-2000), -20.0L);
  EXPECT_EQ(SampleX(1), 1.0L / 100);
  EXPECT_EQ(SampleX(100), 1.0L);
}

struct TTruncation {
  extended Value;
  std::optional<std::int64_t> Expected;
};

TEST(TruncateToPixelTest, TowardZeroWithinTheSixtyFourBitRange) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  // 2^63 is one more than kMax, while -2^63 is exactly kMin, so the two limits behave differently.
  // The rows beside them need a 64-bit significand: in a double, 2^63 - 1 would round up to 2^63.
  const extended Two63 = std::ldexp(1.0L, 63);
  const TTruncation Cases[] = {
      {1.9L, 1},
      {-1.9L, -1},
      {-0.5L, 0},
      {2.5L, 2},
      {-2.5L, -2},
      {0x1p62L + 0.5L, std::int64_t{1} << 62},
      {Two63 - 1, kMax},
      {Two63 - 0.5L, kMax},
      {Two63, std::nullopt},
      {-Two63, kMin},
      {-Two63 - 1, std::nullopt},
      {std::numeric_limits<extended>::infinity(), std::nullopt},
      {-std::numeric_limits<extended>::infinity(), std::nullopt},
      {std::numeric_limits<extended>::quiet_NaN(), std::nullopt},
      {1e30L, std::nullopt},
  };
  for (const TTruncation& Case : Cases) {
    SCOPED_TRACE(static_cast<double>(Case.Value));
    // The exception flags are sticky, so one raised by an earlier row or by the test's own
    // arithmetic would otherwise be blamed on this call.
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(TruncateToPixel(Case.Value), Case.Expected);
    // The plot's engine would take a flag left behind for a fault of its next sample.
    EXPECT_EQ(std::fetestexcept(FE_INVALID), 0);
    // The two forms below return a plain number and can't report failure, so they are compared
    // only on values that fit.
    if (!Case.Expected) continue;
    // The form this processor doesn't take must give the same.
    EXPECT_EQ(TruncateByRounding(Case.Value), *Case.Expected);
    if (kCanTruncateInOneInstruction) {
      EXPECT_EQ(TruncateInOneInstruction(Case.Value), *Case.Expected);
    }
  }
}

// Y grows downward, so y is subtracted: (1, 1) lands at 233 + 22 = 255 and 186 - 17 = 169.
TEST(SamplePixelTest, LandsAtTheOriginPlusUnitsAndFailsBeyondRange) {
  const TPlotGeometry G = PlotGeometry(467, 372, 10);
  const auto At = [&](extended X, extended Y) { return SamplePixel(G, X, Y); };
  ASSERT_TRUE(At(1, 1));
  EXPECT_EQ(At(1, 1)->X, 255);
  EXPECT_EQ(At(1, 1)->Y, 169);
  EXPECT_EQ(At(0, 0)->X, 233);
  EXPECT_EQ(At(0, 0)->Y, 186);
  // 233 - 10.99 * 22 = -8.78 and 186 + 0.5 * 17 = 194.5 truncate toward zero.
  EXPECT_EQ(At(-10.99L, -0.5L)->X, -8);
  EXPECT_EQ(At(-10.99L, -0.5L)->Y, 194);
  // Far, but still 64-bit: kept.
  EXPECT_EQ(At(0, 1e12L)->Y, 186 - 17000000000000LL);
  // 10^18 * 17 = 1.7 * 10^19 is past the 64-bit limit of about 9.2 * 10^18, so there is no pixel
  // at all.
  EXPECT_FALSE(At(0, 1e18L));
  EXPECT_FALSE(At(1e18L, 0));
  EXPECT_FALSE(At(0, std::numeric_limits<extended>::quiet_NaN()));
}

TEST(ClipSegmentTest, InsideStaysExactOutsideVanishes) {
  // Two pixels wider than the 467 x 372 box on every side.
  const TClipRect Rect{-2, -2, 469, 374};
  const TSegment Inside{10, 186, 457, 186};
  const std::optional<TSegment> Kept = ClipSegment(Inside, Rect);
  ASSERT_TRUE(Kept);
  EXPECT_EQ(Kept->X1, 10);
  EXPECT_EQ(Kept->Y1, 186);
  EXPECT_EQ(Kept->X2, 457);
  EXPECT_EQ(Kept->Y2, 186);
  EXPECT_FALSE(ClipSegment({-100, 500, 1000, 500}, Rect));  // below, parallel
  // Its x and y ranges both overlap the rectangle, so comparing bounds alone would keep it. On the
  // line x + y is -100, but at the corner it is already -4.
  EXPECT_FALSE(ClipSegment({-100, 0, 0, -100}, Rect));      // past the top-left corner
  EXPECT_FALSE(ClipSegment({1e18L, 1e18L, 1e18L + 5, 1e18L}, Rect));
}

TEST(ClipSegmentTest, CutsFarEndsOnTheSameLine) {
  const TClipRect Rect{-2, -2, 469, 374};
  // From the middle to far below-right, along y = x / 2 + 100.
  const std::optional<TSegment> Half = ClipSegment({200, 200, 2e6L + 200, 1e6L + 200}, Rect);
  ASSERT_TRUE(Half);
  EXPECT_EQ(Half->X1, 200);
  EXPECT_EQ(Half->Y1, 200);
  // The right edge cuts it: at x = 469 the line is at 469 / 2 + 100 = 334.5.
  EXPECT_NEAR(static_cast<double>(Half->X2), 469, 1e-9);
  EXPECT_NEAR(static_cast<double>(Half->Y2), 334.5, 1e-9);

  // Both ends some 4.6 * 10^18 pixels away on the diagonal: what is left is the diagonal itself.
  const long double Far = std::ldexp(1.0L, 62);
  const std::optional<TSegment> Diagonal = ClipSegment({-Far, -Far, Far, Far}, Rect);
  ASSERT_TRUE(Diagonal);
  EXPECT_NEAR(static_cast<double>(Diagonal->X1), -2, 1e-3);
  EXPECT_NEAR(static_cast<double>(Diagonal->Y1), -2, 1e-3);
  // The diagonal meets the bottom edge at 374 before it could reach the right one at 469.
  EXPECT_NEAR(static_cast<double>(Diagonal->X2), 374, 1e-3);
  EXPECT_NEAR(static_cast<double>(Diagonal->Y2), 374, 1e-3);

  // Nearly vertical through x = 254.5: from 10^14 below to 10^14 above.
  const std::optional<TSegment> Steep = ClipSegment({254, 1e14L, 255, -1e14L}, Rect);
  ASSERT_TRUE(Steep);
  EXPECT_NEAR(static_cast<double>(Steep->X1), 254.5, 1e-9);
  EXPECT_NEAR(static_cast<double>(Steep->X2), 254.5, 1e-9);
  // The direction is kept: the first end came from below, so it is cut at the bottom edge and the
  // second at the top.
  EXPECT_NEAR(static_cast<double>(Steep->Y1), 374, 1e-3);
  EXPECT_NEAR(static_cast<double>(Steep->Y2), -2, 1e-3);
}

}  // namespace
}  // namespace demo
