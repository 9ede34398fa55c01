// Exponentials, logarithms, powers and the factorial in extended precision, from additions,
// multiplications, divisions, tables and powers of 2 built from their bits: no microcoded
// instruction and no call to the C library, so that points in a row overlap and the results
// follow from the operations alone.
#include "x87_math.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "faults.h"
#include "x87_arithmetic.h"

namespace norvex::x87 {

namespace {

// --- Bits and powers of 2 -----------------------------------------------------------------------

constexpr int kExponentBias = 16383;
constexpr extended kInfinity = std::numeric_limits<extended>::infinity();

// Whether the bits are those of a positive normal finite value.
[[gnu::always_inline]] inline bool IsPositiveNormal(TBits Bits) {
  return static_cast<unsigned>(Bits.SignAndExponent - 1) < 0x7FFEu;
}

// 2^Exponent for Exponent from -16382 to 16383.
[[gnu::always_inline]] inline extended PowerOfTwo(int Exponent) {
  return FromBits({std::uint64_t{1} << 63, static_cast<std::uint16_t>(Exponent + kExponentBias)});
}

// 2^Exponent for Exponent from -1022 to 1023, as a double: one store from the integer unit makes
// it, which its load takes over at once, where an extended waits for two.
[[gnu::always_inline]] inline double DoublePowerOfTwo(int Exponent) {
  const std::uint64_t Bits = static_cast<std::uint64_t>(Exponent + 1023) << 52;
  double Power;
  std::memcpy(&Power, &Bits, sizeof Power);
  return Power;
}

// Beyond this, Value 2^Exponent overflows or is 0 for any Value of a magnitude in [1/4, 4).
constexpr int kBeyondAnyScale = 16450;

// Value 2^Exponent for a Value of a magnitude in [1/4, 4), rounded once where the result is
// subnormal, overflowing only where it lies beyond the range: the power of 2 in two halves, each
// of them in the range, and the first product exact.
[[gnu::always_inline]] inline extended ScaleByPowerOfTwo(extended Value, int Exponent) {
  Exponent = std::clamp(Exponent, -kBeyondAnyScale, kBeyondAnyScale);
  const int Half = Exponent / 2;
  return Value * PowerOfTwo(Exponent - Half) * PowerOfTwo(Half);
}

// A value of a magnitude in [1, 2) apart from its power of 2, for a finite nonzero X; subnormal
// values are brought into the normal range first, exactly.
struct TSplit {
  extended Significand;  // with the sign of X
  int Exponent;
};

constexpr extended kSubnormalScale = 0x1p64L;
constexpr int kSubnormalScaleExponent = 64;

constexpr std::uint16_t kSignBit = 0x8000;

TSplit SplitOff(extended X) {
  int Offset = 0;
  TBits Bits = BitsOf(X);
  if ((Bits.SignAndExponent & ~kSignBit) == 0) {
    Bits = BitsOf(X * kSubnormalScale);
    Offset = kSubnormalScaleExponent;
  }
  const int Exponent = (Bits.SignAndExponent & ~kSignBit) - kExponentBias - Offset;
  Bits.SignAndExponent = (Bits.SignAndExponent & kSignBit) | kExponentBias;
  return {FromBits(Bits), Exponent};
}

// --- Exponential --------------------------------------------------------------------------------

// e^x = 2^(k/256) e^r with k the integer nearest to x 256 / ln 2 and r = x - k ln 2 / 256, at most
// ln 2 / 512 in magnitude. The table holds 256 / ln 2, ln 2 / 256 in two parts, the first of 40
// bits, so that its products with a k below 2^23 are exact, and the points 2^(j/256) for j from 0
// to 255, each as the sum of two doubles, which load faster than extended values and carry the
// point to 106 bits.
struct TExpPoint {
  double Head;
  double Tail;
};
#include "x87_exp_points.inc"

constexpr int kExpPointBits = 8;
constexpr int kExpPointMask = (1 << kExpPointBits) - 1;

// e^r - 1 = r + r^2 (1/2 + r/6 + r^2/24 + ...): the Taylor series. To r^5 its terms left out lie
// below 2^-66 for |r| <= ln 2 / 512, to r^6 below 2^-79, which ExpM1 takes for its results from
// 1/32 on; near 0, where it needs them relative to r up to |r| = 1/32, it takes them to r^10. As
// doubles, the coefficients cost below 2^-80.
constexpr double kExpSeries[] = {1 / 2.0,    1 / 6.0,     1 / 24.0,     1 / 120.0,    1 / 720.0,
                                 1 / 5040.0, 1 / 40320.0, 1 / 362880.0, 1 / 3628800.0};

template <std::size_t Terms>
[[gnu::always_inline]] inline extended ExpMinusOne(extended R) {
  return R + R * R * FirstTermsByPairs<Terms>(R, kExpSeries);
}

// Added to a value below 2^50 in magnitude, it makes a sum that rounds, as a double, to an integer
// held in the low bits of the significand: a double's store and load are quick, an extended's
// slow.
constexpr double kDoubleIntegerShifter = 0x1.8p52;

// X = Count ln 2 / 256 + Remainder.
struct TExpReduced {
  extended Remainder;
  int Count;
};

// For |X| up to kExpReductionLimit, where Count lies below 2^23.
[[gnu::always_inline]] inline TExpReduced ReduceExp(extended X) {
  const auto Shifted = static_cast<double>(X * kExpInverseStep + kDoubleIntegerShifter);
  const extended Count = static_cast<extended>(Shifted) - kDoubleIntegerShifter;
  std::uint64_t Significand;
  std::memcpy(&Significand, &Shifted, sizeof Significand);
  // X and Count kExpStep1 lie within ln 2 / 512 of each other on the grid of X: exact.
  return {(X - Count * kExpStep1) - Count * kExpStep2, static_cast<std::int32_t>(Significand)};
}

// e^X = (Head + Tail) 2^Exponent, with Head = 2^(j/256) to 53 bits and Tail below 2^-8 of it.
struct TExpParts {
  extended Head;
  extended Tail;
  int Exponent;
};

constexpr std::size_t kExpTerms = 4;
constexpr std::size_t kExpM1Terms = 5;

template <std::size_t Terms = kExpTerms>
[[gnu::always_inline]] inline TExpParts ExpParts(TExpReduced Reduced) {
  const TExpPoint& Point = kExpPoints[Reduced.Count & kExpPointMask];
  const extended PowerMinusOne = ExpMinusOne<Terms>(Reduced.Remainder);
  // The point's tail lies near 2^-54 of it, and its share of e^r - 1 counts too.
  const extended Whole = Point.Head + static_cast<extended>(Point.Tail);
  return {Point.Head, Point.Tail + Whole * PowerMinusOne, Reduced.Count >> kExpPointBits};
}

// (Head + Tail) 2^Exponent: by a double's power of 2 where there is one, which leaves the result
// normal, else in two steps.
[[gnu::always_inline]] inline extended Assembled(const TExpParts& Parts, int Exponent) {
  const extended Sum = Parts.Head + Parts.Tail;
  if (static_cast<unsigned>(Exponent + 1022) <= 2045u) return Sum * DoublePowerOfTwo(Exponent);
  return ScaleByPowerOfTwo(Sum, Exponent);
}

// e^X overflows from about 11356.52 and rounds to 0 below about -11399.50.
constexpr extended kExpReductionLimit = 11400;

// A power of 2 whose products with 2 or more overflow, and one whose square is 0.
constexpr extended kHuge = 0x1p16383L;
constexpr extended kTiny = 0x1p-16382L;

// An overflow, 0 or the value of an infinity or a NaN, with the C library's flags.
[[gnu::noinline, gnu::cold]] extended ExpBeyondReduction(extended X) {
  if (std::isnan(X)) return X + X;
  if (std::isinf(X)) return X > 0 ? X : 0;
  return X > 0 ? X * kHuge : kTiny * kTiny;
}

// From here on 1 lies below 2^-64 of e^X, or e^X below 2^-64 of 1: e^X - 1 rounds as e^X does, or
// is -1. Below it 2^Exponent is a double.
constexpr extended kExpM1Reduction = 89;
// Below this, e^X - 1 is its series in X. From here on the result is large enough that neither the
// rounding of the reduced argument nor the terms the series leaves out show in it.
constexpr extended kExpM1BySeries = 1 / 32.0L;

// --- Logarithms ---------------------------------------------------------------------------------

// ln x = e ln 2 + ln(1/c) + ln(1 + r) for x = 2^e m, m in [1, 2), with c the reciprocal of the
// point 1 + j/128 nearest to m, rounded to 11 bits, and r = m c - 1, at most about 2^-7.9 in
// magnitude. The table holds ln 2 in two parts, the first of 48 bits, so that its products with
// an exponent are exact, and for j from 0 to 128 ln(1/c) as the sum of two doubles and the
// reciprocal c; the last point's ln 2 is the exponent's, which counts it.
struct TLogPoint {
  double LogHead;
  double LogTail;
  double Inverse;
};
#include "x87_log_points.inc"

constexpr int kLogPointBits = 7;

// m c is exact as the sum of c times m's leading 53 bits, which make a double, and c times its
// last 11 bits, since c has 11 bits; 1 less that first product is exact too, as it lies near 1.
struct TLogReduced {
  extended Exponent;  // e, and 1 more for the last point
  const TLogPoint* Point;
  TPair Remainder;  // r, exactly
};

constexpr int kLastBits = 11;

// For the bits of a positive normal finite value, times 2^-Offset.
[[gnu::always_inline]] inline TLogReduced ReduceLog(TBits Bits, int Offset) {
  // The leading bits of m's fraction and the next one, which rounds them to the nearest point.
  const unsigned Index =
      ((Bits.Significand >> (62 - kLogPointBits) & ((2u << kLogPointBits) - 1)) + 1) >> 1;
  const TLogPoint& Point = kLogPoints[Index];
  const std::uint64_t LeadingBits =
      std::uint64_t{1023} << 52 | (Bits.Significand << 1 >> (kLastBits + 1));
  double Leading;
  std::memcpy(&Leading, &LeadingBits, sizeof Leading);
  const auto Last = static_cast<std::int32_t>(Bits.Significand & ((1u << kLastBits) - 1));
  const extended Inverse = Point.Inverse;
  // The second part may exceed the first only where their sum is exact.
  const TPair Remainder =
      FastTwoSum(static_cast<extended>(Leading) * Inverse - 1, Last * 0x1p-63L * Inverse);
  const int Exponent =
      Bits.SignAndExponent - kExponentBias - Offset + static_cast<int>(Index >> kLogPointBits);
  return {static_cast<extended>(Exponent), &Point, Remainder};
}

// ln(1 + r) - r + r^2/2 = r^3 (OneThird - r/4 + r^2/5 - ...): the Taylor series, whose terms
// beyond r^8 lie below 2^-66 of ln x, and beyond r^10 below 2^-83. The coefficients from 1/4 on
// cost below 2^-88 of ln x as doubles; 1/3 as a double costs below 2^-72, which suffices for the
// logarithm alone, in 80 bits below 2^-88.
constexpr double kLogSeries[] = {-1 / 4.0, 1 / 5.0, -1 / 6.0, 1 / 7.0,
                                 -1 / 8.0, 1 / 9.0, -1 / 10.0};
constexpr double kOneThirdAsDouble = 1 / 3.0;
constexpr extended kOneThird = 1 / 3.0L;

// By Horner's rule, which keeps fewer values on the register stack than pairs would: with the
// logarithm's other parts, those would spill to memory.
template <std::size_t Terms>
[[gnu::always_inline]] inline extended LogCubeAndBeyond(extended R, extended OneThird) {
  extended Sum = kLogSeries[Terms - 1];
  for (std::size_t I = Terms - 1; I-- > 0;) Sum = Sum * R + kLogSeries[I];
  return R * R * R * (Sum * R + OneThird);
}

// e ln 2 + ln(1/c) + r, exact as the sum of two plus the parts left over, which are below an ulp
// of the head. The heads of e ln 2 and ln(1/c) lie on the grid of 2^-50 and add exactly; the
// larger of that sum and r comes first.
struct TLogLeading {
  TPair Sum;
  extended LeftOver;
};

[[gnu::always_inline]] inline TLogLeading LogLeading(const TLogReduced& Reduced) {
  const extended Tails =
      (Reduced.Exponent * kLn2Tail + Reduced.Point->LogTail) + Reduced.Remainder.Tail;
  const TPair Sum =
      FastTwoSum(Reduced.Exponent * kLn2Head + Reduced.Point->LogHead, Reduced.Remainder.Head);
  return {Sum, Tails + Sum.Tail};
}

// ln x = Head + Low, for the bits of a positive normal finite value times 2^-Offset, to about
// 2^-66 of ln x; the sum rounds once.
[[gnu::always_inline]] inline TPair LogParts(TBits Bits, int Offset) {
  const TLogReduced Reduced = ReduceLog(Bits, Offset);
  const TLogLeading Leading = LogLeading(Reduced);
  const extended R = Reduced.Remainder.Head;
  const extended Beyond = LogCubeAndBeyond<5>(R, kOneThirdAsDouble) - R * R / 2;
  return {Leading.Sum.Head, Leading.LeftOver + Beyond};
}

// ln x as a sum of two to about 2^-82 of it, for the power and the logarithm to a base: the square
// of r exact as a sum of two, and the series to r^10.
// The parts are summed as they come, so that few values wait on the register stack at a time.
[[gnu::always_inline]] inline TPair LogAsPair(TBits Bits, int Offset) {
  const TLogReduced Reduced = ReduceLog(Bits, Offset);
  const TLogLeading Leading = LogLeading(Reduced);
  const extended R = Reduced.Remainder.Head;
  // r^2 / 2 = Square / 2 + R Tail, with the square exact as a sum of two.
  extended Low = Leading.LeftOver - R * Reduced.Remainder.Tail;
  Low += LogCubeAndBeyond<std::size(kLogSeries)>(R, kOneThird);
  const TPair Square = TwoProduct(R, R);
  const TPair WithSquare = FastTwoSum(Leading.Sum.Head, -Square.Head / 2);
  Low += WithSquare.Tail - Square.Tail / 2;
  return FastTwoSum(WithSquare.Head, Low);
}

// The logarithm of 0, of a negative value, of an infinity or a NaN, with the C library's flags.
[[gnu::noinline, gnu::cold]] extended LogOfSpecial(extended X) {
  if (std::isnan(X)) return X + X;
  if (X == 0) return -1 / std::fabs(X);          // division by zero
  if (X < 0) return faults::InvalidOperation();  // on the x87 unit, where a careless pass looks
  return X;
}

// Whether X is no positive finite value.
bool IsSpecialForLog(extended X) { return !std::isgreater(X, 0) || std::isinf(X); }

// ln X of a value that is no positive normal one: the special values, and subnormal values scaled
// into the normal range.
[[gnu::noinline, gnu::cold]] extended LogBeyondNormal(extended X) {
  if (IsSpecialForLog(X)) return LogOfSpecial(X);
  const TPair Sum = LogParts(BitsOf(X * kSubnormalScale), kSubnormalScaleExponent);
  return Sum.Head + Sum.Tail;
}

// ln X as a sum of two for a positive finite X, subnormal ones scaled into the normal range.
[[gnu::always_inline]] inline TPair LogOfPositive(extended X) {
  TBits Bits = BitsOf(X);
  int Offset = 0;
  if (!IsPositiveNormal(Bits)) {
    Bits = BitsOf(X * kSubnormalScale);
    Offset = kSubnormalScaleExponent;
  }
  return LogAsPair(Bits, Offset);
}

constexpr extended kLog2E = 0xB.8AA3B295C17F0BCp-3L;
constexpr extended kLog2ETail = -0x8.2F0025F2DC582EEp-68L;  // log2(e) - kLog2E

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
// The steps of the factorial lie far from the ends of the range, where the tail scales exactly.
TScaled Scaled(TPair Value, bool& Negative) {
  const TSplit Split = SplitOff(Value.Head);
  TScaled Result{{Split.Significand, Value.Tail * PowerOfTwo(-Split.Exponent)},
                 static_cast<extended>(Split.Exponent)};
  if (Result.Value.Head < 0) {
    Result.Value = {-Result.Value.Head, -Result.Value.Tail};
    Negative = !Negative;
  }
  return Result;
}

// Factor (Value as a sum of two) times 2^Exponent, rounded once in effect, for a Factor of a
// magnitude from about 1/2 to 2.
extended Finished(extended Factor, const TScaled& Value) {
  const TPair Product = TwoProduct(Factor, Value.Value.Head);
  const extended Sum = Product.Head + (Product.Tail + Factor * Value.Value.Tail);
  const extended Exponent =
      std::clamp(Value.Exponent, extended{-kBeyondAnyScale}, extended{kBeyondAnyScale});
  return ScaleByPowerOfTwo(Sum, static_cast<int>(Exponent));
}

// --- Gamma --------------------------------------------------------------------------------------

// ln Gamma(2 + t) = (1 - Euler's gamma) t + the sum over k from 2 of (-1)^k (zeta(k) - 1) t^k / k;
// the coefficients of t^1 to t^36, rounded to nearest by tools/x87_tables.cpp, take it to far
// below an ulp for |t| <= 1/2.
#include "x87_log_gamma_near_two.inc"

// Added to a value below 2^62 in magnitude, it rounds the value to an integer, to the even one from
// halfway: without a call to the C library.
constexpr extended kIntegerShifter = 0x3p62L;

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

// Beyond this magnitude of the exponent the power is 1, or it overflows or is 0, whatever the
// base; below it, the exponent times a logarithm stays in the range.
constexpr extended kLargestPowerExponent = 0x1p16300L;

}  // namespace

extended Exp(extended X) {
  if (!std::islessequal(std::fabs(X), kExpReductionLimit)) return ExpBeyondReduction(X);
  const TExpParts Parts = ExpParts(ReduceExp(X));
  return Assembled(Parts, Parts.Exponent);
}

// A scale of a few powers of 2 changes nothing beyond the reduction: such results overflow or
// are 0 either way.
extended ScaledExp(extended X, int Scale) {
  if (!std::islessequal(std::fabs(X), kExpReductionLimit)) return ExpBeyondReduction(X);
  const TExpParts Parts = ExpParts(ReduceExp(X));
  return Assembled(Parts, Parts.Exponent + Scale);
}

// Near 0 the series itself; further out e^X - 1 = (2^Exponent Head - 1) + 2^Exponent Tail, the
// first two added exactly, so that nothing cancels.
extended ExpM1(extended X) {
  const extended Magnitude = std::fabs(X);
  if (!std::isless(Magnitude, kExpM1Reduction)) return Exp(X) - 1;
  if (Magnitude < kExpM1BySeries) return ExpMinusOne<std::size(kExpSeries)>(X);
  const TExpParts Parts = ExpParts<kExpM1Terms>(ReduceExp(X));
  const extended Power = DoublePowerOfTwo(Parts.Exponent);
  const TPair Sum = TwoSum(Parts.Head * Power, -1);
  return Sum.Head + (Sum.Tail + Parts.Tail * Power);
}

// With e^X = High + Low, as the exponential forms it before its last rounding: 1/(High + Low) is
// R - R^2 Low to first order, R = 1/High rounded, whose rounding lies below a quarter of an ulp of
// the result, as e^-X is below e^X / 7 from X = 1 on. Neither part overflows or underflows in the
// range given.
extended ExpAndReciprocal(extended X, int Sign) {
  const TExpParts Parts = ExpParts(ReduceExp(X));
  const extended Power = DoublePowerOfTwo(Parts.Exponent);
  const TPair Sum = FastTwoSum(Parts.Head, Parts.Tail);
  const extended High = Sum.Head * Power;
  const extended Low = Sum.Tail * Power;
  const extended Reciprocal = 1 / High;
  const TPair Both = FastTwoSum(High, Sign * Reciprocal);
  return Both.Head + (Both.Tail + (Low - Sign * Reciprocal * Reciprocal * Low));
}

extended Log(extended X) {
  const TBits Bits = BitsOf(X);
  if (!IsPositiveNormal(Bits)) return LogBeyondNormal(X);
  const TPair Sum = LogParts(Bits, 0);
  return Sum.Head + Sum.Tail;
}

// 1 + X exactly as a sum of two, whose second part adds its share to first order. A sum of 0 or
// below is the logarithm's own fault.
extended Log1P(extended X) {
  if (!std::isless(std::fabs(X), kInfinity)) return LogOfSpecial(X);
  const TPair Sum = TwoSum(1, X);
  const TBits Bits = BitsOf(Sum.Head);
  if (!IsPositiveNormal(Bits)) return LogOfSpecial(Sum.Head);
  const extended Share = Sum.Tail / Sum.Head;  // first, so that the pair need not wait
  const TPair Log = LogParts(Bits, 0);
  return Log.Head + (Log.Tail + Share);
}

extended Log2(extended X) {
  if (IsSpecialForLog(X)) return LogOfSpecial(X);
  const TPair Log = LogOfPositive(X);
  const TPair Product = TwoProduct(Log.Head, kLog2E);
  return Product.Head + (Product.Tail + (Log.Head * kLog2ETail + Log.Tail * kLog2E));
}

extended LogToBase(extended Base, extended X) {
  const bool Plain = !(Base > 0 && X > 0) || std::isinf(Base) || std::isinf(X);
  if (Plain) return Log(X) / Log(Base);  // the faults of X, and the infinities
  const TPair Numerator = LogOfPositive(X), Denominator = LogOfPositive(Base);
  const extended Quotient = Numerator.Head / Denominator.Head;
  const TPair Product = TwoProduct(Quotient, Denominator.Head);
  const extended Residual = ((Numerator.Head - Product.Head) - Product.Tail) + Numerator.Tail -
                            Quotient * Denominator.Tail;
  return Quotient + Residual / Denominator.Head;
}

// e^(Exponent ln Base), with the product a sum of two to about 2^-82 of it, which the reduction
// of the exponential takes whole. The exponent is bounded first, so that the product can't
// overflow on the way to a result that is 0.
extended PowerOfPositive(extended Base, extended Exponent) {
  const TPair Log = LogOfPositive(Base);
  const extended Bounded = std::clamp(Exponent, -kLargestPowerExponent, kLargestPowerExponent);
  const extended Product = Bounded * Log.Head;
  if (!std::islessequal(std::fabs(Product), kExpReductionLimit)) return ExpBeyondReduction(Product);
  const extended TailShare = Bounded * Log.Tail;
  const TPair Exact = TwoProduct(Bounded, Log.Head);
  TExpReduced Reduced = ReduceExp(Exact.Head);
  Reduced.Remainder += Exact.Tail + TailShare;
  const TExpParts Parts = ExpParts(Reduced);
  return Assembled(Parts, Parts.Exponent);
}

// Gamma(L + 1) from Gamma(2 + t), t = L - round(L), times the steps L, L - 1, ... down to 2 + t,
// or divided by the steps L + 1, L + 2, ... up to 1 + t: each step exact as a sum of two, their
// product carried to about 128 bits apart from its power of 2.
extended Factorial(extended L) {
  if (L > kLargestFactorial) return L * kHuge;
  if (L < kSmallestFactorial) return kTiny * kTiny;
  const extended Nearest = (L + kIntegerShifter) - kIntegerShifter;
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
  // Compared, not examined: fxam's status word would keep points in a row from overlapping.
  if (Base == 0 || !std::isless(std::fabs(Base), kInfinity))
    return RepeatedSquaring(Base, N, Reciprocal);
  const bool Negative = Base < 0 && (N & 1);
  const TSplit Split = SplitOff(std::fabs(Base));
  TScaled Factor{{Split.Significand, 0}, static_cast<extended>(Split.Exponent)};
  TScaled Result = PowerBySquaring(Factor, N, TScaled{{1, 0}, 0}, Times);
  if (Reciprocal) Result = {ReciprocalOf(Result.Value), -Result.Exponent};
  const extended Magnitude = Finished(1, Result);
  return Negative ? -Magnitude : Magnitude;
}

}  // namespace norvex::x87
