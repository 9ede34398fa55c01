// Trees compiled into programs: many points per call, programs that go with their trees, and
// callbacks that use the engine while a program runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "norvex.h"
#include "support/evaluators.h"
#include "support/odd_values.h"

namespace norvex {
namespace {

extended Twice(TNorvexSides, std::uint8_t&, std::string&, extended, extended Right, TNorvexSides&) {
  return 2 * Right;
}

// The three evaluators, and a tree that runs node by node at first and compiled later.
constexpr testing::TEvaluatorChoice kEvaluators[] = {{"node by node", 0, true},
                                                     {"compiled as the engine chooses", 3, true},
                                                     {"interpreted program", 1, false},
                                                     {"machine code", 1, true}};

// The sign of a zero too: ceil of -0.5 is -0.
bool SameValue(extended A, extended B) {
  return (A == B && std::signbit(A) == std::signbit(B)) || (std::isnan(A) && std::isnan(B));
}

void AddVocabulary(TNorvex& Engine) {
  Engine.AddExtendedFunctions();
  Engine.AddConstant("x", 0);
  Engine.AddOperator("twice", Twice, kRightSide, 4);
}

struct TErrorState {
  std::uint8_t Code;
  std::int32_t Pos, Len;
  std::string Msg;
  bool operator==(const TErrorState&) const = default;
};

TErrorState StateOf(const TNorvex& Engine) {
  return {Engine.ErrorCode(), Engine.ErrorPos(), Engine.ErrorLen(), Engine.ErrorMsg()};
}

// Points that succeed, reject (a domain, a missing operand), fault (an overflow, an integer
// division by zero, an invalid operation) and carry an infinity or a NaN through.
const char* const kTerms[] = {
    "x+1",
    "2*x+3",
    "sqrt(x)",
    "1/x",
    "ln x",
    "exp(x*1000)",
    "x div (x-1)",
    "sin(x)*x+1",
    "x max 0.5",
    "twice x - 1",
    "arcsin x",
    "(x+1)*(x-1)/(x*x+2)",
    "x!",
    "tan(x)/x",
    "10^x",
    "floor(x)/(x-x)",
    "x*0",
    "-x",
    "floor x",
    "ceil(x)",
    "x min -0.5",
    "0.5 max x",
    "(x+1) max x",
    "(x*2) min (x+1)",
    "abs(x)+floor(x)+ceil(x)",
    "x hypot 1",
    "(x*x) hypot (x-1)",
    "0 hypot x",
    "x hypot x",
};

std::vector<extended> Points() {
  const extended Infinity = std::numeric_limits<extended>::infinity();
  const extended NaN = std::numeric_limits<extended>::quiet_NaN();
  return {-2,       -1,        -0.0L, 0,     0.5L, 1,     2, 1e4L, NaN,
          Infinity, -Infinity, -0.5L, -0.3L, 2.5L, 1e30L, 3, -1};
}

TEST(TryEvaluateManyTest, GivesEachPointWhatTryEvaluateGivesInOrder) {
  const std::vector<extended> Values = Points();
  for (const char* Term : kTerms) {
    SCOPED_TRACE(Term);
    // What one TryEvaluate per point, in order, gives and leaves.
    TNorvex Reference;
    AddVocabulary(Reference);
    Reference.SetCompileAfter(0);
    TNorvexNode* ReferenceTree = Reference.Parse(Term);
    std::vector<extended> Expected;
    std::vector<std::uint8_t> ExpectedCodes;
    std::size_t ExpectedSucceeded = 0;
    for (const extended Value : Values) {
      Reference.SetConstant("x", Value);
      extended Result = 0;
      const bool Done = Reference.TryEvaluate(ReferenceTree, Result);
      Expected.push_back(Done ? Result : 0);
      ExpectedCodes.push_back(Done ? 0 : Reference.ErrorCode());
      ExpectedSucceeded += Done;
    }
    Reference.FreeTree(ReferenceTree);

    for (const testing::TEvaluatorChoice& Evaluator : kEvaluators) {
      SCOPED_TRACE(Evaluator.Name);
      TNorvex Engine;
      AddVocabulary(Engine);
      Evaluator.ApplyTo(Engine);
      TNorvexNode* Tree = Engine.Parse(Term);
      std::vector<extended> Results(Values.size(), 42);
      std::vector<std::uint8_t> Codes(Values.size(), 42);
      TNorvexConstant& X = Engine.ConstantRecord("x");
      for (int Call = 0; Call < 2; ++Call) {  // the second time with the tree compiled
        EXPECT_EQ(Engine.TryEvaluateMany(Tree, X, Values.data(), Results.data(), Codes.data(),
                                         Values.size()),
                  ExpectedSucceeded);
        for (std::size_t I = 0; I < Values.size(); ++I) {
          EXPECT_TRUE(SameValue(Results[I], Expected[I])) << "point " << I;
          EXPECT_EQ(Codes[I], ExpectedCodes[I]) << "point " << I;
        }
        EXPECT_TRUE(SameValue(X.Value, Values.back()));
        EXPECT_EQ(StateOf(Engine), StateOf(Reference));
        EXPECT_EQ(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW), 0);
      }
      Engine.FreeTree(Tree);
    }
  }
}

// A tree of one leaf reads it at each point, bit for bit, whatever the value: the variable's own
// points, in place too, or another constant's value and a number at every point.
TEST(TryEvaluateManyTest, ALeafGivesItsValueBitForBitAtEveryPoint) {
  const std::vector<extended> Values = {2, testing::SignallingNaN(), testing::Unnormal(),
                                        -testing::kInfinity, -0.0L};
  TNorvex Engine;
  AddVocabulary(Engine);
  Engine.AddConstant("y", testing::SignallingNaN());
  TNorvexConstant& X = Engine.ConstantRecord("x");
  const struct {
    const char* Term;
    bool ReadsX;
  } kLeaves[] = {{"x", true}, {"y", false}, {"2.5", false}};
  for (const auto& Leaf : kLeaves) {
    SCOPED_TRACE(Leaf.Term);
    TNorvexNode* Tree = Engine.Parse(Leaf.Term);
    extended Single = 0;
    ASSERT_TRUE(Engine.TryEvaluate(Tree, Single));
    for (const bool InPlace : {false, true}) {
      std::vector<extended> Points = Values, Separate(Values.size(), 42);
      std::vector<std::uint8_t> Codes(Values.size(), 42);
      extended* Results = InPlace ? Points.data() : Separate.data();
      EXPECT_EQ(
          Engine.TryEvaluateMany(Tree, X, Points.data(), Results, Codes.data(), Points.size()),
          Points.size());
      for (std::size_t I = 0; I < Values.size(); ++I) {
        EXPECT_TRUE(testing::SameBits(Results[I], Leaf.ReadsX ? Values[I] : Single)) << I;
        EXPECT_EQ(Codes[I], 0) << I;
      }
      EXPECT_TRUE(testing::SameBits(X.Value, Values.back()));
      EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT & ~FE_INEXACT), 0);
    }
    Engine.FreeTree(Tree);
  }
}

