// The parsing algorithm step by step, exactly as written down, with nothing but the public
// interface of the engine: slow, and the reference the engine's own parser must agree with.
#include "support/literal_parser.h"

#include <vector>

#include "number_format.h"

namespace norvex::testing {

namespace {

struct TRange {  // the characters [Begin, End) of the term
  std::int32_t Begin;
  std::int32_t End;
  std::int32_t Length() const { return End - Begin; }
  bool Empty() const { return Begin >= End; }
};

struct TToken {  // the characters [Start, End] of the term
  std::int32_t Start = -1;
  std::int32_t End = -1;
};

struct TLevel {  // a text waiting to become the subtree of Node
  TNorvexNode* Node;
  TRange Text;
};

bool IsOperatorChar(char C) {
  return !((C >= '0' && C <= '9') || C == ' ' || C == '.' || C == ',');
}

bool IsBlankOrControl(char C) { return static_cast<unsigned char>(C) <= 32; }

TNorvexNode* NewEmptyLeaf() { return new TNorvexNode{}; }

}  // namespace

class TLiteralParser {
 public:
  TLiteralParser(TNorvex& Engine, std::string_view Term) : FEngine(Engine), FTerm(Term) {}

  // The whole tree, or the first fault raised with every node of the term released.
  TNorvexNode* BuildTree() {
    TNorvexNode* Root = NewEmptyLeaf();
    try {
      CheckBrackets();
      FPending.push_back({Root, {0, static_cast<std::int32_t>(FTerm.size())}});
      while (!FPending.empty()) {
        const TLevel Level = FPending.back();
        FPending.pop_back();
        SplitTerm(Level);
      }
    } catch (...) {
      FEngine.FreeTree(Root);
      throw;
    }
    return Root;
  }

 private:
  std::string_view Slice(std::int32_t First, std::int32_t Last) const {  // [First, Last]
    return FTerm.substr(First, Last - First + 1);
  }

  bool IsRegistered(std::string_view Name) const {
    const std::string Text(Name);
    return FEngine.IndexOfOperator(Text) >= 0 || FEngine.IndexOfConstant(Text) >= 0;
  }

  [[noreturn]] void Raise(std::uint8_t Code, std::int32_t Index, std::int32_t Length) {
    FEngine.SetError(Code);
    FEngine.SetErrorPosition(Index + 1);
    FEngine.SetErrorLength(Length);
    throw ENorvexException(Code, Index + 1, Length, FEngine.ErrorMsg());
  }

  // Every ")" must close an earlier "(" and every "(" must be closed.
  void CheckBrackets() {
    std::int64_t Depth = 0;
    for (std::size_t I = 0; I < FTerm.size(); ++I) {
      if (FTerm[I] == '(') ++Depth;
      if (FTerm[I] == ')' && --Depth < 0) Raise(kErrorBracketNotOpened, I, 1);
    }
    if (Depth != 0) Raise(kErrorClosingBracketExpected, FTerm.size(), 0);
  }

  // Drops leading blanks and every trailing character up to code 32.
  void StripBlanks(TRange& Text) const {
    while (!Text.Empty() && FTerm[Text.Begin] == ' ') ++Text.Begin;
    while (!Text.Empty() && IsBlankOrControl(FTerm[Text.End - 1])) --Text.End;
  }

  std::int32_t CountLeadingBlanks(TRange Text) const {
    std::int32_t Count = 0;
    while (Text.Begin + Count < Text.End && FTerm[Text.Begin + Count] == ' ') ++Count;
    return Count;
  }

  // The length of an operand without the characters up to code 32 at either end.
  std::int32_t TrimmedLength(TRange Text) const {
    while (!Text.Empty() && IsBlankOrControl(FTerm[Text.Begin])) ++Text.Begin;
    while (!Text.Empty() && IsBlankOrControl(FTerm[Text.End - 1])) --Text.End;
    return Text.Length();
  }

  // The rightmost run of operator characters at bracket depth 0 (counted from the scan's start)
  // among the first Count characters of Text, cut to its longest registered suffix when the
  // whole run is not registered.
  bool FindToken(TRange Text, std::int32_t Count, TToken& Token) const {
    Token = {};
    std::int32_t Depth = 0;
    std::int32_t Suffix = -1;
    for (std::int32_t I = Text.Begin + Count - 1; I >= Text.Begin; --I) {
      if (Token.End != -1 && IsRegistered(Slice(I + 1, Token.End))) Suffix = I + 1;
      const char C = FTerm[I];
      if (C == ')') {
        if (Token.End != -1) {
          Token.Start = I + 1;
          break;
        }
        ++Depth;
      } else if (C == '(') {
        --Depth;
      } else if (IsOperatorChar(C) && Depth == 0) {
        if (Token.End == -1) Token.End = I;
      } else if (Token.End != -1) {
        Token.Start = I + 1;
        break;
      }
    }
    if (Token.Start == -1 && Token.End != -1) Token.Start = Text.Begin;
    if (Token.Start != -1 && !IsRegistered(Slice(Token.Start, Token.End)) && Suffix != -1 &&
        IsRegistered(Slice(Suffix, Token.End)))
      Token.Start = Suffix;
    return Token.Start != -1;
  }

