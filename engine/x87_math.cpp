// Exponentials, logarithms, whole powers and the factorial in extended precision.
#include "x87_math.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "x87_arithmetic.h"

namespace norvex::x87 {

namespace {

// --- Exponential --------------------------------------------------------------------------------

constexpr extended kLog2E = 0xB.8AA3B295C17F0BCp-3L;
constexpr extended kLog2ETail = -0x8.2F0025F2DC582EEp-68L;  // log2(e) - kLog2E
// e^X overflows from about 11356.52 and rounds to 0 below about -11399.50.
constexpr extended kExpReductionLimit = 11400;

// A power of 2 far beyond the extended range, where scaling by it overflows or underflows.
constexpr extended kFarBeyondTheRange = 0x1p16L;

// An overflow, 0 or the value of an infinity or a NaN, with the C library's flags.
extended ExpBeyondReduction(extended X) {
  if (std::isnan(X)) return X + X;
  if (std::isinf(X)) return X > 0 ? X : 0;
  return Fscale(1, X > 0 ? kFarBeyondTheRange : -kFarBeyondTheRange);
}

// e^X = 2^(X log2 e) in three parts: X log2 e is formed exactly enough as an integer, a fraction
// of at most 1/2 for f2xm1 and a tail below 2^-49, which enters to first order. So e^X is
// 2^Integer (1 + PowerMinusOne + TailShare), for |X| up to kExpReductionLimit.
struct TExpParts {
  extended Integer;
  extended PowerMinusOne;  // 2^fraction - 1
  extended TailShare;      // 2^fraction (2^tail - 1)
};

[[gnu::always_inline]] inline TExpParts SplitExp(extended X) {
  const TPair Exponent = TwoProduct(X, kLog2E);
  const extended Integer = Frndint(Exponent.Head);
  const extended Fraction = Exponent.Head - Integer;  // exact
  const extended Tail = Exponent.Tail + X * kLog2ETail;
  const extended PowerMinusOne = F2xm1(Fraction);
  return {Integer, PowerMinusOne, Tail * kLn2 * (1 + PowerMinusOne)};
}

// 1 + PowerMinusOne + TailShare, rounded once in effect; scaling it by 2^Integer rounds only where
// the result is subnormal.
[[gnu::always_inline]] inline extended ScaledPower(const TExpParts& Parts, extended Integer) {
  const TPair Power = FastTwoSum(1, Parts.PowerMinusOne);
  return Fscale(Power.Head + (Power.Tail + Parts.TailShare), Integer);
}

// From here on e^X - 1 is e^X rounded, or -1, within an ulp; below it 2^Integer - 1 is exact.
constexpr extended kExpM1Reduction = 44;

// --- Logarithms ---------------------------------------------------------------------------------

// Near 1, X - 1 is exact, and fyl2xp1 on it keeps the logarithm's full relative accuracy, which
// the processor manuals promise for fyl2x only away from 1.
constexpr extended kNearOne = 0.29L;

extended ScaledLog2(extended X, extended Factor) {
  const extended Offset = X - 1;
  if (std::isless(std::fabs(Offset), kNearOne)) return Fyl2xp1(Offset, Factor);
  return Fyl2x(X, Factor);
}

// Beyond this, 1 lies below the last digit of 1 + X, and of its logarithm.
constexpr extended kBeyondOne = 0x1p64L;

// --- Whole powers -------------------------------------------------------------------------------

// Value times 2^Exponent, with the magnitude of Value.Head in [1, 2).
struct TScaled {
  TPair Value;
  extended Exponent;
};

// The product of two such, to about 128 bits, brought back into [1, 2) from [1, 4).
TScaled Times(const TScaled& A, const TScaled& B) {
  const TPair Product = TwoProduct(A.Value.Head, B.Value.Head);
  const extended Tail = Product.Tail + (A.Value.Head * B.Value.Tail + A.Value.Tail * B.Value.Head);
  TScaled Result{FastTwoSum(Product.Head, Tail), A.Exponent + B.Exponent};
  if (Result.Value.Head >= 2) {
    Result.Value = {Result.Value.Head / 2, Result.Value.Tail / 2};
    Result.Exponent += 1;
  }
  return Result;
}

// 1 / (Head + Tail) for Head in [1, 2), to about 128 bits.
TPair ReciprocalOf(TPair Value) {
  const extended Reciprocal = 1 / Value.Head;
  const TPair Product = TwoProduct(Reciprocal, Value.Head);
  const extended Residual = ((1 - Product.Head) - Product.Tail) - Reciprocal * Value.Tail;
  return FastTwoSum(Reciprocal, Reciprocal * Residual);
}

// A sum of two as a value apart from its power of 2: its magnitude, and whether it is negative.
TScaled Scaled(TPair Value, bool& Negative) {
  TScaled Result{{0, 0}, 0};
  Result.Value.Head = Fxtract(Value.Head, Result.Exponent);
  Result.Value.Tail = Fscale(Value.Tail, -Result.Exponent);
  if (Result.Value.Head < 0) {
    Result.Value = {-Result.Value.Head, -Result.Value.Tail};
    Negative = !Negative;
  }
  return Result;
}

// Factor (Value as a sum of two) times 2^Exponent, rounded once in effect.
extended Finished(extended Factor, const TScaled& Value) {
  const TPair Product = TwoProduct(Factor, Value.Value.Head);
  const extended Sum = Product.Head + (Product.Tail + Factor * Value.Value.Tail);
  return Fscale(Sum, std::clamp(Value.Exponent, -kFarBeyondTheRange, kFarBeyondTheRange));
}

// ln m = 2 atanh(s) = 2 (s + s^3/3 + s^5/5 + ...) with s = (m - 1) / (m + 1), |s| < 0.172 for m
// in [sqrt(1/2), sqrt(2)]: the reciprocals 1/3 to 1/29 of the odd powers take it below 2^-70.
constexpr extended kOddReciprocals[] = {1 / 3.0L,  1 / 5.0L,  1 / 7.0L,  1 / 9.0L,  1 / 11.0L,
                                        1 / 13.0L, 1 / 15.0L, 1 / 17.0L, 1 / 19.0L, 1 / 21.0L,
                                        1 / 23.0L, 1 / 25.0L, 1 / 27.0L, 1 / 29.0L};
constexpr extended kSqrt2 = 1.41421356237309504880L;

// log2 X to about 128 bits, for a finite positive X: X = m 2^e with m in [sqrt(1/2), sqrt(2)),
// and log2 X = e + log2(e) ln m, with ln m from its series in s, whose leading term 2s is carried
// as a sum of two.
TPair Log2AsPair(extended X) {
  extended Exponent;
  extended Significand = Fxtract(X, Exponent);
  if (Significand > kSqrt2) {
    Significand /= 2;
    Exponent += 1;
  }
  const extended Offset = Significand - 1;  // exact
  const TPair Sum = TwoSum(2, Offset);      // m + 1
  const extended S = Offset / Sum.Head;
  const TPair Product = TwoProduct(S, Sum.Head);
  const extended STail = (((Offset - Product.Head) - Product.Tail) - S * Sum.Tail) / Sum.Head;
  const extended Square = S * S;
  const extended Rest = 2 * S * Square * Polynomial(Square, kOddReciprocals);
  const TPair Ln = FastTwoSum(2 * S, 2 * STail + Rest);
  const TPair Scaled = TwoProduct(Ln.Head, kLog2E);
  const extended ScaledTail = Scaled.Tail + (Ln.Head * kLog2ETail + Ln.Tail * kLog2E);
  const TPair Whole = TwoSum(Exponent, Scaled.Head);
  return FastTwoSum(Whole.Head, Whole.Tail + ScaledTail);
}

// --- Gamma --------------------------------------------------------------------------------------

// ln Gamma(2 + t) = (1 - Euler's gamma) t + the sum over k from 2 of (-1)^k (zeta(k) - 1) t^k / k;
// the coefficients of t^1 to t^36, rounded to nearest by tools/x87_tables.cpp, take it to far
// below an ulp for |t| <= 1/2.
#include "x87_log_gamma_near_two.inc"

// Beyond these, Gamma(L + 1) overflows, or is 0.
constexpr extended kLargestFactorial = 1755;
constexpr extended kSmallestFactorial = -1780;

// Factor^N for N from 1 on by repeated squaring, each product by Multiply, from One.
template <typename TValue, typename TMultiply>
TValue PowerBySquaring(TValue Factor, std::uint32_t N, TValue One, TMultiply Multiply) {
  TValue Result = One;
  while (true) {
    if (N & 1) Result = Multiply(Result, Factor);
    N >>= 1;
    if (N == 0) return Result;
    Factor = Multiply(Factor, Factor);
  }
}

// Zero, infinities and NaNs, squared and multiplied as they are: none of them rounds.
extended RepeatedSquaring(extended Base, std::uint32_t N, bool Reciprocal) {
  const extended Result =
      PowerBySquaring(Base, N, extended{1}, [](extended A, extended B) { return A * B; });
  return Reciprocal ? 1 / Result : Result;
}

}  // namespace

extended Exp(extended X) {
  if (!std::islessequal(std::fabs(X), kExpReductionLimit)) return ExpBeyondReduction(X);
  const TExpParts Parts = SplitExp(X);
  return ScaledPower(Parts, Parts.Integer);
}

// A scale of a few powers of 2 changes nothing beyond the reduction: such results overflow or
// are 0 either way.
extended ScaledExp(extended X, int Scale) {
  if (!std::islessequal(std::fabs(X), kExpReductionLimit)) return ExpBeyondReduction(X);
  const TExpParts Parts = SplitExp(X);
  return ScaledPower(Parts, Parts.Integer + Scale);
}

// e^X - 1 = (2^Integer - 1) + 2^Integer PowerMinusOne + 2^Integer TailShare: the first two added
// exactly, so that nothing cancels.
extended ExpM1(extended X) {
  if (!std::isless(std::fabs(X), kExpM1Reduction)) return Exp(X) - 1;
  const TExpParts Parts = SplitExp(X);
  const extended Power = Fscale(1, Parts.Integer);
  const TPair Sum = TwoSum(Power - 1, Parts.PowerMinusOne * Power);
  return Sum.Head + (Sum.Tail + Parts.TailShare * Power);
}

// With e^X = High + Low, as the exponential forms it before its last rounding: 1/(High + Low) is
// R - R^2 Low to first order, R = 1/High rounded, whose rounding lies below a quarter of an ulp of
// the result, as e^-X is below e^X / 7 from X = 1 on. Neither part overflows or underflows in the
// range given.
extended ExpAndReciprocal(extended X, int Sign) {
  const TExpParts Parts = SplitExp(X);
  const TPair Power = FastTwoSum(1, Parts.PowerMinusOne);
  const extended High = Fscale(Power.Head, Parts.Integer);
  const extended Low = Fscale(Power.Tail + Parts.TailShare, Parts.Integer);
  const extended Reciprocal = 1 / High;
  const TPair Sum = FastTwoSum(High, Sign * Reciprocal);
  return Sum.Head + (Sum.Tail + (Low - Sign * Reciprocal * Reciprocal * Low));
}

extended Log(extended X) { return ScaledLog2(X, kLn2); }

// Near 0, fyl2xp1 itself; further out, 1 + X exactly as a sum of two, whose second part adds its
// share to first order. A sum of 0 or below is the logarithm's own fault.
extended Log1P(extended X) {
  if (std::isless(std::fabs(X), kNearOne)) return Fyl2xp1(X, kLn2);
  if (!std::isless(std::fabs(X), kBeyondOne)) return Fyl2x(X, kLn2);
  const TPair Sum = TwoSum(1, X);
  if (!(Sum.Head > 0)) return Fyl2x(Sum.Head, kLn2);
  return Fyl2x(Sum.Head, kLn2) + Sum.Tail / Sum.Head;
}

extended LogToBase(extended Base, extended X) {
  const bool Plain = !(Base > 0 && X > 0) || std::isinf(Base) || std::isinf(X);
  if (Plain) return Fyl2x(X, 1) / Fyl2x(Base, 1);  // the faults of X, and the infinities
  const TPair Numerator = Log2AsPair(X), Denominator = Log2AsPair(Base);
  const extended Quotient = Numerator.Head / Denominator.Head;
  const TPair Product = TwoProduct(Quotient, Denominator.Head);
  const extended Residual = ((Numerator.Head - Product.Head) - Product.Tail) + Numerator.Tail -
                            Quotient * Denominator.Tail;
  return Quotient + Residual / Denominator.Head;
}

// Gamma(L + 1) from Gamma(2 + t), t = L - round(L), times the steps L, L - 1, ... down to 2 + t,
// or divided by the steps L + 1, L + 2, ... up to 1 + t: each step exact as a sum of two, their
// product carried to about 128 bits apart from its power of 2.
extended Factorial(extended L) {
  if (L > kLargestFactorial) return Fscale(1, kFarBeyondTheRange);
  if (L < kSmallestFactorial) return Fscale(1, -kFarBeyondTheRange);
  const extended Nearest = std::round(L);
  const extended T = L - Nearest;  // exact
  const extended GammaNearTwo = Exp(T * Polynomial(T, kLogGammaNearTwo));
  bool Negative = false;
  TScaled Steps{{1, 0}, 0};
  if (Nearest >= 1) {
    for (extended J = 0; J <= Nearest - 2; ++J)
      Steps = Times(Steps, Scaled(TwoSum(L, -J), Negative));
  } else {
    for (extended I = 1; I <= 1 - Nearest; ++I)
      Steps = Times(Steps, Scaled(TwoSum(L, I), Negative));
    Steps = {ReciprocalOf(Steps.Value), -Steps.Exponent};
  }
  const extended Magnitude = Finished(GammaNearTwo, Steps);
  return Negative ? -Magnitude : Magnitude;
}

extended WholePower(extended Base, std::uint32_t N, bool Reciprocal) {
  if (Base == 0 || !std::isfinite(Base)) return RepeatedSquaring(Base, N, Reciprocal);
  const bool Negative = std::signbit(Base) && (N & 1);
  TScaled Factor{{0, 0}, 0};
  Factor.Value.Head = Fxtract(std::fabs(Base), Factor.Exponent);
  TScaled Result = PowerBySquaring(Factor, N, TScaled{{1, 0}, 0}, Times);
  if (Reciprocal) Result = {ReciprocalOf(Result.Value), -Result.Exponent};
  const extended Magnitude = Finished(1, Result);
  return Negative ? -Magnitude : Magnitude;
}

extended Log2(extended X) { return ScaledLog2(X, 1); }

}  // namespace norvex::x87