#include "calculator.h"

#include <algorithm>
#include <iomanip>
#include <new>
#include <ostream>
#include <string_view>

#include "marker.h"
#include "options.h"
#include "visible_text.h"

namespace norvex::cli {

namespace {

const std::string kAnswerName = "ans";

// Characters that end a name in a term (digits, blank, separators, brackets) or that a term
// cannot carry well (control characters).
bool CanStandInName(char C) {
  const auto Byte = static_cast<unsigned char>(C);
  if (Byte <= 32 || Byte == 127) return false;
  return std::string_view("0123456789.,()").find(C) == std::string_view::npos;
}

// How a term writes the operator with its operands: "a + b", "sin a", "a !" or "random".
std::string OperandForm(const TNorvexOperator& Op) {
  switch (Op.Args) {
    case kBothSides: return "a " + Op.Name + " b";
    case kRightSide: return Op.Name + " a";
    case kLeftSide: return "a " + Op.Name;
    default: return Op.Name;
  }
}

// Name, as it is shown, padded with blanks to Width columns.
std::string Padded(const std::string& Name, std::size_t Width) {
  const std::size_t Count = VisibleWidth(Name);
  return VisibleText(Name) + std::string(Width > Count ? Width - Count : 0, ' ');
}

// A failure outside the engine's errors has no place in the term.
std::string FailureReport(const std::string& Where, const std::string& Term,
                          const std::string& Message) {
  return Where + "(ERROR) " + Message + "\n" + VisibleText(Term) + "\n";
}

}  // namespace

std::string ErrorReport(const std::string& Where, const std::string& Term,
                        const ENorvexException& Error) {
  std::string Report = FailureReport(Where, Term, VisibleText(Error.ErrorMsg));
  const std::string Marker = MarkerLine(Term, Error.ErrorPos, Error.ErrorLen);
  if (!Marker.empty()) Report += Marker + "\n";
  return Report;
}

TCalculator::TCalculator() {
  FEngine.AddExtendedFunctions();
  FEngine.AddAngleConversions();
  FEngine.AddConstant(kAnswerName, 0);
}

void TCalculator::CheckConstantName(const std::string& Name) const {
  if (Name.empty()) throw EUsageError("a constant needs a name");
  if (!std::all_of(Name.begin(), Name.end(), CanStandInName))
    throw EUsageError("\"" + VisibleText(Name) +
                      "\" cannot name a constant: a name has no digits, blanks, control "
                      "characters, \".\", \",\" or brackets");
  if (FEngine.IndexOfOperator(Name) >= 0)
    throw EUsageError("\"" + VisibleText(Name) + "\" is already the name of an operator");
  if (FEngine.IndexOfConstant(Name) >= 0)
    throw EUsageError("\"" + VisibleText(Name) + "\" is already the name of a constant");
}

void TCalculator::DefineConstant(const std::string& Name, const std::string& ValueTerm) {
  CheckConstantName(Name);
  try {
    FEngine.AddConstant(Name, Compute(ValueTerm).Value);
  } catch (const ENorvexException& Error) {
    throw EUsageError("cannot compute the value of the constant \"" + VisibleText(Name) + "\"",
                      ErrorReport("", ValueTerm, Error));
  }
}

bool TCalculator::EvaluateTerm(const std::string& Term, const std::string& Where, TOutput& Out,
                               TOutput& Err) {
  std::string Line, Report;
  try {
    const TOutcome Outcome = Compute(Term);
    FEngine.SetConstant(kAnswerName, Outcome.Value);
    Line = VisibleText(Outcome.Normalised) + " = " + FormatNumber(Outcome.Value) + '\n';
  } catch (const ENorvexException& Error) {
    Report = ErrorReport(Where, Term, Error);
  } catch (const std::bad_alloc&) {
    Report = FailureReport(Where, Term, "not enough memory for this term");
  } catch (const std::exception& Error) {
    Report = FailureReport(Where, Term, "cannot evaluate this term: " + VisibleText(Error.what()));
  }
  // Outside the handlers above: a failed write is no error of the term.
  if (Report.empty()) {
    Out.Write(Line);
    return true;
  }
  Out.Flush();  // keeps results and errors in order where both reach one terminal or file
  Err.Write(Report);
  return false;
}

TCalculator::TOutcome TCalculator::Compute(const std::string& Term) {
  try {
    TNorvexNode* Tree = FEngine.Parse(Term);
    TOutcome Outcome;
    Outcome.Value = FEngine.Evaluate(Tree);
    Outcome.Normalised = FEngine.TermToText(Tree);
    FEngine.FreeLastTree();
    return Outcome;
  } catch (...) {
    FEngine.FreeLastTree();  // the tree of a failed evaluation; after a failed parse there is none
    throw;
  }
}

void TCalculator::PrintRegistry(std::ostream& Out) const {
  std::size_t Width = 0;
  for (std::int32_t I = 0; I < FEngine.OperatorCount(); ++I)
    Width = std::max(Width, VisibleWidth(FEngine.Operator(I).Name));
  for (std::int32_t I = 0; I < FEngine.ConstantCount(); ++I)
    Width = std::max(Width, VisibleWidth(FEngine.Constant(I).Name));

  Out << "operators (name, priority, form):\n";
  for (std::int32_t I = 0; I < FEngine.OperatorCount(); ++I) {
    const TNorvexOperator& Op = FEngine.Operator(I);
    Out << "  " << Padded(Op.Name, Width) << std::setw(6) << static_cast<int>(Op.Priority) << "  "
        << VisibleText(OperandForm(Op)) << '\n';
  }
  Out << "constants (name, value):\n";
  for (std::int32_t I = 0; I < FEngine.ConstantCount(); ++I) {
    const TNorvexConstant& Constant = FEngine.Constant(I);
    Out << "  " << Padded(Constant.Name, Width) << "  " << FormatNumber(Constant.Value) << '\n';
  }
}

std::vector<std::string> TCalculator::Names() const {
  std::vector<std::string> Names;
  for (std::int32_t I = 0; I < FEngine.OperatorCount(); ++I)
    Names.push_back(FEngine.Operator(I).Name);
  for (std::int32_t I = 0; I < FEngine.ConstantCount(); ++I)
    Names.push_back(FEngine.Constant(I).Name);
  return Names;
}

}  // namespace norvex::cli
