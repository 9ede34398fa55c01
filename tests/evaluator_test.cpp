#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <stdexcept>
#include <string>

#include "norvex.h"
#include "support/prefixed.h"
#include "support/term_outcome.h"

namespace norvex {
namespace {

using testing::Calculate;
using testing::TOutcome;

// Callbacks of an application, to see what the evaluator does with each kind of outcome.
extended BlameBothSides(TNorvexSides, std::uint8_t& Code, std::string& Msg, extended, extended,
                        TNorvexSides& Side) {
  Code = 9;
  Msg = "both";
  Side = kBothSides;
  return 0;
}

extended CodeWithoutMessage(TNorvexSides, std::uint8_t& Code, std::string&, extended, extended,
                            TNorvexSides&) {
  Code = 9;
  return 0;
}

extended ThrowsStandard(TNorvexSides, std::uint8_t&, std::string&, extended, extended,
                        TNorvexSides&) {
  throw std::runtime_error("callback gave up");
}

extended ThrowsEngineError(TNorvexSides, std::uint8_t&, std::string&, extended, extended,
                           TNorvexSides&) {
  throw ENorvexException(2, 7, 7, "ignored");
}

extended ThrowsForeign(TNorvexSides, std::uint8_t&, std::string&, extended, extended,
                       TNorvexSides&) {
  throw 42;
}

extended ReportsPresence(TNorvexSides Present, std::uint8_t&, std::string&, extended Left,
                         extended Right, TNorvexSides&) {
  return Present * 100 + Left * 10 + Right;
}

class EvaluatorTest : public ::testing::Test {
 protected:
  EvaluatorTest() {
    Engine.AddOperator("both", BlameBothSides, kBothSides, 3);
    Engine.AddOperator("nomsg", CodeWithoutMessage, kBothSides, 3);
    Engine.AddOperator("gives", ThrowsStandard, kRightSide, 4);
    Engine.AddOperator("rethrows", ThrowsEngineError, kRightSide, 4);
    Engine.AddOperator("foreign", ThrowsForeign, kRightSide, 4);
    Engine.AddOperator("present", ReportsPresence, kBothSides, 3);
  }

