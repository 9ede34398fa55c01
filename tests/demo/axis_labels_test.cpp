// Which labels of an axis keep their text, and where the ticks and texts of both axes go.
#include "axis_labels.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <algorithm>
#include <ostream>
#include <vector>

#include "axis_label_checks.h"

namespace demo {
namespace {

using testing::ExpectThinnedLabels;
using testing::LabelBoxes;
using testing::TAxis;
using testing::TLabelBox;

// Labels of the ordinals -Count to Count, Spacing pixels apart and Width wide each.
std::vector<TLabelExtent> EvenLabels(std::int32_t Count, std::int64_t Spacing, std::int64_t Width) {
  std::vector<TLabelExtent> Extents;
  for (std::int32_t Ordinal = -Count; Ordinal <= Count; ++Ordinal)
    if (Ordinal != 0)
      Extents.push_back(
          {Ordinal, Ordinal * Spacing - Width / 2, Ordinal * Spacing - Width / 2 + Width});
  return Extents;
}

struct TEveryCase {
  std::int64_t Spacing, Width, Gap;
  std::int32_t Every;
};

void PrintTo(const TEveryCase& Case, std::ostream* Out) {
  *Out << Case.Width << " wide, " << Case.Spacing << " apart, gap " << Case.Gap;
}

class LabelEveryTest : public ::testing::TestWithParam<TEveryCase> {};

TEST_P(LabelEveryTest, TheSmallestThatLeavesTheGap) {
  std::vector<TLabelExtent> Extents = EvenLabels(10, GetParam().Spacing, GetParam().Width);
  EXPECT_EQ(LabelEvery(Extents, GetParam().Gap), GetParam().Every);
  // Down the y axis the labels come in the other direction.
  std::reverse(Extents.begin(), Extents.end());
  EXPECT_EQ(LabelEvery(Extents, GetParam().Gap), GetParam().Every);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LabelEveryTest,
    ::testing::Values(TEveryCase{20, 12, 4, 1}, TEveryCase{20, 16, 4, 1},  // the gap exactly
                      TEveryCase{20, 17, 4, 2}, TEveryCase{10, 20, 0, 2},  // touching
                      TEveryCase{10, 21, 0, 3},   // neither a power of 2 nor of 10
                      TEveryCase{6, 20, 4, 4},    // 24 pixels between the ones kept
                      TEveryCase{3, 20, 4, 6},    // from 6 on only two are left
                      TEveryCase{0, 5, 0, 11}));  // all on one spot: none is kept

TEST(LabelEveryTest, TheWidestNeighboursDecide) {
  std::vector<TLabelExtent> Extents = EvenLabels(10, 20, 10);
  Extents.front().End += 7;  // the first label now reaches 3 pixels into the gap before the second
  EXPECT_EQ(LabelEvery(Extents, 4), 2);
  EXPECT_EQ(LabelEvery(Extents, 1), 1);
}

TEST(KeepsItsTextTest, TheMultiplesOfEveryOnBothSidesOfTheOrigin) {
  std::vector<std::int32_t> Kept;
  for (std::int32_t Ordinal = -10; Ordinal <= 10; ++Ordinal)
    if (Ordinal != 0 && KeepsItsText(Ordinal, 3)) Kept.push_back(Ordinal);
  EXPECT_EQ(Kept, (std::vector<std::int32_t>{-9, -6, -3, 3, 6, 9}));
  EXPECT_TRUE(KeepsItsText(-7, 1));
}

struct TMarksCase {
  TAxis Axis;
  std::int32_t Range;
};

void PrintTo(const TMarksCase& Case, std::ostream* Out) {
  *Out << (Case.Axis == TAxis::X ? "x" : "y") << " axis at range " << Case.Range;
}

// The plot at the box's start size, in the application's font.
class AxisMarksTest : public ::testing::TestWithParam<TMarksCase> {
 protected:
  const std::int32_t Range = GetParam().Range;
  const TAxis Axis = GetParam().Axis;
  const TPlotGeometry Geometry = PlotGeometry(467, 372, Range);
  const QFontMetrics Metrics{QApplication::font()};
  const TAxisMarks Marks = Axis == TAxis::X ? XAxisMarks(Geometry, Range, Metrics)
                                            : YAxisMarks(Geometry, Range, Metrics);
};

TEST_P(AxisMarksTest, ATickAtEveryLabelledValue) {
  std::vector<std::pair<QPoint, QPoint>> Expected, Ticks;
  for (const std::int32_t K : LabelledValues(Range)) {
    const int X = Geometry.cx + K * Geometry.ppx;
    const int Y = Geometry.cy - K * Geometry.ppy;
    Expected.push_back(Axis == TAxis::X
                           ? std::pair{QPoint(X, Geometry.cy - 2), QPoint(X, Geometry.cy + 2)}
                           : std::pair{QPoint(Geometry.cx + 2, Y), QPoint(Geometry.cx - 2, Y)});
  }
  for (const TTick& Tick : Marks.Ticks) Ticks.push_back({Tick.From, Tick.To});
  EXPECT_EQ(Ticks, Expected);
}

TEST_P(AxisMarksTest, TextsAtTheirTicksThinnedApart) {
  std::vector<TLabelBox> Labels = LabelBoxes(Geometry, Range, Axis, Metrics);
  for (const TAxisText& Text : Marks.Texts) {
    const auto Label = std::find_if(Labels.begin(), Labels.end(), [&](const TLabelBox& Label) {
      return QString::number(Label.Value) == Text.Text;
    });
    ASSERT_NE(Label, Labels.end()) << Text.Text.toStdString();
    EXPECT_EQ(Text.TopLeft, Label->Box.topLeft()) << Text.Text.toStdString();
    EXPECT_FALSE(Label->Drawn) << Text.Text.toStdString() << " twice";
    Label->Drawn = true;
  }
  ExpectThinnedLabels(Labels, Range, Axis, Metrics);
}

INSTANTIATE_TEST_SUITE_P(Ranges, AxisMarksTest, ::testing::ValuesIn([] {
                           std::vector<TMarksCase> Cases;
                           for (const TAxis Axis : {TAxis::X, TAxis::Y})
                             for (const std::int32_t Range : {1, 9, 10, 11, 12, 19, 25, 100, 176})
                               Cases.push_back({Axis, Range});
                           return Cases;
                         }()));

}  // namespace
}  // namespace demo
