// A tree evaluated again and again runs as a flat program: its nodes in postfix order, each leaf
// a reference to the value it reads, the engine's own operators in place or through their quick
// forms, an application's callbacks through their records. On x86-64 the program also becomes x87
// machine code (machine_code.h), unless that is turned off or executable memory can't be had;
// the interpreter here then runs the same program.
//
// A program gives exactly what node-by-node evaluation gives, or leaves the decision to it: it
// settles a success, and a rejection with no fault flag raised; for a fault, or an operator whose
// quick form threw, it answers Unsure before any callback with side effects ran, and the careful
// node-by-node pass then finds the error from scratch.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "evaluator.h"
#include "machine_code.h"
#include "norvex.h"

namespace norvex {

// One step of a program.
struct TInstruction {
  enum TKind : std::uint8_t {
    kPush,      // the value at Leaf onto the stack
    kInPlace,   // an operator computed in place (Opcode)
    kQuick,     // a built-in operator's quick form
    kCallback,  // a callback without a quick form: an application's, or one with side effects
  };
  TKind Kind;
  std::uint8_t Opcode;
  TNorvexSides Present;  // an operator's operands written in the term
  const extended* Leaf;  // kPush: the value; an operator: its left leaf when read late, else null
  const TNorvexNode* Node;  // an operator's node: its record and its positions in the term
  TQuickFunc Quick;         // kQuick
};

class TProgram {
 public:
  enum class TOutcome : std::uint8_t { Done, Failed, Unsure };

  // Null for a tree that is a single leaf, or too large or too deep for a program.
  static std::unique_ptr<TProgram> Compile(const TNorvexNode& Tree, bool MachineCode);
  ~TProgram();

  TOutcome Run(TEvaluator& Evaluator, extended& Value);
  // Machine code only, which calls no callback and so needs no nesting of its own. A stop at an
  // operator computed by an instruction is looked into by its quick form, which computes in x87.
  TOutcome RunMachine(TEvaluator& Evaluator, extended& Value) const {
    TMachineCode::TFrame Frame;
    const std::uint32_t Stop = FMachine->Run(Frame, Value);
    return Stop == TMachineCode::kDone ? TOutcome::Done : AfterMachineStop(Evaluator, Stop, Frame);
  }
  // Machine code only: gives Variable each of Values from index From on and evaluates, until a
  // point does not succeed; returns its index, Count when every point succeeded. Results and
  // Codes of the points done are filled. Nothing of the point stopped at is done, and Variable is
  // then the caller's to set (TMachineCode::RunMany).
  std::size_t RunMany(TNorvexConstant& Variable, const extended* Values, extended* Results,
                      std::uint8_t* Codes, std::size_t From, std::size_t Count);

  // Whether a callback that may reenter the engine runs in it.
  bool CallsBack() const { return FCallsBack; }
  bool IsMachineCode() const { return FMachine != nullptr; }
  // Machine code that calls nothing: it computes in x87 alone, as do the quick forms of its
  // operators, which look into a stop.
  bool InX87Alone() const { return FMachine && !FMachine->CallsOut(); }

  // Runs of this program under way; while there are any, it is not destroyed.
  int Pins = 0;

 private:
  TProgram() = default;
  static TInstruction OperatorStep(const TNorvexNode& Node, bool LateLeft);
  bool Emit(const TNorvexNode& Tree, bool LateLeaves);
  TOutcome Interpret(TEvaluator& Evaluator, extended& Value) const;
  TOutcome AfterMachineStop(TEvaluator& Evaluator, std::uint32_t Stop,
                            TMachineCode::TFrame& Frame) const;

  std::vector<TInstruction> FCode;
  bool FCallsBack = false;
  std::unique_ptr<TMachineCode> FMachine;
};

// The programs of the last few trees an engine evaluated, found by comparing the tree's address.
// Compiling a tree (into machine code, with its memory mapped and protected) costs about as much
// as evaluating kBudget nodes one by one, so a tree is compiled once its evaluations have visited
// that many nodes: a tree of n nodes at its evaluation number kBudget / n, and at the second at
// the earliest. What node-by-node evaluation spent before then is at most what compiling costs,
// and a tree evaluated once (a calculator's) is never compiled. SetCompileAfter fixes the count.
class TPrograms {
 public:
  static constexpr std::uint32_t kBudget = 4096;
  static constexpr std::uint32_t kByBudget = UINT32_MAX;  // the count that kBudget gives
  TPrograms();

  // Tree's program, counting Evaluations more of it; null while it is not (or can't be) compiled.
  TProgram* For(const TNorvexNode* Tree, std::uint32_t Evaluations = 1) {
    for (TSlot& Slot : FSlots)
      if (Slot.Tree == Tree) return Slot.Program ? Slot.Program.get() : Count(Slot, Evaluations);
    return Admit(Tree, Evaluations);
  }
  // Tree's program when it has one already; nothing counted, nothing compiled.
  TProgram* Compiled(const TNorvexNode* Tree) const {
    for (const TSlot& Slot : FSlots)
      if (Slot.Tree == Tree) return Slot.Program.get();
    return nullptr;
  }
  // A node is freed: a program of a tree rooted there goes.
  void Forget(const TNorvexNode* Node) {
    for (TSlot& Slot : FSlots)
      if (Slot.Tree == Node) Drop(Slot);
  }
  bool Holds() const { return FHolding; }
  // Destroys the programs given up while they ran, once no run of them is left.
  void ReleaseRetired();

  void SetAfter(std::uint32_t Evaluations);
  void SetMachineCode(bool Allowed);

 private:
  struct TSlot {
    const TNorvexNode* Tree = nullptr;
    std::uint32_t Evaluations = 0;
    std::uint32_t Needed = 0;  // evaluations before it is compiled; 0 until counted
    bool Refused = false;      // can't be compiled: not tried again
    std::unique_ptr<TProgram> Program;
  };
  std::uint32_t EvaluationsNeeded(const TNorvexNode& Tree) const;
  TProgram* Count(TSlot& Slot, std::uint32_t Evaluations);
  TProgram* Admit(const TNorvexNode* Tree, std::uint32_t Evaluations);
  void Drop(TSlot& Slot);
  void DropAll();

  std::array<TSlot, 4> FSlots;
  std::size_t FNextVictim = 0;
  bool FHolding = false;  // some slot names a tree
  std::vector<std::unique_ptr<TProgram>> FRetired;
  std::uint32_t FAfter = kByBudget;
  bool FMachineCode = true;
};

// Keeps a program alive while it runs, for a callback that frees trees or evaluates others.
class TProgramPin {
 public:
  TProgramPin(TPrograms& Programs, TProgram& Program) : FPrograms(Programs), FProgram(Program) {
    ++FProgram.Pins;
  }
  ~TProgramPin() {
    --FProgram.Pins;
    FPrograms.ReleaseRetired();
  }
  TProgramPin(const TProgramPin&) = delete;
  TProgramPin& operator=(const TProgramPin&) = delete;

 private:
  TPrograms& FPrograms;
  TProgram& FProgram;
};

}  // namespace norvex