  TNorvex Engine;
};

struct TEvaluation {
  const char* Term;
  TOutcome Expected;
};

TOutcome Value(extended V) { return {false, V, 0, -1, 0, ""}; }
TOutcome Error(std::uint8_t Code, std::int32_t Pos, std::int32_t Len, const char* Msg) {
  return {true, 0, Code, Pos, Len, Msg};
}

void ExpectOutcome(const TOutcome& Got, const TOutcome& Expected) {
  EXPECT_EQ(Got.Failed, Expected.Failed) << Got;
  EXPECT_EQ(Got.Value, Expected.Value);
  EXPECT_EQ(Got.Code, Expected.Code);
  EXPECT_EQ(Got.Pos, Expected.Pos);
  EXPECT_EQ(Got.Len, Expected.Len);
  EXPECT_EQ(Got.Msg, Expected.Msg);
}

const TEvaluation kEvaluations[] = {
    {"1+2*3", Value(7)},
    {"8-2-1", Value(7)},
    {"8/2/2", Value(8)},
    {"2-3+4", Value(3)},
    {"-2^2", Value(-4)},
    {"-(2)", Value(-2)},
    {"-5", Value(-5)},
    {"+5", Value(5)},
    {"2^3^2", Value(512)},
    {"", Value(0)},
    {"  ( )  ", Value(0)},
    {"   1 + 2", Value(3)},
    {"((7))", Value(7)},
    {"pi sin 2", Value(std::sin(2.0L))},
    {"3 present 4", Value(334)},
    {"present 4", Value(204)},
    {"3 present", Value(130)},
    {"2*-3", Error(3, 2, 1, "left or right is argument missing")},
    {"5-", Error(3, 2, 1, "right argument is missing")},
    {"1/0", Error(7, 3, 1, "division by zero")},
    {"ln 0", Error(2, 4, 1, "invalid argument")},
    {"sqrt(-4)", Error(2, 5, 4, "argument must be greater than or equal 0")},
    {"(1/0)+sqrt(-1)", Error(7, 4, 1, "division by zero")},
    {"1 div 0", Error(8, 3, 3, "Division durch Null")},
    {"exp 100000", Error(8, 1, 3, "Gleitkommaüberlauf")},
    {"2 log 0", Error(8, 3, 3, "Gleitkommadivision durch Null")},
    {"(-8)^(1/3)", Error(8, 5, 1, "Ungültige Gleitkommaoperation")},
    {"  1 LOG 8", Error(7, 3, 1, "division by zero: left argument musn't be 1")},
    {"(1) both (2)", Error(9, 10, 3, "both")},
    {"1 nomsg 2", Error(9, 3, 5, "")},
    {"gives 1", Error(8, 1, 5, "callback gave up")},
    {"rethrows 1", Error(8, 1, 8, "")},
};

TEST_F(EvaluatorTest, TermsGiveTheirValueOrAPositionedError) {
  for (const TEvaluation& Case : kEvaluations) {
    SCOPED_TRACE(Case.Term);
    const TOutcome Got = Calculate(Engine, Case.Term);
    ExpectOutcome(Got, Case.Expected);
    if (Got.Failed) {
      EXPECT_EQ(Engine.ErrorCode(), Got.Code);
      EXPECT_EQ(Engine.ErrorPos(), Got.Pos);
      EXPECT_EQ(Engine.ErrorLen(), Got.Len);
      EXPECT_EQ(Engine.ErrorMsg(), Got.Msg);
    }
    EXPECT_EQ(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW), 0);
  }
}

TEST_F(EvaluatorTest, TryEvaluateRecordsWhatEvaluateRaises) {
  for (const TEvaluation& Case : kEvaluations) {
    SCOPED_TRACE(Case.Term);
    TNorvexNode* Tree = nullptr;
    try {
      Tree = Engine.Parse(Case.Term);
    } catch (const ENorvexException&) {
      continue;  // parse faults are the parser's tests
    }
    const TOutcome Raised = Calculate(Engine, Case.Term);
    extended Value = -1;
    const bool Succeeded = Engine.TryEvaluate(Tree, Value);
    EXPECT_EQ(Succeeded, !Raised.Failed);
    if (Succeeded) {
      EXPECT_EQ(Value, Raised.Value);
    } else {
      EXPECT_EQ(Engine.ErrorCode(), Raised.Code);
      EXPECT_EQ(Engine.ErrorPos(), Raised.Pos);
      EXPECT_EQ(Engine.ErrorLen(), Raised.Len);
      EXPECT_EQ(Engine.ErrorMsg(), Raised.Msg);
    }
    Engine.FreeTree(Tree);
  }
}

TEST_F(EvaluatorTest, ANullTreeIsZeroAndLeavesTheErrorAlone) {
  EXPECT_THROW(Engine.Parse("foo"), ENorvexException);
  EXPECT_EQ(Engine.Evaluate(nullptr), 0);
  EXPECT_EQ(Engine.ErrorCode(), 1);
}

TEST_F(EvaluatorTest, ConstantsAreReadAtEachEvaluation) {
  Engine.AddConstant("x", 0);
  TNorvexNode* Tree = Engine.Parse("x*2");
  Engine.SetConstant("X", 3);
  EXPECT_EQ(Engine.Evaluate(Tree), 6);
  Engine.SetConstant("x", 4);
  EXPECT_EQ(Engine.Evaluate(Tree), 8);
  Engine.FreeTree(Tree);
}

TEST_F(EvaluatorTest, AnErrorStaysUntilTheNextParse) {
  Engine.AddConstant("x", 0);
  TNorvexNode* Tree = Engine.Parse("1/x");
  EXPECT_THROW(Engine.Evaluate(Tree), ENorvexException);
  Engine.SetConstant("x", 4);
  EXPECT_EQ(Engine.Evaluate(Tree), 0.25L);
  EXPECT_EQ(Engine.ErrorCode(), 7);
  EXPECT_EQ(Engine.ErrorPos(), 3);
  Engine.FreeTree(Tree);
  Engine.FreeTree(Engine.Parse("1"));
  EXPECT_EQ(Engine.ErrorCode(), 0);
}

TEST_F(EvaluatorTest, ACodeWithoutStandardMessageNeverKeepsAnEarlierText) {
  EXPECT_EQ(Calculate(Engine, "1/0").Msg, "division by zero");
  TNorvexNode* Tree = Engine.Parse("1 nomsg 2");
  EXPECT_THROW(Engine.Evaluate(Tree), ENorvexException);
  EXPECT_EQ(Engine.ErrorMsg(), "");
  Engine.FreeTree(Tree);
}

TEST_F(EvaluatorTest, ExceptionsOutsideTheStandardFamilyPassThroughUntouched) {
  TNorvexNode* Tree = Engine.Parse("foreign 1");
  EXPECT_THROW(Engine.Evaluate(Tree), int);
  EXPECT_EQ(Engine.ErrorCode(), 0);
  EXPECT_EQ(Engine.ErrorPos(), -1);
  EXPECT_EQ(Engine.Evaluate(Engine.Parse("1+2")), 3);  // the engine is still sound
  Engine.FreeLastTree();
  Engine.FreeTree(Tree);
}

TEST_F(EvaluatorTest, FlagsLeftSetByTheApplicationAreNotBlamedOnTheTerm) {
  TNorvexNode* Tree = Engine.Parse("1+2");
  std::feraiseexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
  extended Value = 0;
  EXPECT_TRUE(Engine.TryEvaluate(Tree, Value));
  EXPECT_EQ(Value, 3);
  Engine.FreeTree(Tree);
  std::feclearexcept(FE_ALL_EXCEPT);
}

TEST_F(EvaluatorTest, AFaultLeavesTheFloatingPointStateClean) {
  const int Rounding = std::fegetround();
  for (const char* Term : {"exp 100000", "(-1)^0.5", "2 log 0", "1 div 0"}) {
    SCOPED_TRACE(Term);
    EXPECT_TRUE(Calculate(Engine, Term).Failed);
    EXPECT_EQ(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW), 0);
    EXPECT_EQ(std::fegetround(), Rounding);
  }
}

