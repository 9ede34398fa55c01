// The evaluator's machinery: the records of built-in operators with their quick forms, how a
// quick form rejects its operands, and the node-by-node walk with its working state.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "norvex.h"

namespace norvex {

class TProgram;

// How a built-in operator rejects its operands, and its computation that says so instead of
// filling a callback's error outputs: it rejected them when Why has a code. The evaluator calls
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
  std::uint8_t Opcode;  // computed in place by the evaluator when not 0
};

// Evaluates the trees of one engine and keeps its working state.
class TEvaluator {
 public:
  explicit TEvaluator(TNorvex& Engine) : FEngine(Engine) {}

  // One evaluation of a tree, in the engine's environment: by its program when it has one, node
  // by node when there is none or the program leaves the decision to it.
  bool Evaluate(TProgram* Program, TNorvexNode& Tree, extended& Value);

  // One callback with fresh outputs; false when it rejected its operands or faulted.
  bool Apply(const TNorvexNode& Node, const extended* Operands, extended& Result);
  void RecordRejection(const TNorvexNode& Node, std::uint8_t Code, std::string_view Msg,
                       TNorvexSides Side);

 private:
  enum class TWalk { Done, Failed, Restart };
  TWalk Run(const TNorvexNode* Tree, bool Careful, extended& Value);
  extended Recurse(const TNorvexNode& Node, int Depth, bool Careful, TWalk& Outcome);
  extended RecurseOnce(const TNorvexNode& Node, int Depth, bool Careful, TWalk& Outcome);
  extended RecurseRun(const TNorvexNode& Node, int Depth, bool Careful, TWalk& Outcome);
  TWalk Walk(const TNorvexNode* Tree, bool Careful, extended& Value);
  extended Combine(const TNorvexNode& Node, extended Left, extended Right, bool Careful,
                   TWalk& Outcome);
  extended Step(const TNorvexNode& Node, const extended* Operands, bool Careful, TWalk& Outcome);
  extended Decline(const TNorvexNode& Node, const TRejection& Why, TWalk& Outcome);
  bool RunInPlace(const TNorvexNode& Node, extended Left, extended Right, extended& Result,
                  TRejection& Why);
  bool RunQuick(const TNorvexNode& Node, const extended* Operands, extended& Result,
                TRejection& Why);
  void RecordFault(const TNorvexNode& Node, const char* Message);

  // An operator node of an evaluation whose operands are being computed; kept on the heap so
  // that the depth of a tree never reaches the call stack, and reused so evaluating allocates
  // nothing once it has grown.
  struct TEvalFrame {
    const TNorvexNode* Node;
    bool RightDone;
    extended Operands[2];  // left and right, filled in as they are done
  };
  // A callback may evaluate on this engine again, so each level of nesting has a stack of its own.
  std::vector<TEvalFrame>& EvalStack();
  class TNesting;

  TNorvex& FEngine;
  std::vector<std::unique_ptr<std::vector<TEvalFrame>>> FEvalStacks;
  std::size_t FEvalDepth = 0;  // evaluations under way
  bool FLibraryRan = false;    // a quick form not computed in place ran
  bool FMayHideFault = false;  // an operator computed in place may have hidden a fault
};

}  // namespace norvex
