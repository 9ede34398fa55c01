// What an application does around an evaluation, and odd values it hands in, give one answer
// whichever evaluator runs the tree and at whichever evaluation: callbacks that set constants or
// change the floating-point environment, NaNs in choices, signalling NaNs, flags the caller
// raised, in-place many-points calls, and powers and roots at the ends of their exponents.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "norvex.h"
#include "support/application_callbacks.h"
#include "support/evaluators.h"
#include "support/odd_values.h"

namespace norvex {
namespace {

using testing::kInfinity;
using testing::kQuietNaN;
using testing::SameBits;
using testing::SignallingNaN;
using testing::Unnormal;

constexpr int kFaultFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// The evaluators, and the default settings, under which a tree goes from node by node to machine
// code after some evaluations: every evaluation must give the same.
constexpr std::uint32_t kByBudget = UINT32_MAX;  // SetCompileAfter's default
constexpr testing::TEvaluatorChoice kChoices[] = {{"node by node", 0, true},
                                                  {"interpreted program", 1, false},
                                                  {"machine code", 1, true},
                                                  {"default settings", kByBudget, true}};
constexpr int kEvaluationsToCompile = 3000;

// The same, and throws: the settings must come back on that path too.
struct EApplication {};
extended UnsettleAndThrow(TNorvexSides Present, std::uint8_t& Code, std::string& Msg, extended L,
                          extended R, TNorvexSides& Side) {
  testing::Unsettle(Present, Code, Msg, L, R, Side);
  throw EApplication{};
}

struct TAnswer {
  bool Done;
  extended Value;
  std::uint8_t Code;
  std::string Msg;
};

TAnswer Value(extended V) { return {true, V, 0, ""}; }
TAnswer Fault(const char* Msg) { return {false, 0, kErrorRuntimeFault, Msg}; }
const char* const kInvalid = "Ungültige Gleitkommaoperation";
const char* const kOverflow = "Gleitkommaüberlauf";

class EvaluatorAgreementTest : public ::testing::Test {
 protected:
  EvaluatorAgreementTest() {
    Engine.AddExtendedFunctions();
    Engine.AddConstant("x", 0);
    testing::AddOddConstants(Engine);
    testing::AddApplicationCallbacks(Engine);
    Engine.AddOperator("throwing", UnsettleAndThrow, kRightSide, 4);
  }
  ~EvaluatorAgreementTest() override { std::fesetenv(FE_DFL_ENV); }

  // Evaluates Term Times times with x at X before each, by one evaluator, and expects the same
  // answer every time, with no fault flag left after a success.
  TAnswer Answer(const testing::TEvaluatorChoice& Evaluator, const std::string& Term, extended X,
                 int Times = 1) {
    Evaluator.ApplyTo(Engine);
    TNorvexNode* Tree = Engine.Parse(Term);
    TAnswer First{};
    for (int I = 0; I < Times; ++I) {
      Engine.SetConstant("x", X);
      std::feclearexcept(FE_ALL_EXCEPT);
      extended Value = 0;
      const bool Done = Engine.TryEvaluate(Tree, Value);
      const TAnswer Now{Done, Done ? Value : 0, Engine.ErrorCode(), Engine.ErrorMsg()};
      if (Done) {
        EXPECT_EQ(std::fetestexcept(kFaultFlags), 0) << "evaluation " << I;
      }
      if (I == 0) {
        First = Now;
      } else if (Now.Done != First.Done || !SameBits(Now.Value, First.Value)) {
        ADD_FAILURE() << Term << ": evaluation " << I << " differs from the first";
        break;
      }
    }
    Engine.FreeTree(Tree);
    return First;
  }

  // Every evaluator, and the default settings over enough evaluations to go from node by node to
  // machine code, give Expected.
  void ExpectEverywhere(const std::string& Term, extended X, const TAnswer& Expected) {
    SCOPED_TRACE(Term);
    for (const testing::TEvaluatorChoice& Evaluator : kChoices) {
      SCOPED_TRACE(Evaluator.Name);
      const bool Default = Evaluator.CompileAfter == kByBudget;
      const TAnswer Got = Answer(Evaluator, Term, X, Default ? kEvaluationsToCompile : 3);
      EXPECT_EQ(Got.Done, Expected.Done);
      EXPECT_TRUE(SameBits(Got.Value, Expected.Value))
          << static_cast<double>(Got.Value) << " instead of "
          << static_cast<double>(Expected.Value);
      if (!Expected.Done) {
        EXPECT_EQ(Got.Code, Expected.Code);
        EXPECT_EQ(Got.Msg, Expected.Msg);
      }
    }
  }

