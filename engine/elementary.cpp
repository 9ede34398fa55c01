#include "elementary.h"

#include <cmath>

#include "faults.h"
#include "x87_arithmetic.h"
#include "x87_math.h"

namespace norvex::elementary {

namespace {

// From here on e^-|R| lies below half an ulp of e^|R|: sinh and cosh are e^|R| / 2, tanh is 1.
constexpr extended kOneExponentialOnly = 23;

// From 1 on, e^|R| - e^-|R| cancels less than a bit.
constexpr extended kLittleCancellation = 1;

// Below 1, sinh m = m + m^3/3! + m^5/5! + ... and cosh m = 1 + m^2/2! + m^4/4! + ..., whose terms
// from m^25/25! and m^24/24! on lie below 2^-66 of the sum; the leading term stays exact.
constexpr extended kSinhSeries[] = {1 / 6.0L,
                                    1 / 120.0L,
                                    1 / 5040.0L,
                                    1 / 362880.0L,
                                    1 / 39916800.0L,
                                    1 / 6227020800.0L,
                                    1 / 1307674368000.0L,
                                    1 / 355687428096000.0L,
                                    1 / 121645100408832000.0L,
                                    1 / 51090942171709440000.0L,
                                    1 / 25852016738884976640000.0L};
constexpr extended kCoshSeries[] = {1 / 2.0L,
                                    1 / 24.0L,
                                    1 / 720.0L,
                                    1 / 40320.0L,
                                    1 / 3628800.0L,
                                    1 / 479001600.0L,
                                    1 / 87178291200.0L,
                                    1 / 20922789888000.0L,
                                    1 / 6402373705728000.0L,
                                    1 / 2432902008176640000.0L,
                                    1 / 1124000727777607680000.0L};

// The series as their leading term and the rest, not yet summed.
x87::TPair SinhSeriesParts(extended Magnitude) {
  const extended Square = Magnitude * Magnitude;
  return {Magnitude, Magnitude * Square * x87::Polynomial(Square, kSinhSeries)};
}

x87::TPair CoshSeriesParts(extended Magnitude) {
  const extended Square = Magnitude * Magnitude;
  return {1, Square * x87::Polynomial(Square, kCoshSeries)};
}

extended Summed(x87::TPair Parts) { return Parts.Head + Parts.Tail; }

// The quotient of two series, each given as its leading term and the rest: the rounded quotient Q
// corrected by (Numerator - Q Denominator) / Denominator, with the products of Q exact as sums of
// two: of the roundings of the two sums and of the division, little but the last one shows.
extended QuotientOfSeries(x87::TPair Numerator, x87::TPair Denominator) {
  const extended Divisor = Denominator.Head + Denominator.Tail;
  const extended Quotient = (Numerator.Head + Numerator.Tail) / Divisor;
  const x87::TPair ByHead = x87::TwoProduct(Quotient, Denominator.Head);
  const x87::TPair ByTail = x87::TwoProduct(Quotient, Denominator.Tail);
  const extended Residual = ((Numerator.Head - ByHead.Head) - ByHead.Tail) +
                            ((Numerator.Tail - ByTail.Head) - ByTail.Tail);
  return Quotient + Residual / Divisor;
}

extended SinhOfMagnitude(extended Magnitude) {
  if (Magnitude >= kOneExponentialOnly) return x87::ScaledExp(Magnitude, -1);
  if (Magnitude >= kLittleCancellation) return x87::ExpAndReciprocal(Magnitude, -1) / 2;
  return Summed(SinhSeriesParts(Magnitude));
}

extended CoshOfMagnitude(extended Magnitude) {
  if (Magnitude >= kOneExponentialOnly) return x87::ScaledExp(Magnitude, -1);
  if (Magnitude >= kLittleCancellation) return x87::ExpAndReciprocal(Magnitude, 1) / 2;
  return Summed(CoshSeriesParts(Magnitude));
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
  return x87::CopySign(SinhOfMagnitude(std::fabs(R)), R);
}

extended HyperbolicCosine(extended R) {
  if (std::fabs(R) <= kTolerance) return 1;
  if (std::isinf(R)) return faults::InvalidOperation();
  return CoshOfMagnitude(std::fabs(R));
}

// Near 0 the quotient of the two series; further out, with E = e^(2|R|) - 1, 1 - 2 / (E + 2),
// where the subtraction loses nothing.
extended HyperbolicTangent(extended R) {
  if (std::fabs(R) <= kTolerance) return 0;
  if (std::isinf(R)) return faults::InvalidOperation();
  const extended Magnitude = std::fabs(R);
  extended Value = 1;
  if (Magnitude < kLittleCancellation) {
    Value = QuotientOfSeries(SinhSeriesParts(Magnitude), CoshSeriesParts(Magnitude));
  } else if (!(Magnitude >= kOneExponentialOnly)) {  // a NaN too
    Value = 1 - 2 / (x87::ExpM1(2 * Magnitude) + 2);
  }
  return x87::CopySign(Value, R);
}

// Near 0 the quotient of the two series, not the reciprocal of a rounded tanh.
extended HyperbolicCotangent(extended R) {
  const extended Magnitude = std::fabs(R);
  if (Magnitude <= kTolerance || !(Magnitude < kLittleCancellation))
    return 1 / HyperbolicTangent(R);
  return x87::CopySign(QuotientOfSeries(CoshSeriesParts(Magnitude), SinhSeriesParts(Magnitude)), R);
}

extended HyperbolicCosecant(extended R) {
  const extended Magnitude = std::fabs(R);
  if (!(Magnitude >= kOneExponentialOnly) || std::isinf(R)) return 1 / HyperbolicSine(R);
  return x87::CopySign(TwiceExpOfMinus(Magnitude), R);
}

extended HyperbolicSecant(extended R) {
  const extended Magnitude = std::fabs(R);
  if (!(Magnitude >= kOneExponentialOnly) || std::isinf(R)) return 1 / HyperbolicCosine(R);
  return TwiceExpOfMinus(Magnitude);
}

extended ArcSine(extended R) { return std::asin(R); }

extended ArcCosine(extended R) { return std::acos(R); }

extended PowerBeyondSquaring(extended Base, extended Exponent) {
  if (!std::isfinite(Exponent)) return faults::InvalidOperation();
  // The logarithm of a negative base or of 0 is the fault itself; stop there.
  if (!(Base > 0)) return x87::Log(Base);
  if (std::isinf(Base)) return faults::InvalidOperation();  // the exponential of an infinity
  // e^(R ln L) with R ln L rounded would lose digits; the product is carried further.
  return x87::PowerOfPositive(Base, Exponent);
}

}  // namespace norvex::elementary
