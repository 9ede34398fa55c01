// What an application does around and inside the engine: callbacks that evaluate on the engine
// calling them, its own floating-point settings and flags, and the README's way of handling errors.
#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fp_state.h"
#include "norvex.h"
#include "support/term_outcome.h"

namespace norvex {
namespace {

using testing::FailureOf;
using testing::TOutcome;

std::string Repeated(const std::string& Piece, int Count) {
  std::string Text;
  for (int I = 0; I < Count; ++I) Text += Piece;
  return Text;
}

// (((Innermost+1)+1)...+1) with Depth brackets: deep on the left, so that its evaluation keeps
// every operator waiting while Innermost is computed.
std::string LeftDeep(const std::string& Innermost, int Depth) {
  return Repeated("(", Depth) + Innermost + Repeated("+1)", Depth);
}

bool SameBits(extended A, extended B) { return std::memcmp(&A, &B, 10) == 0; }

void ExpectSameOutcome(const TOutcome& Actual, const TOutcome& Expected) {
  EXPECT_EQ(Actual.Failed, Expected.Failed) << Actual;
  EXPECT_TRUE(SameBits(Actual.Value, Expected.Value)) << Actual << " instead of " << Expected;
  EXPECT_EQ(Actual.Code, Expected.Code) << Actual;
  EXPECT_EQ(Actual.Pos, Expected.Pos) << Actual;
  EXPECT_EQ(Actual.Len, Expected.Len) << Actual;
  EXPECT_EQ(Actual.Msg, Expected.Msg) << Actual;
}

// --- Callbacks that evaluate on the engine that calls them --------------------------------------

// The engine and the trees the callbacks evaluate, reached through their context.
struct TReentry {
  TNorvex* Engine = nullptr;
  TNorvexNode* OuterBody = nullptr;  // evaluated by "outer", holds "inner"
  TNorvexNode* InnerBody = nullptr;  // evaluated by "inner"
};

TReentry& ReentryOf(void* Context) { return *static_cast<TReentry*>(Context); }

// The value of a stored body plus the operand; an inner failure travels on as an exception.
extended Outer(void* Context, TNorvexSides, std::uint8_t&, std::string&, extended, extended Right,
               TNorvexSides&) {
  const TReentry& Reentry = ReentryOf(Context);
  return Reentry.Engine->Evaluate(Reentry.OuterBody) + Right;
}

extended Inner(void* Context, TNorvexSides, std::uint8_t&, std::string&, extended, extended Right,
               TNorvexSides&) {
  const TReentry& Reentry = ReentryOf(Context);
  return Reentry.Engine->Evaluate(Reentry.InnerBody) + Right;
}

// Parses, renders, evaluates and frees a term of its own.
extended Sideline(void* Context, TNorvexSides, std::uint8_t&, std::string&, extended,
                  extended Right, TNorvexSides&) {
  TNorvex& Engine = *ReentryOf(Context).Engine;
  TNorvexNode* Tree = Engine.Parse("2*(3+x)");
  const bool Rendered = Engine.TermToText(Tree) == "2 * (3 + x)";
  extended Value = 0;
  const bool Evaluated = Engine.TryEvaluate(Tree, Value);
  Engine.FreeTree(Tree);
  return Rendered && Evaluated ? Value + Right : -1;
}

// Overflows, then throws what is no std::exception.
extended Bails(TNorvexSides, std::uint8_t&, std::string&, extended, extended, TNorvexSides&) {
  volatile extended Huge = LDBL_MAX;
  Huge = Huge * Huge;
  throw 42;
}

class ReentrantCallback : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine.AddConstant("x", 1);
    Engine.AddOperator("outer", Outer, &Reentry, kRightSide, 4);
    Engine.AddOperator("inner", Inner, &Reentry, kRightSide, 4);
    Engine.AddOperator("sideline", Sideline, &Reentry, kRightSide, 4);
  }
  void TearDown() override {
    Engine.FreeTree(Reentry.OuterBody);
    Engine.FreeTree(Reentry.InnerBody);
  }
  // The trees that "outer" and "inner" evaluate; the ones before are freed.
  void SetBodies(const std::string& OuterBody, const std::string& InnerBody) {
    Engine.FreeTree(Reentry.OuterBody);
    Engine.FreeTree(Reentry.InnerBody);
    Reentry.OuterBody = Engine.Parse(OuterBody);
    Reentry.InnerBody = Engine.Parse(InnerBody);
  }
  TNorvex Engine;
  TReentry Reentry{&Engine};
};

