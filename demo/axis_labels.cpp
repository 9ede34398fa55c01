/*
 * Works out the ticks and texts of both plot axes and drops texts that would crowd each other.
 * Both axes run through ThinnedMarks and differ only in the gap and the placing function handed to
 * it. It places a mark for every labelled value, has LabelEvery try thinning factors from 1
 * upward, then keeps all ticks but only the texts whose ordinal is a multiple of the factor found.
 */
#include "axis_labels.h"

namespace demo {

namespace {

// Accepts A and B in either order, as y pixels are counted downward. End is exclusive: with a Gap
// of 0, 10 to 20 and 20 to 30 are apart.
bool Apart(const TLabelExtent& A, const TLabelExtent& B, std::int64_t Gap) {
  return A.End + Gap <= B.Start || B.End + Gap <= A.Start;
}

bool NoneOverlap(const std::vector<TLabelExtent>& Extents, std::int32_t Every, std::int64_t Gap) {
  const TLabelExtent* Previous = nullptr;
  for (const TLabelExtent& Extent : Extents) {
    if (!KeepsItsText(Extent.Ordinal, Every)) continue;
    if (Previous && !Apart(*Previous, Extent, Gap)) return false;
    Previous = &Extent;
  }
  return true;
}

// A labelled value's tick and text, and the pixels the text covers along its axis.
struct TMark {
  TTick Tick;
  TAxisText Text;
  std::int64_t Start, End;
};

// Under the x axis, centred on the tick.
TMark XMark(const TPlotGeometry& G, const QFontMetrics& Metrics, std::int32_t K) {
  const QString Text = QString::number(K);
  const int Width = Metrics.horizontalAdvance(Text);
  const std::int32_t X = G.cx + K * G.ppx;
  const std::int32_t Left = X - Width / 2;
  // The tick leaves out its end at cy + 2, so it stops right above the text's box.
  return {{QPoint(X, G.cy - 2), QPoint(X, G.cy + 2)},
          {QPoint(Left, G.cy + 2), Text},
          Left,
          Left + Width};
}

// Right of the y axis, centred on the tick.
TMark YMark(const TPlotGeometry& G, const QFontMetrics& Metrics, std::int32_t K) {
  const std::int32_t Y = G.cy - K * G.ppy;
  const std::int32_t Top = Y - Metrics.height() / 2;
  return {{QPoint(G.cx + 2, Y), QPoint(G.cx - 2, Y)},
          {QPoint(G.cx + 4, Top), QString::number(K)},
          Top,
          Top + Metrics.height()};
}

using TPlace = TMark (*)(const TPlotGeometry&, const QFontMetrics&, std::int32_t);

TAxisMarks ThinnedMarks(const TPlotGeometry& Geometry, std::int32_t Range,
                        const QFontMetrics& Metrics, std::int64_t Gap, TPlace Place) {
  const std::int32_t Step = LabelStep(Range);
  std::vector<TMark> Marks;
  std::vector<TLabelExtent> Extents;
  for (const std::int32_t K : LabelledValues(Range)) {
    Marks.push_back(Place(Geometry, Metrics, K));
    // With a Step of 5, the value -10 gets ordinal -2. Extents and Marks share their indexes,
    // which the loop below relies on.
    Extents.push_back({K / Step, Marks.back().Start, Marks.back().End});
  }
  const std::int32_t Every = LabelEvery(Extents, Gap);
  TAxisMarks Axis;
  for (std::size_t I = 0; I < Marks.size(); ++I) {
    Axis.Ticks.push_back(Marks[I].Tick);
    if (KeepsItsText(Extents[I].Ordinal, Every)) Axis.Texts.push_back(Marks[I].Text);
  }
  return Axis;
}

}  // namespace

// A negative multiple also leaves remainder 0, so an Every of 2 keeps both -4 and 4. Every must
// not be 0.
bool KeepsItsText(std::int32_t Ordinal, std::int32_t Every) { return Ordinal % Every == 0; }

std::int32_t LabelEvery(const std::vector<TLabelExtent>& Extents, std::int64_t Gap) {
  // Ends at the latest past the largest ordinal, where no label is kept.
  std::int32_t Every = 1;
  while (!NoneOverlap(Extents, Every, Gap)) ++Every;
  return Every;
}

TAxisMarks XAxisMarks(const TPlotGeometry& Geometry, std::int32_t Range,
                      const QFontMetrics& Metrics) {
  return ThinnedMarks(Geometry, Range, Metrics, Metrics.horizontalAdvance(QChar(' ')), XMark);
}

TAxisMarks YAxisMarks(const TPlotGeometry& Geometry, std::int32_t Range,
                      const QFontMetrics& Metrics) {
  return ThinnedMarks(Geometry, Range, Metrics, Metrics.leading(), YMark);
}

}  // namespace demo
