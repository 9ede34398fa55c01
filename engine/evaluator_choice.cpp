// Which evaluator runs a tree: its machine code, its program in the interpreter, or the tree
// walker, which decides whatever the other two leave open; and the engine's calls that evaluate.
#include <algorithm>
#include <optional>

#include "evaluator.h"
#include "faults.h"
#include "fp_environment.h"
#include "norvex.h"
#include "parallel_points.h"
#include "program.h"
#include "program_cache.h"

namespace norvex {

namespace {

// Each point of a leaf, or of no tree (0), read after Variable took the point's value.
void ManyOfALeaf(const TNorvexNode* Leaf, const TNorvexConstant& Variable, const extended* Values,
                 extended* Results, std::size_t Count) {
  if (Leaf && Leaf->Constant == &Variable) {
    if (Results != Values) std::copy_n(Values, Count, Results);  // in place, each is its own
  } else {
    std::fill_n(Results, Count, Leaf ? LeafValue(*Leaf) : 0);
  }
}

}  // namespace

bool TNorvex::TryEvaluate(TNorvexNode* Tree, extended& Value) {
  if (!Tree) {
    Value = 0;
    return true;
  }
  // A leaf needs neither an environment nor a program, and takes no program's place.
  if (Tree->Kind != kOperatorNode) {
    Value = LeafValue(*Tree);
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
    const TOutcome Ran = Program->RunMachine(*FEvaluator, Value);
    if (Ran != TOutcome::Unsure) return Ran == TOutcome::Done;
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
      TOutcome Ran;
      if (Program->CallsBack()) {
        const TProgramPin Pin(*FEngine.FPrograms, *Program);
        Ran = Program->Run(*this, Value);
      } else {
        Ran = Program->Run(*this, Value);
      }
      if (Ran != TOutcome::Unsure) return Ran == TOutcome::Done;
      faults::Clear();
    }
    return Walk(Tree, Value);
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
  if (!Tree || Tree->Kind != kOperatorNode) {
    if (Count > 0) Variable.Value = Values[Count - 1];
    ManyOfALeaf(Tree, Variable, Values, Results, Count);
    std::fill_n(Codes, Count, 0);
    return Count;
  }
  const fpenv::TGuard Environment;
  TProgram* Program =
      FPrograms->For(Tree, static_cast<std::uint32_t>(std::min<std::size_t>(Count, UINT32_MAX)));
  std::optional<TProgramPin> Pin;
  if (Program && Program->CallsBack()) Pin.emplace(*FPrograms, *Program);
  // A point the machine code did not settle, or every point when there is none.
  const auto Settle = [&](std::size_t Point) {
    Variable.Value = Values[Point];
    extended Value = 0;
    const bool Done = FEvaluator->Evaluate(Program, *Tree, Value);
    Results[Point] = Done ? Value : 0;
    Codes[Point] = Done ? std::uint8_t{0} : FErrorCode;
    return Done;
  };
  // The points from From to End in order, by the machine code while it succeeds; how many did.
  const auto InOrder = [&](std::size_t From, std::size_t End) {
    std::size_t Succeeded = 0;
    for (std::size_t Point = From; Point < End; ++Point) {
      if (Program && Program->IsMachineCode()) {
        const std::size_t Stop = Program->RunMany(Variable, Values, Results, Codes, Point, End);
        Succeeded += Stop - Point;
        if ((Point = Stop) == End) break;
      }
      Succeeded += Settle(Point);
    }
    return Succeeded;
  };
  const TMachineCode::TEntry Loop = LoopWorthThreads(Program, Variable, Count, FThreads);
  if (!Loop) return InOrder(0, Count);
  const extended Last = Values[Count - 1];  // in place, the loop writes over it
  std::size_t Succeeded = 0, First = 0;
  for (const TPieceLeft& Piece : RunOnThreads(Loop, Values, Results, Codes, Count, FThreads)) {
    Succeeded += Piece.Unfinished - First - Piece.Stops.size();
    for (const std::size_t Point : Piece.Stops) Succeeded += Settle(Point);
    Succeeded += InOrder(Piece.Unfinished, Piece.End);
    First = Piece.End;
  }
  Variable.Value = Last;
  return Succeeded;
}

extended TNorvex::Evaluate(TNorvexNode* Tree) {
  extended Value;
  if (!TryEvaluate(Tree, Value)) RaiseFromState();
  return Value;
}

}  // namespace norvex
