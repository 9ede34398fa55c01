#include "x87_math.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace norvex::x87 {

namespace {

// The instructions, each within about half an ulp of the exact result in its stated domain. The
// constraints name the register stack: "t" its top, "u" the register below; the clobbered st(1)
// is the operand the instruction pops.

extended Fsin(extended X) {  // accurate for |X| up to about pi/4
  asm("fsin" : "+t"(X));
  return X;
}

extended Fcos(extended X) {  // accurate for |X| up to about pi/4
  asm("fcos" : "+t"(X));
  return X;
}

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

// sin(h + t) = sin h + t cos h to far below an ulp, for a tail t below half an ulp of h; the short
// series of cos h suffices for the tail's share, which matters where sin h has fallen below the
// power of 2 under h. The share of cos h, -t sin h, stays below half an ulp of cos h and so never
// changes its rounding.
extended SinOfPair(TPair Angle) {
  return Fsin(Angle.Head) + Angle.Tail * (1 - Angle.Head * Angle.Head / 2);
}

extended CosOfPair(TPair Angle) { return Fcos(Angle.Head); }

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

template <std::size_t N>
extended Polynomial(extended X, const extended (&Coefficients)[N]) {  // constant term first
  extended Sum = Coefficients[N - 1];
  for (std::size_t I = N - 1; I-- > 0;) Sum = Sum * X + Coefficients[I];
  return Sum;
}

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
constexpr extended kLn2 = 0xB.17217F7D1CF79ACp-4L;
// e^X overflows from about 11356.52 and rounds to 0 below about -11399.50.
constexpr extended kExpReductionLimit = 11400;

// An overflow, 0 or the value of an infinity or a NaN, with the C library's flags.
extended ExpBeyondReduction(extended X) {
  if (std::isnan(X)) return X + X;
  if (std::isinf(X)) return X > 0 ? X : 0;
  constexpr extended kFarBeyondTheRange = 0x1p16L;
  return Fscale(1, X > 0 ? kFarBeyondTheRange : -kFarBeyondTheRange);
}

// --- Logarithms ---------------------------------------------------------------------------------

// Near 1, X - 1 is exact, and fyl2xp1 on it keeps the logarithm's full relative accuracy, which
// the processor manuals promise for fyl2x only away from 1.
constexpr extended kNearOne = 0.29L;

extended ScaledLog2(extended X, extended Factor) {
  const extended Offset = X - 1;
  if (std::isless(std::fabs(Offset), kNearOne)) return Fyl2xp1(Offset, Factor);
  return Fyl2x(X, Factor);
}

}  // namespace

extended Sin(extended X) {
  const extended Magnitude = std::fabs(X);
  if (std::islessequal(Magnitude, kQuarterPi)) return Fsin(X);
  if (!std::isless(Magnitude, kReductionLimit)) return std::sin(X);
  // sin(r + q pi/2) is sin r, cos r, -sin r, -cos r for q = 0 to 3.
  const TReduced Reduced = ReduceToQuadrant(X);
  const extended Value =
      (Reduced.Quadrant & 1) ? CosOfPair(Reduced.Angle) : SinOfPair(Reduced.Angle);
  return (Reduced.Quadrant & 2) ? -Value : Value;
}

extended Cos(extended X) {
  const extended Magnitude = std::fabs(X);
  if (std::islessequal(Magnitude, kQuarterPi)) return Fcos(X);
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

extended ArcTan(extended X) { return Fpatan(X, 1); }

extended ArcTan2(extended Y, extended X) { return Fpatan(Y, X); }

// e^X = 2^(X log2 e): X log2 e is formed exactly enough as an integer, a fraction of at most 1/2
// for f2xm1 and a tail below 2^-49, which enters to first order; the scaling by 2^integer rounds
// only where the result is subnormal.
extended Exp(extended X) {
  if (!std::islessequal(std::fabs(X), kExpReductionLimit)) return ExpBeyondReduction(X);
  const TPair Exponent = TwoProduct(X, kLog2E);
  const extended Integer = Frndint(Exponent.Head);
  const extended Fraction = Exponent.Head - Integer;  // exact
  const extended Tail = Exponent.Tail + X * kLog2ETail;
  const extended PowerMinusOne = F2xm1(Fraction);
  const TPair Power = FastTwoSum(1, PowerMinusOne);
  const extended TailShare = Tail * kLn2 * (1 + PowerMinusOne);
  return Fscale(Power.Head + (Power.Tail + TailShare), Integer);
}

extended Log(extended X) { return ScaledLog2(X, kLn2); }

extended Log2(extended X) { return ScaledLog2(X, 1); }

}  // namespace norvex::x87