// A tree far deeper than the call stack could follow, built by hand.
// A chain such as 1-2-3-... is a run of nodes down the right; the evaluator keeps a run of them
// waiting at a time. Across runs of every length the value, the first error and the switch to
// checking each node after an application's callback must stay as node by node.
TEST_F(EvaluatorTest, LongChainsKeepTheOrderOfTheirNodes) {
  // Links is the number of terms; Special replaces term K, and Special2 term K2 when K2 >= 0.
  auto Chain = [](int Links, int K, const std::string& Special, int K2 = -1) {
    std::string Term;
    for (int I = 1; I <= Links; ++I) {
      if (I > 1) Term += "-";
      Term += I == K || I == K2 ? Special : std::to_string(I);
    }
    return Term;
  };
  for (const int Links : {2, 31, 32, 33, 34, 64, 65, 100}) {
    SCOPED_TRACE(Links);
    extended Expected = Links;  // 1-(2-(3-...)), as the leftmost loosest operator splits first
    for (int I = Links - 1; I >= 1; --I) Expected = I - Expected;
    EXPECT_EQ(Calculate(Engine, Chain(Links, -1, "")).Value, Expected);

    // The term K as "(K present 0)": an application's callback, which gives 300 + 10 K.
    const int K = Links / 2 + 1;
    extended WithCallback = Links == K ? 300 + 10 * Links : Links;
    for (int I = Links - 1; I >= 1; --I) WithCallback = (I == K ? 300 + 10 * I : I) - WithCallback;
    const std::string Present = testing::Prefixed("(", std::to_string(K)) + " present 0)";
    const std::string Called = Chain(Links, K, Present);
    EXPECT_EQ(Calculate(Engine, Called).Value, WithCallback) << Called;

    // Two faulty terms: the one further left is the error.
    const std::string Faulty = Chain(Links, 1 + Links / 3, "sqrt(-1)", Links);
    const TOutcome Got = Calculate(Engine, Faulty);
    EXPECT_TRUE(Got.Failed);
    EXPECT_EQ(Got.Pos, static_cast<std::int32_t>(Faulty.find("sqrt")) + 5) << Faulty;
    EXPECT_EQ(Got.Msg, "argument must be greater than or equal 0");
  }
}

TEST_F(EvaluatorTest, DeepTreesEvaluateWithoutTheCallStack) {
  const TNorvexOperator* Plus = &Engine.Operator(Engine.IndexOfOperator("+"));
  auto Leaf = [](extended Value) {
    return new TNorvexNode{0, nullptr, nullptr, nullptr, Value, nullptr, 1, 0, 0, 0, 0, 0};
  };
  for (const bool LeanLeft : {false, true}) {
    TNorvexNode* Tree = Leaf(1);
    for (int I = 0; I < 100000; ++I) {
      TNorvexNode* Sum = new TNorvexNode{
          1, nullptr, nullptr, const_cast<TNorvexOperator*>(Plus), -1, nullptr, 1, 0, 0, 0, 0, 0};
      Sum->Left = LeanLeft ? Tree : Leaf(1);
      Sum->Right = LeanLeft ? Leaf(1) : Tree;
      Tree = Sum;
    }
    EXPECT_EQ(Engine.Evaluate(Tree), 100001);
    Engine.FreeTree(Tree);
  }
}

TEST_F(EvaluatorTest, DeeplyBracketedTermsEvaluate) {
  const std::string Term = std::string(10000, '(') + "1+2" + std::string(10000, ')') + "*3";
  EXPECT_EQ(Calculate(Engine, Term).Value, 9);
}

