// The registry's record of an operator, and the quick form that built-in operators have beside
// their callback: how it computes, and how it rejects its operands.
#pragma once

#include <cstdint>
#include <string_view>

#include "norvex.h"

namespace norvex {

// How a built-in operator rejects its operands, and its computation that says so instead of
// filling a callback's error outputs: it rejected them when Why has a code. The evaluators call
// it directly.
struct TRejection {
  std::uint8_t Code = 0;
  TNorvexSides Side = kNoSide;
  std::string_view Msg;  // a text of the library's own, whose length is known where it is written
};
using TQuickFunc = extended (*)(TNorvexSides ArgsPresent, const extended* Operands,
                                TRejection& Why);

// The registry's record of an operator.
struct TOperatorRecord : TNorvexOperator {
  TQuickFunc Quick;     // null for application callbacks and operators with side effects
  std::uint8_t Opcode;  // computed in place by the evaluators when not 0
};

inline const TOperatorRecord& RecordOf(const TNorvexNode& Node) {
  return static_cast<const TOperatorRecord&>(*Node.Op);
}

// The operands an operator node's term wrote, as its callback gets them.
inline TNorvexSides PresentSides(const TNorvexNode& Node) {
  return static_cast<TNorvexSides>((Node.Left->Present ? kLeftSide : 0) |
                                   (Node.Right->Present ? kRightSide : 0));
}

}  // namespace norvex
