// The arithmetic of the function plot: where the origin, the units, the ticks and the samples land
// in a box of W x H pixels, and which part of a line between two far-off pixels is visible.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "norvex.h"

namespace demo {

// Pixels between the box's edges and the ends of the axes.
inline constexpr std::int32_t kPlotMargin = 10;

// All 32-bit, each quotient truncated toward zero.
struct TPlotGeometry {
  std::int32_t W, H;      // the box
  std::int32_t hw, hh;    // half the plot area inside a margin of 10 pixels
  std::int32_t ppx, ppy;  // pixels per unit, each axis on its own
  std::int32_t cx, cy;    // the origin
};

TPlotGeometry PlotGeometry(std::int32_t W, std::int32_t H, std::int32_t Range);

// The values that carry a tick and a label, ascending, without 0: all of them up to a range of 9,
// otherwise the multiples of Range / 10. LabelStep is that step between them.
std::int32_t LabelStep(std::int32_t Range);
std::vector<std::int32_t> LabelledValues(std::int32_t Range);

// Samples run from -LastSampleIndex to LastSampleIndex, x = index / 100: two ranges each side.
inline constexpr std::int32_t kSamplesPerUnit = 100;
inline constexpr std::int32_t kSampledRanges = 2;  // each side of the origin
std::int64_t LastSampleIndex(std::int32_t Range);
// Inline, as a paint takes one for every sample.
inline norvex::extended SampleX(std::int64_t Index) {
  return static_cast<norvex::extended>(Index) / kSamplesPerUnit;
}

struct TPixel {
  std::int64_t X, Y;
};

// The values from -2^63 up to, not including, 2^63 truncate into the 64-bit range; no extended
// value lies between -2^63 - 1 and -2^63. Both limits load as floats.
inline constexpr norvex::extended kLowestInt64 = -0x1p63L;
inline constexpr norvex::extended kAboveInt64 = 0x1p63L;

// A whole number of the 64-bit range as an integer; llrintl would be a library call.
inline std::int64_t WholeToInt64(norvex::extended Whole) {
  std::int64_t Integer;
  asm("fistpll %0" : "=m"(Integer) : "t"(Whole) : "st");
  return Integer;
}

// Toward zero in one instruction (fisttp, SSE3), without touching the rounding mode. Value lies in
// the 64-bit range.
inline std::int64_t TruncateInOneInstruction(norvex::extended Value) {
  std::int64_t Integer;
  asm("fisttpll %0" : "=m"(Integer) : "t"(Value) : "st");
  return Integer;
}

// Toward zero on processors without SSE3. Value lies in the 64-bit range. It is rounded to a whole
// number in the current mode and moved one toward zero where that went away from it, as a plain
// conversion would switch the rounding mode twice.
inline std::int64_t TruncateByRounding(norvex::extended Value) {
  const norvex::extended Whole = std::rint(Value);
  // Without branches: which way the rounding went depends on the sample and can't be foreseen.
  const int Down = std::isgreater(Whole, Value) & std::isgreater(Value, 0);
  const int Up = std::isless(Whole, Value) & std::isless(Value, 0);
  // Far off, 2^63 - 0.5 rounds to 2^63, beyond 64 bits, so the step back comes first there.
  if (!std::isless(std::fabs(Value), 0x1p62L)) return WholeToInt64(Whole - (Down - Up));
  return WholeToInt64(Whole) - Down + Up;
}

// Every x86-64 processor since 2005 has SSE3; asked once, as a paint truncates twice a sample.
inline const bool kCanTruncateInOneInstruction = [] {
  __builtin_cpu_init();  // may run before the constructor that prepares the answer
  return __builtin_cpu_supports("sse3") != 0;
}();

// Truncated toward zero; nothing for a NaN, an infinity or a value beyond the 64-bit range. Inline,
// as a paint calls it twice for every sample.
inline std::optional<std::int64_t> TruncateToPixel(norvex::extended Value) {
  // Quiet comparisons: false for a NaN, and no invalid-operation flag raised by one.
  if (!std::isgreaterequal(Value, kLowestInt64) || !std::isless(Value, kAboveInt64))
    return std::nullopt;
  return kCanTruncateInOneInstruction ? TruncateInOneInstruction(Value) : TruncateByRounding(Value);
}

// The pixel of the point (X, Y) of the function; nothing when either coordinate can't be one.
inline std::optional<TPixel> SamplePixel(const TPlotGeometry& Geometry, norvex::extended X,
                                         norvex::extended Y) {
  const std::optional<std::int64_t> Py = TruncateToPixel(Geometry.cy - Y * Geometry.ppy);
  const std::optional<std::int64_t> Px = TruncateToPixel(X * Geometry.ppx + Geometry.cx);
  if (!Px || !Py) return std::nullopt;
  return TPixel{*Px, *Py};
}

struct TSegment {
  long double X1, Y1, X2, Y2;
};

struct TClipRect {
  long double Left, Top, Right, Bottom;
};

// The part of Segment inside Rect, on the very same line; nothing when none of it is. In extended
// precision, which holds every 64-bit pixel coordinate exactly.
std::optional<TSegment> ClipSegment(const TSegment& Segment, const TClipRect& Rect);

}  // namespace demo
