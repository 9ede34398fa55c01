#include "elementary.h"

#include <cmath>

#include "faults.h"
#include "x87_math.h"

namespace norvex::elementary {

namespace {

extended RepeatedSquaring(extended Base, std::uint32_t Exponent) {
  extended Result = 1;
  extended Factor = Base;
  while (true) {
    if (Exponent & 1) Result *= Factor;
    Exponent >>= 1;
    if (Exponent == 0) return Result;
    Factor *= Factor;
  }
}

}  // namespace

extended FromBits(std::uint64_t Significand, int BiasedExponent) {
  return std::ldexp(static_cast<extended>(Significand), BiasedExponent - 16383 - 63);
}

extended HyperbolicSine(extended R) {
  if (std::fabs(R) <= kTolerance) return 0;
  return (Exponential(R) - Exponential(-R)) / 2;
}

extended HyperbolicCosine(extended R) {
  if (std::fabs(R) <= kTolerance) return 1;
  return (Exponential(R) + Exponential(-R)) / 2;
}

extended HyperbolicTangent(extended R) {
  if (std::fabs(R) <= kTolerance) return 0;
  // Past the overflow both are infinite, and their quotient must not add an invalid operation.
  const extended Sinh = HyperbolicSine(R);
  if (std::isinf(Sinh)) return Sinh;
  return Sinh / HyperbolicCosine(R);
}

extended ArcSine(extended R) { return std::asin(R); }

extended ArcCosine(extended R) { return std::acos(R); }

extended Power(extended Base, extended Exponent) {
  if (Exponent == 0) return 1;
  if (Base == 0 && Exponent > 0) return 0;
  if (!std::isfinite(Exponent)) return faults::InvalidOperation();
  // Whole in any rounding mode; std::trunc would switch the mode twice.
  if (Exponent == std::rint(Exponent) && std::fabs(Exponent) <= 2147483647) {
    const extended Result = RepeatedSquaring(Base, static_cast<std::uint32_t>(std::fabs(Exponent)));
    return Exponent < 0 ? 1 / Result : Result;
  }
  // The logarithm of a negative base or of 0 is the fault itself; stop there.
  if (!(Base > 0)) return x87::Log(Base);
  return Exponential(Exponent * x87::Log(Base));
}

}  // namespace norvex::elementary
