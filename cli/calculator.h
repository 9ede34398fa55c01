// The engine of the norvex program, with the vocabulary of the demo, the user's constants and
// the calculator's own constant ans.
#pragma once

#include <norvex/norvex.h>

#include <iosfwd>
#include <string>
#include <vector>

#include "hints.h"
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

  // Adds the constant Name with the value of ValueTerm, writing a hint about the value term to
  // Err where it needs one. Throws EUsageError for a name that a term could not use or that is
  // taken, and for a value term that fails.
  void DefineConstant(const std::string& Name, const std::string& ValueTerm, TOutput& Err);

  // Writes "normalised term = value" to Out and makes the value the one of ans, or writes the
  // error report to Err, Where before it; false on an error. Every failure of the term, an
  // engine error, a lack of memory or any other exception, is an error of the term. A line
  // "hint: ..." on Err, Where before it too, follows a term that was most likely meant
  // otherwise (see hints.h) and an invalid number with the other decimal separator.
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
  // Parses Term, finds its sign gaps, evaluates and renders it, releasing its tree whatever
  // happens; rethrows. Gaps are known once the term is parsed, also when evaluating it fails.
  TOutcome Compute(const std::string& Term, std::vector<TSignGap>& Gaps);
  void CheckConstantName(const std::string& Name) const;
  // What to tell after Term, which failed with Error or was evaluated (Error null); empty for
  // nothing.
  std::string HintFor(const std::string& Term, const std::vector<TSignGap>& Gaps,
                      const ENorvexException* Error);
  std::string SignHint(const std::string& Term, const std::vector<TSignGap>& Gaps);
  // Whether Term has no sign gap and evaluates without an operator missing an operand.
  bool ReadsAsWritten(const std::string& Term);

  TNorvex FEngine;
};

}  // namespace norvex::cli
