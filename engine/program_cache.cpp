// The programs of an engine: when a tree is compiled, and the settings that say so.
#include "program_cache.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "program.h"

namespace norvex {

namespace {

// NORVEX_COMPILE_AFTER=N compiles a tree at its Nth evaluation (0: never);
// NORVEX_MACHINE_CODE=0 runs programs in the interpreter.
std::uint32_t AfterFromEnvironment() {
  const char* Text = std::getenv("NORVEX_COMPILE_AFTER");
  if (!Text || !*Text) return TPrograms::kByCost;
  char* End = nullptr;
  const unsigned long Value = std::strtoul(Text, &End, 10);
  return *End == 0 && Value < UINT32_MAX ? static_cast<std::uint32_t>(Value) : TPrograms::kByCost;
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
  if (FAfter != kByCost) return FAfter;
  const auto Nodes = static_cast<std::uint32_t>(CountNodes(Tree, kFixedCost));
  return std::max<std::uint32_t>(2, kCostPerNode + (kFixedCost + Nodes - 1) / Nodes);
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
