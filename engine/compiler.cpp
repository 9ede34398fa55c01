// Compiling a tree into a flat program, and on x86-64 into machine code.
#include <vector>

#include "in_place_operators.h"
#include "machine_code.h"
#include "program.h"

namespace norvex {

namespace {

// Beyond this many nodes a program would not stay in the caches that make it fast.
constexpr std::size_t kLargest = 4096;

}  // namespace

TInstruction TProgram::OperatorStep(const TNorvexNode& Node, bool LateLeft) {
  const TOperatorRecord& Record = RecordOf(Node);
  const TInstruction::TKind Kind = Record.Opcode != in_place::kCalled ? TInstruction::kInPlace
                                   : Record.Quick                     ? TInstruction::kQuick
                                                                      : TInstruction::kCallback;
  return {Kind,  Record.Opcode, PresentSides(Node), LateLeft ? LeafAddress(*Node.Left) : nullptr,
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
      FCode.push_back({TInstruction::kPush, 0, kNoSide, LeafAddress(Node), &Node, nullptr});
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

}  // namespace norvex
