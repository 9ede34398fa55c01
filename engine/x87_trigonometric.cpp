// Sine, cosine, tangent and arctangent in extended precision.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "x87_arithmetic.h"
#include "x87_math.h"

namespace norvex::x87 {

namespace {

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

}  // namespace norvex::x87