  bool HasToken(TRange Text) const {
    TToken Token;
    return FindToken(Text, Text.Length(), Token);
  }

  // Outer brackets go only while no token stands outside them: (1)+(2) keeps its brackets.
  void StripOuterBrackets(TRange& Text) const {
    while (!HasToken(Text) && !Text.Empty() && FTerm[Text.Begin] == '(' &&
           FTerm[Text.End - 1] == ')') {
      ++Text.Begin;
      --Text.End;
      StripBlanks(Text);
    }
  }

  // The leftmost operator of the lowest priority; constants are skipped, unknown names raise.
  const TNorvexOperator* ChooseOperator(TRange Text, TToken& Chosen) {
    const TNorvexOperator* Choice = nullptr;
    TToken Token;
    for (std::int32_t Count = Text.Length(); Count > 0 && FindToken(Text, Count, Token);
         Count = Token.Start - Text.Begin) {
      const std::string_view Name = Slice(Token.Start, Token.End);
      if (FEngine.IndexOfConstant(std::string(Name)) >= 0) continue;
      const std::int32_t Index = FEngine.IndexOfOperator(std::string(Name));
      if (Index < 0) Raise(kErrorUnknownIdentifier, Token.Start, Name.size());
      const TNorvexOperator* Candidate = &FEngine.Operator(Index);
      if (!Choice || Candidate->Priority <= Choice->Priority) {
        Choice = Candidate;
        Chosen = Token;
      }
    }
    return Choice;
  }

  void MakeLeaf(TNorvexNode& Node, TRange Text) {
    if (Text.Empty()) return;  // the empty leaf, as allocated
    Node.Present = 1;
    const std::string_view Name = FTerm.substr(Text.Begin, Text.Length());
    if (const std::int32_t Index = FEngine.IndexOfConstant(std::string(Name)); Index >= 0) {
      Node.Constant = const_cast<TNorvexConstant*>(&FEngine.Constant(Index));
      return;
    }
    if (!numbers::ReadNumber(Name, Node.Value))
      Raise(kErrorInvalidArgument, Text.Begin, Text.Length());
  }

  // An operand the operator does not take is accepted only when it holds a name of its own.
  void CheckUnexpected(const TNorvexOperator& Op, TRange Left, TRange Right) {
    if (TrimmedLength(Left) > 0 && !(Op.Args & kLeftSide) && !HasToken(Left))
      Raise(kErrorUnexpectedArgument, Left.Begin, TrimmedLength(Left));
    if (TrimmedLength(Right) > 0 && !(Op.Args & kRightSide) && !HasToken(Right))
      Raise(kErrorUnexpectedArgument, Right.Begin + CountLeadingBlanks(Right),
            TrimmedLength(Right));
  }

  void MakeOperator(TNorvexNode& Node, const TNorvexOperator& Op, TToken Token, TRange Text) {
    const TRange Left{Text.Begin, Token.Start};
    const TRange Right{Token.End + 1, Text.End};
    CheckUnexpected(Op, Left, Right);
    Node.Kind = 1;
    Node.Left = NewEmptyLeaf();
    Node.Right = NewEmptyLeaf();
    Node.Op = const_cast<TNorvexOperator*>(&Op);
    Node.Present = 1;
    Node.Value = -1;
    Node.OpPos = Token.Start + 1;
    Node.LeftPos = Left.Begin + 1;
    Node.LeftLen = TrimmedLength(Left);
    Node.RightPos = Right.Begin + CountLeadingBlanks(Right) + 1;
    Node.RightLen = TrimmedLength(Right);
    // The left operand is finished before the right one starts.
    FPending.push_back({Node.Right, Right});
    FPending.push_back({Node.Left, Left});
  }

  void SplitTerm(TLevel Level) {
    TRange Text = Level.Text;
    StripBlanks(Text);
    StripOuterBrackets(Text);
    TToken Token;
    if (const TNorvexOperator* Op = ChooseOperator(Text, Token))
      MakeOperator(*Level.Node, *Op, Token, Text);
    else
      MakeLeaf(*Level.Node, Text);
  }

  TNorvex& FEngine;
  std::string_view FTerm;
  std::vector<TLevel> FPending;
};

TNorvexNode* LiteralParse(TNorvex& Engine, const std::string& Term) {
  Engine.SetError(kErrorNone);
  Engine.SetErrorPosition(-1);
  return TLiteralParser(Engine, Term).BuildTree();
}

}  // namespace norvex::testing
