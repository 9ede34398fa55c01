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
// once, computed outside this code), whose first terms left out lie below 2^-73 of the result for
// |h| up to a hair above pi/4. From the third coefficient on, a double's rounding costs below 0.05
// ulp of the result. Unlike fsin and fcos (about 50 ns each here), points in a row overlap.
constexpr extended kSineLeading[] = {-0xA.AAAAAAAAAAAAAABp-6L, 0x8.888888888888889p-10L};
constexpr double kSineRest[] = {
    -0x1.a01a01a01a01ap-13, 0x1.71de3a556c734p-19, -0x1.ae64567f544e4p-26, 0x1.6124613a86d09p-33,
    -0x1.ae7f3e733b81fp-41, 0x1.952c77030ad4ap-49, -0x1.2f49b46814157p-57};
constexpr extended kCosineLeading[] = {0xA.AAAAAAAAAAAAAABp-8L, -0xB.60B60B60B60B60Bp-13L};
constexpr double kCosineRest[] = {
    0x1.a01a01a01a01ap-16, -0x1.27e4fb7789f5cp-22, 0x1.1eed8eff8d898p-29, -0x1.93974a8c07c9dp-37,
    0x1.ae7f3e733b81fp-45, -0x1.6827863b97d97p-53, 0x1.e542ba4020225p-62};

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

