// Drives the installed-to-be norvex program as a user would: arguments, pipes and a terminal.
#include <gtest/gtest.h>
#include <norvex/norvex.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.h"

namespace {

using norvex::testing::Occurrences;
using norvex::testing::RunOnTerminal;
using norvex::testing::RunProgram;
using norvex::testing::TProgramResult;
using Arguments = std::vector<std::string>;

TProgramResult Norvex(const Arguments& Args, const std::string& Input = "") {
  return RunProgram(NORVEX_CLI_PATH, Args, Input);
}

std::vector<std::string> LinesOf(const std::string& Text) {
  std::vector<std::string> Lines;
  std::istringstream Stream(Text);
  for (std::string Line; std::getline(Stream, Line);) Lines.push_back(Line);
  return Lines;
}

std::vector<std::string> WordsOf(const std::string& Line) {
  std::vector<std::string> Words;
  std::istringstream Stream(Line);
  for (std::string Word; Stream >> Word;) Words.push_back(Word);
  return Words;
}

TEST(NorvexCli, PrintsEachArgumentTermNormalisedWithItsValueInOrder) {
  const TProgramResult Result =
      Norvex({"2*sin(pi/4)+3", "1+2*3", "(1+2)*3", "3 max 4", "RadToDeg pi", "5!", ""});
  EXPECT_EQ(Result.Out,
            "2 * sin (pi / 4) + 3 = 4.4142135623731\n"
            "1 + 2 * 3 = 7\n"
            "(1 + 2) * 3 = 9\n"
            "3 max 4 = 4\n"
            "radtodeg pi = 180\n"
            "5 ! = 120\n"
            "0 = 0\n");
  EXPECT_EQ(Result.Err, "");
  EXPECT_EQ(Result.ExitStatus, 0);
}

struct TErrorCase {
  Arguments Options;
  std::string Term;
  std::string Message;
  std::string Marker;
};

TEST(NorvexCli, ReportsAFaultyTermWithAMarkerCountedInCharacters) {
  const TErrorCase Cases[] = {
      {{}, "1 + foo", "unknown identifier", "    ^~~"},
      {{}, "1 + ä", "unknown identifier", "    ^"},      // two bytes, one character
      {{}, "ä + foo", "unknown identifier", "    ^~~"},  // the column after a two-byte character
      {{}, "日本 + 1", "unknown identifier", "^~"},      // two characters of three bytes each
      {{}, "\xff\xfe + foo", "unknown identifier", "     ^~~"},  // bytes of no character: one each
      {{}, "\xc3 + foo", "unknown identifier", "    ^~~"},       // a sequence cut short
      {{"-D", "€=5"}, "€/0", "division by zero", "  ^"},         // found by the evaluator
      {{}, "\t1 + foo", "unknown identifier", "\t    ^~~"},      // a tab stays a tab, to line up
      {{}, "(1+2", "closing bracket excepted", "    ^"},  // length 0, after the last character
      {{}, "1+2)", "bracket not opened", "   ^"},
      {{}, "sqrt(-4)", "argument must be greater than or equal 0", "    ^~~~"},
  };
  for (const TErrorCase& Case : Cases) {
    SCOPED_TRACE(Case.Term);
    Arguments Args = Case.Options;
    Args.push_back(Case.Term);
    const TProgramResult Result = Norvex(Args);
    EXPECT_EQ(Result.Err, "(ERROR) " + Case.Message + "\n" + Case.Term + "\n" + Case.Marker + "\n");
    EXPECT_EQ(Result.Out, "");
    EXPECT_EQ(Result.ExitStatus, 1);
  }
}

TEST(NorvexCli, GoesOnAfterAFaultyTermAndEndsWithStatusOne) {
  const TProgramResult Result = Norvex({"1+1", "foo", "2+2"});
  EXPECT_EQ(Result.Out, "1 + 1 = 2\n2 + 2 = 4\n");
  EXPECT_EQ(Result.Err, "(ERROR) unknown identifier\nfoo\n^~~\n");
  EXPECT_EQ(Result.ExitStatus, 1);
}

TEST(NorvexCli, ReadsOneTermPerLineFromAPipeSkippingBlankLines) {
  const TProgramResult Result = Norvex({}, "1+2\n\n   \n2*3\r\n7");  // CR LF, no final break
  EXPECT_EQ(Result.Out, "1 + 2 = 3\n2 * 3 = 6\n7 = 7\n");
  EXPECT_EQ(Result.Err, "");
  EXPECT_EQ(Result.ExitStatus, 0);
}

TEST(NorvexCli, ReportsFaultyLinesFromAPipeAndEndsWithStatusOne) {
  const TProgramResult Result = Norvex({}, "1 + ä\n2\n");
  EXPECT_EQ(Result.Out, "2 = 2\n");
  EXPECT_EQ(Result.Err, "(ERROR) unknown identifier\n1 + ä\n    ^\n");
  EXPECT_EQ(Result.ExitStatus, 1);
}

TEST(NorvexCli, EndsQuietlyOnEmptyInput) {
  const TProgramResult Result = Norvex({}, "");
  EXPECT_EQ(Result.Out, "");
  EXPECT_EQ(Result.Err, "");
  EXPECT_EQ(Result.ExitStatus, 0);
}

TEST(NorvexCli, AnswersEveryLineOfALongInput) {
  std::string Input;
  for (int I = 0; I < 5000; ++I) Input += std::to_string(I) + "+1\n";
  const TProgramResult Result = Norvex({}, Input);
  const std::vector<std::string> Lines = LinesOf(Result.Out);
  ASSERT_EQ(Lines.size(), 5000u);
  EXPECT_EQ(Lines.front(), "0 + 1 = 1");
  EXPECT_EQ(Lines.back(), "4999 + 1 = 5000");
  EXPECT_EQ(Result.ExitStatus, 0);
}

struct TDefinitionCase {
  Arguments Args;
  std::string Expected;
};

TEST(NorvexCli, AddsConstantsBeforeAnyTermIsRead) {
  const TDefinitionCase Cases[] = {
      {{"-D", "a=2", "-D", "b=a*3", "a+b"}, "a + b = 8\n"},  // a value may use earlier constants
      {{"-Da=2", "a*a"}, "a * a = 4\n"},
      {{"a+1", "-D", "a=1"}, "a + 1 = 2\n"},  // an option after the term still comes first
      {{"-x", "3", "x^2"}, "x ^ 2 = 9\n"},
      {{"-x", "-1", "x*2"}, "x * 2 = -2\n"},  // a value that starts with "-" is no option
      {{"-D", "ä=2", "1 + ä"}, "1 + ä = 3\n"},
      {{"-D", "Big=5", "big+BIG"}, "big + big = 10\n"},
      {{"-D", "half=1/2", "-x", "half*4", "x"}, "x = 2\n"},
  };
  for (const TDefinitionCase& Case : Cases) {
    SCOPED_TRACE(::testing::PrintToString(Case.Args));
    const TProgramResult Result = Norvex(Case.Args);
    EXPECT_EQ(Result.Out, Case.Expected);
    EXPECT_EQ(Result.Err, "");
    EXPECT_EQ(Result.ExitStatus, 0);
  }
}

TEST(NorvexCli, ConstantsServeTermsFromAPipeToo) {
  const TProgramResult Result = Norvex({"-x", "4"}, "x*x\nsqrt x\n");
  EXPECT_EQ(Result.Out, "x * x = 16\nsqrt x = 2\n");
  EXPECT_EQ(Result.ExitStatus, 0);
}

TEST(NorvexCli, SwitchesTheDecimalSeparatorForReadingAndWriting) {
  const TDefinitionCase Cases[] = {
      {{"--decimal-separator", ",", "1,5+1"}, "1,5 + 1 = 2,5\n"},
      {{"--decimal-separator=,", "1,5+1"}, "1,5 + 1 = 2,5\n"},
      {{"-D", "h=0,5", "--decimal-separator", ",", "h*3"}, "h * 3 = 1,5\n"},
      {{"--decimal-separator", ".", "1.5*2"}, "1.5 * 2 = 3\n"},
  };
  for (const TDefinitionCase& Case : Cases) {
    SCOPED_TRACE(::testing::PrintToString(Case.Args));
    const TProgramResult Result = Norvex(Case.Args);
    EXPECT_EQ(Result.Out, Case.Expected);
    EXPECT_EQ(Result.ExitStatus, 0);
  }
  const TProgramResult FullStop = Norvex({"--decimal-separator", ",", "1.5"});
  EXPECT_EQ(FullStop.Err, "(ERROR) invalid argument\n1.5\n^~~\n");
  EXPECT_EQ(FullStop.ExitStatus, 1);
}

TEST(NorvexCli, RejectsAWrongCommandLineWithStatusTwoBeforeReadingAnyTerm) {
  const Arguments Cases[] = {
      {"-D"},
      {"-D", "a"},
      {"-D", "=1"},
      {"-D", "pi=3"},   // taken by a constant
      {"-D", "SIN=1"},  // taken by an operator, whatever the case
      {"-D", "a=1", "-D", "A=2"},
      {"-D", "a1=2"},  // a digit would end the name in a term
      {"-D", "a b=2"},
      {"-D", "(a)=2"},
      {"-D", "a=1/0"},
      {"-x"},
      {"-x", "1", "-x", "2"},
      {"--decimal-separator"},
      {"--decimal-separator", ";"},
      {"--decimal-separator", ",,"},
      {"--bogus"},
      {"--list=all"},
  };
  for (const Arguments& Args : Cases) {
    SCOPED_TRACE(::testing::PrintToString(Args));
    const TProgramResult Result = Norvex(Args, "1+1\n");
    EXPECT_EQ(Result.ExitStatus, 2);
    EXPECT_EQ(Result.Out, "");
    EXPECT_TRUE(Result.Err.starts_with("norvex: ")) << Result.Err;
    EXPECT_NE(Result.Err.find("--help"), std::string::npos) << Result.Err;
  }
}

TEST(NorvexCli, ShowsWhyTheValueOfAConstantFailed) {
  const TProgramResult Result = Norvex({"-D", "a=2 + foo", "a"});
  EXPECT_NE(Result.Err.find("\"a\""), std::string::npos) << Result.Err;
  EXPECT_NE(Result.Err.find("(ERROR) unknown identifier\n2 + foo\n    ^~~\n"), std::string::npos)
      << Result.Err;
  EXPECT_EQ(Result.ExitStatus, 2);
}

TEST(NorvexCli, TakesArgumentsThatLookLikeOptionsAsTermsWhereTheyCanBe) {
  const TProgramResult Negative = Norvex({"-5+3"});
  EXPECT_TRUE(Negative.Out.ends_with(" = -2\n")) << Negative.Out;
  EXPECT_EQ(Negative.ExitStatus, 0);

  const TProgramResult AfterDashes = Norvex({"--", "--list", "-x"});
  EXPECT_EQ(AfterDashes.Out, "");
  EXPECT_NE(AfterDashes.Err.find("--list\n"), std::string::npos) << AfterDashes.Err;
  EXPECT_NE(AfterDashes.Err.find("-x\n"), std::string::npos) << AfterDashes.Err;
  EXPECT_EQ(AfterDashes.ExitStatus, 1);
}

// The listing as a map from name to the words after it.
std::map<std::string, std::vector<std::string>> SectionOf(const std::string& Listing,
                                                          const std::string& Heading) {
  std::map<std::string, std::vector<std::string>> Entries;
  bool Inside = false;
  for (const std::string& Line : LinesOf(Listing)) {
    if (!Line.starts_with("  ")) {
      Inside = Line.starts_with(Heading);
      continue;
    }
    std::vector<std::string> Words = WordsOf(Line);
    if (!Inside || Words.empty()) continue;
    const std::string Name = Words.front();
    Words.erase(Words.begin());
    Entries[Name] = Words;
  }
  return Entries;
}

TEST(NorvexCli, ListsEveryOperatorWithPriorityAndOperandsAndEveryConstant) {
  const TProgramResult Result = Norvex({"--list", "-D", "answer=42"}, "1+1\n");
  ASSERT_EQ(Result.ExitStatus, 0);
  EXPECT_EQ(Result.Out.find("1 + 1"), std::string::npos) << "--list alone reads no input";

  norvex::TNorvex Reference;  // the vocabulary the program promises: the demo's
  Reference.AddExtendedFunctions();
  Reference.AddAngleConversions();
  const auto Operators = SectionOf(Result.Out, "operators");
  EXPECT_EQ(Operators.size(), static_cast<std::size_t>(Reference.OperatorCount()));
  for (std::int32_t I = 0; I < Reference.OperatorCount(); ++I) {
    const norvex::TNorvexOperator& Op = Reference.Operator(I);
    SCOPED_TRACE(Op.Name);
    ASSERT_EQ(Operators.count(Op.Name), 1u);
    const std::vector<std::string>& Words = Operators.at(Op.Name);
    ASSERT_GE(Words.size(), 2u);
    EXPECT_EQ(Words[0], std::to_string(Op.Priority));
    std::vector<std::string> Form(Words.begin() + 1, Words.end());
    const bool Left = Op.Args & norvex::kLeftSide, Right = Op.Args & norvex::kRightSide;
    EXPECT_EQ(Form.size(), 1u + Left + Right);
    EXPECT_EQ(Form[Left ? 1 : 0], Op.Name);
  }

  const auto Constants = SectionOf(Result.Out, "constants");
  const std::map<std::string, std::vector<std::string>> ExpectedConstants = {
      {"pi", {norvex::FormatNumber(Reference.Constant(Reference.IndexOfConstant("pi")).Value)}},
      {"answer", {"42"}}};
  EXPECT_EQ(Constants, ExpectedConstants);
}

TEST(NorvexCli, ListsAndThenEvaluatesTheTermsGiven) {
  const TProgramResult Result = Norvex({"--list", "1+1"});
  EXPECT_TRUE(Result.Out.starts_with("operators")) << Result.Out;
  EXPECT_TRUE(Result.Out.ends_with("\n1 + 1 = 2\n")) << Result.Out;
  EXPECT_EQ(Result.ExitStatus, 0);
}

TEST(NorvexCli, PrintsHelpAndVersion) {
  const TProgramResult Help = Norvex({"--help", "1+1"});
  EXPECT_TRUE(Help.Out.starts_with("usage: norvex")) << Help.Out;
  for (const char* Option : {"-D NAME=VALUE", "-x VALUE", "--decimal-separator", "--list"})
    EXPECT_NE(Help.Out.find(Option), std::string::npos) << Option;
  EXPECT_EQ(Help.Out.find("1 + 1 = 2"), std::string::npos);
  EXPECT_EQ(Help.ExitStatus, 0);
  EXPECT_EQ(Norvex({"-h"}).Out, Help.Out);

  const TProgramResult Version = Norvex({"--version"});
  EXPECT_EQ(Version.Out, "norvex " NORVEX_PROJECT_VERSION "\n");
  EXPECT_EQ(Version.ExitStatus, 0);
}

TEST(NorvexCli, OnATerminalPromptsAndRecallsEarlierTermsWithTheUpKey) {
  // A term, Enter alone (no entry in the history), the Up key and Enter, then Ctrl-D.
  const auto Result = RunOnTerminal(NORVEX_CLI_PATH, {"1+2\r", "\r", "\x1b[A\r", "\x04"}, "> ");
  EXPECT_EQ(Occurrences(Result.Screen, "1 + 2 = 3"), 2u) << Result.Screen;
  EXPECT_EQ(Occurrences(Result.Screen, "0 = 0"), 0u) << "Enter alone evaluates nothing";
  EXPECT_EQ(Result.ExitStatus, 0);
}

TEST(NorvexCli, OnATerminalTakesUtf8InputAndMarksItsCharacters) {
  const auto Result = RunOnTerminal(NORVEX_CLI_PATH, {"1 + ä\r", "\x04"}, "> ");
  // The terminal turns each line break into CR LF.
  EXPECT_NE(Result.Screen.find("(ERROR) unknown identifier\r\n1 + ä\r\n    ^\r\n"),
            std::string::npos)
      << Result.Screen;
  EXPECT_EQ(Result.ExitStatus, 1);
}

}  // namespace