  TNorvex Engine;
};

TEST_F(EvaluatorAgreementTest, ALeafIsReadBeforeTheCallbacksOnItsRight) {
  // x is 1 when read; setx makes it 5 only afterwards.
  ExpectEverywhere("x + setx(5)", 1, Value(6));
  ExpectEverywhere("x - setx(5)", 1, Value(-4));
  ExpectEverywhere("x * (2 + setx(5))", 1, Value(7));
  ExpectEverywhere("x + x + x + setx(5) + x", 1, Value(13));
  ExpectEverywhere(std::string(100, '(') + "x + setx(5)" + std::string(100, ')'), 1, Value(6));
  ExpectEverywhere(std::string(300, '(') + "x - setx(5)" + std::string(300, ')'), 1, Value(-4));
}

TEST_F(EvaluatorAgreementTest, MaxAndMinChooseQuietlyWhereAnOperandIsANaN) {
  // R when R >= L, else L: a NaN on the right gives way, one on the left stays.
  ExpectEverywhere("0 max x", kQuietNaN, Value(0));
  ExpectEverywhere("0 min x", kQuietNaN, Value(0));
  ExpectEverywhere("x max 0", kQuietNaN, Value(kQuietNaN));
  ExpectEverywhere("(x min 0) + 1", kQuietNaN, Value(kQuietNaN));
}

TEST_F(EvaluatorAgreementTest, ValuesNoArithmeticMakesPassThroughWithoutAFlag) {
  const struct {
    const char* Term;
    extended X;
    extended Expected;
  } Cases[] = {{"x", SignallingNaN(), SignallingNaN()},
               {"abs x", SignallingNaN(), SignallingNaN()},
               {"snan", 0, SignallingNaN()},
               {"abs unnormal", 0, Unnormal()},
               {"unnormal", 0, Unnormal()},
               {"qnan", 0, kQuietNaN},
               {"abs x", -kInfinity, kInfinity}};
  for (const auto& Case : Cases) ExpectEverywhere(Case.Term, Case.X, Value(Case.Expected));
  // Arithmetic on them, and a comparison, are invalid operations.
  ExpectEverywhere("snan + 1", 0, Fault(kInvalid));
  ExpectEverywhere("unnormal * 2", 0, Fault(kInvalid));
  ExpectEverywhere("snan max 0", 0, Fault(kInvalid));
  ExpectEverywhere("0 min unnormal", 0, Fault(kInvalid));
}

TEST_F(EvaluatorAgreementTest, ACallbacksSettingsEndWithIt) {
  // Rounded to nearest in 64 bits after the callback, and the overflow a fault, not a trap.
  ExpectEverywhere("unsettle(1) + 1/3", 0, Value(1 + 1 / 3.0L));
  ExpectEverywhere("unsettle(1) * exp(100000)", 0, Fault(kOverflow));
  ExpectEverywhere("unsettle(1) + x*x", 1e4000L, Fault(kOverflow));
}

TEST_F(EvaluatorAgreementTest, TheCallerGetsItsSettingsBackWhateverACallbackSet) {
  for (const testing::TEvaluatorChoice& Evaluator : testing::kEvaluators) {
    SCOPED_TRACE(Evaluator.Name);
    Evaluator.ApplyTo(Engine);
    for (const char* Term : {"unsettle(1) + 1", "unsettle(1) * exp(100000)"}) {
      SCOPED_TRACE(Term);
      TNorvexNode* Tree = Engine.Parse(Term);
      std::fenv_t Before;
      std::fegetenv(&Before);
      extended Value = 0;
      Engine.TryEvaluate(Tree, Value);
      std::fenv_t After;
      std::fegetenv(&After);
      EXPECT_EQ(After.__control_word, Before.__control_word);
      EXPECT_EQ(After.__mxcsr & ~0x3Fu, Before.__mxcsr & ~0x3Fu);
      Engine.FreeTree(Tree);
    }
    TNorvexNode* Tree = Engine.Parse("1 + throwing(1)");
    std::uint16_t Control = 0;
    EXPECT_THROW(Engine.Evaluate(Tree), EApplication);
    asm volatile("fnstcw %0" : "=m"(Control));
    EXPECT_EQ(Control, 0x037F);
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    Engine.FreeTree(Tree);
  }
}

// The caller's own faults, in double (SSE) and in long double (x87), stay raised whatever the
// engine meets; machine code computing in x87 alone faults here.
TEST_F(EvaluatorAgreementTest, TheCallersFlagsOfBothUnitsStayRaised) {
  for (const testing::TEvaluatorChoice& Evaluator : testing::kEvaluators) {
    SCOPED_TRACE(Evaluator.Name);
    Evaluator.ApplyTo(Engine);
    TNorvexNode* Tree = Engine.Parse("x*x");
    Engine.SetConstant("x", 1e4000L);
    for (int I = 0; I < 3; ++I) {
      std::feclearexcept(FE_ALL_EXCEPT);
      volatile double Zero = 0;
      volatile double Sink = Zero / Zero;  // invalid, in SSE
      static_cast<void>(Sink);
      extended Value = 0;
      EXPECT_FALSE(Engine.TryEvaluate(Tree, Value));
      EXPECT_EQ(Engine.ErrorMsg(), kOverflow);
      EXPECT_EQ(std::fetestexcept(kFaultFlags), FE_INVALID) << "evaluation " << I;
    }
    std::feclearexcept(FE_ALL_EXCEPT);
    Engine.FreeTree(Tree);
  }
}

TEST_F(EvaluatorAgreementTest, ManyPointsInPlaceAreTheCallsInOrder) {
  const std::vector<extended> Values = {1, -1, 4, 0, 9, kQuietNaN, 16};
  for (const char* Term : {"sqrt(x)", "x+1", "1/x", "x max 2", "sin(x)*x+1"}) {
    SCOPED_TRACE(Term);
    for (const testing::TEvaluatorChoice& Evaluator : testing::kEvaluators) {
      SCOPED_TRACE(Evaluator.Name);
      Evaluator.ApplyTo(Engine);
      TNorvexNode* Tree = Engine.Parse(Term);
      TNorvexConstant& X = Engine.ConstantRecord("x");
      std::vector<extended> Expected;
      std::vector<std::uint8_t> ExpectedCodes;
      for (const extended Value : Values) {
        X.Value = Value;
        extended Result = 0;
        const bool Done = Engine.TryEvaluate(Tree, Result);
        Expected.push_back(Done ? Result : 0);
        ExpectedCodes.push_back(Done ? 0 : Engine.ErrorCode());
      }
      for (int Call = 0; Call < 2; ++Call) {  // compiled by the first
        std::vector<extended> InPlace = Values;
        std::vector<std::uint8_t> Codes(Values.size(), 42);
        X.Value = 42;
        Engine.TryEvaluateMany(Tree, X, InPlace.data(), InPlace.data(), Codes.data(),
                               InPlace.size());
        for (std::size_t I = 0; I < Values.size(); ++I) {
          EXPECT_TRUE(SameBits(InPlace[I], Expected[I])) << "point " << I;
          EXPECT_EQ(Codes[I], ExpectedCodes[I]) << "point " << I;
        }
        EXPECT_TRUE(SameBits(X.Value, Values.back()));
      }
      Engine.FreeTree(Tree);
    }
  }
}

TEST_F(EvaluatorAgreementTest, PowersAndRootsAtTheEndsOfTheirExponents) {
  const extended JustBelowTwo63 = 0x1p63L - 0.5L;
  struct TCase {
    const char* Term;
    extended X;
    TAnswer Expected;
  };
  const TCase Cases[] = {
      // nsqrt of an infinite L: the exponent 1/L is 0.
      {"infinity nsqrt x", 5, Value(1)},
      {"infinity nsqrt x", 0, Value(1)},
      {"infinity nsqrt x", kInfinity, Value(1)},
      {"x nsqrt infinity", 2, Fault(kInvalid)},      // e^(ln inf / 2)
      {"x nsqrt infinity", 0.5L, Value(kInfinity)},  // inf^2
      {"(-infinity) nsqrt 4",
       0,
       {false, 0, kErrorInvalidArgument, "left argument must be greater than or equal 0"}},
      // Exponents at and around 2^63 and 2^64: e^(R ln L).
      {"1 ^ x", JustBelowTwo63, Value(1)},
      {"0.5 ^ x", JustBelowTwo63, Value(0)},
      {"0.1 ^ x", JustBelowTwo63, Value(0)},
      {"2 ^ x", JustBelowTwo63, Fault(kOverflow)},
      {"0.5 ^ x", -JustBelowTwo63, Fault(kOverflow)},
      {"1 ^ x", 0x1p63L, Value(1)},
      {"1 ^ x", -0x1p63L, Value(1)},
      {"1 ^ x", 0x1p64L, Value(1)},
      {"0.5 ^ x", 0x1p64L, Value(0)},
      {"2 ^ x", -0x1p64L, Value(0)},
      {"(-1) ^ x", 0x1p63L, Fault(kInvalid)},  // whole, but beyond repeated squaring
      {"(-2) ^ x", JustBelowTwo63, Fault(kInvalid)},
      {"(-0.5) ^ x", -0x1p64L, Fault(kInvalid)},
      // An infinite base.
      {"(-infinity) ^ x", 2, Value(kInfinity)},
      {"(-infinity) ^ x", 3, Value(-kInfinity)},
      {"(-infinity) ^ x", -1, Value(-0.0L)},
      {"(-infinity) ^ x", 0, Value(1)},
      {"(-infinity) ^ x", 0.5L, Fault(kInvalid)},
      {"infinity ^ x", 0x1p63L, Fault(kInvalid)},
      {"x ^ infinity", 0, Value(0)},
      {"x ^ infinity", 1, Fault(kInvalid)},
  };
  for (const TCase& Case : Cases) ExpectEverywhere(Case.Term, Case.X, Case.Expected);
}

}  // namespace
}  // namespace norvex
