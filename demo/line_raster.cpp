#include "line_raster.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace demo {

namespace {

// Delta * Step / Steps to the nearest integer, halves away from zero; exact in 64 bits for any
// widget coordinate.
int RoundedShare(int Delta, int Step, int Steps) {
  const std::int64_t Twice = 2 * std::int64_t{Delta} * Step;
  const std::int64_t Denominator = 2 * std::int64_t{Steps};
  const std::int64_t Magnitude = (std::abs(Twice) + Steps) / Denominator;
  return static_cast<int>(Twice < 0 ? -Magnitude : Magnitude);
}

}  // namespace

std::vector<QPoint> LinePixels(const QPoint& From, const QPoint& To) {
  const int Dx = To.x() - From.x();
  const int Dy = To.y() - From.y();
  const int Steps = std::max(std::abs(Dx), std::abs(Dy));
  std::vector<QPoint> Pixels;
  Pixels.reserve(Steps);
  for (int Step = 0; Step < Steps; ++Step)
    Pixels.emplace_back(From.x() + RoundedShare(Dx, Step, Steps),
                        From.y() + RoundedShare(Dy, Step, Steps));
  return Pixels;
}

}  // namespace demo