TEST(TryEvaluateManyTest, NoPointsChangeNothingAndANullTreeIsZeroEverywhere) {
  TNorvex Engine;
  AddVocabulary(Engine);
  TNorvexConstant& X = Engine.ConstantRecord("x");
  X.Value = 7;
  TNorvexNode* Tree = Engine.Parse("1/x");
  EXPECT_EQ(Engine.TryEvaluateMany(Tree, X, nullptr, nullptr, nullptr, 0), 0u);
  EXPECT_EQ(X.Value, 7);
  const extended Values[] = {0, 2};
  extended Results[] = {5, 5};
  std::uint8_t Codes[] = {5, 5};
  EXPECT_EQ(Engine.TryEvaluateMany(nullptr, X, Values, Results, Codes, 2), 2u);
  EXPECT_EQ(Results[0], 0);
  EXPECT_EQ(Results[1], 0);
  EXPECT_EQ(Codes[0], 0);
  EXPECT_EQ(Codes[1], 0);
  EXPECT_EQ(X.Value, 2);
  EXPECT_EQ(Engine.ErrorCode(), 0);
  Engine.FreeTree(Tree);
}

// AddressSanitizer holds freed memory back, so that no address comes again.
#ifdef __SANITIZE_ADDRESS__
constexpr bool kFreedAddressesComeAgain = false;
#else
constexpr bool kFreedAddressesComeAgain = true;
#endif

