// norvex: the expression engine on the command line.
#include <iostream>
#include <string>
#include <vector>

#include "calculator.h"
#include "options.h"
#include "term_reader.h"

namespace {

using norvex::cli::TCalculator;

bool EvaluateAll(TCalculator& Calculator, const std::vector<std::string>& Terms) {
  bool AllEvaluated = true;
  for (const std::string& Term : Terms)
    AllEvaluated &= Calculator.EvaluateTerm(Term, std::cout, std::cerr);
  return AllEvaluated;
}

bool EvaluateInput(TCalculator& Calculator) {
  norvex::cli::TTermReader Reader;
  bool AllEvaluated = true;
  std::string Line;
  while (Reader.Next(Line)) AllEvaluated &= Calculator.EvaluateTerm(Line, std::cout, std::cerr);
  return AllEvaluated;
}

int Run(const norvex::cli::TOptions& Options) {
  if (Options.Help) {
    norvex::cli::PrintUsage(std::cout);
    return 0;
  }
  if (Options.Version) {
    std::cout << "norvex " << NORVEX_VERSION << '\n';
    return 0;
  }
  // Before the constants, whose values are terms read with this separator too.
  if (Options.DecimalSeparator != 0) norvex::SetDecimalSeparator(Options.DecimalSeparator);
  TCalculator Calculator;
  for (const norvex::cli::TDefinition& Definition : Options.Definitions)
    Calculator.DefineConstant(Definition.Name, Definition.ValueTerm);
  if (Options.List) Calculator.PrintRegistry(std::cout);

  const bool ReadInput = Options.Terms.empty() && !Options.List;
  const bool AllEvaluated =
      ReadInput ? EvaluateInput(Calculator) : EvaluateAll(Calculator, Options.Terms);
  return AllEvaluated ? 0 : 1;
}

}  // namespace

int main(int Argc, char** Argv) {
  try {
    return Run(norvex::cli::ParseOptions(Argc, Argv));
  } catch (const norvex::cli::EUsageError& Error) {
    std::cerr << "norvex: " << Error.what() << '\n'
              << Error.Detail << "Try 'norvex --help' for more information.\n";
    return 2;
  }
}