// cot r = 1/r - r/3 - r^3 H(r^2) for |r| up to a hair above pi/4. H is a Chebyshev fit, computed
// outside this code, that keeps its share within 0.005 ulp of the result; the two leading terms are
// carried to about 128 bits, so that the result rounds once in effect. (The reciprocal of fptan's
// rounded tangent would stray up to about 1.6 ulp.)
constexpr extended kCotRemainder[] = {
    0xB.60B60B60B60B60Cp-9L,  0x8.AB355E008AB2FA4p-12L, 0xD.DEBBC99A78F829Dp-16L,
    0xB.354795FA63056F2p-19L, 0x9.1402EB981C06FBp-22L,  0xE.B6D92AF0304A80Dp-26L,
    0xB.ED2F2CE08BC9E43p-29L, 0x9.AA014BB2FD0CB3p-32L,  0xF.C31D0617AF729B5p-36L,
    0xB.DAC5A79E31087AAp-39L, 0xE.A46AEE282AE7DDAp-42L};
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
// rounded to nearest and the rest as a double, computed outside this code.
struct TArcTanPoint {
  float Point;
  extended Head;
  double Tail;
};
constexpr TArcTanPoint kArcTanPoints[] = {
    {0.0634765625f, 0x8.1d368e03349e6d7p-7L, 0x1.7f4ac603b60ecp-69},
    {0.0654296875f, 0x8.5cf2c4cba62cc15p-7L, 0x1.d0707d55837aap-70},
    {0.0673828125f, 0x8.9caad4b3d340f84p-7L, -0x1.4bea29d48dfcap-69},
    {0.0693359375f, 0x8.dc5e9e92285a1c7p-7L, 0x1.7aafa0650977dp-74},
    {0.0712890625f, 0x9.1c0e0349b7a97efp-7L, -0x1.d5817d24d96eep-70},
    {0.0732421875f, 0x9.5bb8e3ca927c98p-7L, 0x1.865d4fe38be1cp-71},
    {0.0751953125f, 0x9.9b5f2112224773bp-7L, 0x1.2277eed1e2504p-69},
    {0.0771484375f, 0x9.db009c2b814d39ep-7L, -0x1.2c74ce5dd1719p-71},
    {0.0791015625f, 0xa.1a9d362fd2e4676p-7L, 0x1.aedeb4c3c8d51p-70},
    {0.0810546875f, 0xa.5a34d0469b54531p-7L, 0x1.3793aa6e0fe11p-71},
    {0.0830078125f, 0xa.99c74ba617499e4p-7L, -0x1.491e5cde80c5fp-71},
    {0.0849609375f, 0xa.d954899392df36bp-7L, 0x1.766dcbb344049p-69},
    {0.0869140625f, 0xb.18dc6b63c039953p-7L, 0x1.50d90c4425a33p-69},
    {0.0888671875f, 0xb.585ed27b0db1e99p-7L, 0x1.d179ec7792ff4p-72},
    {0.0908203125f, 0xb.97dba04dfb8eeb6p-7L, 0x1.7311a42f4f4a2p-71},
    {0.0927734375f, 0xb.d752b66171490c3p-7L, 0x1.22bdb1be60f70p-71},
    {0.0947265625f, 0xc.16c3f64b1257ce3p-7L, 0x1.296af113e36a6p-76},
    {0.0966796875f, 0xc.562f41b1928608bp-7L, -0x1.645dba73825a5p-72},
    {0.0986328125f, 0xc.95947a4d09cae9fp-7L, 0x1.a83bf80e62f1dp-70},
    {0.1005859375f, 0xc.d4f381e747a58c5p-7L, 0x1.998d0ca9e9ee6p-69},
    {0.1025390625f, 0xd.144c3a5c25f8fb4p-7L, -0x1.bef7bb27f281ap-69},
    {0.1044921875f, 0xd.539e8599db668aep-7L, -0x1.ffaaab7aba097p-69},
    {0.1064453125f, 0xd.92ea45a14d246cdp-7L, 0x1.62e50183cdb09p-69},
    {0.1083984375f, 0xd.d22f5c86604e721p-7L, -0x1.82c8c1754302ep-70},
    {0.1103515625f, 0xe.116dac704aaef13p-7L, -0x1.dc58ef2fac278p-70},
    {0.1123046875f, 0xe.50a51799e2fdd08p-7L, 0x1.c20058ef081c0p-69},
    {0.1142578125f, 0xe.8fd58051f093b8ap-7L, 0x1.7300034f632dcp-69},
    {0.1162109375f, 0xe.cefec8fb7a8f7c4p-7L, -0x1.b9dcb7cf5a1ffp-69},
    {0.1181640625f, 0xf.0e20d40e166bc95p-7L, 0x1.87293ce0fa2f7p-73},
    {0.1201171875f, 0xf.4d3b841636033fp-7L, 0x1.5918969091d03p-70},
    {0.1220703125f, 0xf.8c4ebbb575010a1p-7L, 0x1.e844735f93dbbp-69},
    {0.1240234375f, 0xf.cb5a5da2e5bc32bp-7L, 0x1.967d6ab75c0c2p-70},
    {0.126953125f, 0x8.14eeabffe249b77p-6L, -0x1.98021305bd295p-70},
    {0.130859375f, 0x8.53e2da5f69079f4p-6L, 0x1.5de12a3c6fd69p-68},
    {0.134765625f, 0x8.92c6d7f99859c68p-6L, -0x1.03a2d067dad9ap-68},
    {0.138671875f, 0x8.d19a31c6f86983p-6L, -0x1.ef095b7ef6afcp-68},
    {0.142578125f, 0x9.105c757d2d514d9p-6L, 0x1.3716c9458cc37p-68},
    {0.146484375f, 0x9.4f0d31936beaff2p-6L, 0x1.43b706d061c8ep-68},
    {0.150390625f, 0x9.8dabf546d9c66a3p-6L, -0x1.59c5382dcd4e8p-71},
    {0.154296875f, 0x9.cc38509ed7ea6c8p-6L, 0x1.0eaa8fa80dcffp-68},
    {0.158203125f, 0xa.0ab1d4713806b05p-6L, 0x1.8cfd87f1ccd68p-68},
    {0.162109375f, 0xa.491812665bc07adp-6L, 0x1.f8bab538af493p-69},
    {0.166015625f, 0xa.876a9cfd3dc9155p-6L, -0x1.8d4aef8b5e4ffp-68},
    {0.169921875f, 0xa.c5a9078f6470944p-6L, -0x1.825a242545892p-68},
    {0.173828125f, 0xb.03d2e654bd6bfc7p-6L, 0x1.5d5d81405c6f7p-68},
    {0.177734375f, 0xb.41e7ce67628a07dp-6L, -0x1.017895e6b2a84p-70},
    {0.181640625f, 0xb.7fe755c74716105p-6L, -0x1.62a8c0217a49dp-71},
    {0.185546875f, 0xb.bdd1135dcdacf0bp-6L, -0x1.568f34a983894p-68},
    {0.189453125f, 0xb.fba49f01464bf1fp-6L, -0x1.d0e939850c747p-68},
    {0.193359375f, 0xc.396191785466279p-6L, -0x1.54c5d8624ad74p-69},
    {0.197265625f, 0xc.7707847d3cd0e3fp-6L, -0x1.0164ec4f0cec0p-69},
    {0.201171875f, 0xc.b49612c11b5c34ap-6L, -0x1.066fec266e980p-68},
    {0.205078125f, 0xc.f20cd7eefff099cp-6L, -0x1.0bb4ee5829d0cp-70},
    {0.208984375f, 0xd.2f6b70aef30f69dp-6L, 0x1.2090285ae0c4dp-68},
    {0.212890625f, 0xd.6cb17aa8e1978c6p-6L, 0x1.141fc5d94fa65p-68},
    {0.216796875f, 0xd.a9de94876fb468dp-6L, 0x1.d5f649ecef961p-68},
    {0.220703125f, 0xd.e6f25dfab2e111ap-6L, 0x1.65a2538481779p-68},
    {0.224609375f, 0xe.23ec77bad2edd68p-6L, 0x1.7361efe03713cp-68},
    {0.228515625f, 0xe.60cc838a91fa813p-6L, 0x1.07296afee6074p-73},
    {0.232421875f, 0xe.9d922439bb5b8eap-6L, 0x1.5432bbaff6695p-68},
    {0.236328125f, 0xe.da3cfda77964b9ep-6L, -0x1.87f91757fbcc2p-68},
    {0.240234375f, 0xf.16ccb4c49217234p-6L, -0x1.d241e2333a14cp-68},
    {0.244140625f, 0xf.5340ef958ab549dp-6L, -0x1.5eb5b69f8e0e8p-69},
    {0.248046875f, 0xf.8f995534b242e63p-6L, 0x1.bc333abfdf7f0p-69},
    {0.25390625f, 0xf.e9e8fe206df209cp-6L, -0x1.d7218bc742b0dp-68},
    {0.26171875f, 0x8.30f7501eb1487a8p-5L, 0x1.13e49d579fe17p-68},
    {0.26953125f, 0x8.6cbf7284d659a9p-5L, -0x1.e742152e0a8fap-67},
    {0.27734375f, 0x8.a84b9d4e72a350dp-5L, 0x1.4580635cd8611p-68},
    {0.28515625f, 0x8.e39a9096ec41e82p-5L, 0x1.94e1cd3434936p-67},
    {0.29296875f, 0x9.1eab159c0820f1dp-5L, 0x1.9d1d3bffeef5fp-67},
    {0.30078125f, 0x9.597bfecdaff1014p-5L, 0x1.1e7e0e16a2149p-68},
    {0.30859375f, 0x9.940c27dac4a8cadp-5L, 0x1.07ab3630686e9p-67},
    {0.31640625f, 0x9.ce5a75bb0abdda1p-5L, 0x1.92d2ef5c76458p-67},
    {0.32421875f, 0xa.0865d6b63e9949ep-5L, 0x1.ba28f62576debp-67},
    {0.33203125f, 0xa.422d4268610da3cp-5L, 0x1.453ab1e352ca3p-67},
    {0.33984375f, 0xa.7bafb9c34cbc735p-5L, 0x1.78c2003bbde5dp-68},
    {0.34765625f, 0xa.b4ec470da66be01p-5L, 0x1.cf0c76180ec7ap-68},
    {0.35546875f, 0xa.ede1fddf3b469eap-5L, 0x1.d836edefb3898p-70},
    {0.36328125f, 0xb.268ffb1ae0e2c0bp-5L, 0x1.fe0c1f8121185p-67},
    {0.37109375f, 0xb.5ef564e5ebb672dp-5L, 0x1.d4e0c90bec0c6p-69},
    {0.37890625f, 0xb.97116a9d5154c4cp-5L, 0x1.b658c306c218bp-67},
    {0.38671875f, 0xb.cee344c88c6881bp-5L, 0x1.d04e83bd81b34p-67},
    {0.39453125f, 0xc.066a350a58e8431p-5L, -0x1.f99684fa1933ap-68},
    {0.40234375f, 0xc.3da5860f5f6dd24p-5L, 0x1.82ae82dc785cap-67},
    {0.41015625f, 0xc.74948b7ae6f4298p-5L, 0x1.4fc257f5f5e87p-69},
    {0.41796875f, 0xc.ab36a1d1a48399bp-5L, 0x1.537e0af2b5f15p-73},
    {0.42578125f, 0xc.e18b2e62c08386ep-5L, -0x1.969fddaf30567p-67},
    {0.43359375f, 0xd.17919f2f29858c1p-5L, -0x1.65410d1ef29f5p-67},
    {0.44140625f, 0xd.4d496acf4c6784cp-5L, -0x1.bd2008a27e95bp-67},
    {0.44921875f, 0xd.82b2105749a1cdap-5L, -0x1.3946363455594p-68},
    {0.45703125f, 0xd.b7cb1739bf7df1bp-5L, -0x1.4d1926079c2afp-68},
    {0.46484375f, 0xd.ec940f2940c8d6ap-5L, -0x1.5439af6b6649ap-68},
    {0.47265625f, 0xe.210c8ff88f5b49dp-5L, 0x1.05e5a60891d38p-71},
    {0.48046875f, 0xe.55343979b18d819p-5L, 0x1.419e058dbd1fbp-67},
    {0.48828125f, 0xe.890ab35bf956b7dp-5L, -0x1.87ca7793cfd44p-68},
    {0.49609375f, 0xe.bc8fad09137a6cp-5L, -0x1.7ea5b64a76043p-69},
    {0.5078125f, 0xf.093db583a257f6ap-5L, 0x1.ecf38ce56aa8cp-67},
    {0.5234375f, 0xf.6e5b6a1fc21a702p-5L, -0x1.2ec661109c767p-67},
    {0.5390625f, 0xf.d22ee981492c46bp-5L, 0x1.4e11eb93a5a99p-67},
    {0.5546875f, 0x8.1a5b8492824419p-4L, -0x1.931c9eaafc02bp-66},
    {0.5703125f, 0x8.4af98430d2c7eeep-4L, -0x1.b20a15a9f2d55p-68},
    {0.5859375f, 0x8.7af145b3f14a801p-4L, -0x1.9dc9d026cde60p-66},
    {0.6015625f, 0x8.aa42cb1bb234d69p-4L, -0x1.3e2a45f9e185fp-66},
    {0.6171875f, 0x8.d8ee43c8214276fp-4L, 0x1.73751070d7146p-69},
    {0.6328125f, 0x9.06f409f411d8d0ep-4L, -0x1.d753ebb743d7bp-67},
    {0.6484375f, 0x9.3454a034b6d3074p-4L, 0x1.348a04c73cc72p-66},
    {0.6640625f, 0x9.6110af012232fd7p-4L, -0x1.c086d1d25f076p-66},
    {0.6796875f, 0x9.8d2902443a5f282p-4L, -0x1.aa3c2c29eddb5p-66},
    {0.6953125f, 0x9.b89e86fb6281facp-4L, 0x1.0ec3f9d3f25b7p-67},
    {0.7109375f, 0x9.e37248e3c6e243dp-4L, 0x1.d7b5817a2c4a3p-66},
    {0.7265625f, 0xa.0da57037f52089fp-4L, -0x1.3eb59b1135c4fp-66},
    {0.7421875f, 0xa.37393f7f238af63p-4L, 0x1.19391eeccdcf8p-67},
    {0.7578125f, 0xa.602f116f4a7247fp-4L, -0x1.60f84f976f6ecp-66},
    {0.7734375f, 0xa.888856e2f6c0924p-4L, -0x1.194be6ace10f1p-67},
    {0.7890625f, 0xa.b04694e3861a332p-4L, 0x1.ce786f4044004p-66},
    {0.8046875f, 0xa.d76b62c84a8bae6p-4L, 0x1.2f714a94366dbp-67},
    {0.8203125f, 0xa.fdf8686ae624f93p-4L, -0x1.9fa0016e2afa9p-67},
    {0.8359375f, 0xb.23ef5c7105c7f85p-4L, -0x1.4080474a39e67p-67},
    {0.8515625f, 0xb.495202ab7db53b3p-4L, -0x1.a352b8ae9a38dp-66},
    {0.8671875f, 0xb.6e222a8aa9d779p-4L, 0x1.de72a31f5c865p-68},
    {0.8828125f, 0xb.9261ada7d73d865p-4L, 0x1.1665b669335e2p-67},
    {0.8984375f, 0xb.b6126e636360233p-4L, -0x1.6d57291be1ba9p-66},
    {0.9140625f, 0xb.d9365697287ec63p-4L, -0x1.be60823f64e87p-72},
    {0.9296875f, 0xb.fbcf565cbc4c3fbp-4L, -0x1.1abf8a96ef977p-66},
    {0.9453125f, 0xc.1ddf62e6f711099p-4L, -0x1.f1df600727aeep-66},
    {0.9609375f, 0xc.3f68756e2d1510bp-4L, -0x1.4a4d5016873d5p-69},
    {0.9765625f, 0xc.606c8a2e7a4eb7dp-4L, 0x1.203b6e2199459p-66},
    {0.9921875f, 0xc.80ed9f7778c3ad1p-4L, -0x1.9a1a9fc370847p-67},
    {1.015625f, 0xc.b0bdff75d7941p-4L, 0x1.9644337cd8fd8p-67},
    {1.046875f, 0xc.eec6a8ac2bb44a3p-4L, -0x1.dfffb0119e0a3p-69},
    {1.078125f, 0xd.2ae7427f668adbcp-4L, 0x1.18205681dcb8dp-67},
    {1.109375f, 0xd.652f9f8cd5cb3d2p-4L, -0x1.dc03b009dc25dp-67},
    {1.140625f, 0xd.9daf61bca1cb5adp-4L, -0x1.76641ec201bd1p-69},
    {1.171875f, 0xd.d475ebe2d0c8bcbp-4L, 0x1.5dbcad623c476p-68},
    {1.203125f, 0xe.099255f448ae80bp-4L, -0x1.0c367c7326fd8p-68},
    {1.234375f, 0xe.3d1363836308ef6p-4L, 0x1.5cf81d6dfa35cp-66},
    {1.265625f, 0xe.6f077c3d30ae989p-4L, -0x1.2881e8496b9e9p-66},
    {1.296875f, 0xe.9f7ca62655fc8f5p-4L, 0x1.40c128c69c412p-67},
    {1.328125f, 0xe.ce80815c3f29b3cp-4L, -0x1.4f0dbc5d52a54p-72},
    {1.359375f, 0xe.fc20452525faa1fp-4L, -0x1.eba63d5e48b4fp-66},
    {1.390625f, 0xf.2868be1ee24b4f7p-4L, 0x1.ae524f2da63fcp-66},
    {1.421875f, 0xf.53664d61b1f7859p-4L, 0x1.f0647112dca28p-67},
    {1.453125f, 0xf.7d24e870fe77b0cp-4L, -0x1.e0a83de1ab37cp-66},
    {1.484375f, 0xf.a5b019d8a08278fp-4L, -0x1.354f363c7ee79p-66},
    {1.515625f, 0xf.cd13025939ebab4p-4L, -0x1.3c7ff7c157debp-69},
    {1.546875f, 0xf.f3585a89f4b4e7dp-4L, 0x1.cbf000dfaf264p-67},
    {1.578125f, 0x8.0c453a6ca77dc43p-3L, -0x1.be655f6a591cfp-67},
    {1.609375f, 0x8.1e599feccd68b3p-3L, -0x1.2ad381302ba3ap-65},
    {1.640625f, 0x8.2fee24644262a38p-3L, 0x1.f438f14fff1b2p-68},
    {1.671875f, 0x8.41075f21a910c19p-3L, 0x1.07224d515ed4ap-66},
    {1.703125f, 0x8.51a9b98dcf91996p-3L, -0x1.2e9107c52bcd4p-65},
    {1.734375f, 0x8.61d970a11e07654p-3L, -0x1.f77edcc4ad21cp-65},
    {1.765625f, 0x8.719a965fb227d63p-3L, 0x1.50e3826627e02p-65},
    {1.796875f, 0x8.80f113587959e36p-3L, -0x1.4e83b1fd99d65p-67},
    {1.828125f, 0x8.8fe0a824377536dp-3L, -0x1.f9b1ff5ad2f03p-65},
    {1.859375f, 0x8.9e6ceee1eff308p-3L, 0x1.293f030e907c2p-65},
    {1.890625f, 0x8.ac995cae9caf48bp-3L, -0x1.faa66e17c3f97p-68},
    {1.921875f, 0x8.ba69431682663cp-3L, -0x1.00caf22afc24fp-67},
    {1.953125f, 0x8.c7dfd17ec9dc17p-3L, -0x1.d36e5e517321dp-67},
    {1.984375f, 0x8.d50016864ed59b4p-3L, -0x1.6630fef99993dp-65},
    {2.03125f, 0x8.e815176e70a78e8p-3L, 0x1.476575c41325fp-65},
    {2.09375f, 0x9.0072d706eb0e9bfp-3L, -0x1.619137f0f431cp-66},
    {2.15625f, 0x9.17a893ffb85a94ap-3L, 0x1.0c38b429078a3p-65},
    {2.21875f, 0x9.2dc97717bd24514p-3L, 0x1.9c72acb9f63b0p-66},
    {2.28125f, 0x9.42e72ce4b98fd15p-3L, -0x1.937b7a6bc7694p-65},
    {2.34375f, 0x9.571205e991ca405p-3L, 0x1.4398625e66916p-66},
    {2.40625f, 0x9.6a591411d1ae0e8p-3L, -0x1.09db64c05f078p-65},
    {2.46875f, 0x9.7cca45b50da6123p-3L, -0x1.440b84f80114bp-71},
    {2.53125f, 0x9.8e727e4989a3a73p-3L, 0x1.368260db05bdap-65},
    {2.59375f, 0x9.9f5dacefbc155fbp-3L, -0x1.9e9dbdfc6dc08p-65},
    {2.65625f, 0x9.af96e100a0dd418p-3L, -0x1.f13d3ea681b3ap-66},
    {2.71875f, 0x9.bf285cc7f48e2f9p-3L, -0x1.84d003d0b13dcp-65},
    {2.78125f, 0x9.ce1ba691c7bd7bcp-3L, 0x1.ef43183f73c1ep-65},
    {2.84375f, 0x9.dc799830b3d45d5p-3L, 0x1.b46d5705f8474p-67},
    {2.90625f, 0x9.ea4a6d1f8ee4d8cp-3L, 0x1.a33e40d3e4ae6p-66},
    {2.96875f, 0x9.f795cf5ef249a15p-3L, 0x1.be9055b994e12p-65},
    {3.03125f, 0xa.0462e32c5bb164p-3L, -0x1.9b4c7d5f9d305p-65},
    {3.09375f, 0xa.10b851ae340d1e6p-3L, -0x1.c45b7c0c92a3dp-66},
    {3.15625f, 0xa.1c9c52ada78ea4p-3L, -0x1.a5f475bd4e781p-68},
    {3.21875f, 0xa.2814b574fca446p-3L, 0x1.481e49cb45d88p-65},
    {3.28125f, 0xa.3326e8e7017ca72p-3L, -0x1.339c5f82d37cdp-66},
    {3.34375f, 0xa.3dd802e23996b46p-3L, -0x1.9cbd2df7ca948p-68},
    {3.40625f, 0xa.482cc700af173c1p-3L, -0x1.0856be7243586p-69},
    {3.46875f, 0xa.5229acc3acdfe9ap-3L, -0x1.af0fde865b6adp-65},
    {3.53125f, 0xa.5bd2e5392cd4c27p-3L, -0x1.e505b88bf1ee7p-71},
    {3.59375f, 0xa.652c60276f19114p-3L, 0x1.37a5ea5a7f155p-65},
    {3.65625f, 0xa.6e39d0c9f8da225p-3L, -0x1.739449654d12dp-65},
    {3.71875f, 0xa.76feb22a20f3413p-3L, 0x1.5113ded878548p-70},
    {3.78125f, 0xa.7f7e4b1c53cfb94p-3L, 0x1.4075217224c02p-68},
    {3.84375f, 0xa.87bbb1ea540045fp-3L, -0x1.ed12862a718f2p-65},
    {3.90625f, 0xa.8fb9cfb1efb4d96p-3L, 0x1.6278d05135e90p-78},
    {3.96875f, 0xa.977b637eea8b421p-3L, 0x1.672e51319ecf0p-68},
    {4.0625f, 0xa.a2b1e08c3ca63bap-3L, -0x1.deb65ba6ff8cap-68},
    {4.1875f, 0xa.b0e856badc297fbp-3L, 0x1.d4e27997b0a29p-68},
    {4.3125f, 0xa.be56f2bedd287f4p-3L, -0x1.70ccd81daa8bep-65},
    {4.4375f, 0xa.cb0d7560c2594a3p-3L, 0x1.a351568f45192p-65},
    {4.5625f, 0xa.d71a0978e233a84p-3L, -0x1.b5406ebdcba89p-67},
    {4.6875f, 0xa.e28974e2ddcf461p-3L, -0x1.f7a04e257c5b7p-67},
    {4.8125f, 0xa.ed6742a6ff8e017p-3L, 0x1.fad2d287d6f48p-66},
    {4.9375f, 0xa.f7bde766f2bd384p-3L, -0x1.b4a10dbeb19b7p-69},
    {5.0625f, 0xb.0196e0ed98fae6fp-3L, 0x1.5d85161ae4f43p-65},
    {5.1875f, 0xb.0afad19c660234fp-3L, 0x1.1fa40522a9ca4p-66},
    {5.3125f, 0xb.13f198520574825p-3L, 0x1.458957cfa054bp-65},
    {5.4375f, 0xb.1c82654cd8c9042p-3L, -0x1.c81da4a5de0c9p-65},
    {5.5625f, 0xb.24b3cc770f6274fp-3L, -0x1.665c38f73b51fp-65},
    {5.6875f, 0xb.2c8bd578e550cdep-3L, 0x1.d9a82b10701a6p-65},
    {5.8125f, 0xb.341009df4d31fcdp-3L, 0x1.c302263322a2ep-65},
    {5.9375f, 0xb.3b4581996690df6p-3L, -0x1.eb55357058955p-65},
    {6.0625f, 0xb.4230ee0535e3456p-3L, -0x1.1dae4cb4c5fb2p-69},
    {6.1875f, 0xb.48d6a3bbc4ac2c9p-3L, -0x1.ca3b0449524fap-65},
    {6.3125f, 0xb.4f3aa345d6e69f3p-3L, -0x1.a444b7c6b6fcep-65},
    {6.4375f, 0xb.5560a0dc83c84a3p-3L, 0x1.fa1b73c1a5960p-66},
    {6.5625f, 0xb.5b4c0b540b07653p-3L, 0x1.df062a971a7cap-66},
    {6.6875f, 0xb.6100124b0dc0bep-3L, 0x1.afcc62f4965a9p-65},
    {6.8125f, 0xb.667fabb4c2930a5p-3L, -0x1.4918c589e61b4p-65},
    {6.9375f, 0xb.6bcd98d1b4ef4fdp-3L, -0x1.2b959223ae991p-67},
    {7.0625f, 0xb.70ec6aa80a0cb97p-3L, -0x1.0a09cf13f719bp-65},
    {7.1875f, 0xb.75de860a103b913p-3L, 0x1.9ae43cf6c2da3p-65},
    {7.3125f, 0xb.7aa62737f8725a8p-3L, -0x1.f5972ea3a0ed2p-65},
    {7.4375f, 0xb.7f456527f95cb59p-3L, 0x1.03e7b3fa65cb6p-65},
    {7.5625f, 0xb.83be347eb47def5p-3L, -0x1.b30277f68dbcap-65},
    {7.6875f, 0xb.88126a4080675acp-3L, 0x1.016c1ed6943dbp-65},
    {7.8125f, 0xb.8c43be432f452cdp-3L, 0x1.7b8a47b9d7fbbp-67},
    {7.9375f, 0xb.9053cd6700f732dp-3L, 0x1.999e452063152p-66},
    {8.125f, 0xb.9630cd3cf5a841p-3L, 0x1.a2f459b1f32b0p-66},
    {8.375f, 0xb.9d9b19172d3bc9bp-3L, 0x1.2c45d746c7e38p-71},
    {8.625f, 0xb.a498da073044a76p-3L, 0x1.ccbff02344210p-66},
    {8.875f, 0xb.ab33133aa11a50dp-3L, -0x1.8037bca1e09b4p-65},
    {9.125f, 0xb.b171d05693eda2p-3L, -0x1.8fa50cf1e0e09p-65},
    {9.375f, 0xb.b75c45ab7070749p-3L, -0x1.ae750f013a61cp-66},
    {9.625f, 0xb.bcf8eb8745fe6d8p-3L, -0x1.784a83b0f3e80p-66},
    {9.875f, 0xb.c24d957d49c9207p-3L, 0x1.fddfabf1c938ap-65},
    {10.125f, 0xb.c75f86503520b4bp-3L, -0x1.5bd85b92dbbb1p-65},
    {10.375f, 0xb.cc33810ccb4e8bcp-3L, 0x1.c246da266e465p-65},
    {10.625f, 0xb.d0cdd7c8021a706p-3L, -0x1.739d870a6e23ep-66},
    {10.875f, 0xb.d532785fa5df2fap-3L, 0x1.bd08e874430b3p-66},
    {11.125f, 0xb.d964f78bbb4283ap-3L, -0x1.b7ac00b1a581ap-66},
    {11.375f, 0xb.dd689a8179305fap-3L, -0x1.ec2d6c3b53500p-65},
    {11.625f, 0xb.e1405f5dd3d2c22p-3L, -0x1.f814f83cb1119p-65},
    {11.875f, 0xb.e4ef0484b114e21p-3L, -0x1.980c648f74d47p-65},
    {12.125f, 0xb.e8770f1a99f1e0fp-3L, 0x1.f1ccccfafb510p-65},
    {12.375f, 0xb.ebdad0b8c0a404p-3L, 0x1.956c2c382c970p-67},
    {12.625f, 0xb.ef1c6c76431a94dp-3L, 0x1.86eb75d6e114ap-65},
    {12.875f, 0xb.f23ddb5d78795dp-3L, 0x1.14d59883de33fp-67},
    {13.125f, 0xb.f540f060afa52fbp-3L, -0x1.2c82e7aff24dfp-69},
    {13.375f, 0xb.f8275bdeebe829ep-3L, -0x1.b023adf27681fp-65},
    {13.625f, 0xb.faf2aec6c9bb52p-3L, 0x1.6c9ef0342c7f2p-65},
    {13.875f, 0xb.fda45d63b3f4a48p-3L, -0x1.0b05e8079edddp-65},
    {14.125f, 0xc.003dc1dfe01ffacp-3L, 0x1.695302f3d51c8p-65},
    {14.375f, 0xc.02c01e8419f4ffbp-3L, -0x1.27c3fb90a3254p-65},
    {14.625f, 0xc.052c9fbd2e800e3p-3L, 0x1.63c2fdff59677p-69},
    {14.875f, 0xc.07845dedbe88faep-3L, -0x1.3ec9d73bd504dp-68},
    {15.125f, 0xc.09c85f125d845f5p-3L, 0x1.0bd077172ff9ep-67},
    {15.375f, 0xc.0bf9983d20b6d1cp-3L, 0x1.63aaf9dfcbe11p-67},
    {15.625f, 0xc.0e18eeed1c0474ap-3L, -0x1.8e0ea88784869p-65},
    {15.875f, 0xc.10273a45baf0dabp-3L, -0x1.2dbe482ba1fdbp-65},
    {16.25f, 0xc.131e6c461bea82fp-3L, 0x1.9522774786c08p-67},
};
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
// the coefficients of t^1 to t^36, computed outside this code, take it to far below an ulp for
// |t| <= 1/2.
constexpr extended kLogGammaNearTwo[] = {
    0xd.8773039049e70b6p-5L,   0xa.51a6625307d3231p-5L,   -0x8.9f000d2abb03409p-7L,
    0xa.8991563ec241b6p-9L,    -0xf.2027e10c7af8c37p-11L, 0xb.d6eb756db617ea5p-12L,
    -0x9.c562e15fc703e76p-13L, 0x8.59b57c31cb745f3p-14L,  -0xe.9fea63b697e3e38p-16L,
    0xd.093d878beb2d19dp-17L,  -0xb.c6f2debe40f7797p-18L, 0xa.c06e77337581126p-19L,
    -0x9.e5e4b1e7112142bp-20L, 0x9.2cbd1cf9a555c81p-21L,  -0x8.8d975bb3caa08e4p-22L,
    0x8.03266f5917879dp-23L,   -0xf.13006c9e7e975dap-25L, 0xe.3b5dd9f83d26bb3p-26L,
    -0xd.7ad365dfc54bb2cp-27L, 0xc.cdc9e1038587a06p-28L,  -0xc.31639a6f9f56366p-29L,
    0xb.a34ed667d6e6593p-30L,  -0xb.21a54223d75681bp-31L, 0xa.aad43bffe9614f1p-32L,
    -0xa.3d8b3c92c68720ap-33L, 0x9.d8ae9597e085e28p-34L,  -0x9.7b4d4fd5f1efcbdp-35L,
    0x9.2499519ba1a620cp-36L,  -0x8.d3e13761291e29fp-37L, 0x8.888b7349f6cbc72p-38L,
    -0x8.421265e2a1ec141p-39L, 0x8.0001371fb227a6bp-40L,  -0xf.83e28a7e4f8505dp-42L,
    0xf.0f1013557e6bd3bp-43L,  -0xe.a0eab72f7170ebcp-44L, 0xe.38e3fb78871b5fep-45L,
};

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
