// The elementary functions built on the processor's instructions, against the C library's long
// double functions: dense sweeps over each function's useful range, within one ulp; special
// values; and the invalid-operation, division-by-zero and overflow flags, which are faults.
#include "x87_math.h"

#include <gtest/gtest.h>
#include <quadmath.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstddef>
#include <ios>
#include <limits>
#include <ostream>
#include <random>
#include <vector>

#include "elementary.h"
#include "faults.h"
#include "norvex.h"

namespace norvex {
namespace {

using faults::kFaultFlags;

constexpr extended kInf = std::numeric_limits<extended>::infinity();
constexpr extended kNaN = std::numeric_limits<extended>::quiet_NaN();
constexpr extended kMax = std::numeric_limits<extended>::max();
constexpr extended kSmallestNormal = std::numeric_limits<extended>::min();
constexpr extended kSmallestSubnormal = std::numeric_limits<extended>::denorm_min();
constexpr extended kPi = 0xC.90FDAA22168C235p-2L;  // the extended value nearest to pi
constexpr extended kHalfPi = kPi / 2;

// The C library's functions, each behind a call of its own: the compiler would otherwise merge
// sinl and cosl of one argument into one sincosl, whose flags then show at only one of them.
[[gnu::noinline]] extended LibrarySin(extended X) { return std::sin(X); }
[[gnu::noinline]] extended LibraryCos(extended X) { return std::cos(X); }
[[gnu::noinline]] extended LibraryTan(extended X) { return std::tan(X); }
[[gnu::noinline]] extended LibraryArcTan(extended X) { return std::atan(X); }
[[gnu::noinline]] extended LibraryExp(extended X) { return std::exp(X); }
[[gnu::noinline]] extended LibraryLog(extended X) { return std::log(X); }
[[gnu::noinline]] extended LibraryLog2(extended X) { return std::log2(X); }

// Two arguments in one, so that the two-argument arctangent runs through the same sweep.
struct TPoint {
  extended Y;
  extended X;
};

std::ostream& operator<<(std::ostream& Out, const TPoint& P) {
  return Out << "(" << P.Y << ", " << P.X << ")";
}

extended OursArcTan2(TPoint P) { return x87::ArcTan2(P.Y, P.X); }
[[gnu::noinline]] extended LibraryArcTan2(TPoint P) { return std::atan2(P.Y, P.X); }
__float128 ExactArcTan2(TPoint P) { return atan2q(P.Y, P.X); }

template <class TArgument, class TExactArgument = TArgument>
struct TSubject {
  const char* Name;
  extended (*Ours)(TArgument);
  extended (*Library)(TArgument);
  __float128 (*Exact)(TExactArgument);  // to 113 bits
  // The bound on the error in ulps: 1 where an instruction's result stands alone or a single
  // rounding ends the computation; where a reduction's share is added to an instruction's result,
  // the instruction's error plus the rounding of that addition, which still keeps the result
  // within one ulp of the correctly rounded value.
  double MaxUlps;
};

template <class TArgument, class TExactArgument>
std::ostream& operator<<(std::ostream& Out, const TSubject<TArgument, TExactArgument>& Subject) {
  return Out << Subject.Name;
}

using TUnary = TSubject<extended, __float128>;

// Equal, or neighbours.
bool WithinOneUlp(extended A, extended B) { return A == B || std::nextafter(A, B) == B; }

// The distance of Value from Exact in units in the last place of extended values at Exact.
double UlpError(extended Value, __float128 Exact) {
  if (Value == static_cast<extended>(Exact) || (std::isnan(Value) && isnanq(Exact))) return 0;
  const int Exponent = std::max(ilogbq(Exact), std::numeric_limits<extended>::min_exponent - 1);
  return std::fabs(static_cast<double>((Value - Exact) / ldexpq(1, Exponent - 63)));
}

struct TOutcome {
  extended Value;
  int Faults;
};

// The value and the fault flags of one call, which finds the fault flags clear and leaves them so.
template <class TArgument>
TOutcome Outcome(extended (*Function)(TArgument), TArgument Argument) {
  const extended Value = Function(Argument);
  const int Faults = std::fetestexcept(kFaultFlags);
  if (Faults != 0) std::feclearexcept(kFaultFlags);
  return {Value, Faults};
}

class X87MathTest : public testing::Test {
 protected:
  void SetUp() override { std::feclearexcept(FE_ALL_EXCEPT); }
};

template <class TParameter>
class X87MathTestWith : public X87MathTest, public testing::WithParamInterface<TParameter> {};

// Uniform reals from a fixed seed, with all 64 significand bits in play.
class TRandom {
 public:
  extended Fraction() { return static_cast<extended>(Bits()) * 0x1p-64L; }  // in [0, 1)
  extended Between(extended Low, extended High) { return Low + (High - Low) * Fraction(); }
  extended PlusOrMinus(extended Magnitude) { return (Bits() & 1) ? Magnitude : -Magnitude; }

