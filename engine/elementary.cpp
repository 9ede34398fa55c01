#include "elementary.h"

#include <cmath>

#include "faults.h"
#include "x87_math.h"

namespace norvex::elementary {

namespace {

// From here on e^-|R| lies below half an ulp of e^|R|: sinh and cosh are e^|R| / 2, tanh is 1.
constexpr extended kOneExponentialOnly = 23;

// sinh |R| = (E + E / (E + 1)) / 2 with E = e^|R| - 1: a sum of two positive terms, which cannot
// cancel as e^|R| - e^-|R| does near 0.
extended SinhOfMagnitude(extended Magnitude) {
  if (Magnitude >= kOneExponentialOnly) return x87::ScaledExp(Magnitude, -1);
  const extended E = x87::ExpM1(Magnitude);
  return (E + E / (E + 1)) / 2;
}

extended CoshOfMagnitude(extended Magnitude) {
  if (Magnitude >= kOneExponentialOnly) return x87::ScaledExp(Magnitude, -1);
  const extended E = x87::Exp(Magnitude);
  return (E + 1 / E) / 2;
}

// 2 e^-|R|, where the reciprocal of sinh or cosh would overflow on the way to a result of 0.
extended TwiceExpOfMinus(extended Magnitude) { return x87::ScaledExp(-Magnitude, 1); }

}  // namespace

extended FromBits(std::uint64_t Significand, int BiasedExponent) {
  return std::ldexp(static_cast<extended>(Significand), BiasedExponent - 16383 - 63);
}

extended HyperbolicSine(extended R) {
  if (std::fabs(R) <= kTolerance) return 0;
  if (std::isinf(R)) return faults::InvalidOperation();
  return std::copysign(SinhOfMagnitude(std::fabs(R)), R);
}

extended HyperbolicCosine(extended R) {
  if (std::fabs(R) <= kTolerance) return 1;
  if (std::isinf(R)) return faults::InvalidOperation();
  return CoshOfMagnitude(std::fabs(R));
}

// With E = e^(-2|R|) - 1 near 0, tanh |R| = -E / (E + 2); further out, with E = e^(2|R|) - 1,
// 1 - 2 / (E + 2), where the subtraction loses nothing.
extended HyperbolicTangent(extended R) {
  if (std::fabs(R) <= kTolerance) return 0;
  if (std::isinf(R)) return faults::InvalidOperation();
  const extended Magnitude = std::fabs(R);
  extended Value = 1;
  if (Magnitude < 1) {
    const extended E = x87::ExpM1(-2 * Magnitude);
    Value = -E / (E + 2);
  } else if (!(Magnitude >= kOneExponentialOnly)) {  // a NaN too
    Value = 1 - 2 / (x87::ExpM1(2 * Magnitude) + 2);
  }
  return std::copysign(Value, R);
}

extended HyperbolicCosecant(extended R) {
  const extended Magnitude = std::fabs(R);
  if (!(Magnitude >= kOneExponentialOnly) || std::isinf(R)) return 1 / HyperbolicSine(R);
  return std::copysign(TwiceExpOfMinus(Magnitude), R);
}

extended HyperbolicSecant(extended R) {
  const extended Magnitude = std::fabs(R);
  if (!(Magnitude >= kOneExponentialOnly) || std::isinf(R)) return 1 / HyperbolicCosine(R);
  return TwiceExpOfMinus(Magnitude);
}

extended ArcSine(extended R) { return std::asin(R); }

extended ArcCosine(extended R) { return std::acos(R); }

extended Power(extended Base, extended Exponent) {
  if (Exponent == 0) return 1;
  if (Base == 0 && Exponent > 0) return 0;
  if (!std::isfinite(Exponent)) return faults::InvalidOperation();
  if (RaisedBySquaring(Exponent))
    return x87::WholePower(Base, static_cast<std::uint32_t>(std::fabs(Exponent)), Exponent < 0);
  // The logarithm of a negative base or of 0 is the fault itself; stop there.
  if (!(Base > 0)) return x87::Log(Base);
  if (std::isinf(Base)) return faults::InvalidOperation();  // the exponential of an infinity
  // e^(R ln L) with R ln L rounded would lose digits; powl carries the product further.
  return std::pow(Base, Exponent);
}

}  // namespace norvex::elementary
