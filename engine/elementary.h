// Elementary functions with the special cases and fault conditions that the operators promise,
// shared by the operator libraries.
#pragma once

#include <cmath>
#include <cstdint>

#include "faults.h"
#include "norvex.h"
#include "x87_math.h"

namespace norvex::elementary {

// The extended value with this significand (explicit integer bit) and biased exponent.
extended FromBits(std::uint64_t Significand, int BiasedExponent);

// The extended value nearest to 10^-16, below which the hyperbolic functions take their limits.
inline constexpr extended kTolerance = 1e-16L;

// The processor's sine and cosine reduce no argument of 2^63 or more; the operators give 0 there.
inline constexpr extended kTrigonometricLimit = 0x1p63L;

// Inline, as they are the operators' whole computation: their operand then goes through memory
// once less.
inline extended Sine(extended R) {
  if (std::isinf(R)) return faults::InvalidOperation();
  return std::fabs(R) >= kTrigonometricLimit ? 0 : x87::Sin(R);
}

inline extended Cosine(extended R) {
  if (std::isinf(R)) return faults::InvalidOperation();
  return std::fabs(R) >= kTrigonometricLimit ? 0 : x87::Cos(R);
}

inline extended Exponential(extended R) {
  if (std::isinf(R)) return faults::InvalidOperation();
  return x87::Exp(R);
}

// The largest whole exponent the power raises by repeated squaring.
inline constexpr extended kLargestSquaredExponent = 2147483647;

// Whether the power raises Base to this Exponent by repeated squaring; every other finite one
// goes through the logarithm and the exponential. Whole in any rounding mode; std::trunc would
// switch the mode twice.
inline bool RaisedBySquaring(extended Exponent) {
  return Exponent == std::rint(Exponent) && std::fabs(Exponent) <= kLargestSquaredExponent;
}

// The hyperbolic functions and their reciprocals fault only where the exact result is beyond the
// range, and for an infinity, where the exponential of their formulas is undefined.
extended HyperbolicSine(extended R);
extended HyperbolicCosine(extended R);
extended HyperbolicTangent(extended R);
extended HyperbolicCotangent(extended R);
extended HyperbolicCosecant(extended R);
extended HyperbolicSecant(extended R);
extended ArcSine(extended R);
extended ArcCosine(extended R);

// The power for exponents it does not raise by repeated squaring.
extended PowerBeyondSquaring(extended Base, extended Exponent);

// Inline, so that the test for a whole exponent is shared with the evaluator's, and a square is
// one multiplication, rounded once already.
inline extended Power(extended Base, extended Exponent) {
  if (Exponent == 0) return 1;
  if (Base == 0 && Exponent > 0) return 0;
  if (!RaisedBySquaring(Exponent)) return PowerBeyondSquaring(Base, Exponent);
  if (Exponent == 2) return Base * Base;
  return x87::WholePower(Base, static_cast<std::uint32_t>(std::fabs(Exponent)), Exponent < 0);
}

}  // namespace norvex::elementary
