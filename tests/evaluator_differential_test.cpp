// The engine's evaluation, which runs quick forms and tests the fault flags once, against plain
// node-by-node evaluation through the callbacks over many random terms: the same value or the
// same error, and the same draws of "random". The engine evaluates every term three ways: node by
// node, as a compiled program in the interpreter, and as machine code.
#include <gtest/gtest.h>

#include <cfenv>
#include <random>
#include <string>

#include "faults.h"
#include "norvex.h"
#include "support/evaluators.h"
#include "support/random_terms.h"
#include "support/term_outcome.h"

namespace norvex {
namespace {

struct TResult {
  bool Failed = false;
  extended Value = 0;
  std::uint8_t Code = 0;
  std::int32_t Pos = 0, Len = 0;
  std::string Msg;
};

struct TStop {  // ends the reference evaluation at its first error
  TResult Error;
};

// Every callback on its own, the flags cleared before and tested after each.
extended Reference(const TNorvexNode* Node) {
  if (Node->Kind == kOperandNode) return Node->Constant ? Node->Constant->Value : Node->Value;
  const extended Left = Reference(Node->Left);
  const extended Right = Reference(Node->Right);
  const TNorvexSides Present =
      static_cast<TNorvexSides>((Node->Left->Present ? 1 : 0) | (Node->Right->Present ? 2 : 0));
  std::uint8_t Code = 0;
  std::string Msg;
  TNorvexSides Side = 0;
  const std::int32_t NameLength = static_cast<std::int32_t>(Node->Op->Name.size());
  std::feclearexcept(FE_ALL_EXCEPT);
  extended Value = 0;
  try {
    Value = Node->Op->Func(Present, Code, Msg, Left, Right, Side);
  } catch (const std::exception& Error) {
    throw TStop{{true, 0, 8, Node->OpPos, NameLength, Error.what()}};
  }
  if (const char* Fault =
          faults::MessageOf(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW)))
    throw TStop{{true, 0, 8, Node->OpPos, NameLength, Fault}};
  if (Code == 0) return Value;
  TNorvex Standard;
  Standard.SetError(Code);
  const std::string Message = Msg.empty() ? (Code < 8 ? Standard.ErrorMsg() : "") : Msg;
  if (Side & 2) throw TStop{{true, 0, Code, Node->RightPos, Node->RightLen, Message}};
  if (Side & 1) throw TStop{{true, 0, Code, Node->LeftPos, Node->LeftLen, Message}};
  throw TStop{{true, 0, Code, Node->OpPos, NameLength, Message}};
}

TResult ReferenceOutcome(const TNorvexNode* Tree) {
  try {
    const extended Value = Reference(Tree);
    std::feclearexcept(FE_ALL_EXCEPT);
    return {false, Value, 0, 0, 0, ""};
  } catch (const TStop& Stop) {
    std::feclearexcept(FE_ALL_EXCEPT);
    return Stop.Error;
  }
}

TResult EngineOutcome(TNorvex& Engine, TNorvexNode* Tree) {
  extended Value = 0;
  if (Engine.TryEvaluate(Tree, Value)) return {false, Value, 0, 0, 0, ""};
  return {true, 0, Engine.ErrorCode(), Engine.ErrorPos(), Engine.ErrorLen(), Engine.ErrorMsg()};
}

// An application's callback: no quick form, so evaluation checks every node after it alone.
extended Twice(TNorvexSides, std::uint8_t&, std::string&, extended, extended Right, TNorvexSides&) {
  return 2 * Right;
}

const char* const kPieces[] = {
    "0",    "1",     "2",       "0.5",     "7",     "100000", "x",       "pi",       "random",
    "+",    "-",     "*",       "/",       "^",     "!",      " div ",   " mod ",    " log ",
    "sqrt", "ln",    "exp",     "sin",     "tan",   "cosh ",  "floor ",  "arccoth ", "arcsec ",
    "cot ", "csch ", " nsqrt ", " max ",   " min ", "abs ",   "1e",      "-",        "twice ",
    "(",    ")",     " ",       "arctan ", "sinh ", "tanh ",  " hypot ", "ceil ",
};

TEST(EvaluatorDifferentialTest, QuickEvaluationAgreesWithNodeByNodeEvaluation) {
  TNorvex Engine;
  Engine.AddExtendedFunctions();
  Engine.AddAngleConversions();
  Engine.AddConstant("x", 0);
  Engine.AddOperator("twice", Twice, kRightSide, 4);
  std::mt19937 Random(42);
  std::uniform_int_distribution<int> Sample(-300, 300);
  int Evaluated = 0, Failed = 0;
  for (int Case = 0; Case < 60000; ++Case) {
    const std::string Term = testing::RandomTerm(Random, kPieces, 1, 12);
    TNorvexNode* Tree = nullptr;
    try {
      Tree = Engine.Parse(Term);
    } catch (const ENorvexException&) {
      continue;
    }
    SCOPED_TRACE("term: \"" + Term + "\"");
    Engine.SetConstant("x", Sample(Random) / 100.0L);
    SetRandomSeed(static_cast<std::uint32_t>(Case));
    const TResult Expected = ReferenceOutcome(Tree);
    const std::uint32_t SeedAfterReference = RandomSeed();
    for (const testing::TEvaluatorChoice& Evaluator : testing::kEvaluators) {
      SCOPED_TRACE(Evaluator.Name);
      Evaluator.ApplyTo(Engine);
      SetRandomSeed(static_cast<std::uint32_t>(Case));
      const TResult Actual = EngineOutcome(Engine, Tree);
      ASSERT_EQ(Actual.Failed, Expected.Failed);
      ASSERT_EQ(RandomSeed(), SeedAfterReference);
      if (Expected.Failed) {
        testing::ExpectSameError(Expected, Actual);
      } else {
        ASSERT_TRUE(Actual.Value == Expected.Value ||
                    (Actual.Value != Actual.Value && Expected.Value != Expected.Value));
      }
    }
    Engine.FreeTree(Tree);
    ++Evaluated;
    Failed += Expected.Failed;
  }
  // The generator must reach both outcomes often, or the comparison proves little.
  EXPECT_GT(Evaluated, 10000);
  EXPECT_GT(Failed, Evaluated / 10);
  EXPECT_LT(Failed, Evaluated * 9 / 10);
}

}  // namespace
}  // namespace norvex