// Each tree keeps operators waiting at Depth levels while a callback evaluates the next one.
TEST_F(ReentrantCallback, EvaluatesNestedTreesAtAnyDepth) {
  for (const int Depth : {5, 200, 100000}) {
    SCOPED_TRACE(Depth);
    SetBodies(LeftDeep("inner 1", Depth), LeftDeep("x", Depth));
    TNorvexNode* Tree = Engine.Parse(LeftDeep("outer 1", Depth));
    for (const extended X : {1.0L, 0.5L}) {
      Engine.SetConstant("x", X);
      // inner 1 is (x + Depth) + 1, outer 1 is (inner 1 + Depth) + 1.
      const extended Expected = X + 3 * static_cast<extended>(Depth) + 2;
      extended Value = 0;
      ASSERT_TRUE(Engine.TryEvaluate(Tree, Value));
      EXPECT_EQ(Value, Expected);
      EXPECT_EQ(Engine.Evaluate(Tree), Expected);
    }
    EXPECT_EQ(Engine.ErrorCode(), 0);
    Engine.FreeTree(Tree);
  }
}

TEST_F(ReentrantCallback, InnerFailureIsTheCallbacksException) {
  SetBodies(LeftDeep("1/(x-1)", 150), "");
  TNorvexNode* Tree = Engine.Parse(LeftDeep("2 * outer 1", 150));
  Engine.SetConstant("x", 1);
  try {
    Engine.Evaluate(Tree);
    ADD_FAILURE() << "the inner division by zero went unnoticed";
  } catch (const ENorvexException& Error) {
    // The inner error's own exception carries an empty base message.
    ExpectSameOutcome(FailureOf(Error), {true, 0, 8, 155, 5, ""});
  }
  EXPECT_EQ(Engine.ErrorCode(), 8);
  // The engine is whole: the same trees succeed once the inner one can.
  Engine.SetConstant("x", 2);
  EXPECT_EQ(Engine.Evaluate(Tree), 2 * (1 + 150 + 1) + 150);
  Engine.FreeTree(Tree);
}

TEST_F(ReentrantCallback, ParsesRendersAndFreesTreesOfItsOwn) {
  TNorvexNode* Tree = Engine.Parse(LeftDeep("sideline 1 * sideline 2", 300));
  Engine.SetConstant("x", 1);
  EXPECT_EQ(Engine.Evaluate(Tree), 9 * 10 + 300);
  Engine.FreeTree(Tree);
}

// --- The application's floating-point environment -----------------------------------------------

// Everything the engine must hand back as it found it.
struct TEnvironment {
  std::uint16_t X87Control;
  std::uint16_t X87Flags;
  std::uint32_t Mxcsr;
  bool operator==(const TEnvironment&) const = default;
};

std::ostream& operator<<(std::ostream& Out, const TEnvironment& E) {
  return Out << std::hex << "x87 control " << E.X87Control << ", x87 flags " << E.X87Flags
             << ", MXCSR " << E.Mxcsr << std::dec;
}

TEnvironment Environment() {
  TEnvironment E{};
  std::uint16_t Status;
  asm volatile("fnstcw %0" : "=m"(E.X87Control));
  asm volatile("fnstsw %0" : "=am"(Status));
  asm volatile("stmxcsr %0" : "=m"(E.Mxcsr));
  E.X87Flags = Status & 0xFF;
  return E;
}

void SetX87Precision(std::uint16_t PrecisionBits) {
  std::uint16_t Control;
  asm volatile("fnstcw %0" : "=m"(Control));
  Control = static_cast<std::uint16_t>((Control & ~0x0300) | PrecisionBits);
  asm volatile("fldcw %0" : : "m"(Control));
}

void ChangeMxcsr(std::uint32_t Set, std::uint32_t Cleared) {
  std::uint32_t Mxcsr;
  asm volatile("stmxcsr %0" : "=m"(Mxcsr));
  Mxcsr = (Mxcsr | Set) & ~Cleared;
  asm volatile("ldmxcsr %0" : : "m"(Mxcsr));
}

