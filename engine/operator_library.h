// What every built-in operator library shares: the table entry, the operand checks, the way a
// callback rejects its operands, and the comparisons that send an unordered operand to the error.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <type_traits>

#include "norvex.h"
#include "operator_record.h"

namespace norvex::library {

// The two forms of a built-in operator: the callback every application could register, and a
// quick form the evaluator calls directly for operators without side effects.
struct TForms {
  TNorvexFunc Func;
  TQuickFunc Quick;
  std::uint8_t Opcode = 0;  // the evaluator's own dispatch, when it has one (in_place_operators.h)
};

struct TEntry {
  const char* Name;
  std::int8_t Priority;
  TNorvexSides Args;
  TForms Forms;
};

struct TRegistrar {
  static void Register(TNorvex& Engine, std::span<const TEntry> Entries) {
    for (const TEntry& Entry : Entries)
      Engine.AddRecord(std::make_unique<TOperatorRecord>(
          TOperatorRecord{{Entry.Name, Entry.Args, Entry.Forms.Func, Entry.Priority},
                          Entry.Forms.Quick,
                          Entry.Forms.Opcode}));
  }
};

inline void Register(TNorvex& Engine, std::span<const TEntry> Entries) {
  TRegistrar::Register(Engine, Entries);
}

// Messages of failing operand checks, as the users of this engine know them.
inline constexpr char kRightMissing[] = "right argument is missing";
inline constexpr char kRightMissingIst[] = "right argument ist missing";
inline constexpr char kLeftMissing[] = "left argument is missing";
inline constexpr char kLeftOrRightMissing[] = "left or right argument is missing";
inline constexpr char kLeftOrRightIsMissing[] = "left or right is argument missing";

enum class TCheck : std::uint8_t {
  None,          // takes whatever it gets
  AnyPresent,    // fails only when neither operand is present
  RightPresent,  // fails without a right operand
  BothPresent,   // fails when either operand is absent
};

constexpr bool OperandsMissing(TCheck Check, TNorvexSides Present) {
  switch (Check) {
    case TCheck::AnyPresent: return Present == kNoSide;
    case TCheck::RightPresent: return (Present & kRightSide) == 0;
    case TCheck::BothPresent: return Present != kBothSides;
    case TCheck::None: break;
  }
  return false;
}

// Where a callback or a quick form puts its reasons for rejecting its operands.
class TCall {
 public:
  explicit TCall(TRejection& Why) : FWhy(Why) {}
  // Rejects the operands; the value returned alongside is never used.
  extended Reject(std::uint8_t Code, TNorvexSides Side, std::string_view Msg = {}) {
    FWhy = {Code, Side, Msg};
    return 0;
  }

 private:
  TRejection& FWhy;
};

// An operator in three steps: the operand check, then Body, which does the domain checks (when
// it takes a TCall) and computes the result. False with the reasons in Why when it rejects.
template <TCheck Check, const char* Message, auto Body>
inline bool QuickValues(TNorvexSides ArgsPresent, extended Left, extended Right, extended& Result,
                        TRejection& Why) {
  TCall Call(Why);
  if (OperandsMissing(Check, ArgsPresent)) {
    Call.Reject(kErrorMissingArgument, kNoSide, Message);
    return false;
  }
  if constexpr (std::is_invocable_v<decltype(Body), extended, extended>) {
    Result = Body(Left, Right);
    return true;
  } else {
    const extended Value = Body(Call, Left, Right);
    if (Why.Code != 0) return false;
    Result = Value;
    return true;
  }
}

// The quick form, which the evaluator calls directly; its result comes back in a register.
template <TCheck Check, const char* Message, auto Body>
extended Quick(TNorvexSides ArgsPresent, const extended* Operands, TRejection& Why) {
  extended Result = 0;
  QuickValues<Check, Message, Body>(ArgsPresent, Operands[0], Operands[1], Result, Why);
  return Result;
}

// The callback, as an application would write it, of the same steps.
template <TCheck Check, const char* Message, auto Body>
extended Callback(TNorvexSides ArgsPresent, std::uint8_t& ErrorCode, std::string& ErrorMsg,
                  extended Left, extended Right, TNorvexSides& ErrorSide) {
  TRejection Why;
  extended Result = 0;
  if (QuickValues<Check, Message, Body>(ArgsPresent, Left, Right, Result, Why)) return Result;
  ErrorCode = Why.Code;
  ErrorSide = Why.Side;
  ErrorMsg = Why.Msg;
  return 0;
}

// An operator that depends on nothing but its operands.
template <TCheck Check, const char* Message, auto Body>
inline constexpr TForms Builtin{Callback<Check, Message, Body>, Quick<Check, Message, Body>};

// An operator with a side effect, which must run exactly once per evaluation of its node.
template <TCheck Check, const char* Message, auto Body>
inline constexpr TForms Impure{Callback<Check, Message, Body>, nullptr};

// Domain checks are written so that an unordered comparison (a NaN) fails them.
inline bool EqualOrUnordered(extended A, extended B) { return !(A < B || A > B); }
inline bool BelowOrUnordered(extended A, extended Limit) { return !(A >= Limit); }
inline bool AtMostOrUnordered(extended A, extended Limit) { return !(A > Limit); }
inline bool OutsideOrUnordered(extended A, extended Low, extended High) {
  return !(A >= Low && A <= High);
}

}  // namespace norvex::library
