/*
 * Rounds Delta * Step / Steps in 64-bit integers, halves away from zero: 3 * 1 / 2 gives (6 + 2) /
 * 4 = 2. Steps must be positive.
 */
#include "line_raster.h"

#include <cstdint>

namespace demo {

int RoundedShare(int Delta, int Step, int Steps) {
  const std::int64_t Twice = 2 * std::int64_t{Delta} * Step;
  const std::int64_t Denominator = 2 * std::int64_t{Steps};
  const std::int64_t Magnitude = (std::abs(Twice) + Steps) / Denominator;
  return static_cast<int>(Twice < 0 ? -Magnitude : Magnitude);
}

}  // namespace demo
