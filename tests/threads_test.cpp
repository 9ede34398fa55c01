// Two engines used from two threads at once, each with its own trees, compute what each computes
// alone. Built by itself under ThreadSanitizer as well (./run threads).
#include <gtest/gtest.h>

#include <cstddef>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "norvex.h"

namespace norvex {
namespace {

// Values, parse errors, rejected operands and faults of every kind, so that the fault flags of
// the two threads are busy at the same time. Nothing draws from the process-wide "random".
const char* const kTerms[] = {
    "1+2*3",     "sin x + cos x", "x^x",           "exp(x*11357)", "1 div (x-x)",
    "x/(x-x)",   "ln(x-5)",       "sqrt(x) + foo", "(x+1",         "x nsqrt 8",
    "arccoth x", "DegToRad x",    "2^0.5 * x!",    "hypot x",      "tan(x*10^19)",
    "0^(-x)",    "x mod 3 - 7",   "arcsinh(-x)",   "1.2.3 + x",    "csch (x - x)",
};

constexpr int kRounds = 200;

extended XOfRound(int Round) { return static_cast<extended>(Round) / 4 - 2; }

struct TResult {
  bool Failed = false;
  extended Value = 0;
  int Code = 0;
  int Pos = -1;
  int Len = 0;
  std::string Msg;
  std::string Text;
  bool operator==(const TResult&) const = default;
};

TResult Compute(TNorvex& Engine, const char* Term) {
  TResult Result;
  TNorvexNode* Tree = nullptr;
  try {
    Tree = Engine.Parse(Term);
    Result.Text = Engine.TermToText(Tree);
    Result.Value = Engine.Evaluate(Tree);
  } catch (const ENorvexException& Error) {
    Result = {true,           0,          Error.ErrorCode, Error.ErrorPos, Error.ErrorLen,
              Error.ErrorMsg, Result.Text};
  }
  Engine.FreeTree(Tree);
  return Result;
}

// Every term at every round's x, on an engine of this thread; First rotates the order of the
// terms, so that the two threads are at different terms at the same time. Compiled: every tree
// compiled at its first evaluation, so that both threads write and free machine code at once.
std::vector<TResult> ComputeAll(std::size_t First, bool Compiled) {
  TNorvex Engine;
  if (Compiled) Engine.SetCompileAfter(1);
  Engine.AddExtendedFunctions();
  Engine.AddAngleConversions();
  Engine.AddConstant("x", 0);
  constexpr std::size_t kCount = std::size(kTerms);
  std::vector<TResult> Results(kRounds * kCount);
  for (int Round = 0; Round < kRounds; ++Round) {
    Engine.SetConstant("x", XOfRound(Round));
    for (std::size_t I = 0; I < kCount; ++I) {
      const std::size_t Term = (First + I) % kCount;
      Results[Round * kCount + Term] = Compute(Engine, kTerms[Term]);
    }
  }
  return Results;
}

void ExpectTwoThreadsComputeWhatOneComputesAlone(bool Compiled) {
  const std::vector<TResult> Alone = ComputeAll(0, Compiled);
  std::vector<TResult> Together[2];
  std::latch Start(2);
  auto Worker = [&](std::size_t Index) {
    Start.arrive_and_wait();
    Together[Index] = ComputeAll(Index * std::size(kTerms) / 2, Compiled);
  };
  std::thread First(Worker, 0), Second(Worker, 1);
  First.join();
  Second.join();
  for (const std::vector<TResult>& Results : Together) {
    ASSERT_EQ(Results.size(), Alone.size());
    for (std::size_t I = 0; I < Alone.size(); ++I) {
      SCOPED_TRACE(std::string(kTerms[I % std::size(kTerms)]) + " in round " +
                   std::to_string(I / std::size(kTerms)));
      EXPECT_TRUE(Results[I] == Alone[I]) << Results[I].Text << " / " << Results[I].Msg;
    }
  }
}

TEST(TwoThreads, ComputeWhatEachComputesAlone) {
  ExpectTwoThreadsComputeWhatOneComputesAlone(false);
}

TEST(TwoThreads, CompileWhatEachCompilesAlone) {
  ExpectTwoThreadsComputeWhatOneComputesAlone(true);
}

}  // namespace
}  // namespace norvex
