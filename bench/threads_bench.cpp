// Engines on many threads at once: each thread its own engine, compiling and freeing trees, as
// an application with a worker per core does. On every core the rounds should take about as long
// as one thread's alone; what they share (the code memory, the allocator) shows as the ratio.
// And one engine's many-points call spread over threads (SetThreads), beside muparser's bulk
// mode on as many OpenMP threads.
#include <benchmark/benchmark.h>
#include <muParser.h>
#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "expressions.h"
#include "norvex.h"
#include "registration.h"

namespace norvex::bench {

namespace {

constexpr int kRounds = 1500;

// Parses, compiles at the first evaluation, evaluates and frees a fresh tree, kRounds times.
void CompileAndFree() {
  TNorvex Engine;
  Engine.AddConstant("x", 0.5L);
  Engine.SetCompileAfter(1);
  for (int Round = 0; Round < kRounds; ++Round) {
    TNorvexNode* Tree = Engine.Parse("sin(x)*x+" + std::to_string(Round));
    extended Value;
    benchmark::DoNotOptimize(Engine.TryEvaluate(Tree, Value));
    benchmark::DoNotOptimize(Value);
    Engine.FreeTree(Tree);
  }
}

void CompileOnThreads(benchmark::State& State, unsigned Threads) {
  for (auto _ : State) {
    std::vector<std::thread> Workers;
    for (unsigned I = 0; I < Threads; ++I) Workers.emplace_back(CompileAndFree);
    for (std::thread& Worker : Workers) Worker.join();
  }
}

unsigned EveryCore() { return std::max(1u, std::thread::hardware_concurrency()); }

// The rows of the many-points calls, the thread counts, and x spread evenly over [-10, 10].
constexpr const char* kSpreadRows[] = {"x+1", "sin(x)*x+1", "exp(-x*x/2)/sqrt(2*pi)"};
constexpr std::size_t kManyPoints = 10'000'000;
constexpr std::size_t kPlotPoints = 4001;               // a plot's samples at its first range
constexpr unsigned kSpreadThreads[] = {1, 2, 4, 8, 0};  // 0: every core

std::string ThreadsName(unsigned Threads) {
  return Threads == 0 ? "every core"
                      : std::to_string(Threads) + (Threads == 1 ? " thread" : " threads");
}

const TExpression& ExpressionOf(const std::string& Label) {
  return *std::find_if(Expressions().begin(), Expressions().end(),
                       [&Label](const TExpression& E) { return E.Label == Label; });
}

template <typename TNumber>
std::vector<TNumber> SpreadPoints(std::size_t Count) {
  std::vector<TNumber> Points(Count);
  for (std::size_t I = 0; I < Count; ++I)
    Points[I] =
        static_cast<TNumber>(-10 + 20 * static_cast<extended>(I) / static_cast<extended>(Count));
  return Points;
}

void SpreadNorvex(benchmark::State& State, const TExpression& Expression, std::size_t Count,
                  unsigned Threads) {
  TNorvex Engine;
  Engine.AddExtendedFunctions();
  Engine.AddConstant("x", 0);
  Engine.SetThreads(Threads);
  const TNorvexTree Tree = Engine.ParseOwned(Expression.Norvex);
  TNorvexConstant& X = Engine.ConstantRecord("x");
  const std::vector<extended> Points = SpreadPoints<extended>(Count);
  std::vector<extended> Results(Count);
  std::vector<std::uint8_t> Codes(Count);
  for (auto _ : State) {
    benchmark::DoNotOptimize(
        Engine.TryEvaluateMany(Tree.get(), X, Points.data(), Results.data(), Codes.data(), Count));
    benchmark::ClobberMemory();
  }
}

// Bulk mode reads the variable from an array, a point for each result.
void SpreadMuparser(benchmark::State& State, const TExpression& Expression, std::size_t Count,
                    unsigned Threads) {
  std::vector<double> Points = SpreadPoints<double>(Count), Results(Count);
  omp_set_num_threads(static_cast<int>(Threads == 0 ? EveryCore() : Threads));
  mu::Parser Parser;
  Parser.DefineVar("x", Points.data());
  Parser.SetExpr(Expression.Muparser);
  for (auto _ : State) {
    Parser.Eval(Results.data(), static_cast<int>(Count));
    benchmark::ClobberMemory();
  }
  omp_set_num_threads(static_cast<int>(EveryCore()));
}

}  // namespace

void RegisterThreads() {
  RegisterRow("threads", "compile and free", "1 thread", kRounds, CompileOnThreads, 1u)
      ->UseRealTime();
  RegisterRow("threads", "compile and free", "every core", kRounds, CompileOnThreads, EveryCore())
      ->UseRealTime();
  for (const char* Label : kSpreadRows) {
    const TExpression& Expression = ExpressionOf(Label);
    for (const unsigned Threads : kSpreadThreads) {
      RegisterRow("spread", Label, "norvex " + ThreadsName(Threads), kManyPoints, SpreadNorvex,
                  Expression, kManyPoints, Threads)
          ->UseRealTime();
      RegisterRow("spread", Label, "muparser " + ThreadsName(Threads), kManyPoints, SpreadMuparser,
                  Expression, kManyPoints, Threads)
          ->UseRealTime();
    }
    for (const unsigned Threads : {1u, 0u})
      RegisterRow("spread 4001", Label, "norvex " + ThreadsName(Threads), kPlotPoints, SpreadNorvex,
                  Expression, kPlotPoints, Threads)
          ->UseRealTime();
  }
}

}  // namespace norvex::bench
