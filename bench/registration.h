// Benchmarks register under names "group/row/peer" and say how many evaluations one iteration
// does, so that the summary can put the peers of a row side by side in time per evaluation.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "norvex.h"

namespace norvex::bench {

// Evaluations (or parses, or paints) per iteration, by benchmark name.
std::map<std::string, double>& ItemsPerIteration();

template <typename TFunction, typename... TArguments>
benchmark::internal::Benchmark* RegisterRow(const std::string& Group, const std::string& Row,
                                            const std::string& Peer, double Items,
                                            TFunction Function, const TArguments&... Arguments) {
  const std::string Name = Group + "/" + Row + "/" + Peer;
  ItemsPerIteration()[Name] = Items;
  return benchmark::RegisterBenchmark(Name.c_str(), Function, Arguments...);
}

// TryEvaluate of Tree at every iteration, its value kept.
inline void EvaluateEachIteration(benchmark::State& State, TNorvex& Engine, TNorvexNode* Tree) {
  for (auto _ : State) {
    extended Value;
    benchmark::DoNotOptimize(Engine.TryEvaluate(Tree, Value));
    benchmark::DoNotOptimize(Value);
  }
}

void RegisterEvaluation();
void RegisterParsing();
void RegisterPainting();  // one plot paint into an offscreen image
void RegisterEnvironment();
void RegisterThreads();  // separate engines on every core

}  // namespace norvex::bench
