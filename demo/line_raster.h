// The pixels of a straight line the classic way: from the start point toward the end point, the
// end point itself left out, whichever way the line runs.
#pragma once

#include <QPoint>
#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace demo {

// Hands each pixel of the line to Visit, in order: one pixel per step along the longer axis, the
// other coordinate the nearest to the true line, halves rounded away from the start. None when
// From and To are the same pixel. Visiting instead of collecting spares a plot of many short lines
// an allocation for each.
template <typename TVisit>
void ForEachLinePixel(const QPoint& From, const QPoint& To, TVisit&& Visit) {
  const int Dx = To.x() - From.x();
  const int Dy = To.y() - From.y();
  const int Steps = std::max(std::abs(Dx), std::abs(Dy));
  if (Steps == 0) return;
  const bool AlongX = std::abs(Dx) == Steps;
  const int SignX = (Dx > 0) - (Dx < 0), SignY = (Dy > 0) - (Dy < 0);
  const QPoint Major = AlongX ? QPoint(SignX, 0) : QPoint(0, SignY);
  const QPoint Minor = AlongX ? QPoint(0, SignY) : QPoint(SignX, 0);
  const int MinorDelta = std::abs(AlongX ? Dy : Dx);
  // The other coordinate moves by MinorDelta * Step / Steps rounded, that is the whole part of
  // (2 MinorDelta Step + Steps) / (2 Steps): counted up step by step, without a division.
  const std::int64_t Whole = 2 * std::int64_t{Steps};
  const std::int64_t Increment = 2 * std::int64_t{MinorDelta};
  std::int64_t Remainder = Steps;
  QPoint Pixel = From;
  for (int Step = 0; Step < Steps; ++Step) {
    Visit(Pixel);
    Pixel += Major;
    Remainder += Increment;
    if (Remainder >= Whole) {
      Remainder -= Whole;
      Pixel += Minor;
    }
  }
}

}  // namespace demo
