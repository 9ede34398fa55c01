// Which programs become machine code: every usual term does, and a term at the limits of the x87
// register stack does exactly as far as it fits, with the results of node-by-node evaluation
// either way. Without this, a translation that began to decline a kind of term would leave the
// machine-code runs of the suite quietly testing the interpreter.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "norvex.h"
#include "program.h"
#include "support/odd_values.h"

namespace norvex {
namespace {

// N operators waiting on the stack, (x+1)*((x+2)*(...*(x+N)*(Inner))), each holding its left
// operand while the right one is computed.
std::string Waiting(int N, const std::string& Inner) {
  std::string Term;
  for (int I = 1; I <= N; ++I) Term += "(x+" + std::to_string(I) + ")*(";
  return Term + Inner + std::string(N, ')');
}

class MachineCodeTest : public ::testing::Test {
 protected:
  MachineCodeTest() {
    Engine.AddExtendedFunctions();
    for (const char* Name : {"x", "y", "z", "w"}) Engine.AddConstant(Name, 0);
    Engine.SetConstant("y", 2);
    Engine.SetConstant("z", 3);
    Engine.SetConstant("w", -4);
  }

  bool BecomesMachineCode(const std::string& Term) {
    TNorvexNode* Tree = Engine.Parse(Term);
    const std::unique_ptr<TProgram> Program = TProgram::Compile(*Tree, true);
    Engine.FreeTree(Tree);
    return Program && Program->IsMachineCode();
  }

  // Compiled at once into machine code, where it fits, and node by node: the same outcome at
  // points that succeed, reject and fault.
  void ExpectNodeByNodeOutcomes(const std::string& Term) {
    for (const extended X : {0.5L, -3.0L, 0.0L, 1e4000L, testing::kInfinity}) {
      SCOPED_TRACE(static_cast<double>(X));
      Engine.SetConstant("x", X);
      const auto [ExpectedDone, Expected] = Outcome(Term, 0);
      const auto [Done, Value] = Outcome(Term, 1);
      EXPECT_EQ(Done, ExpectedDone);
      EXPECT_TRUE(testing::SameBits(Value, Expected));
    }
  }

  std::pair<bool, extended> Outcome(const std::string& Term, std::uint32_t CompileAfter) {
    Engine.SetCompileAfter(CompileAfter);
    TNorvexNode* Tree = Engine.Parse(Term);
    extended Value = 0;
    const bool Done = Engine.TryEvaluate(Tree, Value);
    Engine.FreeTree(Tree);
    return {Done, Done ? Value : 0};
  }

  TNorvex Engine;
};

TEST_F(MachineCodeTest, EveryUsualTermBecomesMachineCode) {
  for (const char* Term : {"x+1", "2*x+3", "sin(x)*x+1", "sqrt(x*x+1)", "(x+1)*(x-1)/(x*x+2)",
                           "sin(x)^2+cos(x)^2", "exp(-x*x/2)/sqrt(2*pi)", "abs(x)+floor(x)+ceil(x)",
                           "sinh(x)", "arctan(x)", "x max 0.5", "x hypot 1", "x div 3 + x mod 2",
                           "-x", "x!", "ln x + 2 log x", "tan x / cot x", "x nsqrt y"}) {
    SCOPED_TRACE(Term);
    EXPECT_TRUE(BecomesMachineCode(Term));
    ExpectNodeByNodeOutcomes(Term);
  }
}

TEST_F(MachineCodeTest, ATermBecomesMachineCodeExactlyAsFarAsItFitsTheRegisters) {
  const struct {
    const char* What;
    std::string Term;
    bool Fits;
  } Cases[] = {
      {"x87 depth 7", Waiting(6, "x"), true},
      {"x87 depth 8", Waiting(7, "x"), true},
      {"x87 depth 9", Waiting(8, "x"), false},
      {"a sum at depth 8", Waiting(6, "x+1"), true},
      {"a sum at depth 9", Waiting(7, "x+1"), false},
      {"no constant to keep", "1+2*3-4/5", true},
      {"one constant kept", "x*x+x*x+x", true},
      {"two constants kept", "x*y+x*y+x*y", true},
      {"three constants kept", "x*y*z+x*y*z+x*y*z", true},
      {"four constants, three kept", "x*y*z*w+x*y*z*w+x*y*z*w", true},
      {"three constants given up at depth 8", Waiting(7, "x*y*z"), false},
      {"three constants given up at depth 7", Waiting(5, "x*y*z"), true},
      {"a call with 7 values waiting", Waiting(7, "sin x"), true},
      {"a call with 8 values waiting", Waiting(8, "sin x"), false},
      {"a division's check at the limit", Waiting(5, "x/y"), true},
      {"a division's check beyond it", Waiting(6, "x/y"), false},
      {"a choice's comparisons at the limit", Waiting(4, "x max y"), true},
      {"a choice's comparisons beyond it", Waiting(5, "x max y"), false},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    EXPECT_EQ(BecomesMachineCode(Case.Term), Case.Fits);
    ExpectNodeByNodeOutcomes(Case.Term);
  }
}

}  // namespace
}  // namespace norvex
