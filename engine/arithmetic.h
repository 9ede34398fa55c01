// The operators the evaluator computes in place instead of calling them (the four basic ones,
// "sqrt", "abs", "max" and "min"): an opcode names each, and the callback, the quick form and the
// evaluator's own dispatch all come from the one definition here.
#pragma once

#include <cmath>
#include <cstdint>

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
inline extended Maximum(extended L, extended R) { return R >= L ? R : L; }
inline extended Minimum(extended L, extended R) { return R <= L ? R : L; }

template <TOpcode>
struct TOperation;

template <>
struct TOperation<kPlus> {
  static constexpr library::TCheck Check = library::TCheck::RightPresent;
  static constexpr const char* Message = library::kRightMissing;
  static constexpr auto Body = Plus;
};

template <>
struct TOperation<kMinus> {
  static constexpr library::TCheck Check = library::TCheck::RightPresent;
  static constexpr const char* Message = library::kRightMissing;
  static constexpr auto Body = Minus;
};

template <>
struct TOperation<kTimes> {
  static constexpr library::TCheck Check = library::TCheck::BothPresent;
  static constexpr const char* Message = library::kLeftOrRightIsMissing;
  static constexpr auto Body = Times;
};

template <>
struct TOperation<kDivide> {
  static constexpr library::TCheck Check = library::TCheck::BothPresent;
  static constexpr const char* Message = library::kLeftOrRightIsMissing;
  static constexpr auto Body = Divide;
};

template <>
struct TOperation<kSquareRoot> {
  static constexpr library::TCheck Check = library::TCheck::AnyPresent;
  static constexpr const char* Message = library::kRightMissing;
  static constexpr auto Body = SquareRoot;
};

template <>
struct TOperation<kAbsolute> {
  static constexpr library::TCheck Check = library::TCheck::AnyPresent;
  static constexpr const char* Message = library::kRightMissing;
  static constexpr auto Body = Absolute;
};

template <>
struct TOperation<kMaximum> {
  static constexpr library::TCheck Check = library::TCheck::AnyPresent;
  static constexpr const char* Message = library::kLeftOrRightMissing;
  static constexpr auto Body = Maximum;
};

template <>
struct TOperation<kMinimum> {
  static constexpr library::TCheck Check = library::TCheck::AnyPresent;
  static constexpr const char* Message = library::kLeftOrRightMissing;
  static constexpr auto Body = Minimum;
};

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
