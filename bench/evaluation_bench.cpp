// Evaluation over the sample points: Norvex, muparser and hand-written long double side by side,
// and a failing sample against a succeeding one.
#include <benchmark/benchmark.h>
#include <muParser.h>

#include <cmath>
#include <utility>

#include "expressions.h"
#include "norvex.h"
#include "registration.h"

namespace norvex::bench {

namespace {

void EvaluateNorvex(benchmark::State& State, const TExpression& Expression) {
  TNorvex Engine;
  Engine.AddExtendedFunctions();
  Engine.AddConstant("x", 0);
  extended& X = Engine.ConstantRecord("x").Value;
  TNorvexNode* Tree = Engine.Parse(Expression.Norvex);
  const std::vector<long double> Points = SamplePoints();
  for (auto _ : State) {
    for (const long double Point : Points) {
      X = Point;
      extended Value;
      benchmark::DoNotOptimize(Engine.TryEvaluate(Tree, Value));
      benchmark::DoNotOptimize(Value);
    }
  }
  Engine.FreeTree(Tree);
}

double Floor(double V) { return std::floor(V); }
double Ceil(double V) { return std::ceil(V); }
double Hypot(double A, double B) { return std::hypot(A, B); }
double Max(double A, double B) { return A >= B ? A : B; }

void EvaluateMuparser(benchmark::State& State, const TExpression& Expression) {
  mu::Parser Parser;
  double X = 0;
  Parser.DefineVar("x", &X);
  Parser.DefineFun("floor", Floor);
  Parser.DefineFun("ceil", Ceil);
  Parser.DefineFun("hypot", Hypot);
  Parser.DefineFun("max", Max);
  Parser.SetExpr(Expression.Muparser);
  Parser.Eval();
  const std::vector<long double> Points = SamplePoints();
  for (auto _ : State) {
    for (const long double Point : Points) {
      X = static_cast<double>(Point);
      benchmark::DoNotOptimize(Parser.Eval());
    }
  }
}

// Written out by hand, the function inlined into the loop as a compiler would.
template <std::size_t Row>
void EvaluateByHand(benchmark::State& State) {
  const std::vector<long double> Points = SamplePoints();
  for (auto _ : State) {
    long double Sum = 0;
    for (const long double X : Points) Sum += kByHand[Row](X);
    benchmark::DoNotOptimize(Sum);
  }
}

// sqrt(x) at -1 fails and at 1 succeeds; a plot meets both on every paint.
void TrySample(benchmark::State& State, long double Point) {
  TNorvex Engine;
  Engine.AddConstant("x", Point);
  TNorvexNode* Tree = Engine.Parse("sqrt(x)");
  for (auto _ : State) {
    extended Value;
    benchmark::DoNotOptimize(Engine.TryEvaluate(Tree, Value));
    benchmark::DoNotOptimize(Value);
  }
  Engine.FreeTree(Tree);
}

}  // namespace

template <std::size_t... Rows>
void RegisterRows(std::index_sequence<Rows...>) {
  const double Points = static_cast<double>(SamplePoints().size());
  (..., (RegisterRow("eval", Expressions()[Rows].Label, "norvex", Points, EvaluateNorvex,
                     Expressions()[Rows]),
         RegisterRow("eval", Expressions()[Rows].Label, "muparser", Points, EvaluateMuparser,
                     Expressions()[Rows]),
         RegisterRow("eval", Expressions()[Rows].Label, "hand", Points, EvaluateByHand<Rows>)));
}

void RegisterEvaluation() {
  RegisterRows(std::make_index_sequence<std::size(kByHand)>());
  RegisterRow("sample", "sqrt(x)", "failing at -1", 1, TrySample, -1.0L);
  RegisterRow("sample", "sqrt(x)", "succeeding at 1", 1, TrySample, 1.0L);
}

}  // namespace norvex::bench
