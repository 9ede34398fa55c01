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

// A hint is one line to take in at a glance: a longer term gets the advice alone.
constexpr std::size_t kLongestRewrittenTerm = 200;
const std::string kSignAdvice = "put a signed operand after an operator in brackets, as in 2*(-3)";

std::string HintLine(const std::string& Where, const std::string& Hint) {
  return Hint.empty() ? "" : Where + "hint: " + Hint + "\n";
}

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

void TCalculator::DefineConstant(const std::string& Name, const std::string& ValueTerm,
                                 TOutput& Err) {
  CheckConstantName(Name);
  std::vector<TSignGap> Gaps;
  try {
    FEngine.AddConstant(Name, Compute(ValueTerm, Gaps).Value);
  } catch (const ENorvexException& Error) {
    throw EUsageError(
        "cannot compute the value of the constant \"" + VisibleText(Name) + "\"",
        ErrorReport("", ValueTerm, Error) + HintLine("", HintFor(ValueTerm, Gaps, &Error)));
  }
  Err.Write(HintLine("", HintFor(ValueTerm, Gaps, nullptr)));
}

bool TCalculator::EvaluateTerm(const std::string& Term, const std::string& Where, TOutput& Out,
                               TOutput& Err) {
  std::string Line, Report, Hint;
  std::vector<TSignGap> Gaps;
  try {
    const TOutcome Outcome = Compute(Term, Gaps);
    FEngine.SetConstant(kAnswerName, Outcome.Value);
    Line = VisibleText(Outcome.Normalised) + " = " + FormatNumber(Outcome.Value) + '\n';
  } catch (const ENorvexException& Error) {
    Report = ErrorReport(Where, Term, Error);
    Hint = HintFor(Term, Gaps, &Error);
  } catch (const std::bad_alloc&) {
    Report = FailureReport(Where, Term, "not enough memory for this term");
  } catch (const std::exception& Error) {
    Report = FailureReport(Where, Term, "cannot evaluate this term: " + VisibleText(Error.what()));
  }
  // Outside the handlers above: a failed write is no error of the term.
  const bool Evaluated = Report.empty();
  if (Evaluated) {
    Out.Write(Line);
    Hint = HintFor(Term, Gaps, nullptr);
  }
  const std::string Diagnosis = Report + HintLine(Where, Hint);
  if (!Diagnosis.empty()) {
    Out.Flush();  // keeps results and errors in order where both reach one terminal or file
    Err.Write(Diagnosis);
  }
  return Evaluated;
}

TCalculator::TOutcome TCalculator::Compute(const std::string& Term, std::vector<TSignGap>& Gaps) {
  const TNorvexTree Tree = FEngine.ParseOwned(Term);
  Gaps = SignGaps(Term, Tree.get());
  TOutcome Outcome;
  Outcome.Value = FEngine.Evaluate(Tree.get());
  Outcome.Normalised = FEngine.TermToText(Tree.get());
  return Outcome;
}

std::string TCalculator::HintFor(const std::string& Term, const std::vector<TSignGap>& Gaps,
                                 const ENorvexException* Error) {
  if (Error == nullptr) return Gaps.empty() ? "" : SignHint(Term, Gaps);
  if (ComesFromAGap(*Error, Gaps)) return SignHint(Term, Gaps);
  return SeparatorHint(Term, *Error);
}

// The user's own term with the brackets it needs, where that term then reads as written.
std::string TCalculator::SignHint(const std::string& Term, const std::vector<TSignGap>& Gaps) {
  if (Term.size() > kLongestRewrittenTerm) return kSignAdvice;
  try {
    const std::string Meant = BracketSignedOperands(FEngine, Term, Gaps);
    return ReadsAsWritten(Meant) ? "write " + VisibleText(Meant) : "";
  } catch (const ENorvexException&) {
    return "";  // the brackets found no place that parses
  }
}

bool TCalculator::ReadsAsWritten(const std::string& Term) {
  const TNorvexTree Tree = FEngine.ParseOwned(Term);
  if (!SignGaps(Term, Tree.get()).empty()) return false;
  try {
    FEngine.Evaluate(Tree.get());
  } catch (const ENorvexException& Error) {
    return Error.ErrorCode != kErrorMissingArgument;  // other faults are the term's own
  }
  return true;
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
