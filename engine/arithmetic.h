// The four basic operators, which the evaluator computes in place instead of calling them: an
// opcode names each, and the callback, the quick form and the evaluator's own dispatch all come
// from the one definition here.
#pragma once

#include <cstdint>

#include "operator_library.h"

namespace norvex::arithmetic {

enum TOpcode : std::uint8_t { kCalled = 0, kPlus, kMinus, kTimes, kDivide };

inline extended Plus(extended L, extended R) { return L + R; }
inline extended Minus(extended L, extended R) { return L - R; }
inline extended Times(extended L, extended R) { return L * R; }

inline extended Divide(library::TCall& Call, extended L, extended R) {
  if (library::EqualOrUnordered(R, 0)) return Call.Reject(kErrorDivisionByZero, kRightSide);
  return L / R;
}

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
