// Every entry of the three vocabularies against GNU MPFR: arguments drawn from the ranges where
// functions go wrong (tiny, around 1, large, near the cut-offs, near multiples of pi/2, near the
// overflow edges, subnormal), each result compared in ulps with the correctly rounded value, its
// display with the display of that value, and its faults with where the exact result is
// undefined or beyond the range. The seed is new each run and printed; NORVEX_ACCURACY_SEED
// replays one, NORVEX_ACCURACY_POINTS sets the points per entry (./run accuracy takes many).
#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "norvex.h"
#include "support/mpfr_oracle.h"

namespace norvex {
namespace {

using testing::TBig;

using Limits = std::numeric_limits<extended>;
constexpr extended kTolerance = 1e-16L;  // the cut-off of the hyperbolic and inverse functions
// Both users of this bound compare with a strict less-than, so a magnitude of exactly 2^63 already
// counts as outside.
constexpr extended kTwo63 = 0x1p63L;
// Underflow and inexact are left out on purpose: a rounded or subnormal result is an ordinary
// value here, not a fault.
constexpr int kFaultFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// --- Drawing arguments
// ----------------------------------------------------------------------------

class TRandom {
 public:
  // The whole sequence follows from Seed, so any change in the number or order of draws changes
  // every later argument that a replayed seed gives.
  explicit TRandom(std::uint64_t Seed) : FBits(Seed) {}
  // A 64-bit draw fits the 64-bit significand exactly, so the largest fraction is 1 - 2^-64 and
  // never rounds up to 1.
  extended Fraction() { return static_cast<extended>(FBits()) * 0x1p-64L; }  // in [0, 1)
  extended Between(extended Low, extended High) { return Low + (High - Low) * Fraction(); }
  bool Coin() { return FBits() & 1; }

