// The tree walker: node-by-node evaluation with its working state, and the callback calls and
// error records that the interpreter and the machine code share with it.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "fault_watch.h"
#include "norvex.h"
#include "operator_record.h"

namespace norvex {

class TProgram;

// Where a leaf's value is: its constant's, or its number. Reading it computes nothing and raises
// no flag, whatever the value.
inline const extended* LeafAddress(const TNorvexNode& Leaf) {
  return Leaf.Constant ? &Leaf.Constant->Value : &Leaf.Value;
}
inline extended LeafValue(const TNorvexNode& Leaf) { return *LeafAddress(Leaf); }

// Evaluates the trees of one engine and keeps its working state.
class TEvaluator {
 public:
  explicit TEvaluator(TNorvex& Engine) : FEngine(Engine) {}

  // One evaluation of a tree, in the engine's environment: by its program when it has one, node
  // by node when there is none or the program leaves the decision to it (evaluator_choice.cpp).
  bool Evaluate(TProgram* Program, TNorvexNode& Tree, extended& Value);

  // One callback with fresh outputs; false when it rejected its operands or faulted.
  bool Apply(const TNorvexNode& Node, const extended* Operands, extended& Result);
  // A quick form's rejection Why, met by a careless pass that saw Watch: recorded as the error
  // when no fault came first (Failed), else left to a careful pass (Unsure).
  TOutcome Settle(const TNorvexNode& Node, const TRejection& Why, const TFaultWatch& Watch);

 private:
  // A careless walk first; a careful one when it is Unsure.
  bool Walk(TNorvexNode& Tree, extended& Value);
  TOutcome Run(const TNorvexNode* Tree, bool Careful, extended& Value);
  extended Recurse(const TNorvexNode& Node, int Depth, TOutcome& Outcome);
  extended RecurseOnce(const TNorvexNode& Node, int Depth, TOutcome& Outcome);
  extended RecurseRun(const TNorvexNode& Node, int Depth, TOutcome& Outcome);
  TOutcome WalkDeep(const TNorvexNode* Tree, extended& Value);
  extended Combine(const TNorvexNode& Node, extended Left, extended Right, bool Careful,
                   TOutcome& Outcome);
  extended Step(const TNorvexNode& Node, const extended* Operands, TOutcome& Outcome);
  bool RunInPlace(const TNorvexNode& Node, extended Left, extended Right, extended& Result,
                  TRejection& Why);
  bool RunQuick(const TNorvexNode& Node, const extended* Operands, extended& Result,
                TRejection& Why);
  void RecordRejection(const TNorvexNode& Node, const TRejection& Why);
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

  // One evaluation's share of the engine. The watch of an evaluation that a callback interrupts
  // to evaluate again is handed back to it as it was.
  class TNesting {
   public:
    explicit TNesting(TEvaluator& Evaluator) : FEvaluator(Evaluator), FWatch(Evaluator.FWatch) {
      ++Evaluator.FEvalDepth;
    }
    ~TNesting() {
      --FEvaluator.FEvalDepth;
      FEvaluator.FWatch = FWatch;
    }
    TNesting(const TNesting&) = delete;
    TNesting& operator=(const TNesting&) = delete;

   private:
    TEvaluator& FEvaluator;
    TFaultWatch FWatch;
  };

  TNorvex& FEngine;
  std::vector<std::unique_ptr<std::vector<TEvalFrame>>> FEvalStacks;
  std::size_t FEvalDepth = 0;  // evaluations under way
  TFaultWatch FWatch;          // of the walk under way
};

}  // namespace norvex
