// Sine, cosine, tangent and arctangent in extended precision.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>

#include "x87_arithmetic.h"
#include "x87_math.h"

namespace norvex::x87 {

namespace {

// --- Sine, cosine and tangent -------------------------------------------------------------------

constexpr extended kQuarterPi = 0xC.90FDAA22168C235p-4L;
constexpr double kHalfPiTail = -0xe.ce675d1fc8f8cbbp-69;  // pi/2 - 2 kQuarterPi
constexpr extended kTwoOverPi = 0xA.2F9836E4E44152Ap-4L;
// pi/2 in four parts. The first three have 44 significant bits, so that their products with a
// quadrant count below 2^20 are exact; together they carry pi/2 to about 2^-208.
constexpr extended kHalfPi1 = 0xC.90FDAA2217p-3L;
constexpr extended kHalfPi2 = -0xE.7B9676733Bp-48L;
constexpr extended kHalfPi3 = 0xB.80DC1CD129p-95L;
constexpr extended kHalfPi4 = 0x9.3822299F31D0083p-145L;
// Added to a value below 2^62 in magnitude and taken away again, it rounds the value to an
// integer.
constexpr extended kIntegerShifter = 0x3p62L;

// A whole Value as an integer, by fistp in the rounding mode of the moment, which leaves it as it
// is. The compiler's conversion switches the rounding mode to truncation and back, and an 80-bit
// store whose low bits are read back takes several times as long.
[[gnu::always_inline]] inline std::int64_t WholeToInteger(extended Value) {
  std::int64_t Integer;
  asm("fistpll %0" : "=m"(Integer) : "t"(Value) : "st");
  return Integer;
}

// The sines of the points k pi/256 for k from 0 to 639, a turn and a quarter, so that the cosine at
// a point is the sine 128 points on: each as a double rounded to nearest and the rest as a double,
// by tools/x87_tables.cpp. Doubles go straight into an operation, where an 80-bit value would take
// a load and a register of its own. With them, pi/256 in three parts, the first two of 37 bits,
// whose products with a count of points below 2^27 are exact.
struct TSinePoint {
  double Head;
  double Tail;
};
#include "x87_sine_points.inc"

struct TReduced {
  TPair Angle;        // X - Quadrant * pi/2, at most about pi/4 in magnitude
  unsigned Quadrant;  // modulo 4
};

// Below this, the first part of the angle may have cancelled to about 2^-67 (the closest an
// argument below 2^20 comes to a multiple of pi/2), which takes all four parts of pi/2.
constexpr extended kNearAMultiple = 0x1p-24L;

// For |X| < 2^20.
[[gnu::always_inline]] inline TReduced ReduceToQuadrant(extended X) {
  const extended Count = (X * kTwoOverPi + kIntegerShifter) - kIntegerShifter;
  const unsigned Quadrant = WholeToInteger(Count) & 3;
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

// Below this, ReduceToQuadrant and the points' counts have few enough bits for exact products.
constexpr extended kShortReductionLimit = 0x1p20L;

__extension__ typedef unsigned __int128 TWord128;

// For 2^20 <= |X| < 2^63, X = M 2^-Shift with a 64-bit M and a Shift from 1 to 43, whose product
// with 2/pi's first 320 bits is exact in integers and leaves out less than 2^-256: the quadrant
// is in the two bits above its point, and the fraction, in the three words below, has at least
// 128 bits beyond its first where X comes closest to a multiple of pi/2. Out of line, so that the
// arguments below 2^20 keep theirs in a register rather than in memory for its bits.
[[gnu::noinline]] TReduced ReduceByBits(extended X) {
  const auto [Significand, SignAndExponent] = BitsOf(X);
  const int Shift = 16383 + 63 - (SignAndExponent & 0x7FFF);
  constexpr std::size_t kWords = std::size(kTwoOverPiBits);
  std::uint64_t Product[kWords + 1];
  TWord128 Carry = 0;
  for (std::size_t I = kWords; I-- > 0;) {
    Carry += static_cast<TWord128>(Significand) * kTwoOverPiBits[I];
    Product[I + 1] = static_cast<std::uint64_t>(Carry);
    Carry >>= 64;
  }
  Product[0] = static_cast<std::uint64_t>(Carry);
  const auto FractionWord = [&Product, Shift](std::size_t I) {
    return (Product[I] << (64 - Shift)) | (Product[I + 1] >> Shift);
  };
  // From a half on, the fraction is taken from the next quadrant; the subtraction is exact.
  const bool Next = FractionWord(0) >> 63;
  const unsigned Quadrant = ((Product[0] >> Shift) + Next) & 3;
  const TPair Fraction = TwoSum(static_cast<extended>(FractionWord(0)) * 0x1p-64L - Next,
                                static_cast<extended>(FractionWord(1)) * 0x1p-128L);
  const TPair Turns =
      FastTwoSum(Fraction.Head, Fraction.Tail + static_cast<extended>(FractionWord(2)) * 0x1p-192L);
  // Times pi/2, as 2 kQuarterPi + kHalfPiTail.
  const TPair Product2 = TwoProduct(Turns.Head, 2 * kQuarterPi);
  const TPair Angle = FastTwoSum(
      Product2.Head, Product2.Tail + (Turns.Head * kHalfPiTail + Turns.Tail * (2 * kQuarterPi)));
  if (SignAndExponent >> 15) return {{-Angle.Head, -Angle.Tail}, (4 - Quadrant) & 3};
  return {Angle, Quadrant};
}

constexpr std::int64_t kPointsPerQuarter = 128;
constexpr std::int64_t kPointsPerTurn = 4 * kPointsPerQuarter;
// Rounded to a double, which loads at once: the point it finds is the nearest but within a
// 2^-26th of a step, which is as good.
constexpr double kPointsPerRadian = kPointsPerQuarter * kTwoOverPi;
// Within this many points of a zero, t may be too large against the point's sine to leave the
// result rounded once in effect, and the argument is reduced to its quadrant instead.
constexpr std::int64_t kPointsNearAZero = 7;

// sin u - u = u^3 P(u^2) and cos u - 1 = u^2 Q(u^2) for |u| up to a hair above pi/512, where the
// terms left out, and the rounding of a coefficient, lie below 2^-73 of the result.
constexpr double kSineNearAPoint[] = {-1 / 6.0, 1 / 120.0, -1 / 5040.0};
constexpr double kCosineNearAPoint[] = {-1 / 2.0, 1 / 24.0, -1 / 720.0};

// An angle as the nearest point k pi/256 and the offset from it, t + tau: t = h - k kSineStep1
// exactly for the angle's head h, and tau the rest; with sin u - u and cos u - 1 of u = t + tau,
// whose small roundings don't show.
struct TNearAPoint {
  std::int64_t Point;
  extended Offset;
  extended Tail;
  extended SineBeyond;
  extended CosineMinusOne;
};

// From the point nearest to Head, Point, and the tail of the angle beyond Head - Point kSineStep1;
// First is the count of the points before the angle's own.
[[gnu::always_inline]] inline TNearAPoint NearPoint(extended Head, extended Point, extended Tail,
                                                    std::int64_t First) {
  // Head and Point * kSineStep1 lie within pi/512 of each other on the grid of Head.
  const extended Offset = Head - Point * kSineStep1;
  const extended U = Offset + Tail;
  const extended Square = U * U;
  return {First + WholeToInteger(Point), Offset, Tail,
          U * Square * ByPairsOfDoubles(Square, kSineNearAPoint),
          Square * ByPairsOfDoubles(Square, kCosineNearAPoint)};
}

[[gnu::always_inline]] inline extended NearestPoint(extended X) {
  return (X * kPointsPerRadian + kIntegerShifter) - kIntegerShifter;
}

// For |X| < 2^20.
[[gnu::always_inline]] inline TNearAPoint NearAPoint(extended X) {
  const extended Point = NearestPoint(X);
  return NearPoint(X, Point, -(Point * kSineStep2 + Point * kSineStep3), 0);
}

// For an angle reduced to its quadrant.
[[gnu::always_inline]] inline TNearAPoint NearAPoint(const TReduced& Reduced) {
  const extended Point = NearestPoint(Reduced.Angle.Head);
  return NearPoint(Reduced.Angle.Head, Point,
                   Reduced.Angle.Tail - (Point * kSineStep2 + Point * kSineStep3),
                   Reduced.Quadrant * kPointsPerQuarter);
}

// sin h = h + h^3 S(h^2) for |h| up to 7.5 pi/256, where the terms left out lie below 2^-73 of the
// result. S's first coefficient is in 80 bits, as a double's rounding of it would cost about an
// ulp; the rest are doubles.
constexpr extended kSineLeading[] = {-1 / 6.0L};
constexpr double kSineRest[] = {1 / 120.0, -1 / 5040.0, 1 / 362880.0, -1 / 39916800.0};

// sin(X + Quarters pi/2) near one of its zeros, from X reduced to its quadrant, whose count with
// Quarters added is even there; as a head and a tail below a 700th of it.
[[gnu::always_inline]] inline TPair SineNearAZero(const TReduced& Reduced, unsigned Quarters) {
  const TPair Angle = Reduced.Angle;
  const extended Square = Angle.Head * Angle.Head;
  const extended Beyond =
      Angle.Tail + Square * Angle.Head * SplitPolynomial(Square, kSineLeading, kSineRest);
  if ((Reduced.Quadrant + Quarters) & 2) return {-Angle.Head, -Beyond};
  return {Angle.Head, Beyond};
}

// sin(X + Quarters pi/2) as a head and a tail below a 15th of it: the point k pi/256 nearest to X,
// taken Quarters quarter turns on, is a; its sine S + s and cosine C + c give
// sin(a + u) = S + (C t + ((s + c t + C tau) + (S (cos u - 1) + C (sin u - u)))),
// where the rest after S is summed from its smallest terms on, so that it rounds once but for the
// roundings of terms below a 15th of it.
template <typename TReduce>
[[gnu::always_inline]] inline TPair SineAfterQuarters(const TNearAPoint& Near, unsigned Quarters,
                                                      TReduce ToQuadrant) {
  const std::int64_t Point = (Near.Point + Quarters * kPointsPerQuarter) & (kPointsPerTurn - 1);
  if (((Point + kPointsNearAZero) & (kPointsPerTurn / 2 - 1)) <= 2 * kPointsNearAZero)
    return SineNearAZero(ToQuadrant(), Quarters);
  const TSinePoint& Sine = kSinePoints[Point];
  const TSinePoint& Cosine = kSinePoints[Point + kPointsPerQuarter];
  const extended Small = (Sine.Tail + (Cosine.Tail * Near.Offset + Cosine.Head * Near.Tail)) +
                         (Sine.Head * Near.CosineMinusOne + Cosine.Head * Near.SineBeyond);
  return {Sine.Head, Cosine.Head * Near.Offset + Small};
}

// Below this, sin x rounds to x, as x^3/6 is below a quarter of an ulp of x; and so does tan x,
// whose x^3/3 is below half an ulp.
constexpr extended kSineIsAngle = 0x1p-32L;

// N / D of two sums whose tails are below a 15th of their heads: the quotient of the rounded sums,
// corrected once by the remainder N - q D, which is exact but for its smallest parts. (A reciprocal
// shared by the two divisions makes more values wait in memory for the registers.)
[[gnu::always_inline]] inline extended Quotient(TPair Numerator, TPair Denominator) {
  const TPair Divisor = FastTwoSum(Denominator.Head, Denominator.Tail);
  const extended Approximate = (Numerator.Head + Numerator.Tail) / Divisor.Head;
  const TPair Product = TwoProduct(Approximate, Divisor.Head);
  const extended Remainder = (((Numerator.Head - Product.Head) + Numerator.Tail) - Product.Tail) -
                             Approximate * Divisor.Tail;
  return Approximate + Remainder / Divisor.Head;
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
constexpr std::uint32_t kFirstPointsBits = 123u << 5;  // of 1/16
constexpr extended kThird = 0xA.AAAAAAAAAAAAAABp-5L;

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

// Function(Near, ToQuadrant) with X near a point and, for the arguments near a zero, reduced to
// its quadrant: below 2^20 from the parts of pi/256 and pi/2, the latter only where needed, and
// beyond from 2/pi's bits, once for both.
template <typename TFunction>
[[gnu::always_inline]] inline extended ByReduction(extended X, TFunction Function) {
  if (std::isless(std::fabs(X), kShortReductionLimit))
    return Function(NearAPoint(X), [X] { return ReduceToQuadrant(X); });
  const TReduced Reduced = ReduceByBits(X);
  return Function(NearAPoint(Reduced), [&Reduced] { return Reduced; });
}

[[gnu::always_inline]] inline extended Sum(TPair Value) { return Value.Head + Value.Tail; }

// Unlike fsin, fcos and fptan, which are microcoded and slow, evaluations in a row overlap.
extended Sin(extended X) {
  if (std::isless(std::fabs(X), kSineIsAngle)) return X;  // a zero keeps its sign
  if (!std::isless(std::fabs(X), kReductionLimit)) return std::sin(X);
  return ByReduction(X, [](const TNearAPoint& Near, auto ToQuadrant) {
    return Sum(SineAfterQuarters(Near, 0, ToQuadrant));
  });
}

extended Cos(extended X) {
  if (!std::isless(std::fabs(X), kReductionLimit)) return std::cos(X);
  return ByReduction(X, [](const TNearAPoint& Near, auto ToQuadrant) {
    return Sum(SineAfterQuarters(Near, 1, ToQuadrant));
  });
}

extended Tan(extended X) {
  if (std::isless(std::fabs(X), kSineIsAngle)) return X;
  if (!std::isless(std::fabs(X), kReductionLimit)) return std::tan(X);
  return ByReduction(X, [](const TNearAPoint& Near, auto ToQuadrant) {
    return Quotient(SineAfterQuarters(Near, 0, ToQuadrant), SineAfterQuarters(Near, 1, ToQuadrant));
  });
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
