// Runs every benchmark, then prints one table: time per evaluation (or parse, or paint) of
// each row for each peer, and the ratios the goals are stated in.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "expressions.h"
#include "registration.h"

namespace norvex::bench {

std::map<std::string, double>& ItemsPerIteration() {
  static std::map<std::string, double> Items;
  return Items;
}

namespace {

// Keeps nanoseconds per item of every run while the console shows the usual report.
class TCollector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& Runs) override {
    for (const Run& R : Runs) {
      if (R.run_type != Run::RT_Iteration || R.error_occurred) continue;
      const std::string Name = R.run_name.function_name;
      const double Seconds = R.real_accumulated_time / static_cast<double>(R.iterations);
      Nanoseconds[Name] = Seconds * 1e9 / ItemsPerIteration()[Name];
    }
    ConsoleReporter::ReportRuns(Runs);
  }
  std::map<std::string, double> Nanoseconds;
};

class TTable {
 public:
  explicit TTable(const std::map<std::string, double>& Nanoseconds) : FNs(Nanoseconds) {}

  double Of(const std::string& Name) const {
    const auto Found = FNs.find(Name);
    return Found == FNs.end() ? NAN : Found->second;
  }

  // Norvex three ways: "set" is SetConstant by name and TryEvaluate, "handle" writes the value
  // into the constant's record and calls TryEvaluate, "many" is one TryEvaluateMany over all
  // points; muparser reads its variable through a pointer; "by hand" is the function written
  // in long double and inlined, "opaque" the same behind a call per point, which a single call
  // into any engine can't undercut.
  void PrintEvaluation() const {
    std::printf("\n%-26s %8s %8s %8s %8s %8s %8s %9s %8s %8s %8s\n", "evaluation (ns)", "set",
                "handle", "many", "muparser", "by hand", "opaque", "handle/op", "handle/mu",
                "many/mu", "many/h");
    double HandleLogs = 0, OpaqueLogs = 0, ManyLogs = 0;
    int Count = 0;
    for (const TExpression& E : Expressions()) {
      const std::string Row = "eval/" + E.Label;
      const double S = Of(Row + "/set"), N = Of(Row + "/norvex"), Many = Of(Row + "/many"),
                   M = Of(Row + "/muparser"), H = Of(Row + "/hand"), O = Of(Row + "/opaque call");
      std::printf("%-26s %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %9.2f %8.2f %8.2f %8.2f%s\n",
                  E.Label.c_str(), S, N, Many, M, H, O, N / O, N / M, Many / M, Many / H,
                  E.FoldedByMuparser ? "  (muparser folds it)" : "");
      if (!E.FoldedByMuparser && std::isfinite(N / M) && std::isfinite(Many / M) &&
          std::isfinite(N / O)) {
        HandleLogs += std::log(N / M);
        OpaqueLogs += std::log(N / O);
        ManyLogs += std::log(Many / M);
        ++Count;
      }
    }
    if (Count)
      std::printf(
          "geometric mean (unfolded rows): handle/opaque %.2f, handle/mu %.2f, many/mu %.2f\n",
          std::exp(OpaqueLogs / Count), std::exp(HandleLogs / Count), std::exp(ManyLogs / Count));
  }

  // The first evaluation of a fresh tree compiled at once against one node by node: what the
  // difference costs, counted in node-by-node evaluations of the tree; and the same for the first
  // many-points call, which makes the loop over the points too.
  void PrintCompiling() const {
    std::printf("\n%-26s %12s %12s %12s %12s %12s\n", "compiling (ns)", "compiled 1st", "node 1st",
                "node by node", "cost (evals)", "with many");
    for (const TExpression& E : Expressions()) {
      const std::string Row = "compile/" + E.Label;
      const double Compiled = Of(Row + "/compiled"), First = Of(Row + "/node by node"),
                   Each = Of("eval/" + E.Label + "/node by node"),
                   Many = Of(Row + "/compiled, many") - Of(Row + "/node by node, many");
      std::printf("%-26s %12.1f %12.1f %12.1f %12.1f %12.1f\n", E.Label.c_str(), Compiled, First,
                  Each, (Compiled - First) / Each, Many);
    }
  }

  void PrintParsing() const {
    std::printf("\n%-26s %10s %10s %9s\n", "parse (ns)", "norvex", "muparser", "N/mu");
    for (const TExpression& E : Expressions()) {
      const double N = Of("parse/" + E.Label + "/norvex"), M = Of("parse/" + E.Label + "/muparser");
      std::printf("%-26s %10.0f %10.0f %9.2f\n", E.Label.c_str(), N, M, N / M);
    }
    PrintGroup("scaling/", "parse scaling", "chars");
    PrintScalingRatios();
    PrintGroup("huge/", "huge term: parse, evaluate, render, free", "");
    PrintGroup("long names/", "parse with a long name registered", "");
  }

  // How much ten times the characters cost, for each shape.
  void PrintScalingRatios() const {
    const std::string Group = "scaling/", Large = "/200000", Small = "/20000";
    for (const auto& [Name, Ns] : FNs) {
      if (Name.rfind(Group, 0) != 0 || !Name.ends_with(Large)) continue;
      const std::string Shape =
          Name.substr(Group.size(), Name.size() - Group.size() - Large.size());
      std::printf("%-45s %8s %10.2f\n", (Shape + ": t(200000) / t(20000)").c_str(), "",
                  Ns / Of(Group + Shape + Small));
    }
  }