 private:
  std::mt19937_64 Bits{20240611};
};

// Each result within one ulp of the C library's, with the same fault flags, and within the error
// bound of the exact value, which decides where the C library's own error puts the two further
// apart; such points must stay rare. The exact value is computed for every 16th point.
template <class TArgument, class TExactArgument>
void ExpectCloseToTheLibrary(const TSubject<TArgument, TExactArgument>& Subject,
                             const std::vector<TArgument>& Points) {
  constexpr std::size_t kExactEvery = 16;
  constexpr int kReportedFailures = 10;
  int Failures = 0;
  long FarFromTheLibrary = 0;
  for (std::size_t I = 0; I < Points.size(); ++I) {
    const TOutcome Ours = Outcome(Subject.Ours, Points[I]);
    const TOutcome Library = Outcome(Subject.Library, Points[I]);
    const bool NearTheLibrary = WithinOneUlp(Ours.Value, Library.Value);
    if (!NearTheLibrary) ++FarFromTheLibrary;
    double Error = 0;
    if (!NearTheLibrary || I % kExactEvery == 0) {
      Error = UlpError(Ours.Value, Subject.Exact(Points[I]));
      std::feclearexcept(FE_ALL_EXCEPT);  // the 113-bit functions raise flags of their own
    }
    if (Error <= Subject.MaxUlps && Ours.Faults == Library.Faults) continue;
    ADD_FAILURE() << Subject.Name << " at " << std::hexfloat << Points[I] << ": " << Ours.Value
                  << " with flags " << Ours.Faults << " (" << std::defaultfloat << Error
                  << " ulp from the exact value), the C library " << std::hexfloat << Library.Value
                  << " with flags " << Library.Faults;
    if (++Failures == kReportedFailures) return;
  }
  EXPECT_LE(FarFromTheLibrary, static_cast<long>(Points.size()) / 10'000) << Subject.Name;
}

// The arguments below 2^20 that come closest to a multiple of pi/2, to about 2^-67 (found from
// the continued fraction of pi/2 outside this code).
constexpr extended kClosestToMultiplesOfHalfPi[] = {
    0x8.CFA9DCCAE6CF42Cp6L,  0x8.CFA9DCCAE6CF42Cp7L, 0xB.0171B0E337B83EAp14L,
    0xF.B53D14AA9C2F2C2p-1L, 0xB.3121EB865C14CF7p3L, 0x8.CFA9DCCAE6CF42Cp8L,
    0xC.90FDAA22168C235p-3L, 0xB.0171B0E337B83EAp15L};

std::vector<extended> TrigonometricPoints() {
  TRandom Random;
  std::vector<extended> Points;
  for (long I = 0; I < 600'000; ++I) Points.push_back(Random.Between(-1e6L, 1e6L));
  for (long I = 0; I < 600'000; ++I) Points.push_back(Random.Between(-10, 10));
  // Around multiples of pi/2, where the reduction cancels: the nearest arguments and their
  // neighbours, and offsets from 2^-60 to 2^-10.
  const __float128 HalfPi = 2 * atanq(1);
  for (long I = 0; I < 80'000; ++I) {
    const __float128 Multiple = std::floor(Random.Between(1, 636'000)) * HalfPi;
    const extended Nearest = static_cast<extended>(Multiple);
    const __float128 Offset = exp2q(-Random.Between(10, 60));
    for (extended X :
         {Nearest, std::nextafter(Nearest, kInf), std::nextafter(Nearest, 0.0L),
          static_cast<extended>(Multiple + Offset), static_cast<extended>(Multiple - Offset)})
      Points.push_back(Random.PlusOrMinus(X));
  }
  for (extended X : kClosestToMultiplesOfHalfPi) {
    Points.push_back(X);
    Points.push_back(-X);
  }
  return Points;
}

std::vector<extended> ExpPoints() {
  TRandom Random;
  std::vector<extended> Points;
  for (long I = 0; I < 1'000'000; ++I) Points.push_back(Random.Between(-11400, 11357));
  // Close to 0, and where the result turns subnormal or overflows.
  for (long I = 0; I < 400'000; ++I)
    Points.push_back(Random.PlusOrMinus(std::exp2(-Random.Between(0, 64))));
  for (long I = 0; I < 200'000; ++I) Points.push_back(Random.Between(-11400, -11355));
  for (long I = 0; I < 200'000; ++I) Points.push_back(Random.Between(11355, 11357));
  return Points;
}

std::vector<extended> LogPoints() {
  TRandom Random;
  std::vector<extended> Points;
  // Log-spaced over all positive values, subnormal ones included, and close to 1 on both sides.
  for (long I = 0; I < 1'000'000; ++I)
    Points.push_back(std::ldexp(Random.Between(1, 2),
                                static_cast<int>(std::floor(Random.Between(-16445, 16384)))));
  for (long I = 0; I < 600'000; ++I)
    Points.push_back(1 + Random.Between(-1, 1) * std::exp2(-Random.Between(0, 64)));
  return Points;
}

std::vector<extended> ArcTanPoints() {
  TRandom Random;
  std::vector<extended> Points;
  for (long I = 0; I < 1'200'000; ++I)
    Points.push_back(Random.PlusOrMinus(std::exp2(Random.Between(-200, 200))));
  for (long I = 0; I < 300'000; ++I) Points.push_back(Random.Between(-10, 10));
  return Points;
}

std::vector<TPoint> PlanePoints() {
  TRandom Random;
  std::vector<TPoint> Points;
  for (long I = 0; I < 1'500'000; ++I) {
    const extended Y = Random.PlusOrMinus(std::exp2(Random.Between(-100, 100)));
    Points.push_back({Y, Random.PlusOrMinus(std::exp2(Random.Between(-100, 100)))});
  }
  return Points;
}

const TUnary kSin{"Sin", x87::Sin, LibrarySin, sinq, 1.1};
const TUnary kCos{"Cos", x87::Cos, LibraryCos, cosq, 1.1};
const TUnary kTan{"Tan", x87::Tan, LibraryTan, tanq, 1.25};
const TUnary kArcTan{"ArcTan", x87::ArcTan, LibraryArcTan, atanq, 1};
const TUnary kExp{"Exp", x87::Exp, LibraryExp, expq, 1};
const TUnary kLog{"Log", x87::Log, LibraryLog, logq, 1};
const TUnary kLog2{"Log2", x87::Log2, LibraryLog2, log2q, 1};
const TSubject<TPoint> kArcTan2{"ArcTan2", OursArcTan2, LibraryArcTan2, ExactArcTan2, 1};

struct TSweep {
  TUnary Subject;
  std::vector<extended> (*Points)();
};

std::ostream& operator<<(std::ostream& Out, const TSweep& Sweep) { return Out << Sweep.Subject; }

using X87MathSweep = X87MathTestWith<TSweep>;

TEST_P(X87MathSweep, StaysWithinAnUlpOfTheCLibrary) {
  ExpectCloseToTheLibrary(GetParam().Subject, GetParam().Points());
}

INSTANTIATE_TEST_SUITE_P(
    Functions, X87MathSweep,
    testing::Values(TSweep{kSin, TrigonometricPoints}, TSweep{kCos, TrigonometricPoints},
                    TSweep{kTan, TrigonometricPoints}, TSweep{kArcTan, ArcTanPoints},
                    TSweep{kExp, ExpPoints}, TSweep{kLog, LogPoints}, TSweep{kLog2, LogPoints}),
    [](const testing::TestParamInfo<TSweep>& Info) { return Info.param.Subject.Name; });

TEST_F(X87MathTest, ArcTan2StaysWithinAnUlpOfTheCLibrary) {
  ExpectCloseToTheLibrary(kArcTan2, PlanePoints());
}

// Values at the edges of the ranges and of the reductions, each with both signs.
std::vector<extended> EdgeValues() {
  const extended kMagnitudes[] = {0,
                                  kSmallestSubnormal,
                                  kSmallestNormal,
                                  1e-10L,
                                  std::nextafter(0.0625L, 0.0L),
                                  0.0625L,
                                  0.29L,
                                  std::nextafter(kPi / 4, 0.0L),
                                  kPi / 4,
                                  std::nextafter(kPi / 4, 1.0L),
                                  0.7L,
                                  1,
                                  1.3L,
                                  kHalfPi,
                                  kPi,
                                  std::nextafter(16.0L, 0.0L),
                                  16,
                                  1e6L,
                                  std::nextafter(0x1p20L, 0.0L),
                                  0x1p20L,
                                  11356.5L,
                                  11356.523406294143949L,
                                  11356.5234062941439495L,
                                  11357,
                                  11399.5L,
                                  11400,
                                  std::nextafter(11400.0L, kInf),
                                  16448,
                                  0x1p63L,
                                  1e300L,
                                  1e4000L,
                                  kMax,
                                  kInf,
                                  kNaN};
  std::vector<extended> Values;
  for (extended Magnitude : kMagnitudes) {
    Values.push_back(Magnitude);
    Values.push_back(-Magnitude);
  }
  return Values;
}

// Alike: both not numbers, or within one ulp with the same sign (which tells -0 from +0).
bool Alike(extended A, extended B) {
  if (std::isnan(A) || std::isnan(B)) return std::isnan(A) && std::isnan(B);
  return WithinOneUlp(A, B) && std::signbit(A) == std::signbit(B);
}

using X87MathEdges = X87MathTestWith<TUnary>;

TEST_P(X87MathEdges, MatchTheCLibraryInValueAndFlags) {
  const TUnary& Subject = GetParam();
  for (extended X : EdgeValues()) {
    SCOPED_TRACE(testing::Message() << Subject.Name << " at " << std::hexfloat << X);
    const TOutcome Ours = Outcome(Subject.Ours, X);
    const TOutcome Library = Outcome(Subject.Library, X);
    EXPECT_TRUE(Alike(Ours.Value, Library.Value)) << Ours.Value << " vs " << Library.Value;
    EXPECT_EQ(Ours.Faults, Library.Faults);
  }
}

INSTANTIATE_TEST_SUITE_P(Functions, X87MathEdges,
                         testing::Values(kSin, kCos, kTan, kArcTan, kExp, kLog, kLog2),
                         [](const testing::TestParamInfo<TUnary>& Info) {
                           return Info.param.Name;
                         });

TEST_F(X87MathTest, ArcTan2MatchesTheCLibraryOnEveryPairOfEdgeValues) {
  for (extended Y : EdgeValues())
    for (extended X : EdgeValues()) {
      const TPoint Point{Y, X};
      SCOPED_TRACE(testing::Message() << std::hexfloat << Point);
      const TOutcome Ours = Outcome(kArcTan2.Ours, Point);
      const TOutcome Library = Outcome(kArcTan2.Library, Point);
      EXPECT_TRUE(Alike(Ours.Value, Library.Value)) << Ours.Value << " vs " << Library.Value;
      EXPECT_EQ(Ours.Faults, Library.Faults);
    }
}

// The functions with a second operand, as functions of one.
extended HalfExp(extended X) { return x87::ScaledExp(X, -1); }
extended TwiceExp(extended X) { return x87::ScaledExp(X, 1); }
extended Cube(extended X) { return x87::WholePower(X, 3, false); }
extended ReciprocalOf20000th(extended X) { return x87::WholePower(X, 20000, true); }
extended LogTo3(extended X) { return x87::LogToBase(3, X); }

// The faults the operators rely on, stated on their own; the finite values were computed to 25
// digits outside this code.
struct TFaultCase {
  const char* Name;
  extended (*Function)(extended);
  extended Argument;
  extended Value;  // kNaN: not a number
  int Faults;
};

std::ostream& operator<<(std::ostream& Out, const TFaultCase& Case) {
  return Out << Case.Name << "(" << Case.Argument << ")";
}

using X87MathFaults = X87MathTestWith<TFaultCase>;

TEST_P(X87MathFaults, RaiseExactlyTheirFlags) {
  const TFaultCase& Case = GetParam();
  const TOutcome Result = Outcome(Case.Function, Case.Argument);
  EXPECT_TRUE(Alike(Result.Value, Case.Value)) << std::hexfloat << Result.Value;
  EXPECT_EQ(Result.Faults, Case.Faults);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, X87MathFaults,
    testing::Values(
        TFaultCase{"Exp", x87::Exp, 11357, kInf, FE_OVERFLOW},
        TFaultCase{"Exp", x87::Exp, 1e4000L, kInf, FE_OVERFLOW},
        TFaultCase{"Exp", x87::Exp, 11356.5L, 0xF.A13DBA329DD768Dp+16380L, 0},
        TFaultCase{"Exp", x87::Exp, -11390, 0x1A0Ep-16445L, 0},
        TFaultCase{"Exp", x87::Exp, -11400, 0, 0}, TFaultCase{"Exp", x87::Exp, -1e4000L, 0, 0},
        TFaultCase{"Exp", x87::Exp, kInf, kInf, 0}, TFaultCase{"Exp", x87::Exp, -kInf, 0, 0},
        TFaultCase{"Exp", x87::Exp, kNaN, kNaN, 0}, TFaultCase{"Exp", x87::Exp, 0, 1, 0},
        TFaultCase{"Log", x87::Log, 0, -kInf, FE_DIVBYZERO},
        TFaultCase{"Log", x87::Log, -0.0L, -kInf, FE_DIVBYZERO},
        TFaultCase{"Log", x87::Log, -1, kNaN, FE_INVALID},
        TFaultCase{"Log", x87::Log, -kSmallestSubnormal, kNaN, FE_INVALID},
        TFaultCase{"Log", x87::Log, -kInf, kNaN, FE_INVALID},
        TFaultCase{"Log", x87::Log, kInf, kInf, 0}, TFaultCase{"Log", x87::Log, 1, 0, 0},
        TFaultCase{"Log", x87::Log, kSmallestSubnormal, -0xB.21B38B6AA03736Cp+10L, 0},
        TFaultCase{"Log", x87::Log, kNaN, kNaN, 0},
        TFaultCase{"Log2", x87::Log2, 0, -kInf, FE_DIVBYZERO},
        TFaultCase{"Log2", x87::Log2, -2, kNaN, FE_INVALID},
        TFaultCase{"Log2", x87::Log2, kSmallestSubnormal, -16445, 0},
        TFaultCase{"Log2", x87::Log2, 0x1p16383L, 16383, 0},
        TFaultCase{"Sin", x87::Sin, kInf, kNaN, FE_INVALID},
        TFaultCase{"Sin", x87::Sin, -0.0L, -0.0L, 0}, TFaultCase{"Sin", x87::Sin, kNaN, kNaN, 0},
        TFaultCase{"Cos", x87::Cos, -kInf, kNaN, FE_INVALID},
        TFaultCase{"Cos", x87::Cos, kNaN, kNaN, 0},
        TFaultCase{"Tan", x87::Tan, kInf, kNaN, FE_INVALID},
        TFaultCase{"Tan", x87::Tan, -0.0L, -0.0L, 0},
        TFaultCase{"ArcTan", x87::ArcTan, kInf, kHalfPi, 0},
        TFaultCase{"ArcTan", x87::ArcTan, -kInf, -kHalfPi, 0},
        TFaultCase{"ArcTan", x87::ArcTan, kNaN, kNaN, 0},
        // e^X scaled by 2^Scale overflows only where the scaled value does.
        TFaultCase{"HalfExp", HalfExp, 11357, 9.5807824671297128299283674e+4931L, 0},
        TFaultCase{"HalfExp", HalfExp, 11357.3L, kInf, FE_OVERFLOW},
        TFaultCase{"TwiceExp", TwiceExp, -11400, 0, 0},
        TFaultCase{"ExpM1", x87::ExpM1, 1e-10L, 1.000000000050000000001666667e-10L, 0},
        TFaultCase{"ExpM1", x87::ExpM1, -1e-10L, -9.999999999500000000016666667e-11L, 0},
        TFaultCase{"ExpM1", x87::ExpM1, -50, -1, 0}, TFaultCase{"ExpM1", x87::ExpM1, -kInf, -1, 0},
        TFaultCase{"ExpM1", x87::ExpM1, 11357, kInf, FE_OVERFLOW},
        TFaultCase{"Log1P", x87::Log1P, 1e-10L, 9.999999999500000000033333333e-11L, 0},
        TFaultCase{"Log1P", x87::Log1P, 1e30L, 69.07755278982137052053974364L, 0},
        TFaultCase{"Log1P", x87::Log1P, kInf, kInf, 0},
        TFaultCase{"Log1P", x87::Log1P, -1, -kInf, FE_DIVBYZERO},
        TFaultCase{"Log1P", x87::Log1P, -2, kNaN, FE_INVALID},
        TFaultCase{"Log1P", x87::Log1P, -1e30L, kNaN, FE_INVALID},
        // Whole powers keep their exponent apart: 2^-20000 is 0 without an overflow on the way.
        TFaultCase{"Cube", Cube, -0x1p5000L, -0x1p15000L, 0},
        TFaultCase{"Cube", Cube, 0x1p6000L, kInf, FE_OVERFLOW},
        TFaultCase{"ReciprocalOf20000th", ReciprocalOf20000th, 2, 0, 0},
        TFaultCase{"ReciprocalOf20000th", ReciprocalOf20000th, 0, kInf, FE_DIVBYZERO},
        TFaultCase{"LogTo3", LogTo3, 9, 2, 0}, TFaultCase{"LogTo3", LogTo3, 1, 0, 0},
        TFaultCase{"LogTo3", LogTo3, 0, -kInf, FE_DIVBYZERO},
        TFaultCase{"LogTo3", LogTo3, -1, kNaN, FE_INVALID},
        TFaultCase{"LogTo3", LogTo3, kInf, kInf, 0},
        // Gamma(L + 1) up to where it leaves the range, and down to where it is 0.
        TFaultCase{"Factorial", x87::Factorial, -0.5L, 1.772453850905516027298167483L, 0},
        TFaultCase{"Factorial", x87::Factorial, 1753.5L, 4.725606092550260866609174575e+4928L, 0},
        TFaultCase{"Factorial", x87::Factorial, -1754.5L, 6.648020575693761574194610407e-4929L, 0},
        TFaultCase{"Factorial", x87::Factorial, 1755, kInf, FE_OVERFLOW},
        TFaultCase{"Factorial", x87::Factorial, 1e10L, kInf, FE_OVERFLOW},
        TFaultCase{"Factorial", x87::Factorial, -1e10L - 0.5L, 0, 0}));

struct TArcTan2Case {
  extended Y;
  extended X;
  extended Angle;
};

TEST_F(X87MathTest, ArcTan2TakesTheQuadrantFromTheSigns) {
  const TArcTan2Case kCases[] = {{0, 1, 0},
                                 {-0.0L, 1, -0.0L},
                                 {0, -1, kPi},
                                 {-0.0L, -1, -kPi},
                                 {1, 0, kHalfPi},
                                 {-1, 0, -kHalfPi},
                                 {1, 1, kPi / 4},
                                 {1, -1, 3 * kPi / 4},
                                 {-1, -1, -3 * kPi / 4},
                                 {0, -0.0L, kPi},
                                 {kInf, 1, kHalfPi},
                                 {1, -kInf, kPi},
                                 {kInf, kInf, kPi / 4},
                                 {-kInf, -kInf, -3 * kPi / 4}};
  for (const TArcTan2Case& Case : kCases) {
    const TPoint Point{Case.Y, Case.X};
    SCOPED_TRACE(testing::Message() << Point);
    const TOutcome Result = Outcome(kArcTan2.Ours, Point);
    EXPECT_TRUE(Alike(Result.Value, Case.Angle)) << std::hexfloat << Result.Value;
    EXPECT_EQ(Result.Faults, 0);
  }
}

// Arguments where the sine, cosine and tangent switch between their ways: the table's points
// k pi/256 are a step of pi/256 apart, and within 7 points of a zero the reduction to the quadrant
// and a series take over; halfway between points on either side of that border, and at the
// borders of every step, for multiples of pi/2 small and large, below 2^20 and beyond, where the
// reduction takes 2/pi's bits; with the arguments closest to multiples of pi/2, and a spread of
// ordinary ones.
std::vector<extended> TrigonometricSwitchPoints() {
  const __float128 HalfPi = 2 * atanq(1);
  const __float128 Step = HalfPi / 128;
  std::vector<extended> Points;
  for (const __float128 Multiple : {0.0, 1.0, 2.0, 3.0, 7.0, 1e3, 654321.0, 1e9, 3e15, 5.8e18})
    for (int K = -9; K <= 9; ++K)
      for (const extended Part : {-0.5L, -0.4999L, 0.0001L, 0.4999L, 0.5L})
        Points.push_back(static_cast<extended>(Multiple * HalfPi + (K + Part) * Step));
  for (extended X : kClosestToMultiplesOfHalfPi) Points.push_back(X);
  TRandom Random;
  for (int I = 0; I < 100'000; ++I) Points.push_back(Random.Between(-20, 20));
  return Points;
}

// Summed from their small parts first, and the tangent divided with one correction, the sine,
// cosine and tangent round once in effect: within an eighth of an ulp beyond the rounding.
TEST_F(X87MathTest, SineCosineAndTangentRoundOnceInEffect) {
  constexpr double kBound = 0.625;
  for (const TUnary& Subject : {kSin, kCos, kTan}) {
    double Largest = 0;
    extended Worst = 0;
    for (extended X : TrigonometricSwitchPoints()) {
      if (X == 0) continue;  // sin 0 and tan 0 are 0, which has no ulp
      const TOutcome Ours = Outcome(Subject.Ours, X);
      const double Error = UlpError(Ours.Value, Subject.Exact(X));
      std::feclearexcept(FE_ALL_EXCEPT);
      EXPECT_EQ(Ours.Faults, 0) << Subject.Name << " at " << std::hexfloat << X;
      if (Error > Largest) Largest = Error, Worst = X;
    }
    EXPECT_LE(Largest, kBound) << Subject.Name << " at " << std::hexfloat << Worst;
  }
}

// Every step of the sine, cosine and tangent keeps the symmetry of its table, series and
// reduction, so that sin and tan are odd and cos even to the last bit.
TEST_F(X87MathTest, SineAndTangentAreOddAndCosineEvenToTheLastBit) {
  for (extended X : TrigonometricSwitchPoints()) {
    SCOPED_TRACE(testing::Message() << std::hexfloat << X);
    EXPECT_EQ(x87::Sin(-X), -x87::Sin(X));
    EXPECT_EQ(x87::Cos(-X), x87::Cos(X));
    EXPECT_EQ(x87::Tan(-X), -x87::Tan(X));
  }
}

// e^X - 1 and ln(1 + X) near 0, where they keep their relative accuracy, and further out: within
// an ulp of the exact value, and without a fault. (The C library's expm1l and log1pl stray further
// from it than that, so the comparison is with the exact value alone.)
std::vector<extended> NearZeroPoints(extended Low, extended High) {
  TRandom Random;
  std::vector<extended> Points;
  for (long I = 0; I < 400'000; ++I)
    Points.push_back(Random.PlusOrMinus(std::exp2(-Random.Between(0, 70))));
  for (long I = 0; I < 400'000; ++I) Points.push_back(Random.Between(Low, High));
  return Points;
}

TEST_F(X87MathTest, ExpM1AndLog1PStayWithinAnUlpNearZeroAndBeyond) {
  struct TNearZero {
    const char* Name;
    extended (*Ours)(extended);
    __float128 (*Exact)(__float128);
    std::vector<extended> Points;
  };
  const TNearZero kSubjects[] = {{"ExpM1", x87::ExpM1, expm1q, NearZeroPoints(-100, 100)},
                                 {"Log1P", x87::Log1P, log1pq, NearZeroPoints(-0.9999L, 1e6L)}};
  for (const TNearZero& Subject : kSubjects) {
    double Largest = 0;
    extended Worst = 0;
    for (extended X : Subject.Points) {
      const TOutcome Ours = Outcome(Subject.Ours, X);
      const double Error = UlpError(Ours.Value, Subject.Exact(X));
      std::feclearexcept(FE_ALL_EXCEPT);
      EXPECT_EQ(Ours.Faults, 0) << Subject.Name << " at " << std::hexfloat << X;
      if (Error > Largest) Largest = Error, Worst = X;
    }
    EXPECT_LE(Largest, 1) << Subject.Name << " at " << std::hexfloat << Worst;
  }
}

// The power of a positive base, against powl: over the whole range of results, subnormal ones and
// overflows included, and for bases near 1 with large exponents, where the exponent's product with
// the logarithm must be carried beyond 64 bits.
struct TPowerPoint {
  extended Base;
  extended Exponent;
};

std::ostream& operator<<(std::ostream& Out, const TPowerPoint& P) {
  return Out << P.Base << " ^ " << P.Exponent;
}

extended OursPower(TPowerPoint P) { return x87::PowerOfPositive(P.Base, P.Exponent); }
[[gnu::noinline]] extended LibraryPower(TPowerPoint P) { return std::pow(P.Base, P.Exponent); }
__float128 ExactPower(TPowerPoint P) { return powq(P.Base, P.Exponent); }

std::vector<TPowerPoint> PowerPoints() {
  TRandom Random;
  std::vector<TPowerPoint> Points;
  for (long I = 0; I < 600'000; ++I) {
    const extended Base = std::exp2(Random.Between(-16000, 16000));
    Points.push_back({Base, Random.Between(-16500, 16500) / std::fabs(std::log2(Base))});
  }
  for (long I = 0; I < 300'000; ++I) {
    const extended Offset = Random.PlusOrMinus(std::exp2(-Random.Between(1, 60)));
    Points.push_back({1 + Offset, Random.Between(-100, 100) / Offset});
  }
  for (long I = 0; I < 300'000; ++I)
    Points.push_back({std::exp2(Random.Between(-100, 100)), Random.Between(-50, 50)});
  return Points;
}

TEST_F(X87MathTest, PowerOfPositiveStaysWithinAnUlpOfTheCLibrary) {
  ExpectCloseToTheLibrary(
      TSubject<TPowerPoint>{"PowerOfPositive", OursPower, LibraryPower, ExactPower, 1},
      PowerPoints());
}

// The power at the ends of the range: the overflow flag exactly where the result leaves it, none
// on the way to a result of 0 or to a subnormal one, however large the exponent.
TEST_F(X87MathTest, PowerOfPositiveFaultsOnlyWhereTheResultOverflows) {
  struct TCase {
    TPowerPoint Point;
    extended Value;
    int Faults;
  };
  const TCase kCases[] = {
      {{2, 0.5L}, 1.41421356237309504880L, 0},
      {{4, -0.5L}, 0.5L, 0},
      {{1, 0x1p64L}, 1, 0},
      {{1, -kMax}, 1, 0},
      {{0.5L, 0x1p40L}, 0, 0},
      {{2, 0x1p40L}, kInf, FE_OVERFLOW},
      {{2, 16383.5L}, 0xB.504F333F9DE6484p+16380L, 0},
      {{2, 16384}, kInf, FE_OVERFLOW},
      {{0x1p16383L, 1.0001L}, kInf, FE_OVERFLOW},
      {{2, -16445}, kSmallestSubnormal, 0},
      {{2, -16446}, 0, 0},
      {{kSmallestSubnormal, 0.5L}, 0xB.504F333F9DE6484p-8226L, 0},
      {{1e-4000L, 1e4931L}, 0, 0},
      {{1e4000L, 1e4931L}, kInf, FE_OVERFLOW},
      {{1e4000L, -1e4931L}, 0, 0},
  };
  for (const TCase& Case : kCases) {
    SCOPED_TRACE(testing::Message() << std::hexfloat << Case.Point);
    const TOutcome Result = Outcome(OursPower, Case.Point);
    EXPECT_TRUE(Alike(Result.Value, Case.Value)) << std::hexfloat << Result.Value;
    EXPECT_EQ(Result.Faults, Case.Faults);
  }
}

// Near 0, tanh and coth are quotients of the series of sinh and cosh, corrected by the residual of
// the division: within an ulp and a half, where the two rounded series and the rounded quotient
// would stray to two and more.
TEST_F(X87MathTest, HyperbolicTangentAndCotangentNearZeroStayWithinAnUlpAndAHalf) {
  TRandom Random;
  double LargestTangent = 0, LargestCotangent = 0;
  for (long I = 0; I < 300'000; ++I) {
    const extended X = Random.PlusOrMinus(Random.Between(1e-6L, 1));
    const __float128 Exact = tanhq(X);
    LargestTangent = std::max(LargestTangent, UlpError(elementary::HyperbolicTangent(X), Exact));
    LargestCotangent =
        std::max(LargestCotangent, UlpError(elementary::HyperbolicCotangent(X), 1 / Exact));
  }
  EXPECT_LE(LargestTangent, 1.5);
  EXPECT_LE(LargestCotangent, 1.5);
}

}  // namespace
}  // namespace norvex
