/*
 * Computes the plot's whole-number scales, its tick values and its sample bound from a box and a
 * range, and cuts segments to a rectangle. No function keeps state, so results depend on the
 * arguments alone. Only LabelledValues builds on another one, LabelStep.
 */
#include "plot_geometry.h"

#include <cmath>

namespace demo {

TPlotGeometry PlotGeometry(std::int32_t W, std::int32_t H, std::int32_t Range) {
  TPlotGeometry G{};
  G.W = W;
  G.H = H;
  G.hw = (W - 2 * kPlotMargin) / 2;
  G.hh = (H - 2 * kPlotMargin) / 2;
  // Range must not be 0. With W = 500 and Range = 7, hw is 240 and ppx 34, so unit 7 lands 238
  // pixels out, short of hw.
  G.ppx = G.hw / Range;
  G.ppy = G.hh / Range;
  G.cx = G.hw + kPlotMargin;
  G.cy = G.hh + kPlotMargin;
  return G;
}

std::int32_t LabelStep(std::int32_t Range) { return Range < 10 ? 1 : Range / 10; }

std::vector<std::int32_t> LabelledValues(std::int32_t Range) {
  const std::int32_t Step = LabelStep(Range);
  std::vector<std::int32_t> Values;
  // Range 25 has step 2, so the values end at -24 and 24.
  for (std::int32_t K = -Range; K <= Range; ++K)
    if (K != 0 && K % Step == 0) Values.push_back(K);
  return Values;
}

std::int64_t LastSampleIndex(std::int32_t Range) {
  // Widened first, as 200 * Range can exceed 32 bits.
  return std::int64_t{kSampledRanges} * kSamplesPerUnit * Range;
}

std::optional<TSegment> ClipSegment(const TSegment& Segment, const TClipRect& Rect) {
  // Liang-Barsky: narrow the parameter range [T0, T1] of the segment edge by edge.
  const long double Dx = Segment.X2 - Segment.X1;
  const long double Dy = Segment.Y2 - Segment.Y1;
  const long double Directions[4] = {-Dx, Dx, -Dy, Dy};
  const long double Distances[4] = {Segment.X1 - Rect.Left, Rect.Right - Segment.X1,
                                    Segment.Y1 - Rect.Top, Rect.Bottom - Segment.Y1};
  long double T0 = 0;
  long double T1 = 1;
  for (int Edge = 0; Edge < 4; ++Edge) {
    const long double P = Directions[Edge];
    const long double Q = Distances[Edge];
    if (P == 0) {
      if (Q < 0) return std::nullopt;  // parallel to this edge and outside it
      continue;
    }
    const long double T = Q / P;
    // Negative P enters across this edge, positive P leaves: X from -10 to 30 within 0 to 20 gives
    // T0 = 0.25, T1 = 0.75.
    if (P < 0) {
      if (T > T1) return std::nullopt;
      if (T > T0) T0 = T;
    } else {
      if (T < T0) return std::nullopt;
      if (T < T1) T1 = T;
    }
  }
  // An end that needs no clipping keeps its exact value.
  TSegment Clipped = Segment;
  if (T0 > 0) {
    Clipped.X1 = Segment.X1 + T0 * Dx;
    Clipped.Y1 = Segment.Y1 + T0 * Dy;
  }
  if (T1 < 1) {
    Clipped.X2 = Segment.X1 + T1 * Dx;
    Clipped.Y2 = Segment.Y1 + T1 * Dy;
  }
  return Clipped;
}

}  // namespace demo