struct TSetting {
  const char* Name;
  std::function<void()> Apply;
};

const TSetting kSettings[] = {
    {"traps on invalid, division by zero and overflow",
     [] { feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW); }},
    {"x87 precision 24 bits", [] { SetX87Precision(0x0000); }},
    {"x87 precision 53 bits", [] { SetX87Precision(0x0200); }},
    {"rounding downward", [] { std::fesetround(FE_DOWNWARD); }},
    {"rounding upward", [] { std::fesetround(FE_UPWARD); }},
    {"rounding toward zero", [] { std::fesetround(FE_TOWARDZERO); }},
    {"every flag raised",
     [] {
       fuzz::RaiseEveryFault();
       std::feraiseexcept(FE_INEXACT | FE_UNDERFLOW);
     }},
    {"flags raised and a trap on another",
     [] {
       std::feraiseexcept(FE_INEXACT | FE_OVERFLOW);
       feenableexcept(FE_DIVBYZERO);
     }},
    {"flush to zero and denormals as zero", [] { ChangeMxcsr(0x8040, 0); }},
    // Unmasked: invalid operation, division by zero, overflow.
    {"SSE traps alone", [] { ChangeMxcsr(0, 0x0080 | 0x0200 | 0x0400); }},
};

const std::vector<std::string> kTerms = {
    "exp 100000",
    "(0-8)^(1/3)",
    "2000!",
    "cot 0",
    "99999999999999999999 mod 7",
    "1 div 0",
    "1/0",
    "sqrt (0-2)",
    "sin 1000000",
    "cos 12345.678",
    "1/3 + 2/3",
    "1.5 2",  // not a number
    "0.1 + 0.2",
    "2 ^ (1/3) * 3!",
    "random * 0 + 1",
    "exp (-11400)",
    "sinh 0.5 + arctanh 0.5 + 3 nsqrt 2",
    "1" + std::string(5000, '0'),  // beyond the range
};

TOutcome Evaluated(TNorvex& Engine, TNorvexNode* Tree, bool Throwing) {
  TOutcome Result;
  try {
    if (Throwing) {
      Result.Value = Engine.Evaluate(Tree);
    } else if (!Engine.TryEvaluate(Tree, Result.Value)) {
      Result = {
          true, 0, Engine.ErrorCode(), Engine.ErrorPos(), Engine.ErrorLen(), Engine.ErrorMsg()};
    }
  } catch (const ENorvexException& Error) {
    Result = FailureOf(Error);
  }
  return Result;
}

TOutcome Outcome(TNorvex& Engine, const std::string& Term, bool Throwing) {
  TNorvexNode* Tree = nullptr;
  TOutcome Result;
  try {
    Tree = Engine.Parse(Term);
    Result = Evaluated(Engine, Tree, Throwing);
  } catch (const ENorvexException& Error) {
    Result = FailureOf(Error);
  }
  Engine.FreeTree(Tree);
  return Result;
}

// The control words as they were, every flag raised before still raised, and no fault flag
// (invalid, division by zero, overflow) added: inexact, underflow and denormal operand may be.
void ExpectHandedBack(const TEnvironment& Before, const TEnvironment& After) {
  constexpr std::uint32_t kQuiet = FE_INEXACT | FE_UNDERFLOW | 0x02;
  EXPECT_EQ(After.X87Control, Before.X87Control);
  EXPECT_EQ(After.X87Flags & ~kQuiet, Before.X87Flags & ~kQuiet);
  EXPECT_EQ(After.X87Flags & Before.X87Flags, Before.X87Flags);
  EXPECT_EQ(After.Mxcsr & ~kQuiet, Before.Mxcsr & ~kQuiet);
  EXPECT_EQ(After.Mxcsr & Before.Mxcsr, Before.Mxcsr);
}

enum class THandBack { Exactly, QuietFlagsAdded };