 private:
  std::mt19937_64 FBits;
};

enum class TKind {
  Linear,       // uniform in [A, B]
  Log,          // magnitude 2^e, e uniform in [A, B), every significand bit random
  Around,       // C (1 +- 2^-k), k uniform in [A, B]
  Whole,        // whole numbers uniform in [A, B]
  HalfPi,       // a multiple n pi/2, n in [1, B], nearest or off by 2^-k, k in [10, 60]
  PowerEdge,    // y with x^y near 2^16384 or 2^-16445, the ends of the range
  RootEdge,     // y with x^(1/y) near 2^16384
  SameAsOther,  // x itself, or its negation (for x - x, x + -x and such)
  Infinite,     // an infinity
};

// What A, B and C mean depends on Kind, and those a kind has no use for stay 0. BothSigns lets
// Draw negate the finished value half of the time; SameAsOther picks its own sign and ignores it.
struct TRange {
  TKind Kind;
  extended A = 0;
  extended B = 0;
  extended C = 0;
  bool BothSigns = false;
};

constexpr TRange Linear(extended A, extended B) { return {TKind::Linear, A, B}; }
constexpr TRange Log(extended A, extended B, bool BothSigns = false) {
  return {TKind::Log, A, B, 0, BothSigns};
}
constexpr TRange Around(extended C, extended A = 1, extended B = 64, bool BothSigns = false) {
  return {TKind::Around, A, B, C, BothSigns};
}
constexpr TRange Whole(extended A, extended B) { return {TKind::Whole, A, B}; }
constexpr TRange HalfPi(extended B) { return {TKind::HalfPi, 0, B, 0, true}; }
constexpr TRange PowerEdge() { return {TKind::PowerEdge}; }
constexpr TRange RootEdge() { return {TKind::RootEdge}; }
constexpr TRange Opposite() { return {TKind::SameAsOther}; }
constexpr TRange Infinite(bool BothSigns = false) { return {TKind::Infinite, 0, 0, 0, BothSigns}; }

// Where the operands of one share of the points come from; Y is unused for one-operand entries.
struct TRegion {
  TRange X;
  // A region without a Y range still draws a number for it, which Linear(0, 0) turns into 0.
  TRange Y = Linear(0, 0);
};

// A quarter of the results are the extended value nearest to the multiple, a quarter its neighbour
// towards zero, and half lie a random power of two away. These are the arguments where sin, cos or
// tan come close to a zero or a pole and a reduction by an inexact pi shows most.
extended NearMultipleOfHalfPi(TRandom& Random, extended Count) {
  TBig Multiple;
  mpfr_const_pi(*Multiple, MPFR_RNDN);
  // The count n is whole, so n / 2 is exact in a double: n = 3 multiplies pi by 1.5. Working in
  // MPFR keeps the rounding error of an extended pi from growing with n.
  mpfr_mul_d(*Multiple, *Multiple,
             static_cast<double>(std::floor(Random.Between(1, Count + 1))) / 2, MPFR_RNDN);
  const extended Nearest = testing::RoundedToExtended(*Multiple);
  if (Random.Coin()) return Random.Coin() ? Nearest : std::nextafter(Nearest, 0.0L);
  // The offset is added before the only rounding to extended. For a multiple near 1.5e6, where
  // neighbouring values are 2^-43 apart, offsets much smaller than that mostly give the nearest
  // value again.
  TBig Offset(std::exp2(-Random.Between(10, 60)));
  if (Random.Coin()) mpfr_neg(*Offset, *Offset, MPFR_RNDN);
  mpfr_add(*Multiple, *Multiple, *Offset, MPFR_RNDN);
  return testing::RoundedToExtended(*Multiple);
}

// Of the binary exponents 16384 (overflow) and -16445 (the smallest subnormal), one, give or
// take 2.
extended RangeEdge(TRandom& Random) {
  // The margin of 2 puts points on both sides of each edge, so results that just fit and results
  // that just don't are both tried.
  return (Random.Coin() ? 16384 : -16445) + Random.Between(-2, 2);
}

extended Draw(const TRange& Range, TRandom& Random, extended Other) {
  extended Value = 0;
  switch (Range.Kind) {
    case TKind::Linear: Value = Random.Between(Range.A, Range.B); break;
    case TKind::Log:
      Value = std::ldexp(1 + Random.Fraction(),
                         static_cast<int>(std::floor(Random.Between(Range.A, Range.B))));
      break;
    case TKind::Around:
      Value =
          Range.C * (1 + (Random.Coin() ? 1 : -1) * std::exp2(-Random.Between(Range.A, Range.B)));
      break;
    case TKind::Whole: Value = std::floor(Random.Between(Range.A, Range.B + 1)); break;
    case TKind::HalfPi: Value = NearMultipleOfHalfPi(Random, Range.B); break;
    case TKind::PowerEdge: Value = RangeEdge(Random) / std::log2(std::fabs(Other)); break;
    case TKind::RootEdge: Value = std::log2(Other) / (16384 + Random.Between(-2, 2)); break;
    case TKind::SameAsOther: return Random.Coin() ? Other : -Other;
    case TKind::Infinite: Value = Limits::infinity(); break;
  }
  return Range.BothSigns && Random.Coin() ? -Value : Value;
}

// --- The entries --------------------------------------------------------------------------------

// The exact value, to 256 bits: a NaN where it is undefined, an infinity at a pole.
using TExact = void (*)(mpfr_ptr Out, mpfr_srcptr X, mpfr_srcptr Y);
// True for arguments outside the comparison: rejected by a domain check, or a pinned special case.
using TSkip = bool (*)(extended X, extended Y);
using TLibrary = extended (*)(extended X, extended Y);

// Measure feeds the same x and y to the engine, by Term or by the callback called Name, and to
// Exact, then holds the difference against MaxUlps. The library fields only fill the last columns
// of the printed table and never decide whether the test passes.
struct TEntry {
  const char* Name;
  const char* Term;  // in x and y; nullptr: reached through its callback (arctan2)
  double MaxUlps;    // 0.5: correctly rounded
  TExact Exact;
  // Each region gets an equal share of the points. The list must not be empty, since Measure
  // divides by its size.
  std::vector<TRegion> Regions;
  TSkip Skip = nullptr;
  const char* LibraryName = nullptr;
  // When this is set LibraryName must be set too, because PrintTable builds a string from it.
  TLibrary Library = nullptr;
};

// Rounding to nearest is never more than half a step from the exact value, so this bound leaves no
// room for any other neighbour, except in a tie.
constexpr double kCorrectlyRounded = 0.5;
constexpr double kTwoUlps = 2;
constexpr double kFourUlps = 4;

// The finiteness check is needed because an infinity equals its own truncation. This is the
// one-argument overload; the two-argument Whole makes a range.
bool Whole(extended X) { return std::isfinite(X) && X == std::trunc(X); }
bool NearOne(extended X) { return std::fabs(X - 1) <= kTolerance; }
bool NearMinusOne(extended X) { return std::fabs(X + 1) <= kTolerance; }
bool Tiny(extended X) { return std::fabs(X) <= kTolerance; }
// Written as a negated less-than so that a NaN counts as beyond the range as well.
bool BeyondTrigonometry(extended X, extended) { return !(std::fabs(X) < kTwo63); }
bool TinyArgument(extended X, extended) { return Tiny(X); }

using TMpfrFunction = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

// Taking the MPFR function as a template argument turns it into a plain TExact pointer without a
// lambda per entry. Y is ignored.
template <TMpfrFunction Function>
void OfX(mpfr_ptr Out, mpfr_srcptr X, mpfr_srcptr) {
  Function(Out, X, MPFR_RNDN);
}

// A zero X gives an infinity and no error, so a function that stays infinite there ends up as a
// point where a fault is expected.
void Reciprocal(mpfr_ptr Out, mpfr_srcptr X) { mpfr_ui_div(Out, 1, X, MPFR_RNDN); }

// Function of 1/x, the reciprocal carried at the oracle's precision.
template <TMpfrFunction Function>
void OfReciprocal(mpfr_ptr Out, mpfr_srcptr X, mpfr_srcptr) {
  // Out serves as input and output of the second call, which MPFR allows. At 256 bits the rounded
  // reciprocal keeps plenty of spare digits even for x next to 1, where acosh and atanh react
  // strongly to the last bits of their argument.
  Reciprocal(Out, X);
  Function(Out, Out, MPFR_RNDN);
}

// The integer rule of div and mod; a NaN where it faults.
template <bool Remainder>
void IntegerDivision(mpfr_ptr Out, mpfr_srcptr X, mpfr_srcptr Y) {
  const extended L = mpfr_get_ld(X, MPFR_RNDN), R = mpfr_get_ld(Y, MPFR_RNDN);
  // This has to come before the conversions below, as casting a value outside the 64-bit range is
  // undefined. The divisor is judged after truncation, so dividing by 0.9 faults just like
  // dividing by 0.
  if (!(std::fabs(L) < kTwo63) || !(std::fabs(R) < kTwo63) || std::trunc(R) == 0) {
    mpfr_set_nan(Out);
    return;
  }
  // The casts truncate towards zero and so does the division: 7.9 div -2.5 becomes 7 / -2 = -3,
  // and 7.9 mod -2.5 becomes 1.
  const auto A = static_cast<std::int64_t>(L), B = static_cast<std::int64_t>(R);
  std::int64_t Result = 0;
  if (A == std::numeric_limits<std::int64_t>::min() && B == -1)
    Result = Remainder ? 0 : A;
  else
    Result = Remainder ? A % B : A / B;
  mpfr_set_si(Out, Result, MPFR_RNDN);  // a long has 64 bits here
}

// The power rule: x^0 = 1, 0^y = 0 for y > 0, whole exponents up to 2^31 - 1 by squaring, any
// other exponent as e^(R ln L), undefined for a negative base, for an infinite base (the
// exponential of an infinity) and for an infinite exponent (which is not whole).
void PowerRule(mpfr_ptr Out, mpfr_srcptr X, mpfr_srcptr Y) {
  const extended Exponent = mpfr_get_ld(Y, MPFR_RNDN);
  const bool Squared = Whole(Exponent) && std::fabs(Exponent) <= 2147483647;
  const bool Simple = Exponent == 0 || (mpfr_zero_p(X) && Exponent > 0) || Squared;
  if (!Simple && (mpfr_sgn(X) < 0 || mpfr_inf_p(X) || mpfr_inf_p(Y))) {
    mpfr_set_nan(Out);
    return;
  }
  mpfr_pow(Out, X, Y, MPFR_RNDN);
}

// The y-th root of x: the power rule with the exponent 1/y, which is 0 for an infinite y. An
// infinite x is raised to 1/y as the engine rounds it, since only that one's wholeness counts;
// a finite x to the exact 1/y, since the engine corrects for the rounding.
void Root(mpfr_ptr Out, mpfr_srcptr X, mpfr_srcptr Y) {
  TBig Exponent;
  Reciprocal(*Exponent, Y);
  if (mpfr_inf_p(X)) mpfr_set_ld(*Exponent, mpfr_get_ld(*Exponent, MPFR_RNDN), MPFR_RNDN);
  PowerRule(Out, X, *Exponent);
}

// The angle factors, from their bits.
constexpr extended kPiOver180 = 0x8.EFA351294E9C8AEp-9L;
// Sixteen hexadecimal digits fix all 64 bits of the significand, so no decimal conversion can
// alter the factor.
constexpr extended k180OverPi = 0xE.52EE0D31E0FBDC3p+2L;
constexpr extended kPiOver200 = 0x8.0ADFC90B938CE36p-9L;
constexpr extended k200OverPi = 0xF.EA5DD5C5A4A6111p+2L;
// Conversions to cycles divide by this value. Multiplying by a rounded reciprocal instead could
// differ in the last bits and would no longer follow the definition.
constexpr extended kTwoPi = 0xC.90FDAA22168C235p-1L;

// A product with a factor, or the quotient by 2 pi of a conversion to cycles.
struct TStep {
  // TStep is used as a template argument of Conversion, which requires its members to stay public
  // and its makers to stay constexpr.
  extended Factor = 0;  // 0: no step
  bool Divides = false;
};

constexpr TStep Times(extended Factor) { return {Factor}; }
constexpr TStep ToCycles() { return {kTwoPi, true}; }

void ApplyStep(mpfr_ptr Out, mpfr_srcptr In, TStep Step) {
  // The factor is the rounded extended constant, not the true ratio, so its own small error
  // belongs to the definition and isn't charged to the engine.
  const TBig Factor(Step.Factor);
  if (Step.Divides)
    mpfr_div(Out, In, *Factor, MPFR_RNDN);
  else
    mpfr_mul(Out, In, *Factor, MPFR_RNDN);
}

// The conversions as defined: each step rounded to extended before the next.
template <TStep First, TStep Second = TStep{}>
void Conversion(mpfr_ptr Out, mpfr_srcptr X, mpfr_srcptr) {
  ApplyStep(Out, X, First);
  // A single-step conversion is left unrounded here; Measure rounds it once, as it does with every
  // other exact value.
  if (Second.Factor == 0) return;
  // Bits lost by rounding the first step stay lost for the second. Carrying 256 bits through both
  // steps would blame the engine for a rounding that the definition asks for.
  const TBig Between(testing::RoundedToExtended(Out));
  ApplyStep(Out, *Between, Second);
}

// Values from 2^63 upwards, about half of the last region, are dropped by the entries' Skip. The
// other regions cover small angles, subnormals, large angles and the surroundings of zeros and
// poles.
std::vector<TRegion> TrigonometricRegions() {
  return {
      {Linear(-10, 10)}, {Linear(-1e6L, 1e6L)},       {Log(-80, 62, true)},         {HalfPi(1e6L)},
      {HalfPi(10)},      {Log(-16445, -16382, true)}, {Around(kTwo63, 1, 64, true)}};
}

// 2^-53 is about 1.1e-16, so the first region starts just above the cut-off and the second
// straddles it. 11356.5234 is 16384 ln 2, where e^x leaves the range; sinh and cosh leave it about
// ln 2 later, still inside the region up to 11360. The last region lies wholly beyond, where sinh
// and cosh must fault and tanh must not.
std::vector<TRegion> HyperbolicRegions() {
  return {{Log(-53, 0, true)},
          {Around(kTolerance, 1, 40, true)},
          {Linear(-30, 30)},
          {Linear(-11400, 11400)},
          {Linear(11350, 11360)},
          {Linear(-11360, -11350)},
          {Around(11356.5234L, 10, 30, true)},
          {Log(14, 20, true)}};
}

std::vector<TRegion> WideRegions() {
  return {{Log(-16445, 16384, true)},
          {Linear(-10, 10)},
          {Log(-64, 64, true)},
          {Around(1, 1, 64, true)}};
}

// Two operands near 2^16384 make sums and products overflow, a subnormal with a moderate one tests
// the lower end, and the last region makes differences vanish and quotients come out as 1 or -1.
std::vector<TRegion> PairsOfWideRegions() {
  return {{Log(-16445, 16384, true), Log(-16445, 16384, true)},
          {Linear(-10, 10), Linear(-10, 10)},
          {Log(-64, 64, true), Log(-64, 64, true)},
          {Log(16380, 16384, true), Log(16380, 16384, true)},
          {Log(-16445, -16370, true), Log(-10, 10, true)},
          {Log(-64, 64, true), Opposite()}};
}

// Faults are wanted here too: about a third of the divisors between -3 and 3 truncate to 0, and
// exponents up to 63 put some operands at 2^63 or more.
std::vector<TRegion> IntegerRegions() {
  return {{Linear(-1e6L, 1e6L), Linear(-100, 100)},
          {Whole(-1e18L, 1e18L), Whole(-1e9L, 1e9L)},
          {Log(-4, 64, true), Log(-4, 64, true)},
          {Linear(-kTwo63, kTwo63), Linear(-3, 3)}};
}

// Inside (-1, 1), where an inverse function of 1/x is undefined, and outside, near 1 and far.
std::vector<TRegion> ReciprocalInverseRegions() {
  return {{Around(1, 1, 64, true)},
          {Linear(-10, 10)},
          {Log(-60, 0, true)},
          {Log(0, 16384, true)},
          {Log(-16445, -16382, true)}};
}

std::vector<TEntry> AllEntries() {
  return {
      // The standard set.
      {"+", "x + y", kCorrectlyRounded,
       [](mpfr_ptr O, mpfr_srcptr X, mpfr_srcptr Y) { mpfr_add(O, X, Y, MPFR_RNDN); },
       PairsOfWideRegions()},
      {"-", "x - y", kCorrectlyRounded,
       [](mpfr_ptr O, mpfr_srcptr X, mpfr_srcptr Y) { mpfr_sub(O, X, Y, MPFR_RNDN); },
       PairsOfWideRegions()},
      {"*", "x * y", kCorrectlyRounded,
       [](mpfr_ptr O, mpfr_srcptr X, mpfr_srcptr Y) { mpfr_mul(O, X, Y, MPFR_RNDN); },
       PairsOfWideRegions()},
      {"/", "x / y", kCorrectlyRounded,
       [](mpfr_ptr O, mpfr_srcptr X, mpfr_srcptr Y) { mpfr_div(O, X, Y, MPFR_RNDN); },
       PairsOfWideRegions(), [](extended, extended Y) { return Y == 0; }},
      {"sin", "sin x", kTwoUlps, OfX<mpfr_sin>, TrigonometricRegions(), BeyondTrigonometry, "sinl",
       [](extended X, extended) { return std::sin(X); }},
      {"cos", "cos x", kTwoUlps, OfX<mpfr_cos>, TrigonometricRegions(), BeyondTrigonometry, "cosl",
       [](extended X, extended) { return std::cos(X); }},
      {"tan", "tan x", kTwoUlps, OfX<mpfr_tan>, TrigonometricRegions(), BeyondTrigonometry, "tanl",
       [](extended X, extended) { return std::tan(X); }},
      {"sqrt",
       "sqrt x",
       kCorrectlyRounded,
       OfX<mpfr_sqrt>,
       {{Log(-16445, 16384)}, {Linear(0, 10)}, {Around(1)}},
       [](extended X, extended) { return X < 0; }},
      {"^",
       "x ^ y",
       kFourUlps,
       PowerRule,
       {{Linear(0.5L, 2), Whole(-2147483647, 2147483647)},
        {Around(1, 20, 40), Whole(1e8L, 2147483647)},
        {Linear(-10, 10), Whole(-40, 40)},
        {Log(-64, 64), Linear(-50, 50)},
        {Log(-16445, 16384), Linear(-1, 1)},
        {Log(-100, 100), PowerEdge()},
        {Log(-16445, 16384), PowerEdge()},
        {Log(-4, 4, true), Whole(-20000, 20000)},
        {Around(1, 1, 64), Log(-10, 70, true)},
        {Around(1, 60, 64), Around(kTwo63, 56, 64, true)},
        {Log(-10, 10), Around(kTwo63, 56, 64, true)},
        {Around(1, 62, 64), Around(0x1p64L, 56, 64, true)},
        {Infinite(true), Whole(-40, 40)},
        {Infinite(true), Linear(-3, 3)},
        {Log(-10, 10, true), Infinite(true)}},
       nullptr,
       "powl",
       [](extended X, extended Y) { return std::pow(X, Y); }},
      {"log",
       "x log y",
       kTwoUlps,
       [](mpfr_ptr O, mpfr_srcptr X, mpfr_srcptr Y) {
         TBig Base;
         mpfr_log(*Base, X, MPFR_RNDN);
         mpfr_log(O, Y, MPFR_RNDN);
         mpfr_div(O, O, *Base, MPFR_RNDN);
       },
       {{Log(-16445, 16384), Log(-16445, 16384)},
        {Around(1), Log(-100, 100)},
        {Log(-100, 100), Around(1)},
        {Linear(0, 20), Linear(0, 1000)},
        {Around(1), Around(1)}},
       [](extended X, extended) { return X == 1 || X <= 0; }},
      {"ln",
       "ln x",
       kTwoUlps,
       OfX<mpfr_log>,
       {{Log(-16445, 16384)}, {Around(1)}, {Linear(0, 10)}},
       [](extended X, extended) { return X <= 0; },
       "logl",
       [](extended X, extended) { return std::log(X); }},
      {"arccos",
       "arccos x",
       kTwoUlps,
       OfX<mpfr_acos>,
       {{Linear(-1, 1)}, {Around(1, 1, 64, true)}, {Log(-16445, 0, true)}},
       [](extended X, extended) { return !(std::fabs(X) <= 1); },
       "acosl",
       [](extended X, extended) { return std::acos(X); }},
      {"arcsin",
       "arcsin x",
       kTwoUlps,
       OfX<mpfr_asin>,
       {{Linear(-1, 1)}, {Around(1, 1, 64, true)}, {Log(-16445, 0, true)}},
       [](extended X, extended) { return !(std::fabs(X) <= 1); },
       "asinl",
       [](extended X, extended) { return std::asin(X); }},
      {"arctan", "arctan x", kTwoUlps, OfX<mpfr_atan>, WideRegions(), nullptr, "atanl",
       [](extended X, extended) { return std::atan(X); }},
      {"sinh", "sinh x", kFourUlps, OfX<mpfr_sinh>, HyperbolicRegions(), TinyArgument, "sinhl",
       [](extended X, extended) { return std::sinh(X); }},
      {"cosh", "cosh x", kFourUlps, OfX<mpfr_cosh>, HyperbolicRegions(), TinyArgument, "coshl",
       [](extended X, extended) { return std::cosh(X); }},
      {"tanh", "tanh x", kFourUlps, OfX<mpfr_tanh>, HyperbolicRegions(), TinyArgument, "tanhl",
       [](extended X, extended) { return std::tanh(X); }},
      {"div", "x div y", kCorrectlyRounded, IntegerDivision<false>, IntegerRegions()},
      {"mod", "x mod y", kCorrectlyRounded, IntegerDivision<true>, IntegerRegions()},
      {"abs", "abs x", kCorrectlyRounded, OfX<mpfr_abs>, WideRegions()},
      {"floor",
       "floor x",
       kCorrectlyRounded,
       [](mpfr_ptr O, mpfr_srcptr X, mpfr_srcptr) { mpfr_floor(O, X); },
       {{Linear(-10, 10)}, {Log(-16445, 16384, true)}, {Linear(-5e9L, 5e9L)}, {Log(60, 66, true)}},
       nullptr,
       "floorl",
       [](extended X, extended) { return std::floor(X); }},
      {"ceil",
       "ceil x",
       kCorrectlyRounded,
       [](mpfr_ptr O, mpfr_srcptr X, mpfr_srcptr) { mpfr_ceil(O, X); },
       {{Linear(-10, 10)}, {Log(-16445, 16384, true)}, {Linear(-5e9L, 5e9L)}, {Log(60, 66, true)}},
       nullptr,
       "ceill",
       [](extended X, extended) { return std::ceil(X); }},
      {"exp",
       "exp x",
       kTwoUlps,
       OfX<mpfr_exp>,
       {{Linear(-11400, 11357)},
        {Log(-64, 0, true)},
        {Linear(-11400, -11355)},
        {Linear(11355, 11357)},
        {Around(11356.5234L, 10, 30)},
        {Linear(-10, 10)}},
       nullptr,
       "expl",
       [](extended X, extended) { return std::exp(X); }},
      {"!",
       "x !",
       kFourUlps,
       [](mpfr_ptr O, mpfr_srcptr X, mpfr_srcptr) {
         mpfr_add_ui(O, X, 1, MPFR_RNDN);
         mpfr_gamma(O, O, MPFR_RNDN);
       },
       {{Linear(0, 30)},
        {Linear(-30, 0)},
        {Linear(1000, 1760)},
        {Linear(1750, 1760)},
        {Around(1023.465L, 1, 30)},
        {Log(-64, 0, true)},
        {Linear(30, 1000)}},
       [](extended X, extended) { return X < 0 && Whole(X); },
       "tgammal(x+1)",
       [](extended X, extended) { return std::tgamma(X + 1); }},

      // The extended functions, but for random.
      {"max", "x max y", kCorrectlyRounded,
       [](mpfr_ptr O, mpfr_srcptr X, mpfr_srcptr Y) { mpfr_max(O, X, Y, MPFR_RNDN); },
       PairsOfWideRegions(), nullptr, "fmaxl",
       [](extended X, extended Y) { return std::fmax(X, Y); }},
      {"min", "x min y", kCorrectlyRounded,
       [](mpfr_ptr O, mpfr_srcptr X, mpfr_srcptr Y) { mpfr_min(O, X, Y, MPFR_RNDN); },
       PairsOfWideRegions(), nullptr, "fminl",
       [](extended X, extended Y) { return std::fmin(X, Y); }},
      {"arccosh",
       "arccosh x",
       kFourUlps,
       OfX<mpfr_acosh>,
       {{Around(1, 1, 64)}, {Linear(1, 10)}, {Log(0, 16384)}, {Log(16380, 16384)}},
       [](extended X, extended) { return !(X >= 1); },
       "acoshl",
       [](extended X, extended) { return std::acosh(X); }},
      {"arccot", "arccot x", kFourUlps, OfReciprocal<mpfr_atan>, WideRegions(), TinyArgument,
       "atanl(1/x)", [](extended X, extended) { return std::atan(1 / X); }},
      {"arccoth", "arccoth x", kFourUlps, OfReciprocal<mpfr_atanh>, ReciprocalInverseRegions(),
       [](extended X, extended) { return NearOne(X) || NearMinusOne(X); }, "atanhl(1/x)",
       [](extended X, extended) { return std::atanh(1 / X); }},
      {"arccsc", "arccsc x", kFourUlps, OfReciprocal<mpfr_asin>, ReciprocalInverseRegions(),
       TinyArgument, "asinl(1/x)", [](extended X, extended) { return std::asin(1 / X); }},
      {"arccsch", "arccsch x", kFourUlps, OfReciprocal<mpfr_asinh>, WideRegions(), nullptr,
       "asinhl(1/x)", [](extended X, extended) { return std::asinh(1 / X); }},
      {"arcsec", "arcsec x", kFourUlps, OfReciprocal<mpfr_acos>, ReciprocalInverseRegions(),
       TinyArgument, "acosl(1/x)", [](extended X, extended) { return std::acos(1 / X); }},
      {"arcsech",
       "arcsech x",
       kFourUlps,
       OfReciprocal<mpfr_acosh>,
       {{Around(1, 1, 64)},
        {Linear(0, 1)},
        {Log(-53, 0)},
        {Around(kTolerance, 1, 40)},
        {Linear(-2, 2)}},
       [](extended X, extended) { return Tiny(X) || NearOne(X); },
       "acoshl(1/x)",
       [](extended X, extended) { return std::acosh(1 / X); }},
      {"arcsinh", "arcsinh x", kFourUlps, OfX<mpfr_asinh>, WideRegions(), nullptr, "asinhl",
       [](extended X, extended) { return std::asinh(X); }},
      {"arctanh",
       "arctanh x",
       kFourUlps,
       OfX<mpfr_atanh>,
       {{Log(-53, 0, true)}, {Around(1, 1, 53, true)}, {Linear(-1, 1)}, {Log(-16445, -53, true)}},
       [](extended X, extended) { return !(std::fabs(X) <= 1) || NearOne(X) || NearMinusOne(X); },
       "atanhl",
       [](extended X, extended) { return std::atanh(X); }},
      {"arctan2", nullptr, kFourUlps,
       [](mpfr_ptr O, mpfr_srcptr X, mpfr_srcptr Y) { mpfr_atan2(O, X, Y, MPFR_RNDN); },
       PairsOfWideRegions(), [](extended, extended Y) { return Y == 0; }, "atan2l",
       [](extended X, extended Y) { return std::atan2(X, Y); }},
      {"cot", "cot x", kFourUlps, OfX<mpfr_cot>, TrigonometricRegions(), BeyondTrigonometry,
       "1/tanl", [](extended X, extended) { return 1 / std::tan(X); }},
      {"cotan", "cotan x", kFourUlps, OfX<mpfr_cot>, TrigonometricRegions(),
       [](extended X, extended) { return X == 0 || !(std::fabs(X) < kTwo63); }, "1/tanl",
       [](extended X, extended) { return 1 / std::tan(X); }},
      {"coth", "coth x", kFourUlps, OfX<mpfr_coth>, HyperbolicRegions(), TinyArgument, "1/tanhl",
       [](extended X, extended) { return 1 / std::tanh(X); }},
      {"csc", "csc x", kFourUlps, OfX<mpfr_csc>, TrigonometricRegions(), BeyondTrigonometry,
       "1/sinl", [](extended X, extended) { return 1 / std::sin(X); }},
      {"csch", "csch x", kFourUlps, OfX<mpfr_csch>, HyperbolicRegions(), TinyArgument, "1/sinhl",
       [](extended X, extended) { return 1 / std::sinh(X); }},
      {"hypot", "x hypot y", kTwoUlps,
       [](mpfr_ptr O, mpfr_srcptr X, mpfr_srcptr Y) { mpfr_hypot(O, X, Y, MPFR_RNDN); },
       PairsOfWideRegions(), nullptr, "hypotl",
       [](extended X, extended Y) { return std::hypot(X, Y); }},
      {"sec", "sec x", kFourUlps, OfX<mpfr_sec>, TrigonometricRegions(), BeyondTrigonometry,
       "1/cosl", [](extended X, extended) { return 1 / std::cos(X); }},
      {"sech", "sech x", kFourUlps, OfX<mpfr_sech>, HyperbolicRegions(), TinyArgument, "1/coshl",
       [](extended X, extended) { return 1 / std::cosh(X); }},
      // y nsqrt x, the y-th root of x.
      {"nsqrt",
       "y nsqrt x",
       kFourUlps,
       Root,
       {{Log(-16445, 16384), Whole(2, 10)},
        {Log(-16445, 16384), Linear(0.1L, 10)},
        {Log(-64, 64), Log(-10, 40)},
        {Log(1, 16384), RootEdge()},
        {Linear(0, 100), Linear(1, 5)},
        {Around(1, 60, 64), Around(0x1p-63L, 56, 64)},
        {Log(-64, 64), Infinite()},
        {Infinite(), Linear(0.1L, 4)}},
       [](extended X, extended Y) { return X < 0 || !(Y > 0); },
       "powl(x,1/y)",
       [](extended X, extended Y) { return std::pow(X, 1 / Y); }},

      // The angle conversions, each step rounded as defined.
      {"DegToRad", "DegToRad x", kTwoUlps, Conversion<Times(kPiOver180)>, WideRegions()},
      {"DegToCycle", "DegToCycle x", kTwoUlps, Conversion<Times(kPiOver180), ToCycles()>,
       WideRegions()},
      {"DegToGrad", "DegToGrad x", kTwoUlps, Conversion<Times(kPiOver180), Times(k200OverPi)>,
       WideRegions()},
      {"RadToDeg", "RadToDeg x", kTwoUlps, Conversion<Times(k180OverPi)>, WideRegions()},
      {"RadToCycle", "RadToCycle x", kTwoUlps, Conversion<ToCycles()>, WideRegions()},
      {"RadToGrad", "RadToGrad x", kTwoUlps, Conversion<Times(k200OverPi)>, WideRegions()},
      {"GradToCycle", "GradToCycle x", kTwoUlps, Conversion<Times(kPiOver200), ToCycles()>,
       WideRegions()},
      {"GradToRad", "GradToRad x", kTwoUlps, Conversion<Times(kPiOver200)>, WideRegions()},
      {"GradToDeg", "GradToDeg x", kTwoUlps, Conversion<Times(kPiOver200), Times(k180OverPi)>,
       WideRegions()},
  };
}

// --- Measuring ----------------------------------------------------------------------------------

// An example argument, kept for the failure message.
struct TArguments {
  extended X = 0;
  extended Y = 0;
};

// Filled by a single Measure call on one thread, so it needs no lock. Each failure count keeps the
// first arguments that raised it, while Worst follows the largest error.
struct TTally {
  // Counts the points that were compared, including those where the exact result is undefined, but
  // not the skipped ones. It is the base of the printed percentages.
  long Points = 0;
  double MaxUlps = 0;
  TArguments Worst;
  // Reported in the table only; the test sets no limit on it.
  long NotRounded = 0;
  // Points whose formatted text differs from that of the correctly rounded value, which is what a
  // user would notice.
  long ShownWrong = 0;
  TArguments ShownWrongExample;
  // Any error of the engine counts here when the exact result is finite, not just a runtime fault.
  long FalseFaults = 0;
  TArguments FalseFaultExample;
  // Counts points without a finite exact result where the engine returned a value or reported some
  // other error than a runtime fault.
  long MissedFaults = 0;
  TArguments MissedFaultExample;
  double LibraryMaxUlps = 0;
};

// What the engine made of one point: a value, or a fault (error 8), or another error.
struct TResult {
  bool Ok = false;
  extended Value = 0;
  std::uint8_t Code = 0;
};

// Evaluates one entry, through a term or through its callback.
class TSubject {
 public:
  // Every subject has an engine of its own, so the threads share none. The functions and both
  // constants must be known before Parse, since the term refers to them by name; their value 0 is
  // only a placeholder until At sets it.
  explicit TSubject(const TEntry& Entry) {
    FEngine.AddExtendedFunctions();
    FEngine.AddAngleConversions();
    FEngine.AddConstant("x", 0);
    FEngine.AddConstant("y", 0);
    if (Entry.Term)
      FTree = FEngine.Parse(Entry.Term);
    else
      FFunc = FEngine.Operator(FEngine.IndexOfOperator(Entry.Name)).Func;
  }
  // The destructor frees the tree, so a copy would free it a second time.
  TSubject(const TSubject&) = delete;
  TSubject& operator=(const TSubject&) = delete;
  ~TSubject() { FEngine.FreeTree(FTree); }

