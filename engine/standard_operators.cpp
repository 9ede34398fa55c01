// The standard vocabulary every engine starts with: arithmetic, powers, logarithms, elementary
// functions, "div", "mod", the factorial "!" and the constant pi.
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

// Up to 25! every factorial has at most 64 significant bits, so multiplying out is exact.
constexpr int kLargestExactFactorial = 25;

constexpr char kBetweenMinusOneAndOne[] = "right argument must be between -1 and 1";

extended ArcCos(TCall& Call, extended, extended R) {
  if (OutsideOrUnordered(R, -1, 1))
    return Call.Reject(kErrorInvalidArgument, kRightSide, kBetweenMinusOneAndOne);
  return ArcCosine(R);
}

extended ArcSin(TCall& Call, extended, extended R) {
  if (OutsideOrUnordered(R, -1, 1))
    return Call.Reject(kErrorInvalidArgument, kRightSide, kBetweenMinusOneAndOne);
  return ArcSine(R);
}

// Both operands truncated to 64-bit integers; a truncation that fails has raised its fault.
template <bool Remainder>
extended IntegerDivision(extended L, extended R) {
  std::int64_t A = 0, B = 0;
  if (!faults::TruncateToInt64(L, A) || !faults::TruncateToInt64(R, B)) return 0;
  if (B == 0) throw faults::EIntegerDivisionByZero();
  if (A == std::numeric_limits<std::int64_t>::min() && B == -1)  // the one quotient beyond range
    return Remainder ? 0 : static_cast<extended>(A);
  return static_cast<extended>(Remainder ? A % B : A / B);
}

// L! = Gamma(L + 1). Small whole operands multiply out exactly, the rest in extra precision.
extended Factorial(TCall& Call, extended L, extended) {
  const bool Whole = std::isfinite(L) && L == std::trunc(L);
  if (!(L >= 0 || (std::isfinite(L) && !Whole)))  // the poles, -infinity and NaN
    return Call.Reject(kErrorInvalidArgument, kLeftSide);
  if (std::isinf(L)) return faults::InvalidOperation();
  if (!Whole || L > kLargestExactFactorial) return x87::Factorial(L);
  extended Result = 1;
  for (int Factor = 2; Factor <= static_cast<int>(L); ++Factor) Result *= Factor;
  return Result;
}

constexpr TEntry kStandardOperators[] = {
    {"+", 0, kBothSides, in_place::kForms<in_place::kPlus>},
    {"-", 1, kBothSides, in_place::kForms<in_place::kMinus>},
    {"*", 2, kBothSides, in_place::kForms<in_place::kTimes>},
    {"/", 2, kBothSides, in_place::kForms<in_place::kDivide>},
    {"sin", 4, kRightSide, in_place::kForms<in_place::kSine>},
    {"cos", 4, kRightSide, in_place::kForms<in_place::kCosine>},
    {"tan", 4, kRightSide, in_place::kForms<in_place::kTangent>},
    {"sqrt", 4, kRightSide, in_place::kForms<in_place::kSquareRoot>},
    {"^", 3, kBothSides, in_place::kForms<in_place::kPower>},
    {"log", 3, kBothSides, in_place::kForms<in_place::kLogarithm>},
    {"ln", 4, kRightSide, in_place::kForms<in_place::kNaturalLogarithm>},
    {"arccos", 4, kRightSide, Builtin<TCheck::AnyPresent, kRightMissing, ArcCos>},
    {"arcsin", 4, kRightSide, Builtin<TCheck::AnyPresent, kRightMissing, ArcSin>},
    {"arctan", 4, kRightSide, in_place::kForms<in_place::kArcTangent>},
    {"sinh", 4, kRightSide, in_place::kForms<in_place::kHyperbolicSine>},
    {"cosh", 4, kRightSide, in_place::kForms<in_place::kHyperbolicCosine>},
    {"tanh", 4, kRightSide, in_place::kForms<in_place::kHyperbolicTangent>},
    {"div", 3, kBothSides,
     Builtin<TCheck::AnyPresent, kLeftOrRightMissing, IntegerDivision<false>>},
    {"mod", 3, kBothSides, Builtin<TCheck::AnyPresent, kLeftOrRightMissing, IntegerDivision<true>>},
    {"abs", 4, kRightSide, in_place::kForms<in_place::kAbsolute>},
    {"floor", 4, kRightSide, in_place::kForms<in_place::kFloor>},
    {"ceil", 4, kRightSide, in_place::kForms<in_place::kCeiling>},
    {"exp", 4, kRightSide, in_place::kForms<in_place::kExponential>},
    {"!", 5, kLeftSide, Builtin<TCheck::AnyPresent, kLeftMissing, Factorial>},
};

}  // namespace

void TNorvex::AddStandardOperators() {
  Register(*this, kStandardOperators);
  AddConstant("pi", FromBits(0xC90FDAA22168C234, 0x4000));  // one unit below the nearest to pi
}

}  // namespace norvex