// Under every setting, Evaluate gives what it gives in the default environment, and the setting
// is as it was afterwards, or with quiet flags added where HandBack allows them.
void ExpectTheDefaultUnderEverySetting(const std::function<TOutcome()>& Evaluate,
                                       THandBack HandBack = THandBack::Exactly) {
  SetRandomSeed(7);
  const TOutcome Expected = Evaluate();
  for (const TSetting& Setting : kSettings) {
    SCOPED_TRACE(Setting.Name);
    std::fesetenv(FE_DFL_ENV);
    Setting.Apply();
    const TEnvironment Before = Environment();
    SetRandomSeed(7);
    const TOutcome Actual = Evaluate();
    const TEnvironment After = Environment();
    std::fesetenv(FE_DFL_ENV);
    if (HandBack == THandBack::Exactly) {
      EXPECT_EQ(After, Before);
    }
    ExpectHandedBack(Before, After);
    ExpectSameOutcome(Actual, Expected);
  }
}

class ApplicationEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine.AddExtendedFunctions();
    std::fesetenv(FE_DFL_ENV);
  }
  void TearDown() override { std::fesetenv(FE_DFL_ENV); }
  TNorvex Engine;
};

TEST_F(ApplicationEnvironment, GivesTheDefaultResultsAndHandsTheSettingsBack) {
  for (const std::string& Term : kTerms) {
    for (const bool Throwing : {false, true}) {
      SCOPED_TRACE(Term.substr(0, 40) + (Throwing ? " by Evaluate" : " by TryEvaluate"));
      ExpectTheDefaultUnderEverySetting([&] { return Outcome(Engine, Term, Throwing); });
    }
  }
}

// A tree evaluated again runs compiled: as machine code, which takes the SSE unit only when it
// calls a function or stops, or as the interpreted program. Machine code that computes in x87
// alone leaves its quiet x87 flags also where the caller set SSE alone.
TEST_F(ApplicationEnvironment, ATreeEvaluatedAgainGivesTheDefaultResultsAndHandsTheSettingsBack) {
  Engine.SetCompileAfter(1);
  for (const std::string& Term : kTerms) {
    TNorvexNode* Tree = nullptr;
    try {
      Tree = Engine.Parse(Term);
    } catch (const ENorvexException&) {
      continue;  // no tree to evaluate again
    }
    for (const bool Throwing : {false, true}) {
      SCOPED_TRACE(Term.substr(0, 40) + (Throwing ? " by Evaluate" : " by TryEvaluate"));
      ExpectTheDefaultUnderEverySetting([&] { return Evaluated(Engine, Tree, Throwing); },
                                        THandBack::QuietFlagsAdded);
    }
    Engine.FreeTree(Tree);
  }
}

// Where the caller's environment is the engine's own, the engine adds no fault flag and takes
// none of the caller's flags away; inexact, underflow and denormal operand are its arithmetic's.
TEST_F(ApplicationEnvironment, AddsNoFaultFlagAndKeepsTheCallersFlags) {
  constexpr std::uint16_t kFaults = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
  for (const int Preset : {0, FE_INEXACT, FE_INEXACT | FE_UNDERFLOW}) {
    for (const std::string& Term : kTerms) {
      SCOPED_TRACE(Term.substr(0, 40) + ", flags raised before: " + std::to_string(Preset));
      std::fesetenv(FE_DFL_ENV);
      std::feraiseexcept(Preset);
      const TEnvironment Before = Environment();
      Outcome(Engine, Term, false);
      const TEnvironment After = Environment();
      EXPECT_EQ(After.X87Control, Before.X87Control);
      EXPECT_EQ(After.Mxcsr & ~0x3Fu, Before.Mxcsr & ~0x3Fu);
      EXPECT_EQ(After.X87Flags & Before.X87Flags, Before.X87Flags);
      EXPECT_EQ(After.Mxcsr & Before.Mxcsr & 0x3F, Before.Mxcsr & 0x3F);
      EXPECT_EQ(After.X87Flags & kFaults, 0);
      EXPECT_EQ(After.Mxcsr & kFaults, 0u);
    }
  }
}

