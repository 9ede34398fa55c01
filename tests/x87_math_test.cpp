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

}  // namespace
}  // namespace norvex
