#include "calculator.h"

#include <algorithm>
#include <iomanip>
#include <ostream>
#include <string_view>

#include "marker.h"
#include "options.h"

namespace norvex::cli {

namespace {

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

// Name padded with blanks to Width characters.
std::string Padded(const std::string& Name, std::size_t Width) {
  const std::size_t Count = CharacterCount(Name);
  return Name + std::string(Width > Count ? Width - Count : 0, ' ');
}

}  // namespace

std::string ErrorReport(const std::string& Term, const ENorvexException& Error) {
  std::string Report = "(ERROR) " + Error.ErrorMsg + "\n" + Term + "\n";
  const std::string Marker = MarkerLine(Term, Error.ErrorPos, Error.ErrorLen);
  if (!Marker.empty()) Report += Marker + "\n";
  return Report;
}

TCalculator::TCalculator() {
  FEngine.AddExtendedFunctions();
  FEngine.AddAngleConversions();
}

void TCalculator::CheckConstantName(const std::string& Name) const {
  if (Name.empty()) throw EUsageError("a constant needs a name");
  if (!std::all_of(Name.begin(), Name.end(), CanStandInName))
    throw EUsageError("\"" + Name +
                      "\" cannot name a constant: a name has no digits, blanks, control "
                      "characters, \".\", \",\" or brackets");
  if (FEngine.IndexOfOperator(Name) >= 0)
    throw EUsageError("\"" + Name + "\" is already the name of an operator");
  if (FEngine.IndexOfConstant(Name) >= 0)
    throw EUsageError("\"" + Name + "\" is already the name of a constant");
}

void TCalculator::DefineConstant(const std::string& Name, const std::string& ValueTerm) {
  CheckConstantName(Name);
  try {
    FEngine.AddConstant(Name, Compute(ValueTerm).Value);
  } catch (const ENorvexException& Error) {
    throw EUsageError("cannot compute the value of the constant \"" + Name + "\"",
                      ErrorReport(ValueTerm, Error));
  }
}

bool TCalculator::EvaluateTerm(const std::string& Term, std::ostream& Out, std::ostream& Err) {
  try {
    const TOutcome Outcome = Compute(Term);
    Out << Outcome.Normalised << " = " << FormatNumber(Outcome.Value) << '\n';
    return true;
  } catch (const ENorvexException& Error) {
    Out.flush();  // keeps results and errors in order where both reach one terminal or file
    Err << ErrorReport(Term, Error);
    return false;
  }
}

TCalculator::TOutcome TCalculator::Compute(const std::string& Term) {
  try {
    TNorvexNode* Tree = FEngine.Parse(Term);
    TOutcome Outcome;
    Outcome.Value = FEngine.Evaluate(Tree);
    Outcome.Normalised = FEngine.TermToText(Tree);
    FEngine.FreeLastTree();
    return Outcome;
  } catch (const ENorvexException&) {
    FEngine.FreeLastTree();  // the tree of a failed evaluation; after a failed parse there is none
    throw;
  }
}

void TCalculator::PrintRegistry(std::ostream& Out) const {
  std::size_t Width = 0;
  for (std::int32_t I = 0; I < FEngine.OperatorCount(); ++I)
    Width = std::max(Width, CharacterCount(FEngine.Operator(I).Name));
  for (std::int32_t I = 0; I < FEngine.ConstantCount(); ++I)
    Width = std::max(Width, CharacterCount(FEngine.Constant(I).Name));

  Out << "operators (name, priority, form):\n";
  for (std::int32_t I = 0; I < FEngine.OperatorCount(); ++I) {
    const TNorvexOperator& Op = FEngine.Operator(I);
    Out << "  " << Padded(Op.Name, Width) << std::setw(6) << static_cast<int>(Op.Priority) << "  "
        << OperandForm(Op) << '\n';
  }
  Out << "constants (name, value):\n";
  for (std::int32_t I = 0; I < FEngine.ConstantCount(); ++I) {
    const TNorvexConstant& Constant = FEngine.Constant(I);
    Out << "  " << Padded(Constant.Name, Width) << "  " << FormatNumber(Constant.Value) << '\n';
  }
}

}  // namespace norvex::cli
