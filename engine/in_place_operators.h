// The operators the evaluators compute in place instead of calling them: the four basic ones,
// "sqrt", "abs", "floor", "ceil", "^", "max", "min", "exp", "ln", "log", "sin", "cos", "tan",
// "arctan", "sinh", "cosh", "tanh" and "hypot". Each is one row of the table below, and its
// opcode, its callback and quick form, the evaluators' dispatch and what the machine code computes
// by its own instructions all follow from that row. Adding such an operator is a row here, a body
// below and its entry, with name and priority, in its library's list.
//
// A careless pass reads no SSE flags and, for a finite result, no flags at all when only these ran
// (fault_watch.h). So each raises its faults on the x87 unit alone, unless its row says for which
// operands it calls the C library, and a fault leaves an infinity or a NaN behind, except where
// its row says which operands it may hide one of.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

#include "elementary.h"
#include "fault_watch.h"
#include "faults.h"
#include "operator_library.h"
#include "x87_math.h"

namespace norvex::in_place {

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
};

// One row per operator: its opcode; the operand check and the message of a missing operand; its
// body; what it may hide; what it calls; whether machine code computes it by its own
// instructions (given the operands the check wants), or else calls its quick form.
// clang-format off
#define NORVEX_IN_PLACE_OPERATORS(Row)                                                              \
  Row(kPlus,              RightPresent, kRightMissing,         Plus,              Nothing,         Nothing,         true)  \
  Row(kMinus,             RightPresent, kRightMissing,         Minus,             Nothing,         Nothing,         true)  \
  Row(kTimes,             BothPresent,  kLeftOrRightIsMissing, Times,             Nothing,         Nothing,         true)  \
  Row(kDivide,            BothPresent,  kLeftOrRightIsMissing, Divide,            RightNotFinite,  Nothing,         true)  \
  Row(kSquareRoot,        AnyPresent,   kRightMissing,         SquareRoot,        Nothing,         Nothing,         true)  \
  Row(kAbsolute,          AnyPresent,   kRightMissing,         Absolute,          Nothing,         Nothing,         true)  \
  Row(kFloor,             AnyPresent,   kRightMissing,         Floor,             Nothing,         Nothing,         true)  \
  Row(kCeiling,           AnyPresent,   kRightMissing,         Ceiling,           Nothing,         Nothing,         true)  \
  Row(kPower,             AnyPresent,   kLeftOrRightMissing,   Power,             EitherNotFinite, Nothing,         false) \
  Row(kMaximum,           AnyPresent,   kLeftOrRightMissing,   Maximum,           EitherNotFinite, Nothing,         true)  \
  Row(kMinimum,           AnyPresent,   kLeftOrRightMissing,   Minimum,           EitherNotFinite, Nothing,         true)  \
  Row(kExponential,       AnyPresent,   kRightMissing,         Exponential,       Nothing,         Nothing,         false) \
  Row(kNaturalLogarithm,  RightPresent, kRightMissingIst,      NaturalLogarithm,  Nothing,         Nothing,         false) \
  Row(kLogarithm,         BothPresent,  kLeftOrRightMissing,   Logarithm,         LeftNotFinite,   Nothing,         false) \
  Row(kSine,              AnyPresent,   kRightMissing,         Sine,              Nothing,         BeyondReduction, false) \
  Row(kCosine,            AnyPresent,   kRightMissing,         Cosine,            Nothing,         BeyondReduction, false) \
  Row(kTangent,           AnyPresent,   kRightMissing,         Tangent,           Nothing,         BeyondReduction, false) \
  Row(kArcTangent,        AnyPresent,   kRightMissing,         ArcTangent,        RightNotFinite,  Nothing,         false) \
  Row(kHyperbolicSine,    AnyPresent,   kRightMissing,         HyperbolicSine,    Nothing,         Nothing,         false) \
  Row(kHyperbolicCosine,  AnyPresent,   kRightMissing,         HyperbolicCosine,  Nothing,         Nothing,         false) \
  Row(kHyperbolicTangent, AnyPresent,   kRightMissing,         HyperbolicTangent, Nothing,         Nothing,         false) \
  Row(kHypotenuse,        AnyPresent,   kLeftOrRightMissing,   Hypotenuse,        EitherNotFinite, Nothing,         true)
// clang-format on

#define NORVEX_OPCODE(Opcode, ...) Opcode,
enum TOpcode : std::uint8_t {
  kCalled = 0,  // an operator that is called, not computed in place
  NORVEX_IN_PLACE_OPERATORS(NORVEX_OPCODE) kOpcodeEnd
};
#undef NORVEX_OPCODE
inline constexpr std::size_t kInPlaceCount = kOpcodeEnd - 1;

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