// Faults of the operators computed in place, behind operators that could make them vanish from
// the result: each is still found and placed.
TEST(EvaluatorHiddenFaultTest, AnOverflowIsFoundWhereverItsInfinityGoes) {
  TNorvex Engine;
  Engine.AddExtendedFunctions();
  const std::string Huge = "1" + std::string(3000, '0');  // 1E3000, squared beyond the range
  const std::string Square = Huge + "*" + Huge;
  const std::int32_t Times = static_cast<std::int32_t>(Huge.size()) + 1;
  struct TCase {
    std::string Term;
    std::int32_t Offset;  // of the square in the term
  };
  const TCase Cases[] = {
      {"1 min (" + Square + ")", 7},   {"(" + Square + ") max 1", 1},
      {"1/(" + Square + ")", 3},       {"abs(" + Square + ")", 4},
      {Square + "-" + Square, 0},      {"(" + Square + ")^0", 1},
      {"(" + Square + ")^(-1)", 1},    {"2^(" + Square + ")", 3},
      {"arctan(" + Square + ")", 7},   {"(" + Square + ") hypot 1", 1},
      {"1 hypot (" + Square + ")", 9}, {"(" + Square + ") log 2", 1},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Term.substr(0, 12));
    const testing::TOutcome Got = testing::Calculate(Engine, Case.Term);
    EXPECT_TRUE(Got.Failed);
    EXPECT_EQ(Got.Code, 8);
    EXPECT_EQ(Got.Pos, Case.Offset + Times);
    EXPECT_EQ(Got.Len, 1);
    EXPECT_EQ(Got.Msg, "Gleitkommaüberlauf");
  }
}

// A power with an exponent it does not raise by squaring comes from the C library, whose faults
// must be found behind an operator that turns their infinity into a finite number.
TEST(EvaluatorHiddenFaultTest, FaultsOfTheCLibrarysPowerShowWhereTheyStand) {
  TNorvex Engine;
  const TEvaluation Cases[] = {
      {"1 / 2^20000.5", Error(8, 6, 1, "Gleitkommaüberlauf")},
      {"1 / 0.5^(-20000.5)", Error(8, 8, 1, "Gleitkommaüberlauf")},
      {"2^(-20000.5) + 1", Value(1)},
      {"1 / (10^4000)^(10^4931)", Error(8, 14, 1, "Gleitkommaüberlauf")},
      {"(0.1^4000)^(10^4931)", Value(0)},
  };
  for (const TEvaluation& Case : Cases) {
    SCOPED_TRACE(Case.Term);
    ExpectOutcome(testing::Calculate(Engine, Case.Term), Case.Expected);
  }
}

// floor, ceil and the power are computed in place; their faults must be found even where nothing
// but the engine's own arithmetic ran, and an infinity given to them is no fault by itself.
TEST(EvaluatorHiddenFaultTest, InPlaceFaultsOfAnInfinityShowWhereTheyStand) {
  TNorvex Engine;
  Engine.AddExtendedFunctions();
  Engine.AddConstant("big", std::numeric_limits<extended>::infinity());
  const TEvaluation Cases[] = {
      {"floor big", Error(8, 1, 5, "Ungültige Gleitkommaoperation")},
      {"1 + ceil(-big)", Error(8, 5, 4, "Ungültige Gleitkommaoperation")},
      {"2 * (floor big max 1)", Error(8, 6, 5, "Ungültige Gleitkommaoperation")},
      {"1 / ceil big", Error(8, 5, 4, "Ungültige Gleitkommaoperation")},
      {"big^0 + 1", Value(2)},
      // The power keeps its exponent apart, so 2^20000 overflows nowhere on the way to 0.
      {"2^(-20000)", Value(0)},
      {"2^20000", Error(8, 2, 1, "Gleitkommaüberlauf")},
      {"(-big)^0.5", Error(8, 7, 1, "Ungültige Gleitkommaoperation")},
      // hypot passes by a NaN, as fmax does, but not by the fault that made it.
      {"(0 * big) hypot 3", Error(8, 4, 1, "Ungültige Gleitkommaoperation")},
      {"big hypot 3", Value(std::numeric_limits<extended>::infinity())},
  };
  for (const TEvaluation& Case : Cases) {
    SCOPED_TRACE(Case.Term);
    ExpectOutcome(testing::Calculate(Engine, Case.Term), Case.Expected);
    EXPECT_EQ(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW), 0);
  }
}

}  // namespace
}  // namespace norvex
