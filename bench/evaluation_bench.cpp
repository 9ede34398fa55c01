// Evaluation over the sample points: Norvex three ways (SetConstant by name and TryEvaluate, the
// constant's record and TryEvaluate, TryEvaluateMany), muparser and hand-written long double side
// by side; the cost of compiling a tree; a failing sample against a succeeding one.
#include <benchmark/benchmark.h>
#include <muParser.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "expressions.h"
#include "norvex.h"
#include "registration.h"

namespace norvex::bench {

namespace {

// An engine with the demo's vocabulary and x, and the tree of one row.
class TRowEngine {
 public:
  explicit TRowEngine(const TExpression& Expression) {
    Engine.AddExtendedFunctions();
    Engine.AddConstant("x", 0);
    Tree = Engine.Parse(Expression.Norvex);
  }
  ~TRowEngine() { Engine.FreeTree(Tree); }
  TNorvex Engine;
  TNorvexNode* Tree;
};

// What an application without the record does: the constant set by name at each point.
void EvaluateBySetConstant(benchmark::State& State, const TExpression& Expression) {
  TRowEngine Row(Expression);
  const std::vector<long double> Points = SamplePoints();
  const std::string X = "x";
  for (auto _ : State) {
    for (const long double Point : Points) {
      Row.Engine.SetConstant(X, Point);
      extended Value;
      benchmark::DoNotOptimize(Row.Engine.TryEvaluate(Row.Tree, Value));
      benchmark::DoNotOptimize(Value);
    }
  }
}

// The constant's record found once, as muparser gets the address of its variable; the tree
// compiled as the engine chooses, or node by node at every evaluation (what compiling is
// measured against).
void EvaluateNorvex(benchmark::State& State, const TExpression& Expression, bool NodeByNode) {
  TRowEngine Row(Expression);
  if (NodeByNode) Row.Engine.SetCompileAfter(0);
  extended& X = Row.Engine.ConstantRecord("x").Value;
  const std::vector<long double> Points = SamplePoints();
  for (auto _ : State) {
    for (const long double Point : Points) {
      X = Point;
      extended Value;
      benchmark::DoNotOptimize(Row.Engine.TryEvaluate(Row.Tree, Value));
      benchmark::DoNotOptimize(Value);
    }
  }
}

// Every point in one call.
void EvaluateMany(benchmark::State& State, const TExpression& Expression) {
  TRowEngine Row(Expression);
  TNorvexConstant& X = Row.Engine.ConstantRecord("x");
  const std::vector<long double> Points = SamplePoints();
  std::vector<extended> Results(Points.size());
  std::vector<std::uint8_t> Codes(Points.size());
  for (auto _ : State) {
    benchmark::DoNotOptimize(Row.Engine.TryEvaluateMany(Row.Tree, X, Points.data(), Results.data(),
                                                        Codes.data(), Points.size()));
    benchmark::ClobberMemory();
  }
}

// The first evaluation of fresh trees, compiled at once (CompileAfter 1) or node by node (0):
// the difference is what compiling costs, making the program and dropping it in the end. Many:
// the first many-points call, over one point, which makes the loop over the points too.
void FirstEvaluation(benchmark::State& State, const TExpression& Expression,
                     std::uint32_t CompileAfter, bool Many) {
  constexpr int kTrees = 64;
  TNorvex Engine;
  Engine.AddExtendedFunctions();
  Engine.AddConstant("x", 0.5L);
  Engine.SetCompileAfter(CompileAfter);
  TNorvexConstant& X = Engine.ConstantRecord("x");
  const extended Point = 0.5L;
  std::vector<TNorvexNode*> Trees(kTrees);
  for (auto _ : State) {
    State.PauseTiming();
    for (TNorvexNode*& Tree : Trees) Tree = Engine.Parse(Expression.Norvex);
    State.ResumeTiming();
    for (TNorvexNode* Tree : Trees) {
      extended Value;
      std::uint8_t Code;
      if (Many) {
        benchmark::DoNotOptimize(Engine.TryEvaluateMany(Tree, X, &Point, &Value, &Code, 1));
      } else {
        benchmark::DoNotOptimize(Engine.TryEvaluate(Tree, Value));
      }
      benchmark::DoNotOptimize(Value);
    }
    State.PauseTiming();
    for (TNorvexNode* Tree : Trees) Engine.FreeTree(Tree);
    State.ResumeTiming();
  }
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

// The same function behind a call the compiler can't see through, one per point: what any
// single call that returns an 80-bit value costs, the floor of a call to an engine.
template <std::size_t Row>
void EvaluateByOpaqueCall(benchmark::State& State) {
  const std::vector<long double> Points = SamplePoints();
  long double (*Function)(long double) = kByHand[Row];
  for (auto _ : State) {
    for (const long double X : Points) {
      benchmark::DoNotOptimize(Function);
      benchmark::DoNotOptimize(Function(X));
    }
  }
}

// sqrt(x) at -1 fails and at 1 succeeds; a plot meets both on every paint.
void TrySample(benchmark::State& State, long double Point) {
  TNorvex Engine;
  Engine.AddConstant("x", Point);
  TNorvexNode* Tree = Engine.Parse("sqrt(x)");
  EvaluateEachIteration(State, Engine, Tree);
  Engine.FreeTree(Tree);
}

}  // namespace

template <std::size_t... Rows>
void RegisterRows(std::index_sequence<Rows...>) {
  const double Points = static_cast<double>(SamplePoints().size());
  (..., (RegisterRow("eval", Expressions()[Rows].Label, "set", Points, EvaluateBySetConstant,
                     Expressions()[Rows]),
         RegisterRow("eval", Expressions()[Rows].Label, "norvex", Points, EvaluateNorvex,
                     Expressions()[Rows], false),
         RegisterRow("eval", Expressions()[Rows].Label, "many", Points, EvaluateMany,
                     Expressions()[Rows]),
         RegisterRow("eval", Expressions()[Rows].Label, "node by node", Points, EvaluateNorvex,
                     Expressions()[Rows], true),
         RegisterRow("compile", Expressions()[Rows].Label, "compiled", 64, FirstEvaluation,
                     Expressions()[Rows], 1u, false),
         RegisterRow("compile", Expressions()[Rows].Label, "node by node", 64, FirstEvaluation,
                     Expressions()[Rows], 0u, false),
         RegisterRow("compile", Expressions()[Rows].Label, "compiled, many", 64, FirstEvaluation,
                     Expressions()[Rows], 1u, true),
         RegisterRow("compile", Expressions()[Rows].Label, "node by node, many", 64,
                     FirstEvaluation, Expressions()[Rows], 0u, true),
         RegisterRow("eval", Expressions()[Rows].Label, "muparser", Points, EvaluateMuparser,
                     Expressions()[Rows]),
         RegisterRow("eval", Expressions()[Rows].Label, "hand", Points, EvaluateByHand<Rows>),
         RegisterRow("eval", Expressions()[Rows].Label, "opaque call", Points,
                     EvaluateByOpaqueCall<Rows>)));
}

void RegisterEvaluation() {
  RegisterRows(std::make_index_sequence<std::size(kByHand)>());
  RegisterRow("sample", "sqrt(x)", "failing at -1", 1, TrySample, -1.0L);
  RegisterRow("sample", "sqrt(x)", "succeeding at 1", 1, TrySample, 1.0L);
}

}  // namespace norvex::bench
