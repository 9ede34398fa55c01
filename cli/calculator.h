// The engine of the norvex program, with the vocabulary of the demo and the user's constants.
#pragma once

#include <norvex/norvex.h>

#include <iosfwd>
#include <string>

namespace norvex::cli {

// "(ERROR) message", the term, and the marker line under the faulty part, each ending in a
// line break.
std::string ErrorReport(const std::string& Term, const ENorvexException& Error);

class TCalculator {
 public:
  TCalculator();  // the standard set, the extended functions and the angle conversions

  // Adds the constant Name with the value of ValueTerm. Throws EUsageError for a name that a
  // term could not use or that is taken, and for a value term that fails.
  void DefineConstant(const std::string& Name, const std::string& ValueTerm);

  // Writes "normalised term = value" to Out, or the error report to Err; false on an error.
  bool EvaluateTerm(const std::string& Term, std::ostream& Out, std::ostream& Err);

  // Every operator with its priority and the form it takes its operands in, then every
  // constant with its value.
  void PrintRegistry(std::ostream& Out) const;

 private:
  struct TOutcome {
    extended Value = 0;
    std::string Normalised;
  };
  // Parses, evaluates and renders Term, releasing its tree whatever happens; rethrows the
  // engine's error.
  TOutcome Compute(const std::string& Term);
  void CheckConstantName(const std::string& Name) const;

  TNorvex FEngine;
};

}  // namespace norvex::cli
