// The pixels of a straight line the classic way: from the start point toward the end point, the
// end point itself left out, whichever way the line runs.
#pragma once

#include <QPoint>
#include <algorithm>
#include <cstdlib>

namespace demo {

// Delta * Step / Steps to the nearest integer, halves away from zero; exact in 64 bits for any
// widget coordinate.
int RoundedShare(int Delta, int Step, int Steps);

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
  Visit(From);  // the first step, without its divisions
  for (int Step = 1; Step < Steps; ++Step)
    Visit(
        QPoint(From.x() + RoundedShare(Dx, Step, Steps), From.y() + RoundedShare(Dy, Step, Steps)));
}

}  // namespace demo
