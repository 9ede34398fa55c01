// The engine's evaluation, which runs quick forms and tests the fault flags once, against plain
// node-by-node evaluation through the callbacks over many random terms: the same bits or the same
// error, and the same draws of "random". The engine evaluates every term three ways: node by
// node, as a compiled program in the interpreter, and as machine code; once at a point and over
// several points in place. The terms take odd values (NaNs, a signalling one, an unnormal,
// infinities) and callbacks that set x or leave the floating-point settings changed.
#include <gtest/gtest.h>

#include <cfenv>
#include <random>
#include <string>
#include <vector>

#include "faults.h"
#include "norvex.h"
#include "support/application_callbacks.h"
#include "support/evaluators.h"
#include "support/odd_values.h"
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
    const TNorvexOperator& Op = *Node->Op;
    Value = Op.ContextFunc ? Op.ContextFunc(Op.Context, Present, Code, Msg, Left, Right, Side)
                           : Op.Func(Present, Code, Msg, Left, Right, Side);
  } catch (const std::exception& Error) {
    std::fesetenv(FE_DFL_ENV);
    throw TStop{{true, 0, 8, Node->OpPos, NameLength, Error.what()}};
  }
  const int Flags = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
  std::fesetenv(FE_DFL_ENV);  // the engine's settings again, whatever the callback set
  if (const char* Fault = faults::MessageOf(Flags))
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

// The control settings of both units, which every evaluation must hand back as it found them.
struct TSettings {
  unsigned short X87;
  unsigned Sse;
  bool operator==(const TSettings&) const = default;
};

TSettings Settings() {
  std::fenv_t Environment;
  std::fegetenv(&Environment);
  return {Environment.__control_word, Environment.__mxcsr & ~0x3Fu};
}

TResult EngineOutcome(TNorvex& Engine, TNorvexNode* Tree) {
  const TSettings Before = Settings();
  extended Value = 0;
  const bool Done = Engine.TryEvaluate(Tree, Value);
  EXPECT_EQ(Settings(), Before);
  EXPECT_EQ(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW), 0);
  if (Done) return {false, Value, 0, 0, 0, ""};
  return {true, 0, Engine.ErrorCode(), Engine.ErrorPos(), Engine.ErrorLen(), Engine.ErrorMsg()};
}

void ExpectSameOutcome(const TResult& Expected, const TResult& Actual) {
  ASSERT_EQ(Actual.Failed, Expected.Failed);
  if (Expected.Failed) {
    testing::ExpectSameError(Expected, Actual);
  } else {
    ASSERT_TRUE(testing::SameBits(Actual.Value, Expected.Value));
  }
}

// An application's callback: no quick form, so evaluation checks every node after it alone.
extended Twice(TNorvexSides, std::uint8_t&, std::string&, extended, extended Right, TNorvexSides&) {
  return 2 * Right;
}

// One with a context: the right operand times the factor it points to.
extended Scaled(void* Factor, TNorvexSides, std::uint8_t&, std::string&, extended, extended Right,
                TNorvexSides&) {
  return *static_cast<const extended*>(Factor) * Right;
}
extended GScale = 3;

const char* const kPieces[] = {
    "0",         "1",         "2",       "0.5",    "7",     "100000",    "x",     "pi",
    "random",    "+",         "-",       "*",      "/",     "^",         "!",     " div ",
    " mod ",     " log ",     "sqrt",    "ln",     "exp",   "sin",       "tan",   "cosh ",
    "floor ",    "arccoth ",  "arcsec ", "cot ",   "csch ", " nsqrt ",   " max ", " min ",
    "abs ",      "1e",        "-",       "twice ", "(",     ")",         " ",     "arctan ",
    "sinh ",     "tanh ",     " hypot ", "ceil ",  "setx ", "unsettle ", "qnan ", "snan ",
    "unnormal ", "infinity ", "scaled ", "cos ",
};

