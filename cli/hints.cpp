#include "hints.h"

#include <algorithm>

namespace norvex::cli {

namespace {

bool IsSign(char C) { return C == '+' || C == '-'; }

std::size_t SkipBlanks(std::string_view Text, std::size_t At) {
  while (At < Text.size() && Text[At] == ' ') ++At;
  return At;
}

std::string_view WithoutBlanksAround(std::string_view Text) {
  Text.remove_prefix(SkipBlanks(Text, 0));
  while (!Text.empty() && Text.back() == ' ') Text.remove_suffix(1);
  return Text;
}

// The sign after the operator of Node, or npos when blanks and then no sign follow it.
std::size_t SignAfterOperator(std::string_view Term, const TNorvexNode& Node) {
  const std::size_t At =
      SkipBlanks(Term, static_cast<std::size_t>(Node.OpPos) - 1 + Node.Op->Name.size());
  return At < Term.size() && IsSign(Term[At]) ? At : std::string_view::npos;
}

// The ")" that closes the bracket around the text from Start on, or the end of the term.
std::size_t EndOfBracketLevel(std::string_view Term, std::size_t Start) {
  int Depth = 0;
  for (std::size_t I = Start; I < Term.size(); ++I) {
    if (Term[I] == '(') ++Depth;
    if (Term[I] == ')' && Depth-- == 0) return I;
  }
  return Term.size();
}

// Whether Text is one pair of brackets around all the rest.
bool IsBracketed(std::string_view Text) {
  if (Text.size() < 2 || Text.front() != '(' || Text.back() != ')') return false;
  return EndOfBracketLevel(Text, 1) == Text.size() - 1;
}

// How much of Text the operand at its start takes: up to the first operator outside brackets
// that binds more loosely than Priority, which the engine splits at before it. That operator is
// found down the left side of the tree of Text, where the loosest operators stand.
std::size_t OperandLength(TNorvex& Engine, const std::string& Text, std::int8_t Priority) {
  const TNorvexTree Tree = Engine.ParseOwned(Text);
  std::size_t Length = Text.size();
  std::string_view Part = WithoutBlanksAround(Text);  // the text of Node
  for (const TNorvexNode* Node = Tree.get();
       Node->Kind == kOperatorNode && Node->Op->Priority < Priority && !IsBracketed(Part);
       Node = Node->Left) {
    Length = static_cast<std::size_t>(Node->OpPos) - 1;
    Part = WithoutBlanksAround(std::string_view(Text).substr(
        static_cast<std::size_t>(Node->LeftPos) - 1, static_cast<std::size_t>(Node->LeftLen)));
  }
  while (Length > 0 && Text[Length - 1] == ' ') --Length;
  return Length;
}

// The end of the operand that the sign at Sign starts, with any further signs after it.
std::size_t SignedOperandEnd(TNorvex& Engine, const std::string& Term, std::size_t Sign,
                             std::int8_t Priority) {
  std::size_t Start = Sign + 1;
  while (Start < Term.size() && (Term[Start] == ' ' || IsSign(Term[Start]))) ++Start;
  const std::string Rest = Term.substr(Start, EndOfBracketLevel(Term, Start) - Start);
  return Start + OperandLength(Engine, Rest, Priority);
}

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

}  // namespace

std::vector<TSignGap> SignGaps(std::string_view Term, const TNorvexNode* Tree) {
  std::vector<TSignGap> Gaps;
  // A stack of its own: the tree of a long term is far deeper than the call stack allows.
  std::vector<const TNorvexNode*> Pending{Tree};
  while (!Pending.empty()) {
    const TNorvexNode* const Node = Pending.back();
    Pending.pop_back();
    if (Node->Kind != kOperatorNode) continue;
    if ((Node->Op->Args & kRightSide) && Node->RightLen == 0) {
      const std::size_t Sign = SignAfterOperator(Term, *Node);
      if (Sign != std::string_view::npos) Gaps.push_back({Node->OpPos, Sign, Node->Op->Priority});
    }
    Pending.push_back(Node->Left);
    Pending.push_back(Node->Right);
  }
  std::sort(Gaps.begin(), Gaps.end(),
            [](const TSignGap& A, const TSignGap& B) { return A.Sign < B.Sign; });
  return Gaps;
}

bool ComesFromAGap(const ENorvexException& Error, const std::vector<TSignGap>& Gaps) {
  return Error.ErrorCode == kErrorMissingArgument &&
         std::any_of(Gaps.begin(), Gaps.end(),
                     [&](const TSignGap& Gap) { return Gap.OperatorPos == Error.ErrorPos; });
}

std::string BracketSignedOperands(TNorvex& Engine, std::string Term,
                                  const std::vector<TSignGap>& Gaps) {
  // From the last gap to the first: brackets put in leave the places of earlier signs as they
  // are, and an earlier operand takes in the brackets of later ones.
  for (auto Gap = Gaps.rbegin(); Gap != Gaps.rend(); ++Gap) {
    Term.insert(SignedOperandEnd(Engine, Term, Gap->Sign, Gap->Priority), ")");
    Term.insert(Gap->Sign, "(");
  }
  return Term;
}

std::string SeparatorHint(std::string_view Term, const ENorvexException& Error) {
  if (Error.ErrorCode != kErrorInvalidArgument || Error.ErrorPos < 1 || Error.ErrorLen < 2)
    return "";
  const auto Start = static_cast<std::size_t>(Error.ErrorPos) - 1;
  const auto Length = static_cast<std::size_t>(Error.ErrorLen);
  if (Start + Length > Term.size()) return "";
  std::string Number(Term.substr(Start, Length));
  const char Used = DecimalSeparator();
  const char Other = Used == '.' ? ',' : '.';
  const bool DigitsAndOther =
      std::all_of(Number.begin(), Number.end(), [&](char C) { return IsDigit(C) || C == Other; });
  if (!DigitsAndOther || std::count(Number.begin(), Number.end(), Other) != 1) return "";
  std::replace(Number.begin(), Number.end(), Other, Used);
  return "the decimal separator is \"" + std::string(1, Used) + "\" here; write " + Number +
         " or use --decimal-separator " + Other;
}

}  // namespace norvex::cli
