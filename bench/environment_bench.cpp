// What a call costs in the caller's floating-point environment: the default one, which is only
// tested, and foreign ones, which are saved, set and handed back.
#include <benchmark/benchmark.h>

#include <cfenv>
#include <cfloat>
#include <cstdint>
#include <string>

#include "fp_environment.h"
#include "norvex.h"
#include "registration.h"

namespace norvex::bench {

namespace {

void SetX87Precision53() {
  std::uint16_t Control;
  asm volatile("fnstcw %0" : "=m"(Control));
  Control = static_cast<std::uint16_t>((Control & ~0x0300) | 0x0200);
  asm volatile("fldcw %0" : : "m"(Control));
}

void RaiseOverflow() {
  volatile long double Huge = LDBL_MAX;
  Huge = Huge * Huge;
}

using TSetting = void (*)();

const struct {
  const char* Name;
  TSetting Apply;
} kSettings[] = {
    {"default", [] {}},
    {"inexact raised", [] { std::feraiseexcept(FE_INEXACT); }},
    {"x87 precision 53 bits", SetX87Precision53},
    {"traps on", [] { feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW); }},
    {"overflow raised", RaiseOverflow},
};

// x+1 at an x whose sum is inexact, in the caller's setting.
void EvaluateIn(benchmark::State& State, TSetting Apply) {
  TNorvex Engine;
  Engine.AddConstant("x", 0.3L);
  TNorvexNode* Tree = Engine.Parse("x+1");
  std::fesetenv(FE_DFL_ENV);
  Apply();
  EvaluateEachIteration(State, Engine, Tree);
  std::fesetenv(FE_DFL_ENV);
  Engine.FreeTree(Tree);
}

extended Twice(TNorvexSides, std::uint8_t&, std::string&, extended, extended Right, TNorvexSides&) {
  return 2 * Right;
}

// An application's callback in x+1, node by node or compiled (an interpreted program): the
// engine takes its settings back after each callback, which this row pays for.
void EvaluateCallback(benchmark::State& State, std::uint32_t CompileAfter) {
  TNorvex Engine;
  Engine.AddConstant("x", 0.3L);
  Engine.AddOperator("twice", Twice, kRightSide, 4);
  Engine.SetCompileAfter(CompileAfter);
  TNorvexNode* Tree = Engine.Parse("twice x + 1");
  EvaluateEachIteration(State, Engine, Tree);
  Engine.FreeTree(Tree);
}

// The test alone, around an x87 addition like the one of x+1, against the addition alone.
template <bool Tested>
void AddWithTest(benchmark::State& State) {
  volatile long double X = 0.3L;
  for (auto _ : State) {
    if constexpr (Tested) {
      const fpenv::TGuard Environment;
      X = X + 1;
    } else {
      X = X + 1;
    }
  }
}

}  // namespace

void RegisterEnvironment() {
  for (const auto& Setting : kSettings)
    RegisterRow("environment", "x+1", Setting.Name, 1, EvaluateIn, Setting.Apply);
  RegisterRow("environment", "twice x + 1", "node by node", 1, EvaluateCallback, 0u);
  RegisterRow("environment", "twice x + 1", "compiled", 1, EvaluateCallback, 1u);
  RegisterRow("environment", "x87 addition", "tested", 1, AddWithTest<true>);
  RegisterRow("environment", "x87 addition", "alone", 1, AddWithTest<false>);
}

}  // namespace norvex::bench
