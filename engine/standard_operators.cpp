// The standard vocabulary every engine starts with: arithmetic, powers, logarithms, elementary
// functions, "div", "mod", the factorial "!" and the constant pi.
#include <cmath>
#include <limits>

#include "arithmetic.h"
#include "elementary.h"
#include "faults.h"
#include "operator_library.h"
#include "x87_math.h"

namespace norvex {

namespace {

using namespace library;
using namespace elementary;

// Up to 25! every factorial has at most 64 significant bits, so multiplying out is exact.
constexpr int kLargestExactFactorial = 25;

extended Sin(extended, extended R) { return Sine(R); }
extended Cos(extended, extended R) { return Cosine(R); }

extended Tan(TCall& Call, extended, extended R) {
  if (Cosine(R) == 0)
    return Call.Reject(kErrorDivisionByZero, kRightSide, "right argument out of range");
  return x87::Tan(R);
}

extended Log(TCall& Call, extended L, extended R) {
  if (EqualOrUnordered(L, 1))
    return Call.Reject(kErrorDivisionByZero, kLeftSide,
                       "division by zero: left argument musn't be 1");
  if (AtMostOrUnordered(L, 0))
    return Call.Reject(kErrorInvalidArgument, kLeftSide, "left argument must be greater then 0");
  return x87::Log2(R) / x87::Log2(L);
}

extended Ln(TCall& Call, extended, extended R) {
  if (AtMostOrUnordered(R, 0)) return Call.Reject(kErrorInvalidArgument, kRightSide);
  return x87::Log(R);
}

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

extended ArcTan(extended, extended R) { return x87::ArcTan(R); }
extended Sinh(extended, extended R) { return HyperbolicSine(R); }
extended Cosh(extended, extended R) { return HyperbolicCosine(R); }
extended Tanh(extended, extended R) { return HyperbolicTangent(R); }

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

extended Exp(extended, extended R) { return Exponential(R); }

// L! = Gamma(L + 1). Small whole operands multiply out exactly; the rest goes to tgammal.
extended Factorial(TCall& Call, extended L, extended) {
  const bool Whole = std::isfinite(L) && L == std::trunc(L);
  if (!(L >= 0 || (std::isfinite(L) && !Whole)))  // the poles, -infinity and NaN
    return Call.Reject(kErrorInvalidArgument, kLeftSide);
  if (std::isinf(L)) return faults::InvalidOperation();
  if (!Whole || L > kLargestExactFactorial) return std::tgamma(L + 1);
  extended Result = 1;
  for (int Factor = 2; Factor <= static_cast<int>(L); ++Factor) Result *= Factor;
  return Result;
}

constexpr TEntry kStandardOperators[] = {
    {"+", 0, kBothSides, arithmetic::kForms<arithmetic::kPlus>},
    {"-", 1, kBothSides, arithmetic::kForms<arithmetic::kMinus>},
    {"*", 2, kBothSides, arithmetic::kForms<arithmetic::kTimes>},
    {"/", 2, kBothSides, arithmetic::kForms<arithmetic::kDivide>},
    {"sin", 4, kRightSide, Builtin<TCheck::AnyPresent, kRightMissing, Sin>},
    {"cos", 4, kRightSide, Builtin<TCheck::AnyPresent, kRightMissing, Cos>},
    {"tan", 4, kRightSide, Builtin<TCheck::AnyPresent, kRightMissing, Tan>},
    {"sqrt", 4, kRightSide, arithmetic::kForms<arithmetic::kSquareRoot>},
    {"^", 3, kBothSides, arithmetic::kForms<arithmetic::kPower>},
    {"log", 3, kBothSides, Builtin<TCheck::BothPresent, kLeftOrRightMissing, Log>},
    {"ln", 4, kRightSide, Builtin<TCheck::RightPresent, kRightMissingIst, Ln>},
    {"arccos", 4, kRightSide, Builtin<TCheck::AnyPresent, kRightMissing, ArcCos>},
    {"arcsin", 4, kRightSide, Builtin<TCheck::AnyPresent, kRightMissing, ArcSin>},
    {"arctan", 4, kRightSide, Builtin<TCheck::AnyPresent, kRightMissing, ArcTan>},
    {"sinh", 4, kRightSide, Builtin<TCheck::AnyPresent, kRightMissing, Sinh>},
    {"cosh", 4, kRightSide, Builtin<TCheck::AnyPresent, kRightMissing, Cosh>},
    {"tanh", 4, kRightSide, Builtin<TCheck::AnyPresent, kRightMissing, Tanh>},
    {"div", 3, kBothSides,
     Builtin<TCheck::AnyPresent, kLeftOrRightMissing, IntegerDivision<false>>},
    {"mod", 3, kBothSides, Builtin<TCheck::AnyPresent, kLeftOrRightMissing, IntegerDivision<true>>},
    {"abs", 4, kRightSide, arithmetic::kForms<arithmetic::kAbsolute>},
    {"floor", 4, kRightSide, arithmetic::kForms<arithmetic::kFloor>},
    {"ceil", 4, kRightSide, arithmetic::kForms<arithmetic::kCeiling>},
    {"exp", 4, kRightSide, Builtin<TCheck::AnyPresent, kRightMissing, Exp>},
    {"!", 5, kLeftSide, Builtin<TCheck::AnyPresent, kLeftMissing, Factorial>},
};

}  // namespace

void TNorvex::AddStandardOperators() {
  Register(*this, kStandardOperators);
  AddConstant("pi", FromBits(0xC90FDAA22168C234, 0x4000));  // one unit below the nearest to pi
}

}  // namespace norvex
