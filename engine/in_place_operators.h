// The operators the evaluator computes in place instead of calling them: the four basic ones,
// "sqrt", "abs", "floor", "ceil", "^", "max", "min", "exp", "ln", "log", "sin", "cos", "tan",
// "arctan", "sinh", "cosh", "tanh" and "hypot". An opcode names each, and the callback, the quick
// form and the evaluator's own dispatch all come from the one definition here.
//
// The evaluator reads no SSE flags and, for a finite result, no flags at all when only these ran.
// So each raises its faults on the x87 unit alone, unless its entry says for which operands it
// calls the C library, and a fault leaves an infinity or a NaN behind, except where its entry says
// which operands it may hide one of.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "elementary.h"
#include "faults.h"
#include "operator_library.h"
#include "x87_math.h"

namespace norvex::in_place {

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
  kMinimum,
  kExponential,
  kNaturalLogarithm,
  kLogarithm,
  kSine,
  kCosine,
  kTangent,
  kArcTangent,
  kHyperbolicSine,
  kHyperbolicCosine,
  kHyperbolicTangent,
  kHypotenuse,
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
// faults.
inline extended Floor(extended, extended R) {
  if (std::isinf(R)) return faults::InvalidOperation();
  const extended Whole = std::rint(R);
  return std::isgreater(Whole, R) ? Whole - 1 : Whole;
}

// Moved up from -1, the result is a zero that must keep the operand's sign.
inline extended Ceiling(extended, extended R) {
  if (std::isinf(R)) return faults::InvalidOperation();
  const extended Whole = std::rint(R);
  return std::isless(Whole, R) ? x87::CopySign(Whole + 1, R) : Whole;
}

inline extended Power(extended L, extended R) { return elementary::Power(L, R); }
// A choice, not arithmetic: compared quietly, so that a NaN operand is no fault.
inline extended Maximum(extended L, extended R) { return std::isgreaterequal(R, L) ? R : L; }
inline extended Minimum(extended L, extended R) { return std::islessequal(R, L) ? R : L; }
inline extended Exponential(extended, extended R) { return elementary::Exponential(R); }

inline extended NaturalLogarithm(library::TCall& Call, extended, extended R) {
  if (library::AtMostOrUnordered(R, 0)) return Call.Reject(kErrorInvalidArgument, kRightSide);
  return x87::Log(R);
}

// The logarithm of R to the base L.
inline extended Logarithm(library::TCall& Call, extended L, extended R) {
  if (library::EqualOrUnordered(L, 1))
    return Call.Reject(kErrorDivisionByZero, kLeftSide,
                       "division by zero: left argument musn't be 1");
  if (library::AtMostOrUnordered(L, 0))
    return Call.Reject(kErrorInvalidArgument, kLeftSide, "left argument must be greater then 0");
  return x87::LogToBase(L, R);
}

inline extended Sine(extended, extended R) { return elementary::Sine(R); }
inline extended Cosine(extended, extended R) { return elementary::Cosine(R); }

inline extended Tangent(library::TCall& Call, extended, extended R) {
  if (elementary::Cosine(R) == 0)
    return Call.Reject(kErrorDivisionByZero, kRightSide, "right argument out of range");
  return x87::Tan(R);
}

inline extended ArcTangent(extended, extended R) { return x87::ArcTan(R); }
inline extended HyperbolicSine(extended, extended R) { return elementary::HyperbolicSine(R); }
inline extended HyperbolicCosine(extended, extended R) { return elementary::HyperbolicCosine(R); }
inline extended HyperbolicTangent(extended, extended R) { return elementary::HyperbolicTangent(R); }

// The larger magnitude times the root of 1 plus the square of their ratio. The larger and the
// smaller are those of fmax and fmin, where a NaN gives way to the other operand.
inline extended Hypotenuse(extended L, extended R) {
  const extended A = std::fabs(L), B = std::fabs(R);
  const extended Larger = std::isnan(A) || std::isgreater(B, A) ? B : A;
  const extended Smaller = std::isnan(A) || std::isless(B, A) ? B : A;
  if (Smaller == 0) return Larger;
  const extended Ratio = Smaller / Larger;
  return Larger * std::sqrt(1 + Ratio * Ratio);
}

// Which operands that are not finite (and so may come of an earlier fault) can still give a finite
// result, or which operands make an operator hide a fault of its own.
enum class THides : std::uint8_t {
  Nothing,
  LeftNotFinite,    // log to an infinite base is 0
  RightNotFinite,   // a division by an infinity, arctan of one
  EitherNotFinite,  // a choice between the operands; any power 0; hypot, which passes by a NaN
};

// For which operands an operator calls the C library, which may raise SSE flags.
enum class TCalls : std::uint8_t {
  Nothing,
  BeyondReduction,  // sin, cos and tan of a NaN or of a magnitude from x87::kReductionLimit on
  UnlessSquared,    // the power, for every exponent it does not raise by repeated squaring
};

// The operand check, its message, the body, what it may hide and what it calls of each operator.
template <library::TCheck TheCheck, const char* TheMessage, auto TheBody,
          THides TheHides = THides::Nothing, TCalls TheCalls = TCalls::Nothing>
struct TSteps {
  static constexpr library::TCheck Check = TheCheck;
  static constexpr const char* Message = TheMessage;
  static constexpr auto Body = TheBody;
  static constexpr THides Hides = TheHides;
  static constexpr TCalls Calls = TheCalls;
};

using library::kLeftOrRightIsMissing;
using library::kLeftOrRightMissing;
using library::kRightMissing;
using library::kRightMissingIst;
using library::TCheck;

template <TOpcode>
struct TOperation;
template <>
struct TOperation<kPlus> : TSteps<TCheck::RightPresent, kRightMissing, Plus> {};
template <>
struct TOperation<kMinus> : TSteps<TCheck::RightPresent, kRightMissing, Minus> {};
template <>
struct TOperation<kTimes> : TSteps<TCheck::BothPresent, kLeftOrRightIsMissing, Times> {};
template <>
struct TOperation<kDivide>
    : TSteps<TCheck::BothPresent, kLeftOrRightIsMissing, Divide, THides::RightNotFinite> {};
template <>
struct TOperation<kSquareRoot> : TSteps<TCheck::AnyPresent, kRightMissing, SquareRoot> {};
template <>
struct TOperation<kAbsolute> : TSteps<TCheck::AnyPresent, kRightMissing, Absolute> {};
template <>
struct TOperation<kFloor> : TSteps<TCheck::AnyPresent, kRightMissing, Floor> {};
template <>
struct TOperation<kCeiling> : TSteps<TCheck::AnyPresent, kRightMissing, Ceiling> {};
template <>
struct TOperation<kPower> : TSteps<TCheck::AnyPresent, kLeftOrRightMissing, Power,
                                   THides::EitherNotFinite, TCalls::UnlessSquared> {};
template <>
struct TOperation<kMaximum>
    : TSteps<TCheck::AnyPresent, kLeftOrRightMissing, Maximum, THides::EitherNotFinite> {};
template <>
struct TOperation<kMinimum>
    : TSteps<TCheck::AnyPresent, kLeftOrRightMissing, Minimum, THides::EitherNotFinite> {};
template <>
struct TOperation<kExponential> : TSteps<TCheck::AnyPresent, kRightMissing, Exponential> {};
template <>
struct TOperation<kNaturalLogarithm>
    : TSteps<TCheck::RightPresent, kRightMissingIst, NaturalLogarithm> {};
template <>
struct TOperation<kLogarithm>
    : TSteps<TCheck::BothPresent, kLeftOrRightMissing, Logarithm, THides::LeftNotFinite> {};
template <>
struct TOperation<kSine>
    : TSteps<TCheck::AnyPresent, kRightMissing, Sine, THides::Nothing, TCalls::BeyondReduction> {};
template <>
struct TOperation<kCosine>
    : TSteps<TCheck::AnyPresent, kRightMissing, Cosine, THides::Nothing, TCalls::BeyondReduction> {
};
template <>
struct TOperation<kTangent>
    : TSteps<TCheck::AnyPresent, kRightMissing, Tangent, THides::Nothing, TCalls::BeyondReduction> {
};
template <>
struct TOperation<kArcTangent>
    : TSteps<TCheck::AnyPresent, kRightMissing, ArcTangent, THides::RightNotFinite> {};
template <>
struct TOperation<kHyperbolicSine> : TSteps<TCheck::AnyPresent, kRightMissing, HyperbolicSine> {};
template <>
struct TOperation<kHyperbolicCosine> : TSteps<TCheck::AnyPresent, kRightMissing, HyperbolicCosine> {
};
template <>
struct TOperation<kHyperbolicTangent>
    : TSteps<TCheck::AnyPresent, kRightMissing, HyperbolicTangent> {};
template <>
struct TOperation<kHypotenuse>
    : TSteps<TCheck::AnyPresent, kLeftOrRightMissing, Hypotenuse, THides::EitherNotFinite> {};

// The registry entry's forms, marked with the opcode.
template <TOpcode Op>
inline constexpr library::TForms kForms{
    library::Builtin<TOperation<Op>::Check, TOperation<Op>::Message, TOperation<Op>::Body>.Func,
    library::Builtin<TOperation<Op>::Check, TOperation<Op>::Message, TOperation<Op>::Body>.Quick,
    Op};

// Neither an infinity nor a NaN, told by a comparison with infinity, which loads as a float (the
// machine code compares alike): in registers, where a test of the bits would store the value
// first, which measured 15 % of a short evaluation. The comparison raises the invalid flag for a
// signalling NaN or an unnormal, which an application may have written into a constant: that
// only sends the evaluation to be done again carefully, node by node through the callbacks,
// where no value is tested, so that such a value passes through without a flag.
inline bool IsFinite(extended Value) {
  return std::isless(std::fabs(Value), std::numeric_limits<float>::infinity());
}

// True when the operator's result may be finite though a fault came before it or in it.
template <TOpcode Op>
inline bool MayHideFault(extended L, extended R) {
  switch (TOperation<Op>::Hides) {
    case THides::Nothing: return false;
    case THides::LeftNotFinite: return !IsFinite(L);
    case THides::RightNotFinite: return !IsFinite(R);
    case THides::EitherNotFinite: return !IsFinite(L) || !IsFinite(R);
  }
  return true;
}

// True when the operator calls the C library for these operands.
template <TOpcode Op>
inline bool CallsLibrary(extended R) {
  if constexpr (TOperation<Op>::Calls == TCalls::BeyondReduction)
    return !std::isless(std::fabs(R), x87::kReductionLimit);
  if constexpr (TOperation<Op>::Calls == TCalls::UnlessSquared)
    return !elementary::RaisedBySquaring(R);
  return false;
}

// The quick form computed in place. MayHide is set when its result may hide a fault, LibraryRan
// when it called the C library.
template <TOpcode Op>
inline bool Compute(TNorvexSides Present, extended L, extended R, extended& Result, TRejection& Why,
                    bool& MayHide, bool& LibraryRan) {
  MayHide |= MayHideFault<Op>(L, R);
  LibraryRan |= CallsLibrary<Op>(R);
  return library::QuickValues<TOperation<Op>::Check, TOperation<Op>::Message, TOperation<Op>::Body>(
      Present, L, R, Result, Why);
}

// Compute for an opcode known only at run time, indexed by the opcode less one.
using TComputeFunc = bool (*)(TNorvexSides Present, extended L, extended R, extended& Result,
                              TRejection& Why, bool& MayHide, bool& LibraryRan);
template <std::size_t... Below>
constexpr std::array<TComputeFunc, sizeof...(Below)> ComputeTable(std::index_sequence<Below...>) {
  return {&Compute<static_cast<TOpcode>(Below + 1)>...};
}
inline constexpr auto kCompute = ComputeTable(std::make_index_sequence<kHypotenuse>());

}  // namespace norvex::in_place
