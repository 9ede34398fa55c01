// Parse time of the measured expressions against muparser's, and how parsing scales with the
// length of long chains, deep brackets and chained functions.
#include <benchmark/benchmark.h>
#include <muParser.h>

#include <utility>

#include "expressions.h"
#include "norvex.h"
#include "registration.h"

namespace norvex::bench {

namespace {

void ParseNorvex(benchmark::State& State, const std::string& Term) {
  TNorvex Engine;
  Engine.AddExtendedFunctions();
  Engine.AddConstant("x", 0);
  for (auto _ : State) Engine.FreeTree(Engine.Parse(Term));
}

// muparser parses lazily on the first evaluation after SetExpr.
void ParseMuparser(benchmark::State& State, const std::string& Expression) {
  mu::Parser Parser;
  double X = 0;
  Parser.DefineVar("x", &X);
  Parser.DefineFun("floor", [](double V) { return std::floor(V); });
  Parser.DefineFun("ceil", [](double V) { return std::ceil(V); });
  Parser.DefineFun("hypot", [](double A, double B) { return std::hypot(A, B); });
  Parser.DefineFun("max", [](double A, double B) { return A >= B ? A : B; });
  for (auto _ : State) {
    Parser.SetExpr(Expression);
    benchmark::DoNotOptimize(Parser.Eval());
  }
}

std::string Chain(int Characters) {
  std::string Term = "1";
  while (static_cast<int>(Term.size()) < Characters) Term += "+1";
  return Term;
}

std::string Nested(int Depth) { return std::string(Depth, '(') + "1" + std::string(Depth, ')'); }

std::string ChainedSine(int Count) { return Repeated("sin", " ", Count) + " 1"; }

// A term parsed with one more constant registered, or none when Name is empty: a long name must
// not slow down the parse, also when the term is made of the signs its name ends in.
void ParseWithName(benchmark::State& State, const std::string& Term, const std::string& Name) {
  TNorvex Engine;
  if (!Name.empty()) Engine.AddConstant(Name, 1);
  for (auto _ : State) Engine.FreeTree(Engine.Parse(Term));
}

// The whole road of a term that may be hostile: parse, evaluate, render, free, or the error.
void HandleHugeTerm(benchmark::State& State, const std::string& Term) {
  TNorvex Engine;
  for (auto _ : State) {
    try {
      TNorvexNode* Tree = Engine.Parse(Term);
      extended Value;
      benchmark::DoNotOptimize(Engine.TryEvaluate(Tree, Value));
      benchmark::DoNotOptimize(Engine.TermToText(Tree));
      Engine.FreeTree(Tree);
    } catch (const ENorvexException&) {
    }
  }
}

// A name of Length characters: "q", then minus signs.
std::string LetterThenSigns(std::size_t Length) {
  std::string Name(Length, '-');
  Name.front() = 'q';
  return Name;
}

}  // namespace

void RegisterParsing() {
  for (const TExpression& Expression : Expressions()) {
    RegisterRow("parse", Expression.Label, "norvex", 1, ParseNorvex, Expression.Norvex);
    RegisterRow("parse", Expression.Label, "muparser", 1, ParseMuparser, Expression.Muparser);
  }
  // Every shape at the same lengths in characters: "(" and ")" are two a level, "sin " four.
  for (const int Characters : {2000, 20000, 200000, 2000000})
    RegisterRow("scaling", "chain 1+1+...+1", std::to_string(Characters), 1, ParseNorvex,
                Chain(Characters));
  for (const int Characters : {2000, 20000, 200000}) {
    RegisterRow("scaling", "nested brackets", std::to_string(Characters), 1, ParseNorvex,
                Nested(Characters / 2));
    RegisterRow("scaling", "chained sin", std::to_string(Characters), 1, ParseNorvex,
                ChainedSine(Characters / 4));
  }
  const std::pair<const char*, std::string> kNames[] = {
      {"no long name", ""},
      {"1000 letters", std::string(1000, 'a')},
      {"q and 999 minus signs", LetterThenSigns(1000)},
  };
  for (const auto& [Peer, Name] : kNames) {
    RegisterRow("long names", "20 KB 1-...-1", Peer, 1, ParseWithName,
                "1" + std::string(20'000, '-') + "1", Name);
    RegisterRow("long names", "20 KB 1--1--...--1", Peer, 1, ParseWithName,
                Repeated("1", "--", 6'667), Name);
  }
  const std::pair<const char*, std::string> kHugeTerms[] = {
      {"1,000,000 blanks", std::string(1'000'000, ' ')},
      {"a number of 1,000,000 digits", std::string(999'999, '0') + '7'},
      {"100,000 brackets around 1", Nested(100'000)},
      {"a run of 100,000 operator characters", std::string(100'000, '#')},
      {"100,000 minus signs after an unpaired bracket", "(1)(" + std::string(100'000, '-') + "1)"},
      {"10,000 unregistered names", Repeated("foo", " + ", 10'000)},
      {"20,000 chained sin", ChainedSine(20'000)},
      {"a chain of 50,000 + terms", Chain(100'000)},
  };
  for (const auto& [Name, Term] : kHugeTerms)
    RegisterRow("huge", Name, "norvex", 1, HandleHugeTerm, Term);
}

}  // namespace norvex::bench
