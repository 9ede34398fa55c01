// A tree evaluated again and again runs as a flat program: its nodes in postfix order, each leaf
// a reference to the value it reads, the engine's own operators in place or through their quick
// forms, an application's callbacks through their records. compiler.cpp makes it, interpreter.cpp
// runs it; on x86-64 it also becomes x87 machine code (machine_code.h), unless that is turned off
// or executable memory can't be had.
//
// A program gives exactly what node-by-node evaluation gives, or leaves the decision to it: it
// settles a success, and a rejection with no fault flag raised; for a fault, or an operator whose
// quick form threw, it is Unsure before any callback with side effects ran, and the careful
// node-by-node pass then finds the error from scratch (fault_watch.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "evaluator.h"
#include "fault_watch.h"
#include "machine_code.h"
#include "norvex.h"
#include "operator_record.h"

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
  // A program's stack lives on the call stack of each run, so that a callback can evaluate on the
  // same engine while it runs; deeper trees are evaluated node by node.
  static constexpr std::size_t kDeepest = 128;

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
  // Machine code only: the loop over Variable's points, for threads of their own to run.
  TMachineCode::TEntry LoopFor(const TNorvexConstant& Variable) {
    return FMachine->LoopFor(Variable);
  }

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

}  // namespace norvex
