// The programs of an engine: which trees are compiled, when, and how long their programs live.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "norvex.h"
#include "program.h"

namespace norvex {

// The programs of the last few trees an engine evaluated, found by comparing the tree's address.
// Compiling a tree of n nodes, its machine code included, costs about as much as evaluating
// kFixedCost + kCostPerNode n nodes one by one (1.7 us for x+1, 3.4 us for sin(x)^2+cos(x)^2,
// 5.3 us for a sum of 100 terms), so a tree is compiled once its evaluations have visited that
// many nodes: at evaluation number kCostPerNode + kFixedCost / n, the second at the earliest. What
// node-by-node evaluation spent before then is at most what compiling costs, and a tree evaluated
// once (a calculator's) is never compiled. SetCompileAfter fixes the count.
class TPrograms {
 public:
  static constexpr std::uint32_t kFixedCost = 256;
  static constexpr std::uint32_t kCostPerNode = 16;
  static constexpr std::uint32_t kByCost = UINT32_MAX;  // the count that the cost gives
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
  std::uint32_t FAfter = kByCost;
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
