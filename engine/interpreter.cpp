// The interpreter of programs, and what a run of machine code that stopped comes to.
#include <exception>

#include "fault_watch.h"
#include "faults.h"
#include "in_place_operators.h"
#include "machine_code.h"
#include "program.h"

namespace norvex {

TOutcome TProgram::Run(TEvaluator& Evaluator, extended& Value) {
  return FMachine ? RunMachine(Evaluator, Value) : Interpret(Evaluator, Value);
}

std::size_t TProgram::RunMany(TNorvexConstant& Variable, const extended* Values, extended* Results,
                              std::uint8_t* Codes, std::size_t From, std::size_t Count) {
  return FMachine->RunMany(Variable, Values, Results, Codes, From, Count);
}

// Where machine code stopped: a rejection, settled as node-by-node evaluation would settle it,
// or a fault, which node-by-node evaluation finds. The C library ran only where the frame's
// watch says: the declining operator's quick form was called, or computed in place, before with
// the same operands.
TOutcome TProgram::AfterMachineStop(TEvaluator& Evaluator, std::uint32_t Stop,
                                    TMachineCode::TFrame& Frame) const {
  if (Stop == TMachineCode::kFault) return TOutcome::Unsure;
  extended* Operands = Frame.Operands;
  const TInstruction& Step = FCode[Stop];
  if (Step.Leaf) Operands[0] = *Step.Leaf;
  TRejection Why;
  try {
    RecordOf(*Step.Node).Quick(Step.Present, Operands, Why);
  } catch (const std::exception&) {
    return TOutcome::Unsure;
  }
  if (Why.Code == 0) return TOutcome::Unsure;
  return Evaluator.Settle(*Step.Node, Why, Frame.Watch);
}

// The rules of node-by-node evaluation (evaluator.cpp) over the flat program. From the first
// callback on, every node goes through its callback: the program runs in term order then.
TOutcome TProgram::Interpret(TEvaluator& Evaluator, extended& Value) const {
  extended Stack[kDeepest];
  std::size_t Top = 0;
  TFaultWatch Watch;
  for (const TInstruction& Step : FCode) {
    if (Step.Kind == TInstruction::kPush) {
      Stack[Top++] = *Step.Leaf;
      continue;
    }
    const extended Right = Stack[--Top];
    const extended Left = Step.Leaf ? *Step.Leaf : Stack[--Top];
    extended& Result = Stack[Top++];
    const extended Operands[2] = {Left, Right};
    if (Watch.Careful) {
      if (!Evaluator.Apply(*Step.Node, Operands, Result)) return TOutcome::Failed;
      continue;
    }
    TRejection Why;
    switch (Step.Kind) {
      case TInstruction::kInPlace:
        if (in_place::kCompute[Step.Opcode - 1](Step.Present, Left, Right, Result, Why, Watch))
          continue;
        break;
      case TInstruction::kQuick:
        Watch.LibraryRan = true;
        try {
          Result = Step.Quick(Step.Present, Operands, Why);
        } catch (const std::exception&) {
          return TOutcome::Unsure;
        }
        if (Why.Code == 0) continue;
        break;
      case TInstruction::kCallback:
        // A fault before the first callback is found from scratch; nothing is done twice.
        if (faults::Raised()) return TOutcome::Unsure;
        Watch.Careful = true;
        if (!Evaluator.Apply(*Step.Node, Operands, Result)) return TOutcome::Failed;
        continue;
      case TInstruction::kPush: break;
    }
    return Evaluator.Settle(*Step.Node, Why, Watch);
  }
  const extended Result = Top == 1 ? Stack[0] : 0;  // a program ends with its one value
  const TOutcome Outcome = Watch.Finish(Result);
  if (Outcome == TOutcome::Done) Value = Result;
  return Outcome;
}

}  // namespace norvex