  TResult At(extended X, extended Y) {
    TResult Result;
    if (FTree) {
      // The tree is parsed once and sees new arguments through its constants, which saves a parse
      // per point.
      FEngine.SetConstant("x", X);
      FEngine.SetConstant("y", Y);
      Result.Ok = FEngine.TryEvaluate(FTree, Result.Value);
      Result.Code = Result.Ok ? 0 : FEngine.ErrorCode();
      return Result;
    }
    std::string Msg;
    TNorvexSides Side = kNoSide;
    // Drawing the arguments or computing the exact value may have left flags set; without clearing
    // them the callback would be blamed for those.
    std::feclearexcept(kFaultFlags);
    Result.Value = FFunc(kBothSides, Result.Code, Msg, X, Y, Side);
    // A raised flag overrides whatever code the callback returned, so an overflow or an invalid
    // operation counts as a fault even if a value came back.
    if (std::fetestexcept(kFaultFlags)) Result.Code = kErrorRuntimeFault;
    std::feclearexcept(kFaultFlags);
    Result.Ok = Result.Code == 0;
    return Result;
  }

 private:
  TNorvex FEngine;
  TNorvexNode* FTree = nullptr;
  TNorvexFunc FFunc = nullptr;
};

void Measure(const TEntry& Entry, long Points, std::uint64_t Seed, TTally& Tally) {
  TRandom Random(Seed);
  TSubject Subject(Entry);
  TBig Exact;
  const long PerRegion = std::max<long>(1, Points / static_cast<long>(Entry.Regions.size()));
  for (const TRegion& Region : Entry.Regions) {
    for (long I = 0; I < PerRegion; ++I) {
      const extended X = Draw(Region.X, Random, 0);
      const extended Y = Draw(Region.Y, Random, X);
      if (std::isnan(X) || std::isnan(Y) || (Entry.Skip && Entry.Skip(X, Y))) continue;
      const TBig BigX(X), BigY(Y);
      Entry.Exact(*Exact, *BigX, *BigY);
      const extended Rounded = testing::RoundedToExtended(*Exact);
      // An infinity is a result of its own where an operand is one, and an overflow elsewhere.
      const bool FromInfinity = !std::isfinite(X) || !std::isfinite(Y);
      const bool Defined = !mpfr_nan_p(*Exact) && (std::isfinite(Rounded) || FromInfinity);
      const TResult Got = Subject.At(X, Y);
      ++Tally.Points;
      if (!Defined) {
        if (Got.Code != kErrorRuntimeFault) {
          if (Tally.MissedFaults++ == 0) Tally.MissedFaultExample = {X, Y};
        }
        continue;
      }
      if (!Got.Ok) {
        if (Tally.FalseFaults++ == 0) Tally.FalseFaultExample = {X, Y};
        continue;
      }
      const double Ulps = std::isfinite(Rounded) ? testing::UlpsFrom(Got.Value, *Exact)
                          : Got.Value == Rounded ? 0
                                                 : Limits::infinity();
      if (Ulps > Tally.MaxUlps) {
        Tally.MaxUlps = Ulps;
        Tally.Worst = {X, Y};
      }
      if (Got.Value != Rounded) ++Tally.NotRounded;
      if (FormatNumber(Got.Value) != FormatNumber(Rounded)) {
        if (Tally.ShownWrong++ == 0) Tally.ShownWrongExample = {X, Y};
      }
      if (Entry.Library) {
        const extended Library = Entry.Library(X, Y);
        std::feclearexcept(FE_ALL_EXCEPT);  // the C library's flags are not the engine's
        if (std::isfinite(Library) && std::isfinite(Rounded))
          Tally.LibraryMaxUlps = std::max(Tally.LibraryMaxUlps, testing::UlpsFrom(Library, *Exact));
      }
    }
  }
}

// Text that is not a number reads as 0, which still gives one point per region.
long PointsPerEntry() {
  const char* Text = std::getenv("NORVEX_ACCURACY_POINTS");
  return Text ? std::atol(Text) : 10000;
}

std::uint64_t RunSeed() {
  if (const char* Text = std::getenv("NORVEX_ACCURACY_SEED"))
    return std::strtoull(Text, nullptr, 10);
  // One call of random_device yields 32 bits, so two of them make up the seed.
  return (static_cast<std::uint64_t>(std::random_device{}()) << 32) | std::random_device{}();
}

// The entries measured side by side, one thread each at a time.
std::vector<TTally> MeasureAll(const std::vector<TEntry>& Entries, long Points,
                               std::uint64_t Seed) {
  // Sized before any thread starts and never resized, so each thread can write to its own element
  // without a lock.
  std::vector<TTally> Tallies(Entries.size());
  std::atomic<std::size_t> Next{0};
  const auto Work = [&] {
    // The atomic increment hands every index to exactly one thread. Since the seed goes with the
    // index and not with the thread, the tallies don't depend on how the work was shared out.
    for (std::size_t I; (I = Next++) < Entries.size();)
      Measure(Entries[I], Points, Seed + I, Tallies[I]);
    mpfr_free_cache();  // MPFR keeps constants and memory per thread
  };
  std::vector<std::thread> Threads;
  // hardware_concurrency may return 0 when the number is unknown; the outer max still starts one
  // thread.
  const unsigned Count = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  for (unsigned I = 0; I < Count; ++I) Threads.emplace_back(Work);
  // All threads must end before the return, because Work refers to local variables of this
  // function.
  for (std::thread& Thread : Threads) Thread.join();
  return Tallies;
}

// An entry with no compared points shows 0 instead of dividing by zero.
std::string Percent(long Count, long Of) {
  char Text[32];
  std::snprintf(Text, sizeof Text, "%.4f %%", Of ? 100.0 * Count / Of : 0.0);
  return Text;
}

void PrintTable(const std::vector<TEntry>& Entries, const std::vector<TTally>& Tallies) {
  std::printf(
      "| entry | points | max ulp | not correctly rounded | shown wrong | false faults | "
      "missed faults | glibc's long double | its max ulp |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|---|---:|\n");
  for (std::size_t I = 0; I < Entries.size(); ++I) {
    const TTally& T = Tallies[I];
    const std::string Library = Entries[I].Library ? Entries[I].LibraryName : "";
    char LibraryUlps[32] = "";
    if (Entries[I].Library)
      std::snprintf(LibraryUlps, sizeof LibraryUlps, "%.2f", T.LibraryMaxUlps);
    std::printf("| %s | %ld | %.2f | %s | %s | %ld | %ld | %s | %s |\n", Entries[I].Name, T.Points,
                T.MaxUlps, Percent(T.NotRounded, T.Points).c_str(),
                Percent(T.ShownWrong, T.Points).c_str(), T.FalseFaults, T.MissedFaults,
                Library.c_str(), LibraryUlps);
  }
}

std::string Where(const TArguments& Arguments) {
  char Text[96];
  // Hexadecimal floating-point text is exact, so the arguments of a failure can be pasted back as
  // literals and give the same bits.
  std::snprintf(Text, sizeof Text, "x = %La, y = %La", Arguments.X, Arguments.Y);
  return Text;
}

// At most 0.01 % shown wrong, over a large sample. A small one may draw a point or two more by
// chance: a few such points are allowed above the expected share, so the test does not flicker.
long ShownWrongAllowed(long Points) {
  // The square root is about the standard deviation of such a rare count, so three of them are
  // allowed on top. 10000 points allow 1 + 3 + 1 = 5, a million allow 100 + 30 + 1 = 131.
  const double Expected = 1e-4 * static_cast<double>(Points);
  return static_cast<long>(Expected + 3 * std::sqrt(Expected) + 1);
}

TEST(Accuracy, EveryEntryIsWithinItsBoundAndFaultsOnlyWhereTheExactResultDoes) {
  const std::uint64_t Seed = RunSeed();
  const long Points = PointsPerEntry();
  // Printed before any measuring, so the seed is known even if the run dies halfway.
  std::printf("accuracy: seed %llu (NORVEX_ACCURACY_SEED replays it), %ld points per entry\n",
              static_cast<unsigned long long>(Seed), Points);
  const std::vector<TEntry> Entries = AllEntries();
  const std::vector<TTally> Tallies = MeasureAll(Entries, Points, Seed);
  // The table comes before the checks and covers every entry, whether or not some of them fail.
  PrintTable(Entries, Tallies);
  for (std::size_t I = 0; I < Entries.size(); ++I) {
    const TTally& T = Tallies[I];
    SCOPED_TRACE(Entries[I].Name);
    // Guards against an empty success: if Skip or non-finite arguments threw out too many points,
    // the bounds below would say little.
    EXPECT_GT(T.Points, Points / 2) << "most points lie outside the skipped cases";
    EXPECT_LE(T.MaxUlps, Entries[I].MaxUlps) << "worst at " << Where(T.Worst);
    EXPECT_LE(T.ShownWrong, ShownWrongAllowed(T.Points))
        << "e.g. at " << Where(T.ShownWrongExample);
    EXPECT_EQ(T.FalseFaults, 0) << "e.g. at " << Where(T.FalseFaultExample);
    EXPECT_EQ(T.MissedFaults, 0) << "e.g. at " << Where(T.MissedFaultExample);
  }
}

}  // namespace
}  // namespace norvex
