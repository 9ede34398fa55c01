// Compiling a tree into a flat program, the interpreter that runs it, and the engine's programs.
#include "program.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <string>

#include "faults.h"
#include "in_place_operators.h"
#include "machine_code.h"

namespace norvex {

namespace {

// A program's stack lives on the call stack of each run, so that a callback can evaluate on the
// same engine while it runs; deeper trees are evaluated node by node.
constexpr std::size_t kDeepest = 128;
// Beyond this many nodes a program would not stay in the caches that make it fast.
constexpr std::size_t kLargest = 4096;

const extended* LeafValue(const TNorvexNode& Leaf) {
  return Leaf.Constant ? &Leaf.Constant->Value : &Leaf.Value;
}

TNorvexSides PresentSides(const TNorvexNode& Node) {
  return static_cast<TNorvexSides>((Node.Left->Present ? kLeftSide : 0) |
                                   (Node.Right->Present ? kRightSide : 0));
}

}  // namespace

TInstruction TProgram::OperatorStep(const TNorvexNode& Node, bool LateLeft) {
  const auto& Record = static_cast<const TOperatorRecord&>(*Node.Op);
  const TInstruction::TKind Kind = Record.Opcode != in_place::kCalled ? TInstruction::kInPlace
                                   : Record.Quick                     ? TInstruction::kQuick
                                                                      : TInstruction::kCallback;
  return {Kind,  Record.Opcode, PresentSides(Node), LateLeft ? LeafValue(*Node.Left) : nullptr,
          &Node, Record.Quick};
}

// The nodes in the order node-by-node evaluation meets them: left operand, right operand,
// operator. With LateLeaves, a left operand that is a leaf is read when its operator runs, which
// keeps a chain such as 1+2+3+4 one value deep; only a callback could tell the difference.
bool TProgram::Emit(const TNorvexNode& Tree, bool LateLeaves) {
  struct TVisit {
    const TNorvexNode* Node;
    bool OperandsDone;
  };
  std::vector<TVisit> Waiting{{&Tree, false}};
  std::size_t Depth = 0;
  while (!Waiting.empty()) {
    const TVisit Visit = Waiting.back();
    Waiting.pop_back();
    const TNorvexNode& Node = *Visit.Node;
    if (Node.Kind != kOperatorNode) {
      FCode.push_back({TInstruction::kPush, 0, kNoSide, LeafValue(Node), &Node, nullptr});
      if (++Depth > kDeepest) return false;
    } else if (Visit.OperandsDone) {
      const bool LateLeft = LateLeaves && Node.Left->Kind != kOperatorNode;
      FCode.push_back(OperatorStep(Node, LateLeft));
      Depth -= LateLeft ? 0 : 1;
      FCallsBack |= FCode.back().Kind == TInstruction::kCallback;
    } else {
      Waiting.push_back({&Node, true});
      Waiting.push_back({Node.Right, false});
      if (!(LateLeaves && Node.Left->Kind != kOperatorNode)) Waiting.push_back({Node.Left, false});
    }
    if (FCode.size() + Waiting.size() > kLargest) return false;
  }
  return true;
}

std::unique_ptr<TProgram> TProgram::Compile(const TNorvexNode& Tree, bool MachineCode) {
  if (Tree.Kind != kOperatorNode) return nullptr;
  std::unique_ptr<TProgram> Program(new TProgram);
  // A first pass finds out whether callbacks run; they see the constants change in term order.
  if (!Program->Emit(Tree, false)) return nullptr;
  if (!Program->FCallsBack) {
    Program->FCode.clear();
    Program->Emit(Tree, true);
  }
  if (MachineCode && !Program->FCallsBack)
    Program->FMachine = TMachineCode::Translate(Program->FCode);
  return Program;
}

TProgram::~TProgram() = default;

TProgram::TOutcome TProgram::Run(TEvaluator& Evaluator, extended& Value) {
  return FMachine ? RunMachine(Evaluator, Value) : Interpret(Evaluator, Value);
}

std::size_t TProgram::RunMany(TNorvexConstant& Variable, const extended* Values, extended* Results,
                              std::uint8_t* Codes, std::size_t From, std::size_t Count) {
  return FMachine->RunMany(Variable, Values, Results, Codes, From, Count);
}

// Where machine code stopped: a rejection, settled as node-by-node evaluation would settle it,
// or a fault, which node-by-node evaluation finds. The C library ran only where the frame says:
// the declining operator's quick form was called, or computed in place, before with the same
// operands.
TProgram::TOutcome TProgram::AfterMachineStop(TEvaluator& Evaluator, std::uint32_t Stop,
                                              TMachineCode::TFrame& Frame) const {
  if (Stop == TMachineCode::kFault) return TOutcome::Unsure;
  extended* Operands = Frame.Operands;
  const TInstruction& Step = FCode[Stop];
  if (Step.Leaf) Operands[0] = *Step.Leaf;
  TRejection Why;
  const TQuickFunc Quick = static_cast<const TOperatorRecord&>(*Step.Node->Op).Quick;
  try {
    Quick(Step.Present, Operands, Why);
  } catch (const std::exception&) {
    return TOutcome::Unsure;
  }
  if (Why.Code == 0 || faults::Raised(Frame.LibraryRan)) return TOutcome::Unsure;
  Evaluator.RecordRejection(*Step.Node, Why.Code, Why.Msg, Why.Side);
  return TOutcome::Failed;
}

// The rules of node-by-node evaluation (evaluator.cpp) over the flat program.
TProgram::TOutcome TProgram::Interpret(TEvaluator& Evaluator, extended& Value) const {
  extended Stack[kDeepest];
  std::size_t Top = 0;
  bool Careful = false, MayHide = false, LibraryRan = false;
  for (const TInstruction& Step : FCode) {
    if (Step.Kind == TInstruction::kPush) {
      Stack[Top++] = *Step.Leaf;
      continue;
    }
    const extended Right = Stack[--Top];
    const extended Left = Step.Leaf ? *Step.Leaf : Stack[--Top];
    extended& Result = Stack[Top++];
    const extended Operands[2] = {Left, Right};
    if (Careful) {
      if (!Evaluator.Apply(*Step.Node, Operands, Result)) return TOutcome::Failed;
      continue;
    }
    TRejection Why;
    switch (Step.Kind) {
      case TInstruction::kInPlace:
        if (in_place::kCompute[Step.Opcode - 1](Step.Present, Left, Right, Result, Why, MayHide,
                                                LibraryRan))
          continue;
        break;
      case TInstruction::kQuick:
        LibraryRan = true;
        try {
          Result = Step.Quick(Step.Present, Operands, Why);
        } catch (const std::exception&) {
          return TOutcome::Unsure;
        }
        if (Why.Code == 0) continue;
        break;
      case TInstruction::kCallback:
        // From here on every node is checked on its own, and nothing is done twice.
        if (faults::Raised()) return TOutcome::Unsure;
        Careful = true;
        if (!Evaluator.Apply(*Step.Node, Operands, Result)) return TOutcome::Failed;
        continue;
      case TInstruction::kPush: break;
    }
    if (faults::Raised(LibraryRan)) return TOutcome::Unsure;
    Evaluator.RecordRejection(*Step.Node, Why.Code, Why.Msg, Why.Side);
    return TOutcome::Failed;
  }
  const extended Result = Top == 1 ? Stack[0] : 0;  // a program ends with its one value
  if (!Careful && (LibraryRan || MayHide || !in_place::IsFinite(Result)) &&
      faults::Raised(LibraryRan))
    return TOutcome::Unsure;
  Value = Result;
  return TOutcome::Done;
}

namespace {

// NORVEX_COMPILE_AFTER=N compiles a tree at its Nth evaluation (0: never);
// NORVEX_MACHINE_CODE=0 runs programs in the interpreter.
std::uint32_t AfterFromEnvironment() {
  const char* Text = std::getenv("NORVEX_COMPILE_AFTER");
  if (!Text || !*Text) return TPrograms::kByBudget;
  char* End = nullptr;
  const unsigned long Value = std::strtoul(Text, &End, 10);
  return *End == 0 && Value < UINT32_MAX ? static_cast<std::uint32_t>(Value) : TPrograms::kByBudget;
}

// The nodes of a tree, counted up to Limit.
std::size_t CountNodes(const TNorvexNode& Tree, std::size_t Limit) {
  std::vector<const TNorvexNode*> Waiting{&Tree};
  std::size_t Count = 0;
  while (!Waiting.empty() && Count < Limit) {
    const TNorvexNode* Node = Waiting.back();
    Waiting.pop_back();
    ++Count;
    if (Node->Kind == kOperatorNode) {
      Waiting.push_back(Node->Left);
      Waiting.push_back(Node->Right);
    }
  }
  return Count;
}

bool MachineCodeFromEnvironment() {
  const char* Text = std::getenv("NORVEX_MACHINE_CODE");
  return !(Text && std::string(Text) == "0");
}

}  // namespace

TPrograms::TPrograms()
    : FAfter(AfterFromEnvironment()), FMachineCode(MachineCodeFromEnvironment()) {}

std::uint32_t TPrograms::EvaluationsNeeded(const TNorvexNode& Tree) const {
  if (FAfter != kByBudget) return FAfter;
  const auto Nodes = static_cast<std::uint32_t>(CountNodes(Tree, kBudget));
  return std::max<std::uint32_t>(2, kBudget / Nodes);
}

TProgram* TPrograms::Count(TSlot& Slot, std::uint32_t Evaluations) {
  if (Slot.Refused || FAfter == 0) return nullptr;
  const std::uint32_t Before = Slot.Evaluations;
  Slot.Evaluations = Evaluations > UINT32_MAX - Before ? UINT32_MAX : Before + Evaluations;
  // The tree's size is counted at its second evaluation, so that one evaluated once pays nothing.
  if (Slot.Evaluations < 2 && FAfter != 1) return nullptr;
  if (Slot.Needed == 0) Slot.Needed = EvaluationsNeeded(*Slot.Tree);
  if (Slot.Evaluations < Slot.Needed) return nullptr;
  Slot.Program = TProgram::Compile(*Slot.Tree, FMachineCode);
  Slot.Refused = !Slot.Program;
  return Slot.Program.get();
}

TProgram* TPrograms::Admit(const TNorvexNode* Tree, std::uint32_t Evaluations) {
  TSlot& Slot = FSlots[FNextVictim];
  FNextVictim = (FNextVictim + 1) % FSlots.size();
  Drop(Slot);
  Slot.Tree = Tree;
  FHolding = true;
  return Count(Slot, Evaluations);
}

void TPrograms::Drop(TSlot& Slot) {
  if (Slot.Program && Slot.Program->Pins > 0) FRetired.push_back(std::move(Slot.Program));
  Slot = TSlot{};
}

void TPrograms::DropAll() {
  for (TSlot& Slot : FSlots) Drop(Slot);
  FHolding = false;
}

void TPrograms::ReleaseRetired() {
  std::erase_if(FRetired,
                [](const std::unique_ptr<TProgram>& Program) { return Program->Pins == 0; });
}

void TPrograms::SetAfter(std::uint32_t Evaluations) {
  DropAll();
  FAfter = Evaluations;
}

void TPrograms::SetMachineCode(bool Allowed) {
  DropAll();
  FMachineCode = Allowed;
}

}  // namespace norvex
