#include "x87_math.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace norvex::x87 {

namespace {

// The instructions, each within about half an ulp of the exact result in its stated domain. The
// constraints name the register stack: "t" its top, "u" the register below; the clobbered st(1)
// is the operand the instruction pops.

extended Fptan(extended X) {  // accurate for |X| up to about pi/4; pushes a 1 above the tangent
  extended One;
  asm("fptan" : "=t"(One), "=u"(X) : "0"(X));
  return X;
}

extended Fpatan(extended Y, extended X) {  // the angle of the point (X, Y)
  extended Angle;
  asm("fpatan" : "=t"(Angle) : "0"(X), "u"(Y) : "st(1)");
  return Angle;
}

extended Fyl2x(extended X, extended Factor) {  // Factor * log2(X)
  extended Product;
  asm("fyl2x" : "=t"(Product) : "0"(X), "u"(Factor) : "st(1)");
  return Product;
}

extended Fyl2xp1(extended X, extended Factor) {  // Factor * log2(1 + X), |X| < 1 - sqrt(2)/2
  extended Product;
  asm("fyl2xp1" : "=t"(Product) : "0"(X), "u"(Factor) : "st(1)");
  return Product;
}

extended F2xm1(extended X) {  // 2^X - 1, |X| <= 1
  asm("f2xm1" : "+t"(X));
  return X;
}

extended Fscale(extended X, extended Exponent) {  // X * 2^Exponent for an integral Exponent
  asm("fscale" : "+t"(X) : "u"(Exponent));
  return X;
}

extended Frndint(extended X) {  // to the nearest integer
  asm("frndint" : "+t"(X));
  return X;
}

// X's significand, of a magnitude in [1, 2), with its power of 2 in Exponent; exact, subnormal
// values included.
extended Fxtract(extended X, extended& Exponent) {
  extended Significand;
  asm("fxtract" : "=t"(Significand), "=u"(Exponent) : "0"(X));
  return Significand;
}

// An unevaluated sum Head + Tail, with Tail below an ulp of Head: a value to about 128 bits.
struct TPair {
  extended Head;
  extended Tail;
};

TPair TwoSum(extended A, extended B) {  // A + B exactly
  const extended Sum = A + B;
  const extended PartOfB = Sum - A;
  return {Sum, (A - (Sum - PartOfB)) + (B - PartOfB)};
}

TPair FastTwoSum(extended A, extended B) {  // A + B exactly, for |A| >= |B|
  const extended Sum = A + B;
  return {Sum, B - (Sum - A)};
}

TPair Split(extended A) {  // halves of 32 significant bits each, whose products are exact
  constexpr extended kSplitter = 0x1p32L + 1;
  const extended Scaled = A * kSplitter;
  const extended High = Scaled - (Scaled - A);
  return {High, A - High};
}

TPair TwoProduct(extended A, extended B) {  // A * B exactly, for products far from the limits
  const extended Product = A * B;
  const TPair HalvesOfA = Split(A);
  const TPair HalvesOfB = Split(B);
  const extended Error =
      (((HalvesOfA.Head * HalvesOfB.Head - Product) + HalvesOfA.Head * HalvesOfB.Tail) +
       HalvesOfA.Tail * HalvesOfB.Head) +
      HalvesOfA.Tail * HalvesOfB.Tail;
  return {Product, Error};
}

// --- Sine, cosine and tangent -------------------------------------------------------------------

constexpr extended kQuarterPi = 0xC.90FDAA22168C235p-4L;
constexpr extended kTwoOverPi = 0xA.2F9836E4E44152Ap-4L;
// pi/2 in four parts. The first three have 44 significant bits, so that their products with a
// quadrant count below 2^20 are exact; together they carry pi/2 to about 2^-208.
constexpr extended kHalfPi1 = 0xC.90FDAA2217p-3L;
constexpr extended kHalfPi2 = -0xE.7B9676733Bp-48L;
constexpr extended kHalfPi3 = 0xB.80DC1CD129p-95L;
constexpr extended kHalfPi4 = 0x9.3822299F31D0083p-145L;
// Added to a value below 2^62 in magnitude, it rounds the value to an integer held in the low
// bits of the significand.
constexpr extended kIntegerShifter = 0x3p62L;

struct TReduced {
  TPair Angle;        // X - Quadrant * pi/2, at most about pi/4 in magnitude
  unsigned Quadrant;  // modulo 4
};

// Below this, the first part of the angle may have cancelled to about 2^-67 (the closest an
// argument below 2^20 comes to a multiple of pi/2), which takes all four parts of pi/2.
constexpr extended kNearAMultiple = 0x1p-24L;

// For pi/4 < |X| < 2^20.
[[gnu::always_inline]] inline TReduced ReduceToQuadrant(extended X) {
  const extended Shifted = X * kTwoOverPi + kIntegerShifter;
  const extended Count = Shifted - kIntegerShifter;
  std::uint64_t Significand;
  std::memcpy(&Significand, &Shifted, sizeof Significand);
  const unsigned Quadrant = Significand & 3;
  // X and Count * kHalfPi1 lie within pi/4 of each other on the grid of X, so this is exact.
  const extended First = X - Count * kHalfPi1;
  const extended Second = Count * kHalfPi2;  // below 2^-24 in magnitude
  if (std::isgreaterequal(std::fabs(First), kNearAMultiple)) {
    // Away from the multiples, the third part is the last one that shows.
    const TPair Angle = FastTwoSum(First, -Second);
    return {FastTwoSum(Angle.Head, Angle.Tail - Count * kHalfPi3), Quadrant};
  }
  const TPair Angle = TwoSum(First, -Second);
  const TPair Closer = TwoSum(Angle.Head, -Count * kHalfPi3);
  const extended Rest = (Angle.Tail + Closer.Tail) - Count * kHalfPi4;
  return {FastTwoSum(Closer.Head, Rest), Quadrant};
}

// A polynomial in X from its coefficients taken in pairs, C0 + C1 X, C2 + C3 X, ..., which make
// the coefficients of one in X^2, and so on: fewer steps wait for each other than by Horner's rule.
template <std::size_t N>
extended ByPairs(extended X, const std::array<extended, N>& Coefficients) {
  if constexpr (N == 1) {
    return Coefficients[0];
  } else {
    std::array<extended, (N + 1) / 2> Pairs;
    for (std::size_t I = 0; I < N / 2; ++I)
      Pairs[I] = Coefficients[2 * I] + Coefficients[2 * I + 1] * X;
    if constexpr (N % 2 == 1) Pairs[N / 2] = Coefficients[N - 1];
    return ByPairs(X * X, Pairs);
  }
}

// A polynomial in X with its first coefficients in 80 bits, by Horner's rule, and the rest as
// doubles, which load faster and, being small, are summed in pairs.
template <std::size_t N, std::size_t M>
extended SplitPolynomial(extended X, const extended (&Leading)[N], const double (&Rest)[M]) {
  std::array<extended, M> Widened;
  std::copy(std::begin(Rest), std::end(Rest), Widened.begin());
  extended Sum = ByPairs(X, Widened);
  for (std::size_t I = N; I-- > 0;) Sum = Sum * X + Leading[I];
  return Sum;
}

// sin h = h + h^3 S(h^2) and cos h = 1 - h^2/2 + h^4 C(h^2): their Taylor series (1/n! rounded
// once, by tools/x87_tables.cpp), whose first terms left out lie below 2^-73 of the result for
// |h| up to a hair above pi/4. From the third coefficient on, a double's rounding costs below 0.05
// ulp of the result. Unlike fsin and fcos, which are microcoded and slow, points in a row overlap.
#include "x87_sine_cosine_series.inc"

// Of an angle h + t with a tail t below half an ulp of h: sin(h + t) = sin h + t cos h, where the
// short series of cos h suffices for the tail's share. Everything beyond h is summed first, so
// that the result rounds once but for the small terms' own roundings.
extended SinOfPair(TPair Angle) {
  const extended Square = Angle.Head * Angle.Head;
  const extended Beyond = Square * Angle.Head * SplitPolynomial(Square, kSineLeading, kSineRest) +
                          Angle.Tail * (1 - Square / 2);
  return Angle.Head + Beyond;
}

// cos(h + t) = cos h - t sin h, where sin h is h closely enough for the tail's share. 1 - h^2/2
// is exact as a sum of two.
extended CosOfPair(TPair Angle) {
  const extended Square = Angle.Head * Angle.Head;
  const TPair Leading = FastTwoSum(1, -Square / 2);
  const extended Beyond = Square * Square * SplitPolynomial(Square, kCosineLeading, kCosineRest) -
                          Angle.Tail * Angle.Head;
  return Leading.Head + (Leading.Tail + Beyond);
}

// Below this, sin x rounds to x: x^3/6 is below a quarter of an ulp of x.
constexpr extended kSineIsAngle = 0x1p-32L;

// tan(h + t) = tan h + t (1 + tan^2 h).
extended TanOfPair(TPair Angle) {
  const extended Tangent = Fptan(Angle.Head);
  return Tangent + Angle.Tail * (1 + Tangent * Tangent);
}

// cot r = 1/r - r/3 - r^3 H(r^2) for |r| up to a hair above pi/4. H is a Chebyshev fit, through
// the 11 Chebyshev nodes of r^2 for |r| up to 0.7854 (by tools/x87_tables.cpp), that keeps its
// share within 0.005 ulp of the result; the two leading terms are carried to about 128 bits, so
// that the result rounds once in effect. (The reciprocal of fptan's rounded tangent would stray up
// to about 1.6 ulp.)
#include "x87_cot_remainder.inc"
constexpr extended kThird = 0xA.AAAAAAAAAAAAAABp-5L;
constexpr extended kThirdTail = -0xA.AAAAAAAAAAAAAABp-70L;

extended CotOfPair(TPair Angle) {
  const extended Reciprocal = 1 / Angle.Head;
  // 1 / (h + t) = Reciprocal (1 + Residual) with Residual = 1 - Reciprocal (h + t), of about 2^-64.
  const TPair Product = TwoProduct(Reciprocal, Angle.Head);
  const extended Residual = ((1 - Product.Head) - Product.Tail) - Reciprocal * Angle.Tail;
  const TPair Third = TwoProduct(Angle.Head, kThird);
  const extended ThirdTail = Third.Tail + Angle.Head * kThirdTail + Angle.Tail * kThird;
  const extended Square = Angle.Head * Angle.Head;
  const extended Remainder = Square * Angle.Head * Polynomial(Square, kCotRemainder);
  const TPair Leading = FastTwoSum(Reciprocal, -Third.Head);
  return Leading.Head + (((Leading.Tail + Reciprocal * Residual) - ThirdTail) - Remainder);
}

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

// --- Arctangent ---------------------------------------------------------------------------------

// Points c = 2^e (1 + (2j + 1)/64), the middle of each 32nd of the octaves from 1/16 to 16 (and one
// beyond, for magnitudes just below 16 that round up to it as floats), with arctan c as a head
// rounded to nearest and the rest as a double, by tools/x87_tables.cpp.
struct TArcTanPoint {
  float Point;
  extended Head;
  double Tail;
};
#include "x87_arctan_points.inc"
constexpr float kFirstPoint = 0x1p-4f;
constexpr float kBeyondPoints = 0x1p4f;
// A float's bits from its exponent on: the octave and the 32nd of it.
constexpr int kBitsBelowTheThirtySeconds = 18;
constexpr std::uint32_t kFirstPointsBits = 123u << 5;     // of 1/16
constexpr double kHalfPiTail = -0xe.ce675d1fc8f8cbbp-69;  // pi/2 - 2 kQuarterPi

// The series of arctan r = r - r^3/3 + r^5/5 - ... from r^5 on, the 1/3 of r^3 apart: up to 1/16,
// the terms to r^19 take it below 2^-72 of r. These coefficients are doubles, which load at once,
// and whose rounding stays far below an ulp of the result.
constexpr double kArcTanSeries[] = {1 / 5.0,  -1 / 7.0,  1 / 9.0,  -1 / 11.0,
                                    1 / 13.0, -1 / 15.0, 1 / 17.0, -1 / 19.0};
// The same series from r^3 for |t| up to a hair above 1/128, where the terms to t^9 take it below
// 2^-73 of t.
constexpr double kArcTanNearPoint[] = {-1 / 3.0, 1 / 5.0, -1 / 7.0, 1 / 9.0};

// arctan R for R up to 1/16, as a head and a tail.
[[gnu::always_inline]] inline TPair ArcTanBySeries(extended R) {
  const extended Square = R * R;
  return {R, R * Square * (Square * Polynomial(Square, kArcTanSeries) - kThird)};
}

// arctan A for A in [1/16, 16), as a head and a tail: arctan A = arctan c + arctan t with
// t = (A - c) / (1 + A c) and c the point of A's 32nd of an octave, found from the bits of A as a
// float without a division; |t| is at most a hair above 1/128. A - c is exact, and the roundings of
// 1 + A c are tiny against arctan c.
[[gnu::always_inline]] inline TPair ArcTanNearAPoint(extended A) {
  const float Rounded = static_cast<float>(A);
  std::uint32_t Bits;
  std::memcpy(&Bits, &Rounded, sizeof Bits);
  const TArcTanPoint& Nearest =
      kArcTanPoints[(Bits >> kBitsBelowTheThirtySeconds) - kFirstPointsBits];
  const extended T = (A - Nearest.Point) / (1 + A * Nearest.Point);
  const extended Square = T * T;
  return {Nearest.Head, Nearest.Tail + (T + T * Square * Polynomial(Square, kArcTanNearPoint))};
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

extended Sin(extended X) {
  const extended Magnitude = std::fabs(X);
  if (std::isless(Magnitude, kSineIsAngle)) return X;  // a zero keeps its sign
  if (std::islessequal(Magnitude, kQuarterPi)) return SinOfPair({X, 0});
  if (!std::isless(Magnitude, kReductionLimit)) return std::sin(X);
  // sin(r + q pi/2) is sin r, cos r, -sin r, -cos r for q = 0 to 3.
  const TReduced Reduced = ReduceToQuadrant(X);
  const extended Value =
      (Reduced.Quadrant & 1) ? CosOfPair(Reduced.Angle) : SinOfPair(Reduced.Angle);
  return (Reduced.Quadrant & 2) ? -Value : Value;
}

extended Cos(extended X) {
  const extended Magnitude = std::fabs(X);
  if (std::islessequal(Magnitude, kQuarterPi)) return CosOfPair({X, 0});
  if (!std::isless(Magnitude, kReductionLimit)) return std::cos(X);
  // cos(r + q pi/2) is cos r, -sin r, -cos r, sin r for q = 0 to 3.
  const TReduced Reduced = ReduceToQuadrant(X);
  const extended Value =
      (Reduced.Quadrant & 1) ? SinOfPair(Reduced.Angle) : CosOfPair(Reduced.Angle);
  return ((Reduced.Quadrant + 1) & 2) ? -Value : Value;
}

extended Tan(extended X) {
  const extended Magnitude = std::fabs(X);
  if (std::islessequal(Magnitude, kQuarterPi)) return Fptan(X);
  if (!std::isless(Magnitude, kReductionLimit)) return std::tan(X);
  // tan(r + q pi/2) is tan r for an even q and -cot r for an odd one.
  const TReduced Reduced = ReduceToQuadrant(X);
  if (Reduced.Quadrant & 1) return -CotOfPair(Reduced.Angle);
  return TanOfPair(Reduced.Angle);
}

// fpatan is a long microcoded instruction whose evaluations in a row can't overlap; a table and
// two short series do, at about half its cost.
extended ArcTan(extended X) {
  const extended Magnitude = std::fabs(X);
  // Infinity as a float: an 80-bit load of the largest finite value is slow.
  if (!std::isless(Magnitude, std::numeric_limits<float>::infinity())) {
    if (std::isnan(X)) return X + X;  // a signalling NaN raises invalid, as in the C library
    return CopySign(2 * kQuarterPi, X);
  }
  TPair Angle;
  if (Magnitude < kFirstPoint) {
    Angle = ArcTanBySeries(Magnitude);
  } else if (Magnitude < kBeyondPoints) {
    Angle = ArcTanNearAPoint(Magnitude);
  } else {
    // arctan a = pi/2 - arctan(1/a), where 1/a rounds to a share of an ulp of the result.
    const TPair Inverse = ArcTanBySeries(1 / Magnitude);
    const TPair Difference = FastTwoSum(2 * kQuarterPi, -Inverse.Head);
    return CopySign(Difference.Head + (Difference.Tail + (kHalfPiTail - Inverse.Tail)), X);
  }
  return CopySign(Angle.Head + Angle.Tail, X);
}

extended ArcTan2(extended Y, extended X) { return Fpatan(Y, X); }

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
