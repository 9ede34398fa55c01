// Functions an application adds on request: max and min, the inverse and reciprocal
// trigonometric and hyperbolic functions, hypot, the n-th root and the random generator.
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>

#include "elementary.h"
#include "faults.h"
#include "in_place_operators.h"
#include "operator_library.h"
#include "x87_math.h"

namespace norvex {

namespace {

using namespace library;
using namespace elementary;

constexpr extended kInfinity = std::numeric_limits<extended>::infinity();
constexpr extended kLargest = std::numeric_limits<extended>::max();
// Below this, the reciprocal of an operand may leave the range.
constexpr extended kReciprocalFits = 2 / kLargest;
// The extended value nearest to pi/2.
const extended kHalfPi = FromBits(0xC90FDAA22168C235, 0x3FFF);
// The processor's tangent reduces no argument of 2^63 or more.
constexpr extended kTangentLimit = 0x1p63L;

// Shared by every engine of the process; the engine promises no order between threads, only that
// no step of the generator is lost.
std::atomic<std::uint32_t> GRandomSeed{0};

constexpr char kNoOperandCheck[] = "";
constexpr char kBetweenMinusOneAndOne[] = "right argument must be between -1 and 1";
constexpr char kMustNotBeZero[] = "right argument mustn't be 0";

bool WithinTolerance(extended Value, extended Target) {
  return std::fabs(Value - Target) <= kTolerance;
}

// From here on sqrt(R^2 - 1) and sqrt(R^2 + 1) are |R| to far below an ulp.
constexpr extended kSquareBeyondOne = 0x1p33L;

// sqrt(R^2 - 1) without overflow, with |R| - 1 exact near 1; not a number (an invalid operation)
// for |R| < 1.
extended RootOfSquareMinusOne(extended Magnitude) {
  if (Magnitude >= kSquareBeyondOne) return Magnitude;
  return std::sqrt((Magnitude - 1) * (Magnitude + 1));
}

extended ArcCosh(TCall& Call, extended, extended R) {
  if (BelowOrUnordered(R, 1))
    return Call.Reject(kErrorInvalidArgument, kRightSide,
                       "right argument must be greater than or equal to 1");
  if (std::isinf(R)) return faults::InvalidOperation();  // infinity over infinity in the formula
  // ln(R + sqrt(R^2 - 1)); near 1 as ln(1 + T + sqrt(T (T + 2))) with T = R - 1 exact.
  if (R < 2) {
    const extended T = R - 1;
    return x87::Log1P(T + std::sqrt(T * (T + 2)));
  }
  if (R >= kSquareBeyondOne) return x87::Log(R) + x87::kLn2;
  return x87::Log(R + RootOfSquareMinusOne(R));
}

// Lies in (-pi/2, pi/2], negative for a negative operand.
extended ArcCot(extended, extended R) {
  if (std::fabs(R) <= kTolerance) return kHalfPi;
  return x87::ArcTan(1 / R);
}

extended ArcCoth(extended, extended R) {
  if (WithinTolerance(R, 1)) return kInfinity;
  if (WithinTolerance(R, -1)) return -kInfinity;
  if (std::isinf(R)) return faults::InvalidOperation();  // infinity over infinity in the formula
  // ln((|R| + 1) / (|R| - 1)) = ln(1 + 2 / (|R| - 1)), whose logarithm faults for |R| < 1.
  return x87::CopySign(x87::Log1P(2 / (std::fabs(R) - 1)) / 2, R);
}

// The arcsine and arccosine of 1/R as angles of the point (sqrt(R^2 - 1), 1) and of its mirror
// image, without rounding 1/R; the root faults where |1/R| > 1.
extended ArcCsc(extended, extended R) {
  if (std::fabs(R) <= kTolerance) return kInfinity;
  return x87::CopySign(x87::ArcTan2(1, RootOfSquareMinusOne(std::fabs(R))), R);
}

extended ArcSec(extended, extended R) {
  if (std::fabs(R) <= kTolerance) return kInfinity;
  return x87::ArcTan2(RootOfSquareMinusOne(std::fabs(R)), x87::CopySign(1.0L, R));
}

// Odd. Below 1 in magnitude ln(1 + sqrt(1 + R^2)) - ln |R|, a sum of two positive terms that
// needs no 1/R, which overflows for the smallest R; from 1 on ln(1 + U), with
// U = (1 + 1 / (|R| + sqrt(R^2 + 1))) / |R| = 1/|R| + 1/|R|^2 / (1 + sqrt(1 + 1/R^2)).
extended ArcCsch(extended, extended R) {
  if (R == 0) return 1 / R;  // the division by zero of the formula
  const extended Magnitude = std::fabs(R);
  extended Value = 0;
  if (Magnitude < 1) {
    Value = x87::Log(1 + std::sqrt(1 + Magnitude * Magnitude)) - x87::Log(Magnitude);
  } else if (Magnitude < kSquareBeyondOne) {
    const extended Root = std::sqrt(Magnitude * Magnitude + 1);
    Value = x87::Log1P((1 + 1 / (Magnitude + Root)) / Magnitude);
  } else {
    Value = x87::Log1P((1 + 0.5L / Magnitude) / Magnitude);
  }
  return x87::CopySign(Value, R);
}

// ln((1 + sqrt(1 - R^2)) / R) = ln(1 + U) with U = (T + sqrt(T (1 + R))) / R and T = 1 - R, exact
// near 1. The root faults for R > 1, the logarithm for negative R, where U < -1.
extended ArcSech(extended, extended R) {
  if (std::fabs(R) <= kTolerance) return kInfinity;
  if (WithinTolerance(R, 1)) return 0;
  const extended T = 1 - R;
  return x87::Log1P((T + std::sqrt(T * (1 + R))) / R);
}

// ln(R + sqrt(R^2 + 1)) cancels for negative R; asinhl works on |R| and keeps every digit.
extended ArcSinh(extended, extended R) { return std::asinh(R); }

extended ArcTanh(TCall& Call, extended, extended R) {
  if (OutsideOrUnordered(R, -1, 1))
    return Call.Reject(kErrorInvalidArgument, kRightSide, kBetweenMinusOneAndOne);
  if (WithinTolerance(R, 1)) return kInfinity;
  if (WithinTolerance(R, -1)) return -kInfinity;
  // ln((1 + |R|) / (1 - |R|)) = ln(1 + 2|R| / (1 - |R|)), and below 1/2 in magnitude
  // 2|R| / (1 - |R|) = 2|R| + 2|R|^2 / (1 - |R|), with 2|R| exact.
  const extended Magnitude = std::fabs(R);
  const extended Twice = 2 * Magnitude;
  const extended Ratio =
      Magnitude < 0.5L ? Twice + Twice * Magnitude / (1 - Magnitude) : Twice / (1 - Magnitude);
  return x87::CopySign(x87::Log1P(Ratio) / 2, R);
}

extended ArcTan2(TCall& Call, extended L, extended R) {
  if (EqualOrUnordered(R, 0)) return Call.Reject(kErrorInvalidArgument, kRightSide, kMustNotBeZero);
  return x87::ArcTan2(L, R);
}

extended Cotangent(extended R) {
  if (!(std::fabs(R) < kTangentLimit)) return faults::InvalidOperation();
  return 1 / x87::Tan(R);
}

extended Cot(extended, extended R) { return Cotangent(R); }

extended Cotan(TCall& Call, extended, extended R) {
  if (EqualOrUnordered(R, 0)) return Call.Reject(kErrorInvalidArgument, kRightSide, kMustNotBeZero);
  return Cotangent(R);
}

extended Coth(extended, extended R) { return HyperbolicCotangent(R); }

// The processor's sine and cosine as they are, without the zero from 2^63 on.
extended Csc(extended, extended R) { return 1 / x87::Sin(R); }
extended Sec(extended, extended R) { return 1 / x87::Cos(R); }

extended Csch(extended, extended R) { return HyperbolicCosecant(R); }
extended Sech(extended, extended R) { return HyperbolicSecant(R); }

// One step of the generator, as one atomic update; returns the new seed.
std::uint32_t AdvanceSeed() {
  std::uint32_t Seed = GRandomSeed.load(std::memory_order_relaxed);
  std::uint32_t Next = 0;
  do {
    Next = Seed * 134775813u + 1u;  // modulo 2^32
  } while (!GRandomSeed.compare_exchange_weak(Seed, Next, std::memory_order_relaxed));
  return Next;
}

// 0.001, 0.002, ... 1, evenly: the upper 32 bits of seed * 1000 lie in 0..999.
extended Random(extended, extended) {
  const std::uint64_t Draw = (static_cast<std::uint64_t>(AdvanceSeed()) * 1000u) >> 32;
  return static_cast<extended>(Draw) / 1000 + 0.001L;
}

// The L-th root of R.
extended NthRoot(TCall& Call, extended L, extended R) {
  if (BelowOrUnordered(R, 0))
    return Call.Reject(kErrorInvalidArgument, kRightSide,
                       "right argument must be greater than or equal 0");
  if (BelowOrUnordered(L, 0))
    return Call.Reject(kErrorInvalidArgument, kLeftSide,
                       "left argument must be greater than or equal 0");
  // Beyond the range, as the exponent is: R^(1/L) overflows, is 1 or 0 as R^max is.
  if (L > 0 && L < kReciprocalFits) return Power(R, kLargest);
  const extended Exponent = 1 / L;
  if (!std::isfinite(Exponent)) return Exponent;  // the fault is raised; nothing may follow it
  const extended Root = Power(R, Exponent);
  // An infinite L makes the exponent 0 exactly, and R^0 = 1 needs no correction.
  if (!(R > 0) || !std::isfinite(R) || !std::isfinite(L) || !std::isfinite(Root) || Root == 0)
    return Root;
  // 1/L is rounded: R^(1/L) = R^Exponent R^Residual with Residual = 1/L - Exponent, of about
  // 2^-64 Exponent, which enters to first order.
  const extended Residual = -std::fma(L, Exponent, -1) / L;
  return Root + Root * (Residual * x87::Log(R));
}

template <auto Body>
constexpr TForms kRightOnly = Builtin<TCheck::AnyPresent, kRightMissing, Body>;
template <auto Body>
constexpr TForms kEitherSide = Builtin<TCheck::AnyPresent, kLeftOrRightMissing, Body>;

constexpr TEntry kExtendedFunctions[] = {
    {"max", 3, kBothSides, in_place::kForms<in_place::kMaximum>},
    {"min", 3, kBothSides, in_place::kForms<in_place::kMinimum>},
    {"arccosh", 4, kRightSide, kRightOnly<ArcCosh>},
    {"arccot", 4, kRightSide, kRightOnly<ArcCot>},
    {"arccoth", 4, kRightSide, kRightOnly<ArcCoth>},
    {"arccsc", 4, kRightSide, kRightOnly<ArcCsc>},
    {"arccsch", 4, kRightSide, kRightOnly<ArcCsch>},
    {"arcsec", 4, kRightSide, kRightOnly<ArcSec>},
    {"arcsech", 4, kRightSide, kRightOnly<ArcSech>},
    {"arcsinh", 4, kRightSide, kRightOnly<ArcSinh>},
    {"arctanh", 4, kRightSide, kRightOnly<ArcTanh>},
    {"arctan2", 3, kBothSides, kEitherSide<ArcTan2>},
    {"cot", 4, kRightSide, kRightOnly<Cot>},
    {"cotan", 4, kRightSide, kRightOnly<Cotan>},
    {"coth", 4, kRightSide, kRightOnly<Coth>},
    {"csc", 4, kRightSide, kRightOnly<Csc>},
    {"csch", 4, kRightSide, kRightOnly<Csch>},
    {"hypot", 3, kBothSides, in_place::kForms<in_place::kHypotenuse>},
    {"sec", 4, kRightSide, kRightOnly<Sec>},
    {"sech", 4, kRightSide, kRightOnly<Sech>},
    {"random", 6, kNoSide, Impure<TCheck::None, kNoOperandCheck, Random>},
    {"nsqrt", 3, kBothSides, kEitherSide<NthRoot>},
};

}  // namespace

std::uint32_t RandomSeed() { return GRandomSeed.load(std::memory_order_relaxed); }

void SetRandomSeed(std::uint32_t Seed) { GRandomSeed.store(Seed, std::memory_order_relaxed); }

void TNorvex::AddExtendedFunctions() {
  Register(*this, kExtendedFunctions);
  const auto Ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  SetRandomSeed(static_cast<std::uint32_t>(Ticks));  // its low 32 bits
}

}  // namespace norvex