// A tree parsed where a freed one lay must not run the freed one's program. Programs are made
// for the whole tree and for its operands, and the new trees are counted that sit where one of
// them was: they do, as freed nodes are handed out again.
TEST(CompiledEvaluationTest, AFreedTreeTakesItsProgramsAlong) {
  for (const testing::TEvaluatorChoice& Evaluator : kEvaluators) {
    SCOPED_TRACE(Evaluator.Name);
    TNorvex Engine;
    AddVocabulary(Engine);
    Evaluator.ApplyTo(Engine);
    Engine.SetConstant("x", 5);
    int Reused = 0;
    for (int Round = 0; Round < 50; ++Round) {
      TNorvexNode* Old = Engine.Parse("(x+1)*(x-2)");
      const TNorvexNode* const Compiled[] = {Old, Old->Left, Old->Right};
      for (int I = 0; I < 5; ++I) {
        ASSERT_EQ(Engine.Evaluate(Old), 18);
        ASSERT_EQ(Engine.Evaluate(Old->Left), 6);
        ASSERT_EQ(Engine.Evaluate(Old->Right), 3);
      }
      Engine.FreeTree(Old);
      // Trees of one, two and three operators, so that some root lands where an old one was.
      const std::pair<const char*, extended> Terms[] = {{"x*3", 15}, {"x/4", 1.25L},  {"x-5", 0},
                                                        {"-x", -5},  {"(x+x)*x", 50}, {"x/x/x", 5}};
      std::vector<TNorvexNode*> New;
      for (const auto& [Term, Value] : Terms) New.push_back(Engine.Parse(Term));
      for (const TNorvexNode* Tree : New)
        Reused += std::count(std::begin(Compiled), std::end(Compiled), Tree);
      for (int I = 0; I < 5; ++I)
        for (std::size_t K = 0; K < New.size(); ++K)
          ASSERT_EQ(Engine.Evaluate(New[K]), Terms[K].second) << Terms[K].first;
      for (TNorvexNode* Tree : New) Engine.FreeTree(Tree);
    }
    if (kFreedAddressesComeAgain) {
      EXPECT_GT(Reused, 0) << "no tree took the place of a compiled one, so nothing was shown";
    }
  }
}

// Callbacks with the engine of the tree being evaluated: they parse, evaluate (compiling and so
// evicting programs, the running one among them) and free other trees while it runs.
TNorvex* GEngine = nullptr;
int GWrongInnerValues = 0;

extended EvaluatesOthers(TNorvexSides, std::uint8_t&, std::string&, extended, extended Right,
                         TNorvexSides&) {
  for (int K = 1; K <= 6; ++K) {
    TNorvexNode* Inner = GEngine->Parse(std::to_string(K) + "*x+" + std::to_string(K));
    const extended X = GEngine->ConstantRecord("x").Value;
    for (int I = 0; I < 4; ++I) GWrongInnerValues += GEngine->Evaluate(Inner) != K * X + K;
    extended Results[3];
    std::uint8_t Codes[3];
    const extended Values[] = {X, X, X};
    GWrongInnerValues += GEngine->TryEvaluateMany(Inner, GEngine->ConstantRecord("y"), Values,
                                                  Results, Codes, 3) != 3;
    GEngine->FreeTree(Inner);
  }
  return Right + 1;
}

TEST(CompiledEvaluationTest, CallbacksMayEvaluateFreeAndEvictWhileAProgramRuns) {
  for (const testing::TEvaluatorChoice& Evaluator : kEvaluators) {
    SCOPED_TRACE(Evaluator.Name);
    TNorvex Engine;
    AddVocabulary(Engine);
    Engine.AddConstant("y", 0);
    Engine.AddOperator("others", EvaluatesOthers, kRightSide, 4);
    Evaluator.ApplyTo(Engine);
    GEngine = &Engine;
    GWrongInnerValues = 0;
    TNorvexNode* Tree = Engine.Parse("others(x) * 2 + others(x+1) / sqrt(x)");
    TNorvexConstant& X = Engine.ConstantRecord("x");
    const extended Values[] = {1, 4, -1, 9};
    for (int Round = 0; Round < 3; ++Round) {
      for (const extended Value : Values) {
        X.Value = Value;
        extended Result = 0;
        const bool Done = Engine.TryEvaluate(Tree, Result);
        EXPECT_EQ(Done, Value > 0);
        if (Done) {
          EXPECT_EQ(Result, (Value + 1) * 2 + (Value + 2) / std::sqrt(Value));
        }
      }
      extended Results[4];
      std::uint8_t Codes[4];
      EXPECT_EQ(Engine.TryEvaluateMany(Tree, X, Values, Results, Codes, 4), 3u);
      EXPECT_EQ(Results[1], 5 * 2 + 6 / 2.0L);
      EXPECT_EQ(Codes[2], kErrorInvalidArgument);
    }
    EXPECT_EQ(GWrongInnerValues, 0);
    Engine.FreeTree(Tree);
  }
}

}  // namespace
}  // namespace norvex
