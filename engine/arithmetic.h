// The operators the evaluator computes in place instead of calling them (the four basic ones,
// "sqrt", "abs", "floor", "ceil", "^", "max" and "min"): an opcode names each, and the callback,
// the quick form and the evaluator's own dispatch all come from the one definition here.
//
// The evaluator reads no SSE flags and, for a finite result, no flags at all when only these ran.
// So each raises its faults on the x87 unit alone, and a fault leaves an infinity or a NaN behind,
// except in the cases the evaluator's dispatch marks as able to hide one.
#pragma once

#include <cmath>
#include <cstdint>

#include "elementary.h"
#include "faults.h"
#include "operator_library.h"

namespace norvex::arithmetic {

enum TOpcode : std::uint8_t {
  kCalled = 0,
  kPlus,
  kMinus,
  kTimes,
  kDivide,
  kSquareRoot,
  kAbsolute,
  kFloor,
  kCeiling,
  kPower,
  kMaximum,
  kMinimum
};

inline extended Plus(extended L, extended R) { return L + R; }
inline extended Minus(extended L, extended R) { return L - R; }
inline extended Times(extended L, extended R) { return L * R; }

inline extended Divide(library::TCall& Call, extended L, extended R) {
  if (library::EqualOrUnordered(R, 0)) return Call.Reject(kErrorDivisionByZero, kRightSide);
  return L / R;
}

inline extended SquareRoot(library::TCall& Call, extended, extended R) {
  if (library::BelowOrUnordered(R, 0))
    return Call.Reject(kErrorInvalidArgument, kRightSide,
                       "argument must be greater than or equal 0");
  return std::sqrt(R);
}

inline extended Absolute(extended, extended R) { return std::fabs(R); }
// Rounded to a whole number in whatever rounding mode is set, then moved back one where that went
// the wrong way: exact, since every value of 2^63 or more is whole already. Only an infinity
// faults, so a fault still shows as a result that is not finite.
inline extended Floor(extended, extended R) {
  if (std::isinf(R)) return faults::InvalidOperation();
  const extended Whole = std::rint(R);
  return std::isgreater(Whole, R) ? Whole - 1 : Whole;
}

// Moved up from -1, the result is a zero that must keep the operand's sign.
inline extended Ceiling(extended, extended R) {
  if (std::isinf(R)) return faults::InvalidOperation();
  const extended Whole = std::rint(R);
  return std::isless(Whole, R) ? std::copysign(Whole + 1, R) : Whole;
}

inline extended Power(extended L, extended R) { return elementary::Power(L, R); }

inline extended Maximum(extended L, extended R) { return R >= L ? R : L; }
inline extended Minimum(extended L, extended R) { return R <= L ? R : L; }

// The operand check, its message and the body of each operator computed in place.
template <library::TCheck TheCheck, const char* TheMessage, auto TheBody>
struct TSteps {
  static constexpr library::TCheck Check = TheCheck;
  static constexpr const char* Message = TheMessage;
  static constexpr auto Body = TheBody;
};

template <TOpcode>
struct TOperation;
template <>
struct TOperation<kPlus> : TSteps<library::TCheck::RightPresent, library::kRightMissing, Plus> {};
template <>
struct TOperation<kMinus> : TSteps<library::TCheck::RightPresent, library::kRightMissing, Minus> {};
template <>
struct TOperation<kTimes>
    : TSteps<library::TCheck::BothPresent, library::kLeftOrRightIsMissing, Times> {};
template <>
struct TOperation<kDivide>
    : TSteps<library::TCheck::BothPresent, library::kLeftOrRightIsMissing, Divide> {};
template <>
struct TOperation<kSquareRoot>
    : TSteps<library::TCheck::AnyPresent, library::kRightMissing, SquareRoot> {};
template <>
struct TOperation<kAbsolute>
    : TSteps<library::TCheck::AnyPresent, library::kRightMissing, Absolute> {};
template <>
struct TOperation<kFloor> : TSteps<library::TCheck::AnyPresent, library::kRightMissing, Floor> {};
template <>
struct TOperation<kCeiling> : TSteps<library::TCheck::AnyPresent, library::kRightMissing, Ceiling> {
};
template <>
struct TOperation<kPower>
    : TSteps<library::TCheck::AnyPresent, library::kLeftOrRightMissing, Power> {};
template <>
struct TOperation<kMaximum>
    : TSteps<library::TCheck::AnyPresent, library::kLeftOrRightMissing, Maximum> {};
template <>
struct TOperation<kMinimum>
    : TSteps<library::TCheck::AnyPresent, library::kLeftOrRightMissing, Minimum> {};

// The registry entry's forms, marked with the opcode.
template <TOpcode Op>
inline constexpr library::TForms kForms{
    library::Builtin<TOperation<Op>::Check, TOperation<Op>::Message, TOperation<Op>::Body>.Func,
    library::Builtin<TOperation<Op>::Check, TOperation<Op>::Message, TOperation<Op>::Body>.Quick,
    Op};

// The quick form computed in place.
template <TOpcode Op>
inline bool Compute(TNorvexSides Present, extended L, extended R, extended& Result,
                    TNorvex::TRejection& Why) {
  return library::QuickValues<TOperation<Op>::Check, TOperation<Op>::Message, TOperation<Op>::Body>(
      Present, L, R, Result, Why);
}

}  // namespace norvex::arithmetic