// The tangent's domain: where the cosine is 0. Below 2^63 no argument lies close enough to an odd
// multiple of pi/2 for its cosine to round to 0, so the test needs no cosine computed.
inline extended Tangent(library::TCall& Call, extended, extended R) {
  if (std::fabs(R) >= elementary::kTrigonometricLimit && !std::isinf(R))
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

// The operand check, its message, the body, what it may hide, what it calls and whether machine
// code computes it by its own instructions, of each operator.
template <library::TCheck TheCheck, const char* TheMessage, auto TheBody, THides TheHides,
          TCalls TheCalls, bool TheByInstruction>
struct TSteps {
  static constexpr library::TCheck Check = TheCheck;
  static constexpr const char* Message = TheMessage;
  static constexpr auto Body = TheBody;
  static constexpr THides Hides = TheHides;
  static constexpr TCalls Calls = TheCalls;
  static constexpr bool ByInstruction = TheByInstruction;
};

using library::kLeftOrRightIsMissing;
using library::kLeftOrRightMissing;
using library::kRightMissing;
using library::kRightMissingIst;

template <TOpcode>
struct TOperation;
#define NORVEX_OPERATION(Opcode, Check, Message, Body, Hides, Calls, ByInstruction)        \
  template <>                                                                              \
  struct TOperation<Opcode> : TSteps<library::TCheck::Check, Message, Body, THides::Hides, \
                                     TCalls::Calls, ByInstruction> {};
NORVEX_IN_PLACE_OPERATORS(NORVEX_OPERATION)
#undef NORVEX_OPERATION

// Visit.template operator()<Op>() for the operator of an opcode known only at run time: a switch,
// which compiles to a jump table. False for kCalled.
template <typename TVisit>
[[gnu::always_inline]] inline bool Dispatch(std::uint8_t Opcode, TVisit&& Visit) {
#define NORVEX_CASE(Op, ...) \
  case Op: return Visit.template operator()<Op>();
  switch (Opcode) {
    NORVEX_IN_PLACE_OPERATORS(NORVEX_CASE)
    default: return false;
  }
#undef NORVEX_CASE
}

// The registry entry's forms, marked with the opcode.
template <TOpcode Op>
inline constexpr library::TForms kForms{
    library::Builtin<TOperation<Op>::Check, TOperation<Op>::Message, TOperation<Op>::Body>.Func,
    library::Builtin<TOperation<Op>::Check, TOperation<Op>::Message, TOperation<Op>::Body>.Quick,
    Op};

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
  return false;
}

// The quick form computed in place, which marks in Watch what it may have hidden and whether it
// called the C library.
template <TOpcode Op>
inline bool Compute(TNorvexSides Present, extended L, extended R, extended& Result, TRejection& Why,
                    TFaultWatch& Watch) {
  Watch.MayHide |= MayHideFault<Op>(L, R);
  Watch.LibraryRan |= CallsLibrary<Op>(R);
  return library::QuickValues<TOperation<Op>::Check, TOperation<Op>::Message, TOperation<Op>::Body>(
      Present, L, R, Result, Why);
}

// Whether machine code computes the operator of Opcode by its own instructions for operands
// Present: it has them, and the operands its check wants are there (a missing one is left to the
// quick form, which reports it).
inline bool ComputedByInstruction(std::uint8_t Opcode, TNorvexSides Present) {
  return Dispatch(Opcode, [Present]<TOpcode Op>() {
    return TOperation<Op>::ByInstruction &&
           !library::OperandsMissing(TOperation<Op>::Check, Present);
  });
}

// For each operator of the table, in opcode order, Make<Op>() (the first has opcode 1).
template <auto Make, std::size_t... Below>
constexpr auto ForEachOperator(std::index_sequence<Below...>) {
  return std::array{Make.template operator()<static_cast<TOpcode>(Below + 1)>()...};
}
template <auto Make>
inline constexpr auto kByOpcode = ForEachOperator<Make>(std::make_index_sequence<kInPlaceCount>());

// Compute for an opcode known only at run time, indexed by the opcode less one.
using TComputeFunc = bool (*)(TNorvexSides Present, extended L, extended R, extended& Result,
                              TRejection& Why, TFaultWatch& Watch);
inline constexpr auto kCompute =
    kByOpcode<[]<TOpcode Op>() -> TComputeFunc { return &Compute<Op>; }>;

}  // namespace norvex::in_place
