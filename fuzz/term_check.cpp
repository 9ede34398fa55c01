/*
 * Puts one term through the engine's parser, evaluators and renderer, and returns the first broken
 * rule as text, or an empty string. FirstViolation compares the parse with that of a slow
 * reference, then walks the tree, evaluates it at fixed values of x and renders it. The checks
 * fail by throwing TViolation through Require, which FirstViolation catches, so trees sit in
 * guards that free them during unwinding. One engine, FEngine, serves every term given to a
 * checker, hence the closing test that it still handles a plain sum. Outcomes are comparable
 * because each single evaluation starts from the same seed and a freshly set x.
 */
#include "term_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "fp_state.h"
#include "support/application_callbacks.h"
#include "support/evaluators.h"
#include "support/literal_parser.h"
#include "support/long_names.h"
#include "support/odd_values.h"

namespace norvex::fuzz {

namespace {

// A broken invariant; it ends the check of one term.
struct TViolation {
  // Becomes the result of FirstViolation, so it must not be empty: an empty string there means
  // that the term passed.
  std::string What;
};

// What is an ordinary argument, so the message is built even when Holds is true; whatever a
// message reads must be valid in both cases.
void Require(bool Holds, const std::string& What) {
  if (!Holds) throw TViolation{What};
}

// The step-by-step reference parser re-scans every level, testing every stretch of a run, so its
// work grows up to the cube of the term's length; longer terms go to the engine's parser alone.
constexpr std::size_t kLongestReferenceTerm = 64;

// Each tree is evaluated at 0, at a fraction, at a negative number, beyond 2^63, where the
// trigonometric functions stop reducing their argument, and at values an application may write
// that no arithmetic makes: NaNs, a signalling one among them, and an infinity.
constexpr extended kValuesOfX[] = {0,
                                   0.5L,
                                   -3,
                                   1e19L,
                                   std::numeric_limits<extended>::quiet_NaN(),
                                   std::numeric_limits<extended>::signaling_NaN(),
                                   -std::numeric_limits<extended>::infinity()};

// "random" draws from one seed per process; the same seed before each evaluation makes two
// evaluations of one tree comparable.
constexpr std::uint32_t kSeed = 20240611;

// The texts a code 8 error may carry, apart from the escaped failure let through in
// RequireEvaluationError. They are compared byte for byte, so the encoding of the umlauts counts.
const char* const kFaultMessages[] = {"Ungültige Gleitkommaoperation",
                                      "Gleitkommadivision durch Null", "Gleitkommaüberlauf",
                                      "Division durch Null"};

// Indexed by error code. Entries 0 and 3 only keep the places: RequireParseError turns those codes
// away before it looks up a message. A new parser code needs an entry here and a place in the list
// there.
const char* const kParserMessages[] = {"",
                                       "unknown identifier",
                                       "invalid argument",
                                       "",
                                       "unexpected argument",
                                       "bracket not opened",
                                       "closing bracket excepted"};

// A copy by value, so that a state taken earlier can still be compared after later calls have
// overwritten the engine's own.
struct TErrorState {
  std::uint8_t Code;
  std::int32_t Pos;
  std::int32_t Len;
  std::string Msg;
  bool operator==(const TErrorState&) const = default;
};

TErrorState StateOf(const TNorvex& Engine) {
  return {Engine.ErrorCode(), Engine.ErrorPos(), Engine.ErrorLen(), Engine.ErrorMsg()};
}

// Brings an exception into the same form as the engine's record, so that one == covers code,
// position, length and message.
TErrorState StateOf(const ENorvexException& Error) {
  return {Error.ErrorCode, Error.ErrorPos, Error.ErrorLen, Error.ErrorMsg};
}

std::string Describe(const TErrorState& Error) {
  return "error " + std::to_string(Error.Code) + " at " + std::to_string(Error.Pos) + " length " +
         std::to_string(Error.Len) + " \"" + Error.Msg + "\"";
}

bool IsOneOf(int Value, std::initializer_list<int> Allowed) {
  for (const int Each : Allowed)
    if (Value == Each) return true;
  return false;
}

// The stretch lies inside the term; an empty one may sit just past its end.
bool Inside(std::int64_t Pos, std::int64_t Len, std::size_t TermLength) {
  // Signed 64-bit arithmetic keeps the sums from wrapping. In a term of 3 characters, position 4
  // with length 0 passes, as 4 + 0 - 1 = 3; position 4 with length 1 ends at 4 and fails.
  const auto Length = static_cast<std::int64_t>(TermLength);
  return Len >= 0 && Pos >= 1 && Pos <= Length + 1 && Pos + Len - 1 <= Length;
}

// Positions count from 1, substr from 0. Inside must have accepted the stretch first: position 0
// would become a huge offset, for which substr throws std::out_of_range.
std::string Stretch(const std::string& Term, std::int32_t Pos, std::int32_t Len) {
  return Term.substr(Pos - 1, Len);
}

void RequireInside(const TErrorState& Error, const std::string& Term, const std::string& After) {
  // Code 0 is what a successful Parse leaves, so a failure carrying it could not be told from
  // success.
  Require(Error.Code != 0, "error code 0" + After);
  Require(Inside(Error.Pos, Error.Len, Term.size()),
          Describe(Error) + " marks a stretch outside the term" + After);
}

// An exception carries exactly what the engine recorded.
void RequireRecorded(const TNorvex& Engine, const ENorvexException& Error, const std::string& Term,
                     const std::string& After) {
  // Comes first because the callers go on to cut the marked stretch out of the term.
  RequireInside(StateOf(Error), Term, After);
  Require(StateOf(Engine) == StateOf(Error), "the exception carries " + Describe(StateOf(Error)) +
                                                 " but the engine recorded " +
                                                 Describe(StateOf(Engine)) + After);
  Require(*Error.what() == '\0', "the exception's base message is not empty" + After);
}

// Needs RequireRecorded to have run on the same error: that proves the stretch lies inside the
// term, which the indexing below relies on. The list of codes is tested before the message lookup,
// since it also keeps the index within kParserMessages.
void RequireParseError(const TNorvex& Engine, const TErrorState& Error, const std::string& Term) {
  const std::string After = " after a failed Parse: " + Describe(Error);
  Require(IsOneOf(Error.Code, {1, 2, 4, 5, 6}), "a code the parser never raises" + After);
  Require(Error.Msg == kParserMessages[Error.Code], "not the standard message" + After);
  switch (Error.Code) {
    case 1:
      Require(Error.Len > 0 && Engine.IndexOfOperator(Stretch(Term, Error.Pos, Error.Len)) < 0 &&
                  Engine.IndexOfConstant(Stretch(Term, Error.Pos, Error.Len)) < 0,
              "the unknown identifier is empty or registered" + After);
      break;
    // The length is tested first: with length 1, a stretch inside the term has Pos no greater than
    // the term's length, so the index meets a real character.
    case 5: Require(Error.Len == 1 && Term[Error.Pos - 1] == ')', "no ')' marked" + After); break;
    case 6:
      // For a term of 4 characters this means position 5 and length 0, the empty stretch that
      // Inside allows just past the end.
      Require(Error.Pos == static_cast<std::int64_t>(Term.size()) + 1 && Error.Len == 0,
              "not placed after the term" + After);
      break;
    default: Require(Error.Len > 0, "an empty stretch marked" + After);
  }
}

void RequireEvaluationError(const TNorvex& Engine, const TErrorState& Error,
                            const std::string& Term, const std::string& After) {
  RequireInside(Error, Term, After);
  Require(IsOneOf(Error.Code, {2, 3, 7, 8}), "a code no built-in operator raises" + After);
  // Comparing indexes instead of text accepts any spelling that the engine resolves to the same
  // operator. The test for a registered "escape" is needed because the usual vocabulary lacks it,
  // and two failed lookups could otherwise count as a match.
  if (Error.Code == 8 && Error.Msg.empty() && Error.Len > 0 &&
      Engine.IndexOfOperator("escape") >= 0 &&
      Engine.IndexOfOperator(Stretch(Term, Error.Pos, Error.Len)) ==
          Engine.IndexOfOperator("escape"))
    return;  // the inner failure that "escape" lets out, an ENorvexException, brings no message
  Require(!Error.Msg.empty(), "an empty message" + After);
  if (Error.Code == 8) {
    bool Known = false;
    for (const char* Message : kFaultMessages) Known |= Error.Msg == Message;
    Require(Known, "a fault with a message of no fault" + After);
  }
  // A missing operand and a fault point at the operator.
  if (Error.Code == 3 || Error.Code == 8)
    Require(Error.Len > 0 && Engine.IndexOfOperator(Stretch(Term, Error.Pos, Error.Len)) >= 0,
            "the operator is not marked" + After);
}

using testing::SameBits;

// Looks at one node without its children. Operators and constants are compared by address, which
// works because both parsers run on the same engine and so refer to the same records.
bool SameNode(const TNorvexNode& A, const TNorvexNode& B) {
  if (A.Kind != B.Kind || A.Present != B.Present || A.Constant != B.Constant) return false;
  if (A.Kind != kOperatorNode) return SameBits(A.Value, B.Value);
  return A.Op == B.Op && A.OpPos == B.OpPos && A.LeftPos == B.LeftPos && A.LeftLen == B.LeftLen &&
         A.RightPos == B.RightPos && A.RightLen == B.RightLen;
}

// Walks both trees with a stack of its own instead of recursion, so a deeply nested term cannot
// exhaust the call stack. Testing the kind of Left alone is enough, because SameNode has just
// shown both kinds to be equal.
bool SameTree(const TNorvexNode* A, const TNorvexNode* B) {
  std::vector<std::pair<const TNorvexNode*, const TNorvexNode*>> Pending{{A, B}};
  while (!Pending.empty()) {
    const auto [Left, Right] = Pending.back();
    Pending.pop_back();
    if (!SameNode(*Left, *Right)) return false;
    if (Left->Kind != kOperatorNode) continue;
    Pending.push_back({Left->Left, Right->Left});
    Pending.push_back({Left->Right, Right->Right});
  }
  return true;
}

// Frees a tree however its check ends.
class TTreeGuard {
 public:
  // Takes over the tree, which nothing else may free from then on. Tree may be null, as after a
  // failed parse, and is handed to FreeTree all the same. The engine is held by reference and must
  // outlive the guard.
  TTreeGuard(TNorvex& Engine, TNorvexNode* Tree) : FEngine(Engine), FTree(Tree) {}
  ~TTreeGuard() { FEngine.FreeTree(FTree); }
  TTreeGuard(const TTreeGuard&) = delete;
  TTreeGuard& operator=(const TTreeGuard&) = delete;

