// The parser: term text to tree. There is no grammar: each level finds the names that stand
// outside brackets by scanning its text from right to left, splits at the leftmost of the
// loosest-binding operators and goes on with both sides.
//
// Done literally, every level scans its whole text again, which is quadratic. Three facts make it
// n log n with the very same result:
// - An operand's scan is the part of its parent's scan on that side of the operator: the scan
//   restarts at depth 0 after every token, and both operands begin or end where such a restart
//   does. So a level scans afresh only after it has stripped a pair of outer brackets.
// - Inside a pair of brackets that belong together the text is balanced, so the scan can jump
//   from a ")" to its "(": nothing between them can start a token.
// - The split operator of a run of tokens is a range minimum of (priority, position).
// Texts are ranges of the caller's term, and levels wait on a heap stack, not the call stack.
#include <algorithm>
#include <limits>
#include <vector>

#include "fp_environment.h"
#include "name_index.h"
#include "norvex.h"
#include "number_format.h"
#include "operator_record.h"

namespace norvex {

namespace {

struct TRange {  // the characters [Begin, End) of the term
  std::int32_t Begin;
  std::int32_t End;
  std::int32_t Length() const { return End - Begin; }
  bool Empty() const { return Begin >= End; }
};

// Constants are names too, but a text is never split at one.
constexpr std::int16_t kConstantKey = std::numeric_limits<std::int16_t>::max();

struct TToken {  // the characters [Start, End] of the term
  std::int32_t Start;
  std::int32_t End;
  std::int16_t Key;    // the operator's priority, or kConstantKey
  std::int32_t Index;  // the operator's or the constant's registry index
};

// The tokens of a text, in term order: a stretch of one scan's tokens.
struct TSlice {
  std::int32_t Scan = -1;  // -1: the text has not been scanned
  std::int32_t First = 0;
  std::int32_t Last = 0;  // one past the last token
  bool Empty() const { return First >= Last; }
};

struct TLevel {  // a text waiting to become the subtree of Node
  TNorvexNode* Node;
  TRange Text;
  TSlice Tokens;
  bool Balanced;  // every bracket of the text has its partner inside the text
};

bool IsOperatorChar(char C) {
  return !((C >= '0' && C <= '9') || C == ' ' || C == '.' || C == ',');
}

bool IsBracket(char C) { return C == '(' || C == ')'; }

bool IsBlankOrControl(char C) { return static_cast<unsigned char>(C) <= 32; }

TNorvexNode* NewEmptyLeaf() { return new TNorvexNode{}; }

}  // namespace

class TParser {
 public:
  TParser(TNorvex& Engine, std::string_view Term) : FEngine(Engine), FTerm(Term) {}