  // Every row of a group, in milliseconds.
  void PrintGroup(const std::string& Prefix, const char* Title, const char* Column) const {
    std::printf("\n%-45s %8s %10s\n", Title, Column, "ms");
    for (const auto& [Name, Ns] : FNs)
      if (Name.rfind(Prefix, 0) == 0)
        std::printf("%-56s %10.3f\n", Name.c_str() + Prefix.size(), Ns / 1e6);
  }

  // Each environment's row in nanoseconds.
  void PrintEnvironments() const {
    const std::string Group = "environment/";
    std::printf("\n%-45s %8s %10s\n", "caller's floating-point environment", "", "ns");
    for (const auto& [Name, Ns] : FNs)
      if (Name.rfind(Group, 0) == 0) std::printf("%-56s %10.1f\n", Name.c_str() + Group.size(), Ns);
  }

  // A round on every core against one thread's alone: 1 where the threads share nothing.
  void PrintThreads() const {
    const double One = Of("threads/compile and free/1 thread"),
                 Every = Of("threads/compile and free/every core");
    std::printf(
        "\nseparate engines compiling and freeing trees: %.2f us a round alone, %.2f us "
        "on every core at once (%u threads), ratio %.2f\n",
        One / 1e3, Every / 1e3, std::thread::hardware_concurrency(), Every / One);
  }

  // A many-points call spread over threads beside muparser's bulk mode: one thread's time, then
  // how many times as fast each thread count is. Every core should come near the core count.
  void PrintSpread() const {
    const char* const Threads[] = {"1 thread", "2 threads", "4 threads", "8 threads", "every core"};
    std::printf("\n%-34s %9s %9s %9s %9s %11s\n", "spread over threads (speed-up)", "1 (ns/pt)",
                "2", "4", "8", "every core");
    for (const auto& [Name, Ns] : FNs) {
      const std::string Group = "spread/", Peer = "/norvex 1 thread";
      if (Name.rfind(Group, 0) != 0 || !Name.ends_with(Peer)) continue;
      const std::string Row = Name.substr(0, Name.size() - Peer.size());
      for (const char* Engine : {"norvex", "muparser"}) {
        const std::string Prefix = Row + "/" + Engine + " ";
        const double One = Of(Prefix + Threads[0]);
        std::printf("%-34s %9.2f", (Row.substr(Group.size()) + " " + Engine).c_str(), One);
        for (std::size_t I = 1; I < std::size(Threads); ++I)
          std::printf(I + 1 < std::size(Threads) ? " %9.2f" : " %11.2f",
                      One / Of(Prefix + Threads[I]));
        std::printf("\n");
      }
    }
    std::printf("(every core: %u threads)\n", std::thread::hardware_concurrency());
    for (const auto& [Name, Ns] : FNs) {
      const std::string Group = "spread 4001/", Peer = "/norvex 1 thread";
      if (Name.rfind(Group, 0) != 0 || !Name.ends_with(Peer)) continue;
      const std::string Row = Name.substr(0, Name.size() - Peer.size());
      const double Every = Of(Row + "/norvex every core");
      std::printf("%-34s %6.2f ns a point on 1 thread, %6.2f with every core set, ratio %.2f\n",
                  (Row.substr(Group.size()) + " at 4001 points").c_str(), Ns, Every, Every / Ns);
    }
  }

  void PrintSamples() const {
    const double Failing = Of("sample/sqrt(x)/failing at -1");
    const double Succeeding = Of("sample/sqrt(x)/succeeding at 1");
    std::printf("\nTryEvaluate sqrt(x): failing %.1f ns, succeeding %.1f ns, ratio %.2f\n", Failing,
                Succeeding, Failing / Succeeding);
  }

  // One paint beside the evaluations of its samples alone, and how much the paint costs more.
  void PrintPaints() const {
    const std::string Group = "paint/", Paint = "/norvex";
    bool Header = false;
    for (const auto& [Name, Ns] : FNs) {
      if (Name.rfind(Group, 0) != 0 || !Name.ends_with(Paint)) continue;
      const std::string Row = Name.substr(Group.size(), Name.size() - Group.size() - Paint.size());
      const double Evaluations = Of(Group + Row + "/evaluations");
      if (!Header)
        std::printf("\n%-26s %10s %12s %9s\n", "plot paint (ms)", "paint", "evaluations", "P/ev");
      Header = true;
      std::printf("%-26s %10.3f %12.3f %9.2f\n", Row.c_str(), Ns / 1e6, Evaluations / 1e6,
                  Ns / Evaluations);
    }
  }

 private:
  const std::map<std::string, double>& FNs;
};

}  // namespace

}  // namespace norvex::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  norvex::bench::RegisterEvaluation();
  norvex::bench::RegisterParsing();
  norvex::bench::RegisterPainting();
  norvex::bench::RegisterEnvironment();
  norvex::bench::RegisterThreads();
  norvex::bench::TCollector Collector;
  benchmark::RunSpecifiedBenchmarks(&Collector);
  const norvex::bench::TTable Table(Collector.Nanoseconds);
  Table.PrintEvaluation();
  Table.PrintCompiling();
  Table.PrintParsing();
  Table.PrintSamples();
  Table.PrintPaints();
  Table.PrintEnvironments();
  Table.PrintThreads();
  Table.PrintSpread();
  benchmark::Shutdown();
}