 private:
  TNorvex& FEngine;
  TNorvexNode* FTree;
};

// The callback "again" opens an inner term at nestings 0, 1 and 2 and returns its operand at 3. So
// "again 5" gives 8: the innermost call yields 1, the next 1 + 1 = 2, the next 1 + 2 = 3, and the
// outermost 5 + 3.
constexpr int kDeepestNesting = 3;

TTermCheck::TReentry& ReentryOf(void* Context) {
  return *static_cast<TTermCheck::TReentry*>(Context);
}

// An inner tree some 300 levels deep with "again" at its bottom, so that each nesting evaluates
// inside a deep node of the one around it.
const std::string& InnerTerm() {
  static const std::string kTerm = testing::Times(300, "0+") + "again 1";
  return kTerm;
}

// Counts one nesting, however the callback ends.
class TNesting {
 public:
  // Prefix ++ yields the counter itself, so the reference binds to Depth after it has been raised,
  // not to a temporary.
  explicit TNesting(int& Depth) : FDepth(++Depth) {}
  ~TNesting() { --FDepth; }
  TNesting(const TNesting&) = delete;
  TNesting& operator=(const TNesting&) = delete;

 private:
  int& FDepth;
};

extended Sum(TNorvexSides, std::uint8_t&, std::string&, extended Left, extended Right,
             TNorvexSides&) {
  return Left + Right;
}

// The right operand plus the value of the inner term. The inner Parse resets the error state, so
// the callback puts the outer one back, as a successful evaluation must leave it.
extended Again(void* Context, TNorvexSides, std::uint8_t& ErrorCode, std::string& ErrorMsg,
               extended, extended Right, TNorvexSides&) {
  TTermCheck::TReentry& Reentry = ReentryOf(Context);
  if (Reentry.Nesting >= kDeepestNesting) return Right;
  TNorvex& Engine = *Reentry.Engine;
  // Has to be taken before the inner Parse, which overwrites the state to be restored.
  const TErrorState Outer = StateOf(Engine);
  const TNesting Nesting(Reentry.Nesting);
  TNorvexNode* Tree = Engine.Parse(InnerTerm());
  const TTreeGuard Guard(Engine, Tree);
  extended Inner = 0;
  bool Computed = true;
  // Nesting has already been raised, so it is 1, 2 or 3 here: 1 and 3 go through TryEvaluate, 2
  // through Evaluate. One chain thus re-enters the engine by both ways.
  if (Reentry.Nesting % 2)
    Computed = Engine.TryEvaluate(Tree, Inner);
  else
    Inner = Engine.Evaluate(Tree);
  // Rendering puts blanks around a binary operator, as in "1 + 2" for "1+2", so the text of this
  // long sum must come out longer than its source.
  const bool Rendered = Engine.TermToText(Tree).size() > InnerTerm().size();
  Engine.SetError(Outer.Code);
  Engine.SetErrorMessage(Outer.Msg);
  Engine.SetErrorPosition(Outer.Pos);
  Engine.SetErrorLength(Outer.Len);
  if (Computed && Rendered) return Right + Inner;
  ErrorCode = kErrorInvalidArgument;
  ErrorMsg = "the inner term of again failed";
  return 0;
}

// An inner failure, of Parse for a positive operand and of Evaluate otherwise, left to escape.
extended Escape(void* Context, TNorvexSides, std::uint8_t&, std::string&, extended, extended Right,
                TNorvexSides&) {
  TNorvex& Engine = *ReentryOf(Context).Engine;
  // With "2*(3" Parse throws before there is a tree to guard; "1/0" parses, and the failure comes
  // from Evaluate while Guard holds the tree. A NaN operand is not greater than 0 and so takes the
  // second way.
  TNorvexNode* Tree = Engine.Parse(Right > 0 ? "2*(3" : "1/0");
  const TTreeGuard Guard(Engine, Tree);
  return Engine.Evaluate(Tree);
}

}  // namespace

// A tree, or the error that came instead.
struct TTermCheck::TParsed {
  // Not owned here: FirstViolation puts it under a TTreeGuard as soon as the parse returns.
  TNorvexNode* Tree = nullptr;
  std::optional<TErrorState> Error;
};

// What one evaluation left behind. After a failure Value is 0; after a success Error keeps its
// zero defaults, so an older error still recorded in the engine does not make two successes
// differ.
struct TTermCheck::TOutcome {
  bool Failed = false;
  extended Value = 0;
  TErrorState Error{};
  std::uint32_t SeedAfter = 0;
  extended XAfter = 0;  // a callback may have set it
  // SameBits replaces ==, which would call a NaN unequal to itself and 0 equal to -0. The seed is
  // included so that two evaluators must also agree on whether and how far "random" was drawn.
  bool operator==(const TOutcome& Other) const {
    return Failed == Other.Failed && SameBits(Value, Other.Value) && Error == Other.Error &&
           SeedAfter == Other.SeedAfter && SameBits(XAfter, Other.XAfter);
  }
};

TTermCheck::TTermCheck(TVocabulary Vocabulary) {
  FEngine.AddExtendedFunctions();
  FEngine.AddAngleConversions();
  // EvaluateOnce and CheckManyPoints look this constant up by name, so it has to exist in both
  // vocabularies.
  FEngine.AddConstant("x", 0);
  testing::AddOddConstants(FEngine);
  if (Vocabulary == TVocabulary::Usual) return;
  testing::AddLongNames(FEngine, Sum);
  testing::AddApplicationCallbacks(FEngine);
  // The operators keep the address of FReentry, so the checker must stay where it is for as long
  // as its engine is used.
  FEngine.AddOperator("again", Again, &FReentry, kRightSide, 4);
  FEngine.AddOperator("escape", Escape, &FReentry, kRightSide, 4);
}

std::string TTermCheck::FirstViolation(std::string_view Bytes) {
  const std::string Term(Bytes);
  try {
    {
      // The block around these steps ends both guards, so the trees are freed before LastTree is
      // examined. The reference goes first, leaving Parse as the latest parser to run when
      // CheckParsed asks for the last tree.
      const std::optional<TParsed> Reference = ParseByReference(Term);
      const TTreeGuard ReferenceGuard(FEngine, Reference ? Reference->Tree : nullptr);
      const TParsed Parsed = ParseChecked(Term);
      const TTreeGuard Guard(FEngine, Parsed.Tree);
      if (Reference) {
        // Equal optionals mean that both parsers failed alike or both succeeded, so the reference
        // has a tree to compare whenever Parsed has one.
        Require(Reference->Error == Parsed.Error,
                "Parse and the step-by-step reference disagree on the error");
        Require(!Parsed.Tree || SameTree(Reference->Tree, Parsed.Tree),
                "Parse and the step-by-step reference build different trees");
      }
      if (Parsed.Tree) {
        CheckParsed(Term, Parsed.Tree);
        CheckEvaluations(Term, Parsed.Tree);
        CheckRendering(Parsed.Tree);
      }
    }
    Require(FEngine.LastTree() == nullptr, "the last tree survived FreeTree");
    CheckStillWorks();
  } catch (const TViolation& Violation) {
    return Violation.What;
  }
  return {};
}

std::optional<TTermCheck::TParsed> TTermCheck::ParseByReference(const std::string& Term) {
  // No value means "not compared", unlike a TParsed that holds an error. A term of 64 characters
  // is still compared, one of 65 is not.
  if (Term.size() > kLongestReferenceTerm) return std::nullopt;
  TParsed Parsed;
  try {
    Parsed.Tree = testing::LiteralParse(FEngine, Term);
  } catch (const ENorvexException& Error) {
    Parsed.Error = StateOf(Error);
  } catch (...) {
    throw TViolation{"something other than ENorvexException left the reference parser"};
  }
  return Parsed;
}

TTermCheck::TParsed TTermCheck::ParseChecked(const std::string& Term) {
  TParsed Parsed;
  TNorvexNode* const LastBefore = FEngine.LastTree();
  try {
    Parsed.Tree = FEngine.Parse(Term);
  } catch (const ENorvexException& Error) {
    // A TViolation thrown inside this handler is not caught by the catch (...) beside it, since
    // handlers of one try block do not cover each other; it travels on to FirstViolation with its
    // own message.
    RequireRecorded(FEngine, Error, Term, " after a failed Parse");
    RequireParseError(FEngine, StateOf(Error), Term);
    Require(FEngine.LastTree() == LastBefore, "a failed Parse changed the last tree");
    Parsed.Error = StateOf(Error);
  } catch (...) {
    throw TViolation{"something other than ENorvexException left Parse"};
  }
  return Parsed;
}

void TTermCheck::CheckParsed(const std::string& Term, TNorvexNode* Tree) {
  // Must be tested before any evaluation, because the callback operators may parse inner terms on
  // the same engine and so move the last tree.
  Require(FEngine.LastTree() == Tree, "Parse did not remember its tree");
  Require(FEngine.ErrorCode() == 0 && FEngine.ErrorPos() == -1,
          "a successful Parse left an error set");
  std::vector<const TNorvexNode*> Pending{Tree};
  while (!Pending.empty()) {
    const TNorvexNode& Node = *Pending.back();
    Pending.pop_back();
    if (Node.Kind == kOperatorNode) {
      // Comes before the other tests of the node, which dereference Op and push both children. A
      // missing operand is therefore not a null pointer but a leaf whose Present is 0.
      Require(Node.Left && Node.Right && Node.Op && !Node.Constant && Node.Present == 1,
              "an incomplete operator node");
      // Looking the name up again and comparing addresses shows that the node points at the
      // engine's own record, not at a copy or at another record of that name.
      const std::int32_t Index = FEngine.IndexOfOperator(Node.Op->Name);
      Require(Index >= 0 && &FEngine.Operator(Index) == Node.Op,
              "an operator node refers to no record of the engine");
      const auto NameLength = static_cast<std::int32_t>(Node.Op->Name.size());
      Require(Inside(Node.OpPos, NameLength, Term.size()) &&
                  FEngine.IndexOfOperator(Stretch(Term, Node.OpPos, NameLength)) == Index,
              "the operator \"" + Node.Op->Name + "\" is not written at its position " +
                  std::to_string(Node.OpPos));
      Require(Inside(Node.LeftPos, Node.LeftLen, Term.size()) &&
                  Inside(Node.RightPos, Node.RightLen, Term.size()),
              "an operand of \"" + Node.Op->Name + "\" lies outside the term");
      Pending.push_back(Node.Left);
      Pending.push_back(Node.Right);
    } else {
      Require(Node.Kind == kOperandNode && !Node.Left && !Node.Right, "a leaf with children");
      if (!Node.Present) {
        // The sign bit is tested as well because -0 == 0 holds.
        Require(!Node.Constant && Node.Value == 0 && !std::signbit(Node.Value),
                "an empty leaf that is not 0");
      } else if (Node.Constant) {
        const std::int32_t Index = FEngine.IndexOfConstant(Node.Constant->Name);
        Require(Index >= 0 && &FEngine.Constant(Index) == Node.Constant,
                "a constant leaf refers to no record of the engine");
      } else {
        // isfinite turns away NaNs and infinities; signbit also catches -0, which a test for less
        // than 0 would let pass.
        Require(std::isfinite(Node.Value) && !std::signbit(Node.Value),
                "a number leaf holds a value no term can write");
      }
    }
  }
}

// Whether a value of the tree may be a NaN: when x is one, or the tree reads a constant that is.
bool TTermCheck::MayYieldNaN(const TNorvexNode* Tree, extended X) const {
  if (std::isnan(X)) return true;
  const std::vector<const TNorvexConstant*> Read = FEngine.ConstantsRead(Tree);
  // The constant x is skipped because the evaluation started from X, tested above, while its
  // record may since have been changed by a callback.
  return std::any_of(Read.begin(), Read.end(), [](const TNorvexConstant* Constant) {
    return Constant->Name != "x" && std::isnan(Constant->Value);
  });
}

void TTermCheck::CheckEvaluations(const std::string& Term, TNorvexNode* Tree) {
  // Serves as the yardstick for all evaluators, so the order of testing::kEvaluators matters: its
  // first entry sets the outcomes that the others must match.
  std::vector<TOutcome> First;  // of the first evaluator, at each value of x
  for (const testing::TEvaluatorChoice& Evaluator : testing::kEvaluators) {
    Evaluator.ApplyTo(FEngine);
    const std::string By = std::string(" evaluated ") + Evaluator.Name;
    for (std::size_t I = 0; I < std::size(kValuesOfX); ++I) {
      const extended X = kValuesOfX[I];
      const std::string AtX = " at x = " + FormatNumber(X) + By;
      const TOutcome Thrown = EvaluateOnce(Term, Tree, X, true, false);
      const TOutcome Returned = EvaluateOnce(Term, Tree, X, false, false);
      Require(Thrown == Returned, "Evaluate and TryEvaluate disagree" + AtX);
      // Grows only during the first evaluator, one entry for each x, which is then compared with
      // itself. From the second evaluator on it is full and the comparison below has effect.
      if (First.size() < std::size(kValuesOfX)) First.push_back(Thrown);
      Require(Thrown == First[I], "not the outcome of node-by-node evaluation" + AtX);
      // Only x = 0 is run again with fault flags set beforehand. With seven values of x, each
      // evaluator makes 7 * 2 + 2 = 16 single evaluations before the batches.
      if (I > 0) continue;
      Require(EvaluateOnce(Term, Tree, X, true, true) == Thrown,
              "a fault flag left set before Evaluate changed its outcome" + AtX);
      Require(EvaluateOnce(Term, Tree, X, false, true) == Thrown,
              "a fault flag left set before TryEvaluate changed its outcome" + AtX);
    }
    CheckManyPoints(Tree, First, By, false);
    CheckManyPoints(Tree, First, By, true);
  }
}

// TryEvaluateMany over the values of x gives each point's outcome, and leaves x and the error
// state as the last evaluation of one point left them; also in place, the results over the
// values. Not for a term that draws "random", whose points each began with the same seed.
void TTermCheck::CheckManyPoints(TNorvexNode* Tree, const std::vector<TOutcome>& Points,
                                 const std::string& Evaluated, bool InPlace) {
  for (const TOutcome& Point : Points)
    if (Point.SeedAfter != kSeed) return;
  const std::string By = Evaluated + (InPlace ? ", many points in place" : ", many points");
  constexpr std::size_t kCount = std::size(kValuesOfX);
  extended Values[kCount];
  std::copy(std::begin(kValuesOfX), std::end(kValuesOfX), Values);
  extended Separate[kCount];
  // In place, the call overwrites Values, so the comparisons below take x from kValuesOfX.
  extended* Results = InPlace ? Values : Separate;
  std::uint8_t Codes[kCount];
  TNorvexConstant& X = FEngine.ConstantRecord("x");
  std::size_t Succeeded = 0;
  for (const TOutcome& Point : Points) Succeeded += !Point.Failed;
  SetRandomSeed(kSeed);
  std::feclearexcept(FE_ALL_EXCEPT);
  const TErrorState Before = StateOf(FEngine);
  const TControlWords Words = ReadControlWords();
  Require(FEngine.TryEvaluateMany(Tree, X, Values, Results, Codes, kCount) == Succeeded,
          "TryEvaluateMany counts other successes" + By);
  Require(ReadControlWords() == Words, "the floating-point control settings changed" + By);
  // Before FormatNumber, which may raise flags of its own for a NaN.
  Require(PendingFaults() == 0, "a fault flag is still set after TryEvaluateMany" + By);
  for (std::size_t I = 0; I < kCount; ++I) {
    const std::string AtX = " at x = " + FormatNumber(kValuesOfX[I]) + By;
    Require(Codes[I] == Points[I].Error.Code, "TryEvaluateMany gives another code" + AtX);
    // A failed point has the value 0 in Points, put there by EvaluateOnce, so the batch must
    // deliver 0 for it too.
    Require(SameBits(Results[I], Points[I].Value), "TryEvaluateMany gives another value" + AtX);
  }
  Require(SameBits(X.Value, Points.back().XAfter),
          "TryEvaluateMany leaves x at another value" + By);
  // Replays the batch: a success leaves the state alone and a failure replaces it. If the second
  // and fifth points fail, the fifth one's error must remain; if none fails, the state from before
  // the call must.
  TErrorState Last = Before;
  for (const TOutcome& Point : Points)
    if (Point.Failed) Last = Point.Error;
  Require(StateOf(FEngine) == Last, "TryEvaluateMany leaves another error state" + By);
}

TTermCheck::TOutcome TTermCheck::EvaluateOnce(const std::string& Term, TNorvexNode* Tree,
                                              extended X, bool Throwing, bool FlagsLeftSet) {
  const std::string After = Throwing ? " after Evaluate" : " after TryEvaluate";
  try {
    FEngine.SetConstant("x", X);
  } catch (...) {
    throw TViolation{"SetConstant lost the constant x"};
  }
  const TErrorState Before = StateOf(FEngine);
  const TControlWords Words = ReadControlWords();
  SetRandomSeed(kSeed);
  // Wipes flags raised by earlier work, such as the FormatNumber call for a message, so that those
  // pending afterwards come from this evaluation. RaiseEveryFault has to follow it, or its flags
  // would be lost.
  std::feclearexcept(FE_ALL_EXCEPT);
  if (FlagsLeftSet) RaiseEveryFault();
  TOutcome Outcome;
  int Pending = 0;
  if (Throwing) {
    try {
      Outcome.Value = FEngine.Evaluate(Tree);
      Pending = PendingFaults();
    } catch (const ENorvexException& Error) {
      // Read before the checks below build strings and compare states, whose work could raise
      // flags of its own.
      Pending = PendingFaults();
      RequireRecorded(FEngine, Error, Term, After);
      Outcome.Failed = true;
    } catch (...) {
      throw TViolation{"something other than ENorvexException left Evaluate"};
    }
  } else {
    Outcome.Failed = !FEngine.TryEvaluate(Tree, Outcome.Value);
    Pending = PendingFaults();
  }
  // Flags the application left set may stay; the engine must add none of its own.
  Require(FlagsLeftSet || Pending == 0, "a fault flag is still set" + After);
  Require(ReadControlWords() == Words, "the floating-point control settings changed" + After);
  Outcome.SeedAfter = RandomSeed();
  Outcome.XAfter = FEngine.ConstantRecord("x").Value;
  if (Outcome.Failed) {
    Outcome.Error = StateOf(FEngine);
    // Drops whatever TryEvaluate left in Value, so that a failure compares equal to one from
    // Evaluate, where the assignment never took place.
    Outcome.Value = 0;
    RequireEvaluationError(FEngine, Outcome.Error, Term, After);
  } else {
    Require(!std::isnan(Outcome.Value) || MayYieldNaN(Tree, X), "a NaN became the value" + After);
    // Before may hold an error from an earlier x; a success must leave even that in place, which
    // CheckManyPoints counts on when it works out the final state.
    Require(StateOf(FEngine) == Before, "a successful evaluation changed the error state");
  }
  return Outcome;
}

void TTermCheck::CheckRendering(TNorvexNode* Tree) {
  const TErrorState Before = StateOf(FEngine);
  const std::string Text = FEngine.TermToText(Tree);
  // Has to precede the next test, since front and back are undefined on an empty string.
  Require(!Text.empty(), "a tree renders as nothing");
  Require(Text.front() != ' ' && Text.back() != ' ', "the rendered text begins or ends in a blank");
  Require(StateOf(FEngine) == Before, "rendering changed the error state");
}

// Runs after rejected terms as well, to show that a failure did no lasting damage. It follows the
// LastTree check in FirstViolation because its own Parse sets the last tree again.
void TTermCheck::CheckStillWorks() {
  TNorvexNode* Tree = nullptr;
  try {
    Tree = FEngine.Parse("1+2");
  } catch (const ENorvexException&) {
    throw TViolation{"the engine no longer parses 1+2"};
  }
  const TTreeGuard Guard(FEngine, Tree);
  extended Value = 0;
  Require(FEngine.TryEvaluate(Tree, Value) && Value == 3, "the engine no longer computes 1+2");
  Require(FEngine.TermToText(Tree) == "1 + 2", "the engine no longer renders 1+2");
}

}  // namespace norvex::fuzz