  // The whole tree, or the first fault raised with every node of the term released.
  TNorvexNode* BuildTree() {
    TNorvexNode* Root = NewEmptyLeaf();
    try {
      CheckBrackets();
      ReserveScratch();
      FPending.push_back({Root, {0, static_cast<std::int32_t>(FTerm.size())}, {}, true});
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
  // A scan's tokens and, over them, a tree of range minima of (Key, position).
  struct TScan {
    std::int32_t FirstToken;
    std::int32_t Count;
    std::int32_t FirstNode;
  };

  std::string_view Slice(std::int32_t First, std::int32_t Last) const {  // [First, Last]
    return FTerm.substr(First, Last - First + 1);
  }

  [[noreturn]] void Raise(std::uint8_t Code, std::int32_t Index, std::int32_t Length) {
    FEngine.Raise(Code, Index + 1, Length);
  }

  // Every ")" must close an earlier "(" and every "(" must be closed; then every bracket knows
  // its partner.
  void CheckBrackets() {
    std::vector<std::int32_t> Open;
    FPartner.assign(FTerm.size(), -1);
    for (std::int32_t I = 0; I < static_cast<std::int32_t>(FTerm.size()); ++I) {
      if (FTerm[I] == '(') Open.push_back(I);
      if (FTerm[I] != ')') continue;
      if (Open.empty()) Raise(kErrorBracketNotOpened, I, 1);
      FPartner[I] = Open.back();
      FPartner[Open.back()] = I;
      Open.pop_back();
    }
    if (!Open.empty()) Raise(kErrorClosingBracketExpected, FTerm.size(), 0);
  }

  // Every token is an operator character or starts with one, and a balanced text is scanned
  // once, so these sizes usually last the whole parse. Growing a buffer would free the one
  // before it while the heap is still empty of nodes, and the C library may then hand that empty
  // heap back to the system, only to fault it in again page by page for the nodes.
  void ReserveScratch() {
    const auto Count = std::count_if(FTerm.begin(), FTerm.end(), IsOperatorChar);
    const auto Brackets = std::count(FTerm.begin(), FTerm.end(), '(');
    FTokens.reserve(Count);
    FNameEndings.reserve(Count);
    FMinima.reserve(2 * Count);
    FScans.reserve(Brackets + 1);
  }

  // Drops leading blanks and every trailing character up to code 32; true when that took an
  // operator character (a control character) off the end.
  bool StripBlanks(TRange& Text) const {
    bool TookControl = false;
    while (!Text.Empty() && FTerm[Text.Begin] == ' ') ++Text.Begin;
    while (!Text.Empty() && IsBlankOrControl(FTerm[Text.End - 1])) {
      TookControl |= FTerm[Text.End - 1] != ' ';
      --Text.End;
    }
    return TookControl;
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

  // Reads the run [RunStart, End] for the names that end in it, for TokenStart.
  void ReadRun(std::int32_t RunStart, std::int32_t End) {
    FEngine.FNames->LongestNamesEnding(Slice(RunStart, End), FNameEndings);
  }

  // The start of the token that ends at End of the run beginning at RunStart, which ReadRun read:
  // the whole run when it is registered, else its longest registered suffix, else the whole run,
  // unknown.
  std::int32_t TokenStart(std::int32_t RunStart, std::int32_t End) const {
    const std::int32_t Length = FNameEndings[End - RunStart];
    return Length > 0 ? End - Length + 1 : RunStart;
  }

  // One step of the scan of a text that may hold brackets without their partners: the rightmost
  // run among its first Count characters at depth 0 counted from there, where a "(" never ends
  // a run, so that a run is some "(" and then other operator characters. False when there is
  // none.
  bool FindRun(TRange Text, std::int32_t Count, std::int32_t& RunStart, std::int32_t& End) const {
    std::int32_t Depth = 0;
    RunStart = -1;
    End = -1;
    for (std::int32_t I = Text.Begin + Count - 1; I >= Text.Begin && RunStart == -1; --I) {
      const char C = FTerm[I];
      if (C == ')') {
        if (End != -1) RunStart = I + 1;
        ++Depth;
      } else if (C == '(') {
        --Depth;
      } else if (IsOperatorChar(C) && Depth == 0) {
        if (End == -1) End = I;
      } else if (End != -1) {
        RunStart = I + 1;
      }
    }
    if (End == -1) return false;
    if (RunStart == -1) RunStart = Text.Begin;
    return true;
  }

  // The tokens of the run [RunStart, End] from the right: a run whose whole is not registered
  // yields its registered suffixes one by one. A scan from the character before a token finds
  // the same run again, so the run is read once, unless that character is a "(" at its start,
  // from which a scan goes on differently. Returns the start of the last token added.
  std::int32_t AddTokensOfRun(std::int32_t RunStart, std::int32_t End) {
    ReadRun(RunStart, End);
    for (;;) {
      const std::int32_t Start = TokenStart(RunStart, End);
      AddToken(Start, End);
      if (Start == RunStart || FTerm[Start - 1] == '(') return Start;
      End = Start - 1;
    }
  }

  // The token [Start, End] as a constant or an operator; an unknown name is the level's fault.
  void AddToken(std::int32_t Start, std::int32_t End) {
    const std::string_view Name = Slice(Start, End);
    if (const std::int32_t Constant = FEngine.FindConstant(Name); Constant >= 0) {
      FTokens.push_back({Start, End, kConstantKey, Constant});
      return;
    }
    const std::int32_t Index = FEngine.FindOperator(Name);
    if (Index < 0) Raise(kErrorUnknownIdentifier, Start, Name.size());
    FTokens.push_back({Start, End, FEngine.FOperators[Index]->Priority, Index});
  }

  // The tokens of a balanced text from the right, jumping over bracketed parts.
  void ScanBalanced(TRange Text) {
    for (std::int32_t I = Text.End - 1; I >= Text.Begin;) {
      if (FTerm[I] == ')') {
        I = FPartner[I] - 1;
        continue;
      }
      if (!IsOperatorChar(FTerm[I])) {
        --I;
        continue;
      }
      std::int32_t RunStart = I;
      while (RunStart > Text.Begin && IsOperatorChar(FTerm[RunStart - 1]) &&
             !IsBracket(FTerm[RunStart - 1]))
        --RunStart;
      AddTokensOfRun(RunStart, I);
      I = RunStart - 1;
    }
  }

  // The tokens of a text whose brackets may lack partners, the slow way.
  void ScanUnbalanced(TRange Text) {
    std::int32_t RunStart = 0, End = 0;
    for (std::int32_t Count = Text.Length(); Count > 0 && FindRun(Text, Count, RunStart, End);)
      Count = AddTokensOfRun(RunStart, End) - Text.Begin;
  }

  std::int32_t Better(std::int32_t A, std::int32_t B) const {
    if (A < 0) return B;
    if (B < 0) return A;
    const TToken &TA = FTokens[A], &TB = FTokens[B];
    return (TB.Key < TA.Key || (TB.Key == TA.Key && TB.Start < TA.Start)) ? B : A;
  }

  // Scans a text and indexes its tokens for range minima.
  TSlice Scan(TRange Text, bool Balanced) {
    const std::int32_t First = static_cast<std::int32_t>(FTokens.size());
    Balanced ? ScanBalanced(Text) : ScanUnbalanced(Text);
    std::reverse(FTokens.begin() + First, FTokens.end());
    const std::int32_t Count = static_cast<std::int32_t>(FTokens.size()) - First;
    const TScan New{First, Count, static_cast<std::int32_t>(FMinima.size())};
    FMinima.resize(FMinima.size() + 2 * Count, -1);
    std::int32_t* Node = FMinima.data() + New.FirstNode;
    for (std::int32_t I = 0; I < Count; ++I) Node[Count + I] = First + I;
    for (std::int32_t I = Count - 1; I >= 1; --I) Node[I] = Better(Node[2 * I], Node[2 * I + 1]);
    FScans.push_back(New);
    return {static_cast<std::int32_t>(FScans.size()) - 1, First, First + Count};
  }

  // The leftmost token of the lowest key in the slice.
  std::int32_t Loosest(TSlice Tokens) const {
    const TScan& In = FScans[Tokens.Scan];
    const std::int32_t* Node = FMinima.data() + In.FirstNode;
    std::int32_t Best = -1;
    std::int32_t Low = Tokens.First - In.FirstToken + In.Count;
    std::int32_t High = Tokens.Last - In.FirstToken + In.Count;
    for (; Low < High; Low /= 2, High /= 2) {
      if (Low & 1) Best = Better(Best, Node[Low++]);
      if (High & 1) Best = Better(Best, Node[--High]);
    }
    return Best;
  }

  // Outer brackets go only while no token stands outside them: (1)+(2) keeps its brackets.
  void StripOuterBrackets(TLevel& Level) {
    while (Level.Tokens.Empty() && !Level.Text.Empty() && FTerm[Level.Text.Begin] == '(' &&
           FTerm[Level.Text.End - 1] == ')') {
      Level.Balanced = FPartner[Level.Text.Begin] == Level.Text.End - 1;
      ++Level.Text.Begin;
      --Level.Text.End;
      StripBlanks(Level.Text);
      Level.Tokens = Scan(Level.Text, Level.Balanced);
    }
  }

  void MakeLeaf(TNorvexNode& Node, TRange Text) {
    if (Text.Empty()) return;  // the empty leaf, as allocated
    Node.Present = 1;
    const std::string_view Name = FTerm.substr(Text.Begin, Text.Length());
    if (const std::int32_t Index = FEngine.FindConstant(Name); Index >= 0) {
      Node.Constant = FEngine.FConstants[Index].get();
      return;
    }
    if (!numbers::ReadNumber(Name, Node.Value))
      Raise(kErrorInvalidArgument, Text.Begin, Text.Length());
  }

  // An operand the operator does not take is accepted only when it holds a name of its own.
  void CheckUnexpected(const TNorvexOperator& Op, const TLevel& Left, const TLevel& Right) {
    if (TrimmedLength(Left.Text) > 0 && !(Op.Args & kLeftSide) && Left.Tokens.Empty())
      Raise(kErrorUnexpectedArgument, Left.Text.Begin, TrimmedLength(Left.Text));
    if (TrimmedLength(Right.Text) > 0 && !(Op.Args & kRightSide) && Right.Tokens.Empty())
      Raise(kErrorUnexpectedArgument, Right.Text.Begin + CountLeadingBlanks(Right.Text),
            TrimmedLength(Right.Text));
  }

  void MakeOperator(const TLevel& Level, std::int32_t Split) {
    const TToken& Token = FTokens[Split];
    const TNorvexOperator& Op = *FEngine.FOperators[Token.Index];
    TLevel Left{nullptr, {Level.Text.Begin, Token.Start}, Level.Tokens, Level.Balanced};
    TLevel Right{nullptr, {Token.End + 1, Level.Text.End}, Level.Tokens, Level.Balanced};
    Left.Tokens.Last = Split;
    Right.Tokens.First = Split + 1;
    CheckUnexpected(Op, Left, Right);
    TNorvexNode& Node = *Level.Node;
    Node.Kind = kOperatorNode;
    Node.Left = Left.Node = NewEmptyLeaf();
    Node.Right = Right.Node = NewEmptyLeaf();
    Node.Op = const_cast<TNorvexOperator*>(&Op);
    Node.Present = 1;
    Node.Value = -1;
    Node.OpPos = Token.Start + 1;
    Node.LeftPos = Left.Text.Begin + 1;
    Node.LeftLen = TrimmedLength(Left.Text);
    Node.RightPos = Right.Text.Begin + CountLeadingBlanks(Right.Text) + 1;
    Node.RightLen = TrimmedLength(Right.Text);
    // The left operand is finished before the right one starts.
    FPending.push_back(Right);
    FPending.push_back(Left);
  }

  void SplitTerm(TLevel Level) {
    // A control character taken off the end was part of a token of the parent's scan.
    if (StripBlanks(Level.Text) || Level.Tokens.Scan < 0)
      Level.Tokens = Scan(Level.Text, Level.Balanced);
    StripOuterBrackets(Level);
    const std::int32_t Split = Level.Tokens.Empty() ? -1 : Loosest(Level.Tokens);
    if (Split >= 0 && FTokens[Split].Key != kConstantKey)
      MakeOperator(Level, Split);
    else
      MakeLeaf(*Level.Node, Level.Text);
  }

  TNorvex& FEngine;
  std::string_view FTerm;
  std::vector<std::int32_t> FPartner;  // of each bracket
  std::vector<TToken> FTokens;
  std::vector<std::int32_t> FNameEndings;  // of the run read last, by its characters
  std::vector<TScan> FScans;
  std::vector<std::int32_t> FMinima;
  std::vector<TLevel> FPending;
};

// Parse without remembering the tree as the last one.
TNorvexNode* TNorvex::BuildTree(const std::string& Term) {
  SetError(kErrorNone);
  SetErrorPosition(-1);
  // Positions are 32-bit; a longer term could not have its faults placed.
  if (Term.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw std::length_error("term too long");
  const fpenv::TGuard Environment;  // numbers are read in the engine's own rounding
  return TParser(*this, Term).BuildTree();
}

TNorvexNode* TNorvex::Parse(const std::string& Term) {
  FLastTree = BuildTree(Term);
  return FLastTree;
}

TNorvexTree TNorvex::ParseOwned(const std::string& Term) {
  return TNorvexTree(BuildTree(Term), TNorvexTreeDeleter{this});
}

}  // namespace norvex
