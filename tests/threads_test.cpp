// Two engines used from two threads at once, each with its own trees, compute what each computes
// alone; and engines on several threads spreading many points over the workers they share.
// Built by itself under ThreadSanitizer as well (./run threads).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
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

// Well above the count from which a many-points call spreads its points, and divided by no
// count of threads the calls use.
constexpr std::size_t kSpreadPoints = 70001;
// Rejections on the left half, an overflow, an integer division by zero and no failure at all.
const char* const kSpreadTerms[] = {"sqrt(x)", "exp(x*1000)", "x div (x-1)", "sin(x)*x+1"};
constexpr int kSpreadRounds = 4;

struct TSpread {
  std::vector<extended> Results;
  std::vector<std::uint8_t> Codes;
  std::size_t Succeeded = 0;
  extended Variable = 0;
  int Code = 0;
  int Pos = -1;
  int Len = 0;
  std::string Msg;
  bool operator==(const TSpread&) const = default;
};

// Every spread term over x in [-12, 12], kSpreadRounds times, on an engine of this thread.
std::vector<TSpread> SpreadAll(unsigned Threads) {
  TNorvex Engine;
  Engine.AddExtendedFunctions();
  Engine.AddConstant("x", 0);
  Engine.SetThreads(Threads);
  TNorvexConstant& X = Engine.ConstantRecord("x");
  std::vector<extended> Points(kSpreadPoints);
  for (std::size_t I = 0; I < kSpreadPoints; ++I)
    Points[I] = -12 + 24 * static_cast<extended>(I) / kSpreadPoints;
  std::vector<TSpread> Spreads;
  for (int Round = 0; Round < kSpreadRounds; ++Round) {
    for (const char* Term : kSpreadTerms) {
      const TNorvexTree Tree = Engine.ParseOwned(Term);
      TSpread Spread;
      Spread.Results.resize(kSpreadPoints);
      Spread.Codes.resize(kSpreadPoints);
      Spread.Succeeded = Engine.TryEvaluateMany(Tree.get(), X, Points.data(), Spread.Results.data(),
                                                Spread.Codes.data(), kSpreadPoints);
      Spread.Variable = X.Value;
      Spread.Code = Engine.ErrorCode();
      Spread.Pos = Engine.ErrorPos();
      Spread.Len = Engine.ErrorLen();
      Spread.Msg = Engine.ErrorMsg();
      Spreads.push_back(std::move(Spread));
    }
  }
  return Spreads;
}

TEST(SeveralThreads, SpreadManyPointsOverTheSharedWorkersAtOnce) {
  const std::vector<TSpread> Alone = SpreadAll(1);
  constexpr std::size_t kCallers = 4;
  std::vector<TSpread> Together[kCallers];
  std::latch Start(kCallers);
  auto Caller = [&](std::size_t Index) {
    Start.arrive_and_wait();
    Together[Index] = SpreadAll(Index % 2 == 0 ? 3 : 0);  // 0: every core
  };
  std::vector<std::thread> Callers;
  for (std::size_t Index = 0; Index < kCallers; ++Index) Callers.emplace_back(Caller, Index);
  for (std::thread& Thread : Callers) Thread.join();
  for (const std::vector<TSpread>& Spreads : Together) {
    ASSERT_EQ(Spreads.size(), Alone.size());
    for (std::size_t I = 0; I < Alone.size(); ++I) {
      SCOPED_TRACE(kSpreadTerms[I % std::size(kSpreadTerms)]);
      EXPECT_TRUE(Spreads[I] == Alone[I]);
    }
  }
}

}  // namespace
}  // namespace norvex