// Mostly an ordinary number, sometimes a value no arithmetic makes, one beyond the range, an
// exponent at the end of the 64-bit integers, or an angle the sine reduces by the bits of 2/pi.
extended SampleX(std::mt19937& Random) {
  const extended Odd[] = {testing::kQuietNaN,
                          testing::SignallingNaN(),
                          testing::Unnormal(),
                          testing::kInfinity,
                          -testing::kInfinity,
                          1e4000L,
                          0x1p63L - 0.5L,
                          -0x1p63L,
                          0x1p64L,
                          -1.25e15L};
  if (std::uniform_int_distribution<int>(0, 9)(Random) == 0)
    return Odd[std::uniform_int_distribution<std::size_t>(0, std::size(Odd) - 1)(Random)];
  return std::uniform_int_distribution<int>(-300, 300)(Random) / 100.0L;
}

class EvaluatorDifferentialTest : public ::testing::Test {
 protected:
  EvaluatorDifferentialTest() {
    Engine.AddExtendedFunctions();
    Engine.AddAngleConversions();
    Engine.AddConstant("x", 0);
    Engine.AddOperator("twice", Twice, kRightSide, 4);
    Engine.AddOperator("scaled", Scaled, &GScale, kRightSide, 4);
    testing::AddApplicationCallbacks(Engine);
    testing::AddOddConstants(Engine);
  }

  // The reference's outcome at each point in order, the draws of "random" going on from one to
  // the next, as TryEvaluateMany must give them; and x as they leave it.
  std::vector<TResult> ReferencePoints(const TNorvexNode* Tree, const extended* Values,
                                       std::size_t Count, extended& XAfter) {
    std::vector<TResult> Points;
    for (std::size_t I = 0; I < Count; ++I) {
      Engine.SetConstant("x", Values[I]);
      Points.push_back(ReferenceOutcome(Tree));
    }
    XAfter = Engine.ConstantRecord("x").Value;
    return Points;
  }

  // TryEvaluateMany in place over Values, against the reference point by point.
  void ExpectManyInPlace(TNorvexNode* Tree, std::uint32_t Seed, const std::vector<extended>& Values,
                         const std::vector<TResult>& Expected, extended XAfter) {
    std::vector<extended> InPlace = Values;
    std::vector<std::uint8_t> Codes(Values.size(), 42);
    SetRandomSeed(Seed);
    const TSettings Before = Settings();
    std::size_t Succeeded = 0;
    for (const TResult& Point : Expected) Succeeded += !Point.Failed;
    ASSERT_EQ(Engine.TryEvaluateMany(Tree, Engine.ConstantRecord("x"), InPlace.data(),
                                     InPlace.data(), Codes.data(), InPlace.size()),
              Succeeded);
    EXPECT_EQ(Settings(), Before);
    for (std::size_t I = 0; I < Values.size(); ++I) {
      SCOPED_TRACE("point " + std::to_string(I));
      ASSERT_EQ(Codes[I], Expected[I].Code);
      ASSERT_TRUE(testing::SameBits(InPlace[I], Expected[I].Failed ? 0 : Expected[I].Value));
    }
    ASSERT_TRUE(testing::SameBits(Engine.ConstantRecord("x").Value, XAfter));
  }

  TNorvex Engine;
};

TEST_F(EvaluatorDifferentialTest, QuickEvaluationAgreesWithNodeByNodeEvaluation) {
  std::mt19937 Random(42);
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
    const auto Seed = static_cast<std::uint32_t>(Case);
    const extended X = SampleX(Random);
    Engine.SetConstant("x", X);
    SetRandomSeed(Seed);
    const TResult Expected = ReferenceOutcome(Tree);
    const std::uint32_t SeedAfterReference = RandomSeed();
    const std::vector<extended> Points = {X, SampleX(Random), SampleX(Random)};
    extended XAfterPoints = 0;
    SetRandomSeed(Seed);
    const std::vector<TResult> ExpectedPoints =
        ReferencePoints(Tree, Points.data(), Points.size(), XAfterPoints);
    for (const testing::TEvaluatorChoice& Evaluator : testing::kEvaluators) {
      SCOPED_TRACE(Evaluator.Name);
      Evaluator.ApplyTo(Engine);
      Engine.SetConstant("x", X);
      SetRandomSeed(Seed);
      ExpectSameOutcome(Expected, EngineOutcome(Engine, Tree));
      ASSERT_EQ(RandomSeed(), SeedAfterReference);
      ExpectManyInPlace(Tree, Seed, Points, ExpectedPoints, XAfterPoints);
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