TEST_F(ApplicationEnvironment, AnExceptionOfTheApplicationsOwnPassesWithoutFaultFlags) {
  Engine.AddOperator("bails", Bails, kRightSide, 4);
  TNorvexNode* Tree = Engine.Parse("1 + bails 2");
  for (const bool Throwing : {false, true}) {
    extended Value = 0;
    EXPECT_THROW(Throwing ? Value = Engine.Evaluate(Tree) : Engine.TryEvaluate(Tree, Value), int);
    EXPECT_EQ(fuzz::PendingFaults(), 0);
    EXPECT_EQ(Engine.ErrorCode(), 0);
  }
  Engine.FreeTree(Tree);
}

// --- The README's example, word for word
// ----------------------------------------------------------

extended Twice(TNorvexSides, std::uint8_t&, std::string&, extended, extended Right, TNorvexSides&) {
  return 2 * Right;
}

// The example of "The API at a glance", with the term as a parameter; what it prints is kept.
std::vector<std::string> RunTheReadmeExample(norvex::TNorvex& Engine, const std::string& Term) {
  std::vector<std::string> Printed;
  try {
    norvex::TNorvexTree Tree = Engine.ParseOwned(Term);  // freed on every path
    Engine.SetConstant("x", 1.5L);                       // trees see the new value, no new parse
    norvex::extended Value = Engine.Evaluate(Tree.get());
    std::string Text = Engine.TermToText(Tree.get());  // "2 * twice x", normalised and bracketed
    std::string Number = norvex::FormatNumber(Value);  // 15 significant digits
    Printed.push_back(Text + " = " + Number);
  } catch (const norvex::ENorvexException& Error) {
    // Error.ErrorCode, Error.ErrorMsg, and Error.ErrorPos (1-based) with Error.ErrorLen: the
    // part of the term to select for the user. what() is empty.
    Printed.push_back(Error.ErrorMsg + " at " + std::to_string(Error.ErrorPos));
  }
  return Printed;
}

// The context example of the same section.
struct TUnits {
  norvex::extended PerInch;
};
norvex::extended Inches(void* Context, norvex::TNorvexSides, std::uint8_t&, std::string&,
                        norvex::extended, norvex::extended Right, norvex::TNorvexSides&) {
  return Right * static_cast<TUnits*>(Context)->PerInch;
}

TEST(ReadmeExample, ACallbackReachesItsContextAndTheTreeTellsWhatItReads) {
  norvex::TNorvex Engine;
  Engine.AddConstant("x", 2);
  Engine.AddConstant("y", 1);
  TUnits Units{25.4L};
  Engine.AddOperator("inches", Inches, &Units, norvex::kRightSide, 4);
  const norvex::TNorvexTree Tree = Engine.ParseOwned("inches(x) + y");
  std::vector<std::string> Read;
  for (const norvex::TNorvexConstant* Constant : Engine.ConstantsRead(Tree.get()))
    Read.push_back(Constant->Name);
  EXPECT_EQ(Read, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(Engine.Evaluate(Tree.get()), 2 * 25.4L + 1);
  Units.PerInch = 1;  // read at each call
  EXPECT_EQ(Engine.Evaluate(Tree.get()), 3);
}

TEST(ReadmeExample, FreesOnlyItsOwnTreeWhateverFails) {
  norvex::TNorvex Engine;
  Engine.AddExtendedFunctions();
  Engine.AddAngleConversions();
  Engine.AddConstant("x", 1.5L);
  Engine.AddOperator("twice", Twice, norvex::kRightSide, 4);
  // A tree the application keeps while it runs the example.
  TNorvexNode* Kept = Engine.Parse("x + 1");
  // The failing Parse comes first, while the kept tree is the engine's last one.
  const std::vector<std::pair<std::string, std::string>> kRuns = {
      {"2*(3", "closing bracket excepted at 5"},
      {"2 * twice x", "2 * twice x = 6"},
      {"1/(x-1.5)", "division by zero at 3"},
      {"2 * foo", "unknown identifier at 5"},
  };
  for (const auto& [Term, Expected] : kRuns) {
    EXPECT_EQ(RunTheReadmeExample(Engine, Term), std::vector<std::string>{Expected}) << Term;
    EXPECT_EQ(Engine.Evaluate(Kept), 2.5L) << "the kept tree after " << Term;
  }
  Engine.FreeTree(Kept);
  EXPECT_EQ(Engine.LastTree(), nullptr);
  Engine.FreeLastTree();  // nothing left to free twice
}

}  // namespace
}  // namespace norvex
