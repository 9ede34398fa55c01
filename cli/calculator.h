// The engine of the norvex program, with the vocabulary of the demo, the user's constants and
// the calculator's own constant ans.
#pragma once

#include <norvex/norvex.h>

#include <iosfwd>
#include <string>
#include <vector>

#include "output.h"

namespace norvex::cli {

// "(ERROR) message", the term, and the marker line under the faulty part, each ending in a
// line break; the term as VisibleText shows it, and Where (such as "line 7: ") before it all.
std::string ErrorReport(const std::string& Where, const std::string& Term,
                        const ENorvexException& Error);

class TCalculator {
 public:
  // The standard set, the extended functions, the angle conversions and ans, which is 0 until a
  // term has been evaluated.
  TCalculator();

  // Adds the constant Name with the value of ValueTerm. Throws EUsageError for a name that a
  // term could not use or that is taken, and for a value term that fails.
  void DefineConstant(const std::string& Name, const std::string& ValueTerm);

  // Writes "normalised term = value" to Out and makes the value the one of ans, or writes the
  // error report to Err, Where before it; false on an error. Every failure of the term, an
  // engine error, a lack of memory or any other exception, is an error of the term.
  bool EvaluateTerm(const std::string& Term, const std::string& Where, TOutput& Out, TOutput& Err);

  // Every operator with its priority and the form it takes its operands in, then every
  // constant with its value.
  void PrintRegistry(std::ostream& Out) const;

  std::vector<std::string> Names() const;  // of the operators and constants, for completion

 private:
  struct TOutcome {
    extended Value = 0;
    std::string Normalised;
  };
  // Parses, evaluates and renders Term, releasing its tree whatever happens; rethrows.
  TOutcome Compute(const std::string& Term);
  void CheckConstantName(const std::string& Name) const;

  TNorvex FEngine;
};

}  // namespace norvex::cli
