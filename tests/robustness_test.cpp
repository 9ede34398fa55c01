// Hostile input: huge and deep terms, the floating-point state after faults, and every failure
// path that must give back what it allocated (LeakSanitizer checks that in the sanitizer build).
#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "fp_state.h"
#include "norvex.h"
#include "support/term_outcome.h"

namespace norvex {
namespace {

using fuzz::PendingFaults;
using fuzz::RaiseEveryFault;
using fuzz::ReadControlWords;
using fuzz::TControlWords;
using testing::FailureOf;
using testing::TOutcome;

// The error fields must equal those of a default TOutcome, because on success the tests fill in
// Value alone.
TOutcome Value(extended V) { return {false, V, 0, -1, 0, ""}; }
// A failure is compared with the value 0, so no partial result may show. Pos counts from 1.
TOutcome Error(std::uint8_t Code, std::int32_t Pos, std::int32_t Len, const char* Msg) {
  return {true, 0, Code, Pos, Len, Msg};
}

// Values are compared exactly, without a tolerance, so an expected value has to be computed to the
// last bit. Each check prints the whole outcome, since one wrong field is easier to understand
// beside the others.
void ExpectOutcome(const TOutcome& Actual, const TOutcome& Expected) {
  EXPECT_EQ(Actual.Failed, Expected.Failed) << Actual;
  EXPECT_EQ(Actual.Value, Expected.Value) << Actual;
  EXPECT_EQ(Actual.Code, Expected.Code) << Actual;
  EXPECT_EQ(Actual.Pos, Expected.Pos) << Actual;
  EXPECT_EQ(Actual.Len, Expected.Len) << Actual;
  EXPECT_EQ(Actual.Msg, Expected.Msg) << Actual;
}

// Count must not be negative: in the product with size() it would turn into a huge unsigned
// number.
std::string Repeated(std::string_view Piece, int Count) {
  std::string Text;
  Text.reserve(Piece.size() * Count);
  for (int I = 0; I < Count; ++I) Text += Piece;
  return Text;
}

// How a chain that the parser grouped to the right renders: Open repeated, the innermost operator
// node, then the closing brackets.
std::string RightNested(std::string_view Open, std::string_view Innermost, int Count) {
  // With "1 + (", "1 + 1" and 2 this gives "1 + (1 + (1 + 1))", so Count is one less than the
  // number of operators.
  return Repeated(Open, Count) + std::string(Innermost) + std::string(Count, ')');
}

// Compares texts of a million characters without printing them.
::testing::AssertionResult SameText(const std::string& Actual, const std::string& Expected) {
  if (Actual == Expected) return ::testing::AssertionSuccess();
  std::size_t Index = 0;
  // If one text is the start of the other, Index stops at the shorter length; substr accepts that
  // index and gives an empty string.
  while (Index < Actual.size() && Index < Expected.size() && Actual[Index] == Expected[Index])
    ++Index;
  return ::testing::AssertionFailure()
         << "lengths " << Actual.size() << " and " << Expected.size()
         << ", first difference at index " << Index << ": \"" << Actual.substr(Index, 20)
         << "\" instead of \"" << Expected.substr(Index, 20) << "\"";
}

// sin applied Count times to 1, one node at a time.
extended IteratedSine(int Count) {
  TNorvex Engine;
  Engine.AddConstant("x", 0);
  TNorvexNode* Sine = Engine.Parse("sin x");
  extended Value = 1;
  for (int I = 0; I < Count; ++I) {
    // The leaf of the parsed tree refers to the constant's record, so the next evaluation of the
    // same tree sees the new value. This gives a reference for the long chain of sines that needs
    // no deep tree, yet applies the engine's own sin equally often and so can be compared exactly.
    Engine.SetConstant("x", Value);
    Value = Engine.Evaluate(Sine);
  }
  Engine.FreeTree(Sine);
  return Value;
}

// Functions stand in place of finished texts, so a term of a million characters, or the long loop
// behind an expected value, costs nothing until its own test runs.
struct THugeTerm {
  const char* Name;
  std::string (*Term)();
  TOutcome (*Expected)();
  std::string (*Rendered)();  // null when the term does not parse
};

// GoogleTest finds this by its argument type and prints the short name instead of the bytes of the
// struct.
void PrintTo(const THugeTerm& Case, std::ostream* Out) { *Out << Case.Name; }

constexpr int kMillion = 1'000'000;
constexpr int kHundredThousand = 100'000;

// Positions follow from the lengths. 9,999 times "foo + " is 59,994 characters, so the last foo
// starts at 59,995; 9,999 times "foo*" plus "foo" is one run of 39,999. The unclosed brackets and
// their 1 make 100,001 characters, so the fault lies at 100,002. An even number of minus signs
// leaves 1 positive. The 49,999 plus signs of the chain add up 50,000 ones and render with 49,998
// pairs of brackets, because the innermost sum needs none.
const THugeTerm kHugeTerms[] = {
    {"OneMillionBlanks", [] { return std::string(kMillion, ' '); }, [] { return Value(0); },
     [] { return std::string("0"); }},
    {"NumberOfOneMillionDigitsBeyondTheRange", [] { return '1' + std::string(kMillion - 1, '0'); },
     [] { return Error(2, 1, kMillion, "invalid argument"); }, nullptr},
    {"NumberOfOneMillionDigitsMostlyLeadingZeros",
     [] { return std::string(kMillion - 1, '0') + '7'; }, [] { return Value(7); },
     [] { return std::string("7"); }},
    {"NumberOfOneMillionDigitsAfterTheSeparator",
     [] { return '.' + std::string(kMillion - 1, '3'); }, [] { return Value(1.0L / 3); },
     [] { return std::string("0.333333333333333"); }},
    {"HundredThousandBracketsAroundOne", [] { return RightNested("(", "1", kHundredThousand); },
     [] { return Value(1); }, [] { return std::string("1"); }},
    {"HundredThousandBracketsNeverClosed", [] { return std::string(kHundredThousand, '(') + '1'; },
     [] { return Error(6, kHundredThousand + 2, 0, "closing bracket excepted"); }, nullptr},
    {"HundredThousandBracketsNeverOpened", [] { return '1' + std::string(kHundredThousand, ')'); },
     [] { return Error(5, 2, 1, "bracket not opened"); }, nullptr},
    // Every "+" is a token of its own; the last one lacks its right operand.
    {"HundredThousandPlusSigns", [] { return std::string(kHundredThousand, '+'); },
     [] { return Error(3, kHundredThousand, 1, "right argument is missing"); },
     [] { return RightNested("0 + (", "0 + 0", kHundredThousand - 1); }},
    {"HundredThousandMinusSignsBeforeOne", [] { return std::string(kHundredThousand, '-') + '1'; },
     [] { return Value(1); }, [] { return RightNested("0 - (", "0 - 1", kHundredThousand - 1); }},
    {"HundredThousandUnregisteredOperatorCharacters",
     [] { return std::string(kHundredThousand, '#'); },
     [] { return Error(1, 1, kHundredThousand, "unknown identifier"); }, nullptr},
    // The scan from the right meets the last name first.
    {"TenThousandUnregisteredNames", [] { return Repeated("foo + ", 9'999) + "foo"; },
     [] { return Error(1, 59'995, 3, "unknown identifier"); }, nullptr},
    // Without blanks the names and signs form one run, which has no registered suffix.
    {"TenThousandUnregisteredNamesInOneRun", [] { return Repeated("foo*", 9'999) + "foo"; },
     [] { return Error(1, 1, 39'999, "unknown identifier"); }, nullptr},
    {"TwentyThousandChainedSines", [] { return Repeated("sin ", 20'000) + '1'; },
     [] { return Value(IteratedSine(20'000)); },
     [] { return RightNested("sin (", "sin 1", 19'999); }},
    {"ChainOfFiftyThousandTerms", [] { return '1' + Repeated("+1", 49'999); },
     [] { return Value(50'000); }, [] { return RightNested("1 + (", "1 + 1", 49'998); }},
};

class HugeTerm : public ::testing::TestWithParam<THugeTerm> {};

TEST_P(HugeTerm, GivesItsValueOrAPositionedErrorAndRendersAndFrees) {
  const THugeTerm& Case = GetParam();
  const std::string Term = Case.Term();
  TNorvex Engine;
  // Stays null if Parse throws but is set if only Evaluate does, which is how the checks below
  // tell the two failures apart.
  TNorvexNode* Tree = nullptr;
  TOutcome Outcome;
  try {
    Tree = Engine.Parse(Term);
    Outcome.Value = Engine.Evaluate(Tree);
  } catch (const ENorvexException& Failure) {
    Outcome = FailureOf(Failure);
  }
  ExpectOutcome(Outcome, Case.Expected());
  if (Case.Rendered) {
    ASSERT_NE(Tree, nullptr);
    // A tree whose evaluation failed must still render: the row of plus signs parses, then lacks
    // its last operand.
    EXPECT_TRUE(SameText(Engine.TermToText(Tree), Case.Rendered()));
  } else {
    EXPECT_EQ(Tree, nullptr);
  }
  // After a failed parse this passes null, which FreeTree has to accept.
  Engine.FreeTree(Tree);
  // Freeing the last tree by its pointer must also make the engine forget it, or LastTree would
  // point at released nodes.
  EXPECT_EQ(Engine.LastTree(), nullptr);
}

// The name becomes part of the test's name, so it must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Terms, HugeTerm, ::testing::ValuesIn(kHugeTerms),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Callbacks of an application.
extended Twice(TNorvexSides, std::uint8_t&, std::string&, extended, extended Right, TNorvexSides&) {
  return 2 * Right;
}

// Reports nothing through its parameters; the engine has to notice the overflow by itself. With
// the 2 that the tests pass, the first product is already out of range.
extended Overflows(TNorvexSides, std::uint8_t&, std::string&, extended, extended Right,
                   TNorvexSides&) {
  return Right * LDBL_MAX * 2;
}

// A standard exception becomes an ordinary evaluation error with code 8, placed at the operator's
// name and carrying the text of what().
extended GivesUp(TNorvexSides, std::uint8_t&, std::string&, extended, extended, TNorvexSides&) {
  throw std::runtime_error("gave up");
}

// An int is no standard exception, so the engine has no message to take from it.
extended ThrowsForeign(TNorvexSides, std::uint8_t&, std::string&, extended, extended,
                       TNorvexSides&) {
  throw 42;
}

class EngineWithCallbacks : public ::testing::Test {
 protected:
  EngineWithCallbacks() {
    Engine.AddExtendedFunctions();
    // SetConstant refuses unknown names, so x has to exist before a test can change it.
    Engine.AddConstant("x", 0);
    Engine.AddOperator("twice", Twice, kRightSide, 4);
    Engine.AddOperator("overflows", Overflows, kRightSide, 4);
    Engine.AddOperator("givesup", GivesUp, kRightSide, 4);
    Engine.AddOperator("foreign", ThrowsForeign, kRightSide, 4);
  }

  // Evaluate or TryEvaluate, whichever Throwing says; the tree is released.
  TOutcome Outcome(const std::string& Term, bool Throwing) {
    // Outside the try block on purpose of the contract: Term must parse, and a parse error ends
    // the calling test.
    TNorvexNode* Tree = Engine.Parse(Term);
    TOutcome Result;
    if (Throwing) {
      try {
        Result.Value = Engine.Evaluate(Tree);
      } catch (const ENorvexException& Failure) {
        Result = FailureOf(Failure);
      }
    } else if (!Engine.TryEvaluate(Tree, Result.Value)) {
      // TryEvaluate returns only false, so the details come from the engine. The value is set to 0
      // here, whatever the call left in it.
      Result = {
          true, 0, Engine.ErrorCode(), Engine.ErrorPos(), Engine.ErrorLen(), Engine.ErrorMsg()};
    }
    Engine.FreeTree(Tree);
    return Result;
  }

  TNorvex Engine;
};

using FailurePaths = EngineWithCallbacks;

TEST_F(FailurePaths, FailedParsesReleaseEveryNode) {
  TNorvexNode* Kept = Engine.Parse("1+1");
  // Failures at every stage: the bracket check, the scan of the whole term, and, after the nodes
  // of their left parts were built, the scan of a bracketed level, a number, and an operand that
  // the operator does not take.
  const char* const kFailing[] = {"(1+2)*(3+4))",    "1+2*(3-4",  "1+2+3+foo",
                                  "1-2-3-(4 * foo)", "1+2+1.2.3", "(1)*(2)+(1)(2)",
                                  "1 + (2 sin 3)",   "1*2-5! 3"};
  for (const char* Term : kFailing) {
    SCOPED_TRACE(Term);
    EXPECT_THROW(Engine.Parse(Term), ENorvexException);
    EXPECT_EQ(Engine.LastTree(), Kept);
  }
  // Kept still gives 2, so releasing the nodes of the failed terms has not touched its own.
  EXPECT_EQ(Engine.Evaluate(Kept), 2);
  Engine.FreeLastTree();
  EXPECT_EQ(Engine.LastTree(), nullptr);
}

TEST_F(FailurePaths, FailedEvaluationsLeaveTheTreeToBeUsedAgain) {
  // One tree takes three paths. With x = 0 the division fails with code 7; with x = 1 the division
  // is fine, but exp(100000) is beyond the range and gives code 8; with x = 1e-5 the sum is 100000
  // + e. The tolerance is needed because 1e-5 has no exact binary form.
  TNorvexNode* Tree = Engine.Parse("1/x + exp(x*100000)");
  Engine.SetConstant("x", 0);
  EXPECT_THROW(Engine.Evaluate(Tree), ENorvexException);
  EXPECT_EQ(Engine.ErrorCode(), 7);
  Engine.SetConstant("x", 1);
  EXPECT_THROW(Engine.Evaluate(Tree), ENorvexException);
  EXPECT_EQ(Engine.ErrorCode(), 8);
  Engine.SetConstant("x", 1e-5L);
  EXPECT_NEAR(static_cast<double>(Engine.Evaluate(Tree)), 100000 + 2.718281828459045, 1e-6);
  Engine.FreeTree(Tree);
}

TEST_F(FailurePaths, ExceptionsOfCallbacksReleaseEverything) {
  for (bool Throwing : {true, false}) {
    ExpectOutcome(Outcome("1 + givesup 2", Throwing), Error(8, 5, 7, "gave up"));
  }
  // An exception of no known kind passes through unchanged.
  TNorvexNode* Tree = Engine.Parse("1 + foreign 2");
  EXPECT_THROW(Engine.Evaluate(Tree), int);
  Engine.FreeTree(Tree);
  ExpectOutcome(Outcome("1+2", true), Value(3));
}

TEST_F(FailurePaths, SetConstantOfAnUnknownNameChangesNothing) {
  for (int I = 0; I < 3; ++I) {
    try {
      // The message repeats the name in the caller's spelling, with its capital letter.
      Engine.SetConstant("Yy", I);
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& Failure) {
      EXPECT_STREQ(Failure.what(), "There is no constant named \"Yy\".");
    }
  }
  // The refusal is not recorded as an engine error, and x keeps its 0, so x+1 is 1.
  EXPECT_EQ(Engine.ErrorCode(), 0);
  ExpectOutcome(Outcome("x+1", true), Value(1));
}

struct TFault {
  const char* Term;
  TOutcome Expected;
};

// Every fault is placed at the operator that raised it, not at an operand or the root: in "2 *
// 0^(-1)" that is the ^ at 6. The last term runs a harmless callback first, so the blame must fall
// on the second one, at 11.
const TFault kFaults[] = {
    {"1 div 0", Error(8, 3, 3, "Division durch Null")},
    {"1 + exp 100000", Error(8, 5, 3, "Gleitkommaüberlauf")},
    {"0 nsqrt 4", Error(8, 3, 5, "Gleitkommadivision durch Null")},
    {"arccoth 0.5", Error(8, 1, 7, "Ungültige Gleitkommaoperation")},
    {"(-8)^(1/3)", Error(8, 5, 1, "Ungültige Gleitkommaoperation")},
    {"2 * 0^(-1)", Error(8, 6, 1, "Gleitkommadivision durch Null")},
    {"twice 1 + overflows 2", Error(8, 11, 9, "Gleitkommaüberlauf")},
};

using FloatingPointState = EngineWithCallbacks;

TEST_F(FloatingPointState, IsAsBeforeAfterEveryFault) {
  for (const TFault& Fault : kFaults) {
    for (bool Throwing : {true, false}) {
      SCOPED_TRACE(std::string(Fault.Term) +
                   (Throwing ? " through Evaluate" : " through TryEvaluate"));
      // With the flags clear at the start, a fault found pending afterwards can only come from the
      // run in between.
      std::feclearexcept(FE_ALL_EXCEPT);
      const TControlWords Before = ReadControlWords();
      ExpectOutcome(Outcome(Fault.Term, Throwing), Fault.Expected);
      EXPECT_EQ(PendingFaults(), 0);
      // The x87 unit and SSE keep separate control words, so one could be restored and the other
      // not.
      const TControlWords After = ReadControlWords();
      EXPECT_EQ(After.X87, Before.X87);
      EXPECT_EQ(After.Sse, Before.Sse);
      EXPECT_EQ(std::fegetround(), FE_TONEAREST);
      // A fault left behind by the failed term would show up in this harmless one.
      ExpectOutcome(Outcome("2*3+1", Throwing), Value(7));
    }
  }
}

TEST_F(FloatingPointState, FlagsTheApplicationLeftSetAreNotBlamed) {
  struct TCase {
    const char* Term;
    extended Value;
  };
  // The engine's own operators, an application's callback, and both mixed.
  const TCase kCases[] = {
      {"1+2", 3}, {"twice 3", 6}, {"sin 0 + twice 1", 2}, {"twice (1/4) * 2", 1}};
  for (const TCase& Case : kCases) {
    for (bool Throwing : {true, false}) {
      SCOPED_TRACE(Case.Term);
      // Exception flags stay set until something clears them, so an engine that only looked at
      // them after an operator would report a fault that is not its own. They are raised anew for
      // each run, because the run before may have cleared them.
      RaiseEveryFault();
      ExpectOutcome(Outcome(Case.Term, Throwing), Value(Case.Value));
    }
  }
}

TEST_F(FloatingPointState, FlagsTheApplicationLeftSetDoNotChooseTheFaultReported) {
  for (const TFault& Fault : kFaults) {
    for (bool Throwing : {true, false}) {
      SCOPED_TRACE(Fault.Term);
      // With every flag already set, the flags alone no longer tell an overflow from a division by
      // zero, yet each term must still give its own message.
      RaiseEveryFault();
      ExpectOutcome(Outcome(Fault.Term, Throwing), Fault.Expected);
    }
  }
}

}  // namespace
}  // namespace norvex
