/*
 * Works out afresh which axis texts a plot should draw and compares that with those marked as
 * drawn. LabelBoxes lays out a box per labelled value with Drawn false, so the marks must be set
 * before ExpectThinnedLabels gets the list. That check reads the spacing k off the drawn texts,
 * then tests it against all the boxes, drawn or not.
 */
#include "axis_label_checks.h"

#include <gtest/gtest.h>

#include <QString>
#include <cstdlib>

namespace demo::testing {

namespace {

// The pixels of Box along Axis, from its first up to, not including, the one past its last.
std::pair<int, int> Span(const QRect& Box, TAxis Axis) {
  // QRect::right() is left + width - 1, so the end comes from the width: left 10 and width 5 give
  // 10 and 15.
  return Axis == TAxis::X ? std::pair{Box.left(), Box.left() + Box.width()}
                          : std::pair{Box.top(), Box.top() + Box.height()};
}

bool Apart(const QRect& A, const QRect& B, TAxis Axis, int Gap) {
  const auto [AStart, AEnd] = Span(A, Axis);
  const auto [BStart, BEnd] = Span(B, Axis);
  // Either box may come first; with a Gap of 0 they may touch.
  return AEnd + Gap <= BStart || BEnd + Gap <= AStart;
}

bool OfEvery(const TLabelBox& Label, std::int32_t Step, std::int32_t Every) {
  return Label.Value / Step % Every == 0;
}

// Whether the texts of the values that are multiples of Every steps keep Gap from their neighbours.
bool EveryOneApart(const std::vector<TLabelBox>& Labels, std::int32_t Step, std::int32_t Every,
                   TAxis Axis, int Gap) {
  const TLabelBox* Previous = nullptr;
  // Only successive kept labels are compared, so the list must run in order along the axis. Fewer
  // than two kept labels pass.
  for (const TLabelBox& Label : Labels) {
    if (!OfEvery(Label, Step, Every)) continue;
    if (Previous && !Apart(Previous->Box, Label.Box, Axis, Gap)) return false;
    Previous = &Label;
  }
  return true;
}

}  // namespace

QRect LabelBox(const TPlotGeometry& Geometry, std::int32_t Value, TAxis Axis,
               const QFontMetrics& Metrics) {
  const QString Text = QString::number(Value);
  const QSize Size(Metrics.horizontalAdvance(Text), Metrics.height());
  if (Axis == TAxis::X)
    return QRect(QPoint(Geometry.cx + Value * Geometry.ppx - Size.width() / 2, Geometry.cy + 2),
                 Size);
  // Screen y grows downwards, so larger values sit higher: cy 100, ppy 20, value 2 and height 15
  // give a top of 100 - 40 - 7 = 53.
  return QRect(QPoint(Geometry.cx + 4, Geometry.cy - Value * Geometry.ppy - Size.height() / 2),
               Size);
}

std::vector<TLabelBox> LabelBoxes(const TPlotGeometry& Geometry, std::int32_t Range, TAxis Axis,
                                  const QFontMetrics& Metrics) {
  std::vector<TLabelBox> Labels;
  for (const std::int32_t K : LabelledValues(Range))
    Labels.push_back({K, LabelBox(Geometry, K, Axis, Metrics), false});
  return Labels;
}

int LabelGap(TAxis Axis, const QFontMetrics& Metrics) {
  return Axis == TAxis::X ? Metrics.horizontalAdvance(QChar(' ')) : Metrics.leading();
}

void ExpectThinnedLabels(const std::vector<TLabelBox>& Labels, std::int32_t Range, TAxis Axis,
                         const QFontMetrics& Metrics) {
  const std::int32_t Step = LabelStep(Range);
  std::vector<const TLabelBox*> Drawn;
  for (const TLabelBox& Label : Labels)
    if (Label.Drawn) Drawn.push_back(&Label);
  // Returns here when nothing is drawn, as front() below needs an element.
  ASSERT_FALSE(Drawn.empty()) << "no text drawn";
  for (std::size_t I = 0; I < Drawn.size(); ++I)
    for (std::size_t J = I + 1; J < Drawn.size(); ++J)
      EXPECT_FALSE(Drawn[I]->Box.intersects(Drawn[J]->Box))
          << Drawn[I]->Value << " overlaps " << Drawn[J]->Value;
  // The one nearest to the origin tells every how many-th value is drawn.
  std::int32_t Every = std::abs(Drawn.front()->Value) / Step;
  // With Step 5 and -20, -10, 10, 20 drawn, Every becomes 2.
  for (const TLabelBox* Label : Drawn) Every = std::min(Every, std::abs(Label->Value) / Step);
  // Catches both a missing multiple and a text drawn in between.
  for (const TLabelBox& Label : Labels)
    EXPECT_EQ(Label.Drawn, OfEvery(Label, Step, Every)) << Label.Value << " of every " << Every;
  const int Gap = LabelGap(Axis, Metrics);
  EXPECT_TRUE(EveryOneApart(Labels, Step, Every, Axis, Gap)) << "every " << Every;
  // Each smaller spacing must fail, or too many texts were dropped; for Every 1 there is none to
  // try.
  for (std::int32_t Fewer = 1; Fewer < Every; ++Fewer)
    EXPECT_FALSE(EveryOneApart(Labels, Step, Fewer, Axis, Gap)) << "every " << Fewer << " fit";
}

}  // namespace demo::testing
