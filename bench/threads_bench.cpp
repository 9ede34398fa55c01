// Engines on many threads at once: each thread its own engine, compiling and freeing trees, as
// an application with a worker per core does. On every core the rounds should take about as long
// as one thread's alone; what they share (the code memory, the allocator) shows as the ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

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

}  // namespace

void RegisterThreads() {
  RegisterRow("threads", "compile and free", "1 thread", kRounds, CompileOnThreads, 1u)
      ->UseRealTime();
  RegisterRow("threads", "compile and free", "every core", kRounds, CompileOnThreads, EveryCore())
      ->UseRealTime();
}

}  // namespace norvex::bench
