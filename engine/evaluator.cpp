// The evaluator: computes a tree bottom-up as its operators' callbacks would, node by node, and
// gives every rejected operand and every run-time fault its place in the term.
#include "evaluator.h"

#include <algorithm>
#include <optional>

#include "faults.h"
#include "fp_environment.h"
#include "in_place_operators.h"
#include "norvex.h"
#include "program.h"

namespace norvex {

namespace {

extended LeafValue(const TNorvexNode& Leaf) {
  return Leaf.Constant ? Leaf.Constant->Value : Leaf.Value;
}

using in_place::IsFinite;

// An operator with a leaf on its left and an operator on its right: a link of a chain like 1+2+3.
bool StartsRun(const TNorvexNode& Node) {
  return Node.Left->Kind != kOperatorNode && Node.Right->Kind == kOperatorNode;
}

TNorvexSides PresentSides(const TNorvexNode& Node) {
  return static_cast<TNorvexSides>((Node.Left->Present ? kLeftSide : 0) |
                                   (Node.Right->Present ? kRightSide : 0));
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

void TEvaluator::RecordRejection(const TNorvexNode& Node, std::uint8_t Code, std::string_view Msg,
                                 TNorvexSides Side) {
  // The operator's own message, else the code's standard one; a code without a standard message
  // must not keep the text of an earlier error.
  if (!Msg.empty() || Code >= kErrorRuntimeFault) {
    FEngine.FErrorCode = Code;
    FEngine.FErrorMsg.assign(Msg);
  } else {
    FEngine.SetError(Code);
  }
  if (Side & kRightSide) {
    FEngine.SetErrorPosition(Node.RightPos);
    FEngine.SetErrorLength(Node.RightLen);
  } else if (Side & kLeftSide) {
    FEngine.SetErrorPosition(Node.LeftPos);
    FEngine.SetErrorLength(Node.LeftLen);
  } else {
    FEngine.SetErrorPosition(Node.OpPos);
    FEngine.SetErrorLength(NameLength(Node));
  }
}

// The operators computed in place; false for any other operator, or when one declines.
[[gnu::always_inline]] inline bool TEvaluator::RunInPlace(const TNorvexNode& Node, extended Left,
                                                          extended Right, extended& Result,
                                                          TRejection& Why) {
  using namespace in_place;
  const TNorvexSides Present = PresentSides(Node);
  bool &Hide = FMayHideFault, &Called = FLibraryRan;
  switch (static_cast<const TOperatorRecord&>(*Node.Op).Opcode) {
    case kPlus: return Compute<kPlus>(Present, Left, Right, Result, Why, Hide, Called);
    case kMinus: return Compute<kMinus>(Present, Left, Right, Result, Why, Hide, Called);
    case kTimes: return Compute<kTimes>(Present, Left, Right, Result, Why, Hide, Called);
    case kDivide: return Compute<kDivide>(Present, Left, Right, Result, Why, Hide, Called);
    case kSquareRoot: return Compute<kSquareRoot>(Present, Left, Right, Result, Why, Hide, Called);
    case kAbsolute: return Compute<kAbsolute>(Present, Left, Right, Result, Why, Hide, Called);
    case kFloor: return Compute<kFloor>(Present, Left, Right, Result, Why, Hide, Called);
    case kCeiling: return Compute<kCeiling>(Present, Left, Right, Result, Why, Hide, Called);
    case kPower: return Compute<kPower>(Present, Left, Right, Result, Why, Hide, Called);
    case kMaximum: return Compute<kMaximum>(Present, Left, Right, Result, Why, Hide, Called);
    case kMinimum: return Compute<kMinimum>(Present, Left, Right, Result, Why, Hide, Called);
    case kExponential:
      return Compute<kExponential>(Present, Left, Right, Result, Why, Hide, Called);
    case kNaturalLogarithm:
      return Compute<kNaturalLogarithm>(Present, Left, Right, Result, Why, Hide, Called);
    case kLogarithm: return Compute<kLogarithm>(Present, Left, Right, Result, Why, Hide, Called);
    case kSine: return Compute<kSine>(Present, Left, Right, Result, Why, Hide, Called);
    case kCosine: return Compute<kCosine>(Present, Left, Right, Result, Why, Hide, Called);
    case kTangent: return Compute<kTangent>(Present, Left, Right, Result, Why, Hide, Called);
    case kArcTangent: return Compute<kArcTangent>(Present, Left, Right, Result, Why, Hide, Called);
    case kHyperbolicSine:
      return Compute<kHyperbolicSine>(Present, Left, Right, Result, Why, Hide, Called);
    case kHyperbolicCosine:
      return Compute<kHyperbolicCosine>(Present, Left, Right, Result, Why, Hide, Called);
    case kHyperbolicTangent:
      return Compute<kHyperbolicTangent>(Present, Left, Right, Result, Why, Hide, Called);
    case kHypotenuse: return Compute<kHypotenuse>(Present, Left, Right, Result, Why, Hide, Called);
    case kCalled: break;
  }
  return false;
}

// The quick form of a built-in operator not computed in place; false when it declines. A quick
// form may throw what its callback would (an integer division by zero); the callback then tells.
[[gnu::always_inline]] inline bool TEvaluator::RunQuick(const TNorvexNode& Node,
                                                        const extended* Operands, extended& Result,
                                                        TRejection& Why) {
  FLibraryRan = true;
  try {
    Result = static_cast<const TOperatorRecord&>(*Node.Op).Quick(PresentSides(Node), Operands, Why);
    return Why.Code == 0;
  } catch (const std::exception&) {
    return false;
  }
}

// One callback with fresh outputs; false when it rejected its operands or faulted.
bool TEvaluator::Apply(const TNorvexNode& Node, const extended* Operands, extended& Result) {
  std::uint8_t Code = 0;
  std::string Msg;
  TNorvexSides Side = kNoSide;
  fpenv::TCallbackScope Scope;
  try {
    Result = Node.Op->Func(PresentSides(Node), Code, Msg, Operands[0], Operands[1], Side);
  } catch (const std::exception& Error) {
    RecordFault(Node, Error.what());
    return false;
  }
  if (const char* Fault = faults::MessageOf(Scope.TakeBack())) {
    RecordFault(Node, Fault);
    return false;
  }
  if (Code != 0) {
    RecordRejection(Node, Code, Msg, Side);
    return false;
  }
  return true;
}

// Evaluation normally runs the quick forms of the engine's own operators and tests the fault
// flags once at the end. Whatever the quick forms cannot settle goes through the callbacks
// exactly as node-by-node evaluation would, so the first error and its place stay the same:
// - a quick form that declines (a missing operand, a domain error): if no fault came before it,
//   its reasons are the error, the very ones its callback would report;
// - a callback without a quick form (an application's, or one with side effects such as
//   "random"), or a fault flag found up: the evaluation starts again before any callback has run,
//   checking every node on its own, the flags after each.
// One operator node by these rules; Careful when every node is checked on its own. The
// operators computed in place come first and inline, where their operands and result stay in
// registers; the rest find them in memory, stored whole, as copying a stored 80-bit value
// piecemeal stalls.
[[gnu::always_inline]] inline extended TEvaluator::Combine(const TNorvexNode& Node, extended Left,
                                                           extended Right, bool Careful,
                                                           TWalk& Outcome) {
  if (!Careful) {
    TRejection Why;
    if (extended Value; RunInPlace(Node, Left, Right, Value, Why)) return Value;
    if (Why.Code != 0) return Decline(Node, Why, Outcome);
  }
  const extended Operands[2] = {Left, Right};
  return Step(Node, Operands, Careful, Outcome);
}

extended TEvaluator::Step(const TNorvexNode& Node, const extended* Operands, bool Careful,
                          TWalk& Outcome) {
  extended Result = 0;
  if (!Careful) {
    // A callback without a quick form runs only in a careful walk, and so does the callback of a
    // quick form that threw, which tells what it was.
    TRejection Why;
    const bool Quick = static_cast<const TOperatorRecord&>(*Node.Op).Quick != nullptr;
    if (Quick && RunQuick(Node, Operands, Result, Why)) return Result;
    if (Why.Code != 0) return Decline(Node, Why, Outcome);
    Outcome = TWalk::Restart;
    return Result;
  }
  if (!Apply(Node, Operands, Result)) Outcome = TWalk::Failed;
  return Result;
}

// What the callback of a declining quick form would report, without running it again; unless a
// fault came first.
extended TEvaluator::Decline(const TNorvexNode& Node, const TRejection& Why, TWalk& Outcome) {
  if (faults::Raised(FLibraryRan)) {
    Outcome = TWalk::Restart;
  } else {
    RecordRejection(Node, Why.Code, Why.Msg, Why.Side);
    Outcome = TWalk::Failed;
  }
  return 0;
}

// Shallow trees on the call stack, where the values stay in the processor's registers.
extended TEvaluator::Recurse(const TNorvexNode& Node, int Depth, bool Careful, TWalk& Outcome) {
  if (Node.Kind != kOperatorNode) return LeafValue(Node);
  if (Depth == 0) {  // deeper down, the heap takes over
    extended Value = 0;
    Outcome = Walk(&Node, Careful, Value);
    return Value;
  }
  if (StartsRun(Node)) return RecurseRun(Node, Depth, Careful, Outcome);
  return RecurseOnce(Node, Depth, Careful, Outcome);
}

// A term such as 1+2+3+4 is a run of operators down the right, each with a leaf on its left. The
// run waits here rather than in a call each, and the value coming up needs no call. A careful walk
// reads each leaf on the way down, before the callbacks on its right, which may change constants.
[[gnu::noinline]] extended TEvaluator::RecurseRun(const TNorvexNode& Node, int Depth, bool Careful,
                                                  TWalk& Outcome) {
  constexpr int kRunLength = 32;
  const TNorvexNode* Links[kRunLength];
  extended Lefts[kRunLength];
  int Waiting = 0;
  const TNorvexNode* Bottom = &Node;
  for (; Waiting < kRunLength && StartsRun(*Bottom); Bottom = Bottom->Right) {
    if (Careful) Lefts[Waiting] = LeafValue(*Bottom->Left);
    Links[Waiting++] = Bottom;
  }
  extended Value = RecurseOnce(*Bottom, Depth, Careful, Outcome);
  while (Waiting > 0 && Outcome == TWalk::Done) {
    const TNorvexNode& Above = *Links[--Waiting];
    const extended Left = Careful ? Lefts[Waiting] : LeafValue(*Above.Left);
    Value = Combine(Above, Left, Value, Careful, Outcome);
  }
  return Outcome == TWalk::Done ? Value : 0;
}

// One operator, its operands computed first. A careless walk runs no callback that could change
// a constant, so it reads a leaf on the left after its sibling, and its value need not wait in
// memory meanwhile; a careful one reads the left one first, as the term orders them.
[[gnu::always_inline]] inline extended TEvaluator::RecurseOnce(const TNorvexNode& Node, int Depth,
                                                               bool Careful, TWalk& Outcome) {
  auto Operand = [&](const TNorvexNode& Child) {
    return Child.Kind != kOperatorNode ? LeafValue(Child)
                                       : Recurse(Child, Depth - 1, Careful, Outcome);
  };
  if (!Careful && Node.Left->Kind != kOperatorNode) {
    const extended Right = Operand(*Node.Right);
    if (Outcome != TWalk::Done) return 0;
    return Combine(Node, LeafValue(*Node.Left), Right, Careful, Outcome);
  }
  const extended Left = Operand(*Node.Left);
  if (Outcome != TWalk::Done) return 0;
  const extended Right = Operand(*Node.Right);
  if (Outcome != TWalk::Done) return 0;
  return Combine(Node, Left, Right, Careful, Outcome);
}

// One evaluation's share of the engine. The marks of an evaluation that a callback interrupts to
// evaluate again are handed back to it as they were.
class TEvaluator::TNesting {
 public:
  explicit TNesting(TEvaluator& Evaluator)
      : FEvaluator(Evaluator),
        FLibraryRan(Evaluator.FLibraryRan),
        FMayHideFault(Evaluator.FMayHideFault) {
    ++Evaluator.FEvalDepth;
  }
  ~TNesting() {
    --FEvaluator.FEvalDepth;
    FEvaluator.FLibraryRan = FLibraryRan;
    FEvaluator.FMayHideFault = FMayHideFault;
  }
  TNesting(const TNesting&) = delete;
  TNesting& operator=(const TNesting&) = delete;

 private:
  TEvaluator& FEvaluator;
  bool FLibraryRan;
  bool FMayHideFault;
};

// The heap stack of the evaluation under way. An inner evaluation may add stacks to the pool,
// but the one handed out here stays where it is.
std::vector<TEvaluator::TEvalFrame>& TEvaluator::EvalStack() {
  while (FEvalStacks.size() < FEvalDepth)
    FEvalStacks.push_back(std::make_unique<std::vector<TEvalFrame>>());
  return *FEvalStacks[FEvalDepth - 1];
}

// Trees of any depth, with the operators waiting on a stack on the heap.
TEvaluator::TWalk TEvaluator::Walk(const TNorvexNode* Node, bool Careful, extended& Value) {
  std::vector<TEvalFrame>& Stack = EvalStack();
  Stack.clear();
  extended Root = 0;
  // Where the value of a finished node goes: into the operands of the operator below it.
  auto Slot = [&](std::size_t Below) -> extended& {
    if (Below == 0) return Root;
    TEvalFrame& Waiting = Stack[Below - 1];
    return Waiting.Operands[Waiting.RightDone];
  };
  TWalk Outcome = TWalk::Done;
  while (true) {
    // Down the left operands to a leaf, then up through every operator whose right operand
    // is done; the right operand of the first one still waiting is next.
    for (; Node->Kind == kOperatorNode; Node = Node->Left) Stack.push_back({Node, false, {}});
    Slot(Stack.size()) = LeafValue(*Node);
    while (!Stack.empty() && Stack.back().RightDone) {
      const std::size_t Top = Stack.size() - 1;
      const TEvalFrame& Frame = Stack[Top];
      Slot(Top) = Combine(*Frame.Node, Frame.Operands[0], Frame.Operands[1], Careful, Outcome);
      if (Outcome != TWalk::Done) return Outcome;
      Stack.pop_back();
    }
    if (Stack.empty()) {
      Value = Root;
      return TWalk::Done;
    }
    Stack.back().RightDone = true;
    Node = Stack.back().Node->Right;
  }
}

[[gnu::always_inline]] inline TEvaluator::TWalk TEvaluator::Run(const TNorvexNode* Tree,
                                                                bool Careful, extended& Value) {
  constexpr int kCallStackDepth = 100;
  TWalk Outcome = TWalk::Done;
  FLibraryRan = FMayHideFault = false;
  const extended Result = Recurse(*Tree, kCallStackDepth, Careful, Outcome);
  if (Outcome != TWalk::Done) return Outcome;
  // A fault of an operator computed in place makes an infinity or a NaN, which no later one of
  // them turns back into a finite number, except in the cases they mark. So when nothing else
  // ran, a finite result spares reading the flags.
  if (!Careful && (FLibraryRan || FMayHideFault || !IsFinite(Result)) &&
      faults::Raised(FLibraryRan))
    return TWalk::Restart;
  Value = Result;
  return TWalk::Done;
}

bool TNorvex::TryEvaluate(TNorvexNode* Tree, extended& Value) {
  if (!Tree) {
    Value = 0;
    return true;
  }
  // Machine code that calls nothing computes in x87 alone, and so does the quick form that looks
  // into a stop of it: they run before the SSE environment is read, which they have no use for.
  // Everything else may compute in SSE, and covers it first.
  fpenv::TGuard Environment(fpenv::TGuard::kSseWhenCovered);
  TProgram* Program = FPrograms->Compiled(Tree);
  if (!Program) {
    Environment.CoverSse();  // compiling is C++ too
    Program = FPrograms->For(Tree);
  } else if (!Program->InX87Alone()) {
    Environment.CoverSse();
  }
  if (Program && Program->IsMachineCode()) {
    const TProgram::TOutcome Ran = Program->RunMachine(*FEvaluator, Value);
    if (Ran != TProgram::TOutcome::Unsure) return Ran == TProgram::TOutcome::Done;
    Environment.CoverSse();  // before the flags are cleared: the caller's SSE flags are its own
    faults::Clear();
    Program = nullptr;  // node by node decides
  }
  Environment.CoverSse();
  return FEvaluator->Evaluate(Program, *Tree, Value);
}

bool TEvaluator::Evaluate(TProgram* Program, TNorvexNode& Tree, extended& Value) {
  const TNesting Nesting(*this);
  try {
    if (Program) {
      TProgram::TOutcome Ran;
      if (Program->CallsBack()) {
        const TProgramPin Pin(*FEngine.FPrograms, *Program);
        Ran = Program->Run(*this, Value);
      } else {
        Ran = Program->Run(*this, Value);
      }
      if (Ran != TProgram::TOutcome::Unsure) return Ran == TProgram::TOutcome::Done;
      faults::Clear();
    }
    TWalk Outcome = Run(&Tree, false, Value);
    if (Outcome == TWalk::Restart) {
      // A fault of a quick form, or one that an operator computed in place may have hidden, or
      // a callback without a quick form: node by node, carefully.
      if (faults::Raised(FLibraryRan)) faults::Clear();
      Outcome = Run(&Tree, true, Value);
    }
    return Outcome == TWalk::Done;
  } catch (...) {
    // An application's exception of its own kind passes through, without the fault flags that
    // came before it.
    faults::Clear();
    throw;
  }
}

std::size_t TNorvex::TryEvaluateMany(TNorvexNode* Tree, TNorvexConstant& Variable,
                                     const extended* Values, extended* Results, std::uint8_t* Codes,
                                     std::size_t Count) {
  if (!Tree) {
    if (Count > 0) Variable.Value = Values[Count - 1];
    std::fill_n(Results, Count, 0);
    std::fill_n(Codes, Count, 0);
    return Count;
  }
  const fpenv::TGuard Environment;
  TProgram* Program =
      FPrograms->For(Tree, static_cast<std::uint32_t>(std::min<std::size_t>(Count, UINT32_MAX)));
  std::optional<TProgramPin> Pin;
  if (Program && Program->CallsBack()) Pin.emplace(*FPrograms, *Program);
  std::size_t Succeeded = 0;
  for (std::size_t Point = 0; Point < Count; ++Point) {
    if (Program && Program->IsMachineCode()) {
      const std::size_t Stop = Program->RunMany(Variable, Values, Results, Codes, Point, Count);
      Succeeded += Stop - Point;
      if ((Point = Stop) == Count) break;
    }
    // A point the machine code did not settle, or every point when there is none.
    Variable.Value = Values[Point];
    extended Value = 0;
    const bool Done = FEvaluator->Evaluate(Program, *Tree, Value);
    Results[Point] = Done ? Value : 0;
    Codes[Point] = Done ? std::uint8_t{0} : FErrorCode;
    Succeeded += Done;
  }
  return Succeeded;
}

extended TNorvex::Evaluate(TNorvexNode* Tree) {
  extended Value;
  if (!TryEvaluate(Tree, Value)) RaiseFromState();
  return Value;
}

}  // namespace norvex
