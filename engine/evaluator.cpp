// The tree walker: computes a tree bottom-up as its operators' callbacks would, node by node, and
// gives every rejected operand and every run-time fault its place in the term.
#include "evaluator.h"

#include "faults.h"
#include "fp_environment.h"
#include "in_place_operators.h"
#include "norvex.h"

namespace norvex {

namespace {

// An operator with a leaf on its left and an operator on its right: a link of a chain like 1+2+3.
bool StartsRun(const TNorvexNode& Node) {
  return Node.Left->Kind != kOperatorNode && Node.Right->Kind == kOperatorNode;
}

std::int32_t NameLength(const TNorvexNode& Node) {
  return static_cast<std::int32_t>(Node.Op->Name.size());
}

}  // namespace

void TEvaluator::RecordFault(const TNorvexNode& Node, const char* Message) {
  FEngine.SetError(kErrorRuntimeFault);
  FEngine.SetErrorPosition(Node.OpPos);
  FEngine.SetErrorLength(NameLength(Node));
  FEngine.SetErrorMessage(Message);
  faults::Clear();
}

void TEvaluator::RecordRejection(const TNorvexNode& Node, const TRejection& Why) {
  // The operator's own message, else the code's standard one; a code without a standard message
  // must not keep the text of an earlier error.
  if (!Why.Msg.empty() || Why.Code >= kErrorRuntimeFault) {
    FEngine.FErrorCode = Why.Code;
    FEngine.FErrorMsg.assign(Why.Msg);
  } else {
    FEngine.SetError(Why.Code);
  }
  if (Why.Side & kRightSide) {
    FEngine.SetErrorPosition(Node.RightPos);
    FEngine.SetErrorLength(Node.RightLen);
  } else if (Why.Side & kLeftSide) {
    FEngine.SetErrorPosition(Node.LeftPos);
    FEngine.SetErrorLength(Node.LeftLen);
  } else {
    FEngine.SetErrorPosition(Node.OpPos);
    FEngine.SetErrorLength(NameLength(Node));
  }
}

TOutcome TEvaluator::Settle(const TNorvexNode& Node, const TRejection& Why,
                            const TFaultWatch& Watch) {
  const TOutcome Outcome = Watch.Rejection();
  if (Outcome == TOutcome::Failed) RecordRejection(Node, Why);
  return Outcome;
}

// One callback with fresh outputs; false when it rejected its operands or faulted.
bool TEvaluator::Apply(const TNorvexNode& Node, const extended* Operands, extended& Result) {
  std::uint8_t Code = 0;
  std::string Msg;
  TNorvexSides Side = kNoSide;
  fpenv::TCallbackScope Scope;
  try {
    const TNorvexOperator& Op = *Node.Op;
    const TNorvexSides Present = PresentSides(Node);
    Result = Op.ContextFunc
                 ? Op.ContextFunc(Op.Context, Present, Code, Msg, Operands[0], Operands[1], Side)
                 : Op.Func(Present, Code, Msg, Operands[0], Operands[1], Side);
  } catch (const std::exception& Error) {
    RecordFault(Node, Error.what());
    return false;
  }
  if (const char* Fault = faults::MessageOf(Scope.TakeBack())) {
    RecordFault(Node, Fault);
    return false;
  }
  if (Code != 0) {
    RecordRejection(Node, {Code, Side, Msg});
    return false;
  }
  return true;
}

// The operators computed in place; false for any other operator, or when one declines.
[[gnu::always_inline]] inline bool TEvaluator::RunInPlace(const TNorvexNode& Node, extended Left,
                                                          extended Right, extended& Result,
                                                          TRejection& Why) {
  const TNorvexSides Present = PresentSides(Node);
  return in_place::Dispatch(
      RecordOf(Node).Opcode, [&]<in_place::TOpcode Op>() __attribute__((always_inline)) {
        return in_place::Compute<Op>(Present, Left, Right, Result, Why, FWatch);
      });
}

// The quick form of a built-in operator not computed in place; false when it declines. A quick
// form may throw what its callback would (an integer division by zero); the callback then tells.
[[gnu::always_inline]] inline bool TEvaluator::RunQuick(const TNorvexNode& Node,
                                                        const extended* Operands, extended& Result,
                                                        TRejection& Why) {
  FWatch.LibraryRan = true;
  try {
    Result = RecordOf(Node).Quick(PresentSides(Node), Operands, Why);
    return Why.Code == 0;
  } catch (const std::exception&) {
    return false;
  }
}

// A careless walk runs the quick forms of the engine's own operators and tests the fault flags
// once at the end (fault_watch.h). Whatever the quick forms cannot settle goes through the
// callbacks exactly as node-by-node evaluation would, so the first error and its place stay the
// same:
// - a quick form that declines (a missing operand, a domain error): if no fault came before it,
//   its reasons are the error, the very ones its callback would report;
// - a callback without a quick form (an application's, or one with side effects such as
//   "random"), a quick form that threw, or a fault flag found up: the walk is Unsure before any
//   callback has run, and a careful one checks every node on its own, the flags after each.
// The operators computed in place come first and inline, where their operands and result stay in
// registers; the rest find them in memory, stored whole, as copying a stored 80-bit value
// piecemeal stalls.
// Careful is the watch's, read once by the caller for all the nodes it combines.
[[gnu::always_inline]] inline extended TEvaluator::Combine(const TNorvexNode& Node, extended Left,
                                                           extended Right, bool Careful,
                                                           TOutcome& Outcome) {
  if (!Careful) {
    TRejection Why;
    if (extended Value; RunInPlace(Node, Left, Right, Value, Why)) return Value;
    if (Why.Code != 0) {
      Outcome = Settle(Node, Why, FWatch);
      return 0;
    }
  }
  const extended Operands[2] = {Left, Right};
  return Step(Node, Operands, Outcome);
}

extended TEvaluator::Step(const TNorvexNode& Node, const extended* Operands, TOutcome& Outcome) {
  extended Result = 0;
  if (FWatch.Careful) {
    if (!Apply(Node, Operands, Result)) Outcome = TOutcome::Failed;
    return Result;
  }
  TRejection Why;
  if (RecordOf(Node).Quick && RunQuick(Node, Operands, Result, Why)) return Result;
  Outcome = Why.Code != 0 ? Settle(Node, Why, FWatch) : TOutcome::Unsure;
  return 0;
}

// Shallow trees on the call stack, where the values stay in the processor's registers.
extended TEvaluator::Recurse(const TNorvexNode& Node, int Depth, TOutcome& Outcome) {
  if (Node.Kind != kOperatorNode) return LeafValue(Node);
  if (Depth == 0) {  // deeper down, the heap takes over
    extended Value = 0;
    Outcome = WalkDeep(&Node, Value);
    return Value;
  }
  if (StartsRun(Node)) return RecurseRun(Node, Depth, Outcome);
  return RecurseOnce(Node, Depth, Outcome);
}

// A term such as 1+2+3+4 is a run of operators down the right, each with a leaf on its left. The
// run waits here rather than in a call each, and the value coming up needs no call. A careful walk
// reads each leaf on the way down, before the callbacks on its right, which may change constants.
[[gnu::noinline]] extended TEvaluator::RecurseRun(const TNorvexNode& Node, int Depth,
                                                  TOutcome& Outcome) {
  constexpr int kRunLength = 32;
  const TNorvexNode* Links[kRunLength];
  extended Lefts[kRunLength];
  const bool Careful = FWatch.Careful;
  int Waiting = 0;
  const TNorvexNode* Bottom = &Node;
  for (; Waiting < kRunLength && StartsRun(*Bottom); Bottom = Bottom->Right) {
    if (Careful) Lefts[Waiting] = LeafValue(*Bottom->Left);
    Links[Waiting++] = Bottom;
  }
  extended Value = RecurseOnce(*Bottom, Depth, Outcome);
  while (Waiting > 0 && Outcome == TOutcome::Done) {
    const TNorvexNode& Above = *Links[--Waiting];
    const extended Left = Careful ? Lefts[Waiting] : LeafValue(*Above.Left);
    Value = Combine(Above, Left, Value, Careful, Outcome);
  }
  return Outcome == TOutcome::Done ? Value : 0;
}

// One operator, its operands computed first. A careless walk runs no callback that could change
// a constant, so it reads a leaf on the left after its sibling, and its value need not wait in
// memory meanwhile; a careful one reads the left one first, as the term orders them.
[[gnu::always_inline]] inline extended TEvaluator::RecurseOnce(const TNorvexNode& Node, int Depth,
                                                               TOutcome& Outcome) {
  auto Operand = [&](const TNorvexNode& Child) {
    return Child.Kind != kOperatorNode ? LeafValue(Child) : Recurse(Child, Depth - 1, Outcome);
  };
  const bool Careful = FWatch.Careful;
  if (!Careful && Node.Left->Kind != kOperatorNode) {
    const extended Right = Operand(*Node.Right);
    if (Outcome != TOutcome::Done) return 0;
    return Combine(Node, LeafValue(*Node.Left), Right, Careful, Outcome);
  }
  const extended Left = Operand(*Node.Left);
  if (Outcome != TOutcome::Done) return 0;
  const extended Right = Operand(*Node.Right);
  if (Outcome != TOutcome::Done) return 0;
  return Combine(Node, Left, Right, Careful, Outcome);
}

// The heap stack of the evaluation under way. An inner evaluation may add stacks to the pool,
// but the one handed out here stays where it is.
std::vector<TEvaluator::TEvalFrame>& TEvaluator::EvalStack() {
  while (FEvalStacks.size() < FEvalDepth)
    FEvalStacks.push_back(std::make_unique<std::vector<TEvalFrame>>());
  return *FEvalStacks[FEvalDepth - 1];
}

// Trees of any depth, with the operators waiting on a stack on the heap.
TOutcome TEvaluator::WalkDeep(const TNorvexNode* Node, extended& Value) {
  std::vector<TEvalFrame>& Stack = EvalStack();
  Stack.clear();
  extended Root = 0;
  // Where the value of a finished node goes: into the operands of the operator below it.
  auto Slot = [&](std::size_t Below) -> extended& {
    if (Below == 0) return Root;
    TEvalFrame& Waiting = Stack[Below - 1];
    return Waiting.Operands[Waiting.RightDone];
  };
  TOutcome Outcome = TOutcome::Done;
  const bool Careful = FWatch.Careful;
  while (true) {
    // Down the left operands to a leaf, then up through every operator whose right operand
    // is done; the right operand of the first one still waiting is next.
    for (; Node->Kind == kOperatorNode; Node = Node->Left) Stack.push_back({Node, false, {}});
    Slot(Stack.size()) = LeafValue(*Node);
    while (!Stack.empty() && Stack.back().RightDone) {
      const std::size_t Top = Stack.size() - 1;
      const TEvalFrame& Frame = Stack[Top];
      Slot(Top) = Combine(*Frame.Node, Frame.Operands[0], Frame.Operands[1], Careful, Outcome);
      if (Outcome != TOutcome::Done) return Outcome;
      Stack.pop_back();
    }
    if (Stack.empty()) {
      Value = Root;
      return TOutcome::Done;
    }
    Stack.back().RightDone = true;
    Node = Stack.back().Node->Right;
  }
}

[[gnu::always_inline]] inline TOutcome TEvaluator::Run(const TNorvexNode* Tree, bool Careful,
                                                       extended& Value) {
  constexpr int kCallStackDepth = 100;
  TOutcome Outcome = TOutcome::Done;
  FWatch = {.Careful = Careful};
  const extended Result = Recurse(*Tree, kCallStackDepth, Outcome);
  if (Outcome != TOutcome::Done) return Outcome;
  Outcome = FWatch.Finish(Result);
  if (Outcome == TOutcome::Done) Value = Result;
  return Outcome;
}

bool TEvaluator::Walk(TNorvexNode& Tree, extended& Value) {
  TOutcome Outcome = Run(&Tree, false, Value);
  if (Outcome == TOutcome::Unsure) {
    if (faults::Raised(FWatch.LibraryRan)) faults::Clear();
    Outcome = Run(&Tree, true, Value);
  }
  return Outcome == TOutcome::Done;
}

}  // namespace norvex
