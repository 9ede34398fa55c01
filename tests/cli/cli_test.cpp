// Drives the installed-to-be norvex program as a user would: arguments, pipes and a terminal.
#include <gtest/gtest.h>
#include <norvex/norvex.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "program_run.h"

namespace {

using norvex::testing::Occurrences;
using norvex::testing::RunOnTerminal;
using norvex::testing::RunProgram;
using norvex::testing::RunWithOutputTo;
using norvex::testing::TProgramResult;
using Arguments = std::vector<std::string>;

// Runs the program under test with no shell in between, so arguments reach it byte for byte. An
// Input left out is an empty string, which ends a run without terms quietly, as
// EndsQuietlyOnEmptyInput checks.
TProgramResult Norvex(const Arguments& Args, const std::string& Input = "") {
  return RunProgram(NORVEX_CLI_PATH, Args, Input);
}

// Blank lines inside the text stay as empty entries, while a final line break adds none:
// "a\n\nb\n" gives three entries. A CR stays at the end of its line. Empty text gives an empty
// vector, so check the size before using front() or back().
std::vector<std::string> LinesOf(const std::string& Text) {
  std::vector<std::string> Lines;
  std::istringstream Stream(Text);
  for (std::string Line; std::getline(Stream, Line);) Lines.push_back(Line);
  return Lines;
}

// Splits at runs of white space, so indentation and the padding between columns vanish. A blank
// line gives an empty vector.
std::vector<std::string> WordsOf(const std::string& Line) {
  std::vector<std::string> Words;
  std::istringstream Stream(Line);
  for (std::string Word; Stream >> Word;) Words.push_back(Word);
  return Words;
}

// The exact comparison fixes the order, the spacing and the lower-case names together. Results
// carry at most 15 significant digits with trailing zeros dropped: 2 * 0.7071... + 3 is
// 4.41421356237310, shown as 4.4142135623731. An empty argument counts as a term with the value 0,
// unlike a blank line from a pipe, which is skipped.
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

// One faulty term and the report expected for it. The tables fill it by position, so the order of
// the fields matters, and Shown comes last because its default lets a case leave it out.
struct TErrorCase {
  Arguments Options;
  std::string Term;
  // The text after "(ERROR) ", without the line break.
  std::string Message;
  // The whole third line of the report. Its leading blanks are the column in the term as shown,
  // and "^" plus the "~" give the width of the faulty part: foo in "1 + foo" starts at column 4
  // and is 3 wide, hence four blanks and "^~~".
  std::string Marker;
  std::string Shown = "";  // the term as the report shows it, when it differs from the term
};

TEST(NorvexCli, ReportsAFaultyTermWithAMarkerCountedInCharacters) {
  // Columns count what the reader sees, not bytes. An escaped byte takes four columns, so two of
  // them and " + " put foo at 8 + 3 = 11. In "1\t+ foo" the tab fills columns 1 to 7, the plus
  // sign stands at 8 and foo at 10.
  const TErrorCase Cases[] = {
      {{}, "1 + foo", "unknown identifier", "    ^~~"},
      {{}, "1 + ä", "unknown identifier", "    ^"},      // two bytes, one character
      {{}, "ä + foo", "unknown identifier", "    ^~~"},  // the column after a two-byte character
      {{}, "日本 + 1", "unknown identifier", "^~"},      // two characters of three bytes each
      {{},
       "\xff\xfe + foo",
       "unknown identifier",
       "           ^~~",
       "\\xff\\xfe + foo"},  // bytes of no character: each shown escaped
      {{},
       "\xc3 + foo",
       "unknown identifier",
       "       ^~~",
       "\\xc3 + foo"},                                    // a sequence cut short
      {{"-D", "€=5"}, "€/0", "division by zero", "  ^"},  // found by the evaluator
      // A tab is shown as blanks up to the next multiple of eight columns.
      {{}, "\t1 + foo", "unknown identifier", "            ^~~", "        1 + foo"},
      {{}, "1\t+ foo", "unknown identifier", "          ^~~", "1       + foo"},
      {{}, "(1+2", "closing bracket excepted", "    ^"},  // length 0, after the last character
      {{}, "1+2)", "bracket not opened", "   ^"},
      {{}, "sqrt(-4)", "argument must be greater than or equal 0", "    ^~~~"},
  };
  for (const TErrorCase& Case : Cases) {
    SCOPED_TRACE(Case.Term);
    // A copy, since the case is const and the term has to follow its options.
    Arguments Args = Case.Options;
    Args.push_back(Case.Term);
    const TProgramResult Result = Norvex(Args);
    // An empty Shown means that the report repeats the term unchanged.
    const std::string Shown = Case.Shown.empty() ? Case.Term : Case.Shown;
    // The report is compared as a whole, so an extra line such as a hint would fail the case too.
    EXPECT_EQ(Result.Err, "(ERROR) " + Case.Message + "\n" + Shown + "\n" + Case.Marker + "\n");
    EXPECT_EQ(Result.Out, "");
    EXPECT_EQ(Result.ExitStatus, 1);
  }
}

// Bytes that would act on a terminal: C0 controls but the line break, DEL, and C1 controls
// (U+0080 to U+009F, two bytes each in UTF-8).
bool HasControlCharacters(const std::string& Text) {
  for (std::size_t I = 0; I < Text.size(); ++I) {
    // Plain char may be signed. Without the cast, bytes from 0x80 up could be negative: they would
    // pass as smaller than 0x20, and none would equal 0xC2.
    const auto Byte = static_cast<unsigned char>(Text[I]);
    if ((Byte < 0x20 && Byte != '\n') || Byte == 0x7F) return true;
    // U+0080 to U+009F are encoded as C2 80 to C2 9F. C2 A0 and above are printable characters or
    // the no-break space and pass. The size check keeps a C2 at the very end from reading past the
    // text.
    if (Byte == 0xC2 && I + 1 < Text.size() && static_cast<unsigned char>(Text[I + 1]) < 0xA0)
      return true;
  }
  return false;
}

TEST(NorvexCli, ShowsControlCharactersEscapedWithTheMarkerUnderThem) {
  const TErrorCase Cases[] = {
      // A title for the terminal's window, then a colour: both stay text.
      {{}, "1+\x1b]0;title\x07", "unknown identifier", "        ^~~~~~", "1+\\x1b]0;title\\x07"},
      {{}, "\x1b[31mfoo", "unknown identifier", "       ^~~~", "\\x1b[31mfoo"},
      {{}, "2*\x7f", "unknown identifier", " ^~~~~", "2*\\x7f"},
      {{},
       "\xc2\x9b"
       "2J + foo",
       "unknown identifier",
       "           ^~~",
       "\\u009b2J + foo"},  // C1 CSI
      {{}, "\xc2\x85 1", "unknown identifier", "^~~~~~", "\\u0085 1"},
      {{}, "\r1 + foo", "unknown identifier", "        ^~~", "\\x0d1 + foo"},
      {{}, "\xe2\x82 + foo", "unknown identifier", "           ^~~", "\\xe2\\x82 + foo"},
      {{}, "\xed\xa0\x80", "unknown identifier", "^~~~~~~~~~~~", "\\xed\\xa0\\x80"},  // a surrogate
  };
  for (const TErrorCase& Case : Cases) {
    // PrintToString writes control characters as escapes, so a failing case doesn't send them raw
    // to the terminal of whoever runs the tests.
    SCOPED_TRACE(::testing::PrintToString(Case.Term));
    const TProgramResult Result = Norvex({Case.Term});
    // Shown is used directly here, without falling back to the term, so each case in this table
    // has to give it.
    EXPECT_EQ(Result.Err,
              "(ERROR) " + Case.Message + "\n" + Case.Shown + "\n" + Case.Marker + "\n");
    EXPECT_FALSE(HasControlCharacters(Result.Err));
    EXPECT_EQ(Result.ExitStatus, 1);
  }
}

TEST(NorvexCli, ShowsControlCharactersEscapedInResultsOptionsAndInput) {
  // A constant whose name holds a C1 control character, which a term may use.
  const TProgramResult Result = Norvex({"-D",
                                        "a\xc2\x9b"
                                        "b=2",
                                        "a\xc2\x9b"
                                        "b*3"});
  EXPECT_EQ(Result.Out, "a\\u009bb * 3 = 6\n");
  EXPECT_EQ(Result.ExitStatus, 0);

  // The listing prints names of constants by another route than a result does, so it gets its own
  // check.
  const TProgramResult Listing = Norvex({"-D", "\xc2\x9b=1", "--list"});
  EXPECT_NE(Listing.Out.find("\\u009b"), std::string::npos) << Listing.Out;
  EXPECT_FALSE(HasControlCharacters(Listing.Out));

  // Each of these puts ESC into a different part of the command line that a usage error quotes: a
  // long option, a short one, a definition without "=", a name, and the value of an option.
  for (const Arguments& Args :
       {Arguments{"--\x1b[2J"}, Arguments{"-q\x1b"}, Arguments{"-D", "\x1b"},
        Arguments{"-D", "\x1b=1"}, Arguments{"--decimal-separator", "\x1b"}}) {
    SCOPED_TRACE(::testing::PrintToString(Args));
    const TProgramResult Usage = Norvex(Args);
    EXPECT_EQ(Usage.ExitStatus, 2);
    EXPECT_NE(Usage.Err.find("\\x1b"), std::string::npos) << Usage.Err;
    EXPECT_FALSE(HasControlCharacters(Usage.Err)) << Usage.Err;
  }

  // The name after the digit 8 is "m". It stands at 3 for foo, 4 for the escape, 2 for "[8", which
  // is column 9.
  const TProgramResult Piped = Norvex({}, "foo\x1b[8m\n");
  EXPECT_EQ(Piped.Err, "line 1: (ERROR) unknown identifier\nfoo\\x1b[8m\n         ^\n");
}

// Results and reports go to different streams, so each stream is checked for its own order. The
// one failure sets the status although the last term succeeds.
TEST(NorvexCli, GoesOnAfterAFaultyTermAndEndsWithStatusOne) {
  const TProgramResult Result = Norvex({"1+1", "foo", "2+2"});
  EXPECT_EQ(Result.Out, "1 + 1 = 2\n2 + 2 = 4\n");
  EXPECT_EQ(Result.Err, "(ERROR) unknown identifier\nfoo\n^~~\n");
  EXPECT_EQ(Result.ExitStatus, 1);
}

// The engine takes a sign after most operators in the table as a minus with a left operand. "2 *
// -3" then fails for want of an operand, while "2^-1" quietly becomes 2 ^ 0 - 1, which is 0 and
// not 0.5. The second kind is the reason why a hint can also follow a value.
TEST(NorvexCli, HintsWhereASignAfterAnOperatorIsReadOtherwiseThanWritten) {
  std::string Long;  // beyond the length of a term that a hint writes out
  // 150 times two characters make 300, so with "2^-1" the term is 304 long and gets the general
  // advice in place of its own text.
  for (int I = 0; I < 150; ++I) Long += "1+";
  // Arguments and the hint expected for them, without "hint: ". An empty string means that no hint
  // may appear.
  const std::pair<Arguments, std::string> Cases[] = {
      {{"2 * -3"}, "write 2 * (-3)"},  // errors
      {{"abs -3"}, "write abs (-3)"},
      {{"2-+3"}, "write 2-(+3)"},
      {{"2^-1"}, "write 2^(-1)"},  // values: 2 ^ 0 - 1
      {{"2 max -3"}, "write 2 max (-3)"},
      // The bracket closes where the operator before the sign would have ended its operand.
      {{"2^-1*4"}, "write 2^(-1)*4"},
      {{"2*-3^2"}, "write 2*(-3^2)"},
      {{"(2*-3)+1"}, "write (2*(-3))+1"},
      {{"2*-3*-4"}, "write 2*(-3*(-4))"},
      {{"-D", "h=2^-1", "h"}, "write 2^(-1)"},  // the value of a constant
      {{Long + "2^-1"}, "put a signed operand after an operator in brackets, as in 2*(-3)"},
      // Signs the engine reads as written, errors of another kind, and terms that brackets
      // would not mend.
      {{"2 - -3"}, ""},
      {{"2+-3"}, ""},
      {{"-3"}, ""},
      {{"abs(-3)"}, ""},
      {{"2^(-1)"}, ""},
      {{"3!-1"}, ""},
      {{"2*foo"}, ""},
      {{"2*-"}, ""},
      {{"*-3"}, ""},
  };
  for (const auto& [Args, Hint] : Cases) {
    SCOPED_TRACE(::testing::PrintToString(Args));
    const std::string Err = Norvex(Args).Err;
    // An empty expectation needs this branch of its own, since a missing hint leaves no line to
    // compare.
    if (Hint.empty()) {
      EXPECT_EQ(Err.find("hint:"), std::string::npos) << Err;
    } else {
      // A term with two such signs, as "2*-3*-4", still gets a single hint that mends both.
      EXPECT_EQ(Occurrences(Err, "hint:"), 1u) << Err;
      // The hint has to be the last line, after the marker if there was an error.
      EXPECT_EQ(LinesOf(Err).back(), "hint: " + Hint);
    }
  }
  // After the report, which stays as it was; a hint after a value is no error.
  EXPECT_EQ(Norvex({"2 * -3"}).Err,
            "(ERROR) left or right is argument missing\n2 * -3\n  ^\nhint: write 2 * (-3)\n");
  // The value goes to standard output and the hint to standard error. In piped input the hint
  // carries the line number as errors do, and the status stays 0.
  const TProgramResult Piped = Norvex({}, "1\n2^-1\n");
  EXPECT_EQ(Piped.Out, "1 = 1\n2 ^ 0 - 1 = 0\n");
  EXPECT_EQ(Piped.Err, "line 2: hint: write 2^(-1)\n");
  EXPECT_EQ(Piped.ExitStatus, 0);
}

TEST(NorvexCli, ReadsOneTermPerLineFromAPipeSkippingBlankLines) {
  // The blank lines give no "0 = 0", the CR before a line break is no part of the term, and the
  // last line counts although nothing ends it.
  const TProgramResult Result = Norvex({}, "1+2\n\n   \n2*3\r\n7");  // CR LF, no final break
  EXPECT_EQ(Result.Out, "1 + 2 = 3\n2 * 3 = 6\n7 = 7\n");
  EXPECT_EQ(Result.Err, "");
  EXPECT_EQ(Result.ExitStatus, 0);
}

TEST(NorvexCli, ReportsFaultyLinesFromAPipeAndEndsWithStatusOne) {
  const TProgramResult Result = Norvex({}, "1 + ä\n2\n");
  EXPECT_EQ(Result.Out, "2 = 2\n");
  EXPECT_EQ(Result.Err, "line 1: (ERROR) unknown identifier\n1 + ä\n    ^\n");
  EXPECT_EQ(Result.ExitStatus, 1);
}

TEST(NorvexCli, NamesTheLineOfAnErrorInPipedInputCountingBlankLines) {
  const TProgramResult Result = Norvex({}, "1+1\n\nfoo\n2\r\n\n   \n(1\n3");
  EXPECT_EQ(Result.Out, "1 + 1 = 2\n2 = 2\n3 = 3\n");
  EXPECT_EQ(Result.Err,
            "line 3: (ERROR) unknown identifier\nfoo\n^~~\n"
            "line 7: (ERROR) closing bracket excepted\n(1\n  ^\n");
  EXPECT_EQ(Result.ExitStatus, 1);
}

TEST(NorvexCli, EndsQuietlyOnEmptyInput) {
  // No input at all is no error: it is told apart from an input that can't be read, which ends
  // with status 4.
  const TProgramResult Result = Norvex({}, "");
  EXPECT_EQ(Result.Out, "");
  EXPECT_EQ(Result.Err, "");
  EXPECT_EQ(Result.ExitStatus, 0);
}

TEST(NorvexCli, AnswersEveryLineOfALongInput) {
  std::string Input;
  // The results come to nearly 78,000 bytes, more than a Linux pipe holds by default, so this also
  // covers output that doesn't fit in one go.
  for (int I = 0; I < 5000; ++I) Input += std::to_string(I) + "+1\n";
  const TProgramResult Result = Norvex({}, Input);
  const std::vector<std::string> Lines = LinesOf(Result.Out);
  // An assertion that stops the test, because front() and back() on an empty vector are undefined.
  ASSERT_EQ(Lines.size(), 5000u);
  EXPECT_EQ(Lines.front(), "0 + 1 = 1");
  EXPECT_EQ(Lines.back(), "4999 + 1 = 5000");
  EXPECT_EQ(Result.ExitStatus, 0);
}

// A command line that succeeds and its whole standard output. The tests of constants, of the
// decimal separator and of ans share it.
struct TDefinitionCase {
  Arguments Args;
  std::string Expected;
};

TEST(NorvexCli, AddsConstantsBeforeAnyTermIsRead) {
  // Definitions are worked out from left to right: b is 2 * 3 = 6, so a + b is 8. In the last case
  // half is 0.5 and x, set by -x, is 0.5 * 4 = 2. Names match whatever their case and are printed
  // in lower case.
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
  // In the third case the definition stands before the separator option and still reads "0,5" as
  // one half, so the separator has to be settled before the value of a constant is evaluated.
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
  // A number with the other separator fails as before, and a hint says how to write it.
  const TProgramResult FullStop = Norvex({"--decimal-separator", ",", "1.5"});
  EXPECT_EQ(FullStop.Err,
            "(ERROR) invalid argument\n1.5\n^~~\n"
            "hint: the decimal separator is \",\" here; write 1,5 or use --decimal-separator .\n");
  EXPECT_EQ(FullStop.ExitStatus, 1);
  const TProgramResult Comma = Norvex({"2*1,5"});
  EXPECT_EQ(Comma.Err,
            "(ERROR) invalid argument\n2*1,5\n  ^~~\n"
            "hint: the decimal separator is \".\" here; write 1.5 or use --decimal-separator ,\n");
  for (const char* Other : {"1,5,3", ",", "1,x"})  // no number with the other separator alone
    EXPECT_EQ(Norvex({Other}).Err.find("hint:"), std::string::npos) << Other;
}

// A locale whose decimal point is a comma, or "" where none is installed.
std::string CommaLocale() {
  // With a null pointer setlocale only asks for the current locale. The text it points to may be
  // overwritten by the next call, so it is copied before the loop changes the locale.
  const std::string Saved = std::setlocale(LC_ALL, nullptr);
  std::string Found;
  for (const char* Name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
    // A null result means that the locale isn't installed. The decimal point is checked as well,
    // since the name alone doesn't prove that the locale uses a comma.
    if (std::setlocale(LC_ALL, Name) && *std::localeconv()->decimal_point == ',') {
      Found = Name;
      break;
    }
  }
  // The locale belongs to the whole process, so leaving it changed would affect the tests that run
  // after this one.
  std::setlocale(LC_ALL, Saved.c_str());
  return Found;
}

TEST(NorvexCli, TakesTheLocalesDecimalSeparatorWhereAPersonIsAtTheTerminal) {
  const std::string Locale = CommaLocale();
  // Without such a locale there is nothing to compare with, and a skip shows in the report where a
  // pass would hide it.
  if (Locale.empty()) GTEST_SKIP() << "no locale with a decimal comma is installed";
  // The locale counts when both input and output are the terminal. A pipe on either side brings
  // back the full stop, so scripts behave the same under any locale, and the option overrides
  // both.
  const std::pair<std::string, std::string> Cases[] = {
      {"\"$0\" '1,5*2'", "1,5 * 2 = 3"},  // terms and results on the terminal
      {"\"$0\" --decimal-separator . '1.5*2'", "1.5 * 2 = 3"},
      {"\"$0\" '1.5*2' | cat", "1.5 * 2 = 3"},   // results read by a program
      {"echo '1.5*2' | \"$0\"", "1.5 * 2 = 3"},  // terms written by a program
      {"\"$0\" --decimal-separator , '1,5*2' | cat", "1,5 * 2 = 3"},
  };
  for (const auto& [Command, Shown] : Cases) {
    SCOPED_TRACE(Command);
    // The shell runs on the terminal and builds the pipes itself, so each command decides which
    // side of the program is a terminal. The path after the command becomes $0.
    const auto Result =
        RunOnTerminal("/bin/sh", {}, "> ", {"-c", Command, NORVEX_CLI_PATH}, {"LC_ALL=" + Locale});
    // The terminal turns the line break into CR LF. Including it in the search makes sure that the
    // result ends there.
    EXPECT_NE(Result.Screen.find(Shown + "\r\n"), std::string::npos) << Result.Screen;
    EXPECT_EQ(Result.ExitStatus, 0) << Result.Screen;
  }
}

TEST(NorvexCli, RejectsAWrongCommandLineWithStatusTwoBeforeReadingAnyTerm) {
  // The names fail because they are empty, already taken, repeated, or could not be read back as
  // one name in a term. The limits fail on zero, a sign or a number beyond 64 bits. {"1", "-v"}
  // shows that a good term before the mistake isn't evaluated either.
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
      // Mistyped options, or terms that the shell can't tell from options: each wants "--".
      {"-q"},
      {"-d", "x=2"},
      {"-X", "3", "x"},
      {"-pi"},
      {"-x3"},
      {"1", "-v"},
      // A constant without a value would be 0 without a word.
      {"-D", "x="},
      {"-Dx="},
      {"-D", "x= \t"},
      {"-x", ""},
      {"-D", "ans=1"},  // the calculator's own constant
      {"--max-line-length", "0"},
      {"--max-line-length", "12Q"},
      {"--max-line-length", "-1"},
      {"--max-line-length", "99999999999999999999"},
      {"--max-line-length=16E"},
      {"--max-line-length"},
  };
  for (const Arguments& Args : Cases) {
    SCOPED_TRACE(::testing::PrintToString(Args));
    // The input holds a good term on purpose: if the program went on to read it, "1 + 1 = 2" would
    // show up in Out.
    const TProgramResult Result = Norvex(Args, "1+1\n");
    EXPECT_EQ(Result.ExitStatus, 2);
    EXPECT_EQ(Result.Out, "");
    EXPECT_TRUE(Result.Err.starts_with("norvex: ")) << Result.Err;
    EXPECT_NE(Result.Err.find("--help"), std::string::npos) << Result.Err;
  }
}

TEST(NorvexCli, AnUnknownShortOptionSuggestsTwoDashesBeforeATerm) {
  // The character after the dash decides: a letter makes this an option, whereas "-5+3" is taken
  // as a term.
  const TProgramResult Result = Norvex({"-pi*2"});
  EXPECT_EQ(Result.Err,
            "norvex: unknown option \"-pi*2\"; to evaluate it as a term, write -- before it: "
            "norvex -- -pi*2\nTry 'norvex --help' for more information.\n");
  EXPECT_EQ(Result.ExitStatus, 2);
  const TProgramResult Followed = Norvex({"--", "-pi*2"});
  // A leading minus gets a 0 as its left operand, which the normalised term shows.
  EXPECT_EQ(Followed.Out, "0 - pi * 2 = -6.28318530717959\n");
  EXPECT_EQ(Followed.ExitStatus, 0);
}

TEST(NorvexCli, ShowsWhyTheValueOfAConstantFailed) {
  // The marker counts from the start of the value "2 + foo", not of the whole argument, so foo is
  // at column 4. The status is 2 and not 1, because a failed definition is a fault of the command
  // line.
  const TProgramResult Result = Norvex({"-D", "a=2 + foo", "a"});
  EXPECT_NE(Result.Err.find("\"a\""), std::string::npos) << Result.Err;
  EXPECT_NE(Result.Err.find("(ERROR) unknown identifier\n2 + foo\n    ^~~\n"), std::string::npos)
      << Result.Err;
  EXPECT_EQ(Result.ExitStatus, 2);
}

TEST(NorvexCli, TakesArgumentsThatLookLikeOptionsAsTermsWhereTheyCanBe) {
  // The end of the line is enough here, as this test is about how the argument is taken and not
  // about how the term is written out.
  const TProgramResult Negative = Norvex({"-5+3"});
  EXPECT_TRUE(Negative.Out.ends_with(" = -2\n")) << Negative.Out;
  EXPECT_EQ(Negative.ExitStatus, 0);

  // After "--" both are terms and fail as such: the reports repeat their text, no listing appears,
  // and the status is 1 and not the 2 of a usage error.
  const TProgramResult AfterDashes = Norvex({"--", "--list", "-x"});
  EXPECT_EQ(AfterDashes.Out, "");
  EXPECT_NE(AfterDashes.Err.find("--list\n"), std::string::npos) << AfterDashes.Err;
  EXPECT_NE(AfterDashes.Err.find("-x\n"), std::string::npos) << AfterDashes.Err;
  EXPECT_EQ(AfterDashes.ExitStatus, 1);
}

TEST(NorvexCli, AnsHoldsTheValueOfTheLastTermEvaluated) {
  // Each term sees the value of the one before it: 6, then 6 + 1 = 7, then 7 * 7 = 49.
  const TDefinitionCase Cases[] = {
      {{"ans"}, "ans = 0\n"},  // before any term
      {{"2*3", "ans+1", "ans*ans"}, "2 * 3 = 6\nans + 1 = 7\nans * ans = 49\n"},
      {{"-D", "a=5", "ans"}, "ans = 0\n"},  // the value of a constant is no result
      {{"--decimal-separator", ",", "1,5", "ANS*2"}, "1,5 = 1,5\nans * 2 = 3\n"},
  };
  for (const TDefinitionCase& Case : Cases) {
    SCOPED_TRACE(::testing::PrintToString(Case.Args));
    const TProgramResult Result = Norvex(Case.Args);
    EXPECT_EQ(Result.Out, Case.Expected);
    EXPECT_EQ(Result.ExitStatus, 0);
  }
  // A failed term leaves ans as it was; terms from a pipe see it too.
  const TProgramResult Piped = Norvex({}, "10\nfoo\n1/0\nans/4\n");
  EXPECT_EQ(Piped.Out, "10 = 10\nans / 4 = 2.5\n");
  EXPECT_EQ(Piped.ExitStatus, 1);
}

TEST(NorvexCli, AFailedWriteOfTheOutputEndsWithStatusThree) {
  // Help, listing and version are included because they write without evaluating a term, and a
  // lost output has to be noticed there too.
  const Arguments Cases[] = {{"1+2"}, {"--help"}, {"--list"}, {"--version"}};
  for (const Arguments& Args : Cases) {
    SCOPED_TRACE(::testing::PrintToString(Args));
    // Linux lets /dev/full be opened but refuses each write to it with "No space left on device".
    const TProgramResult Full = RunWithOutputTo(NORVEX_CLI_PATH, Args, "/dev/full");
    EXPECT_EQ(Full.Err, "norvex: cannot write to standard output: No space left on device\n");
    EXPECT_EQ(Full.ExitStatus, 3);
    // An empty target leaves the program without an open standard output, hence the different
    // reason in the message.
    const TProgramResult Closed = RunWithOutputTo(NORVEX_CLI_PATH, Args, "");
    EXPECT_EQ(Closed.Err, "norvex: cannot write to standard output: Bad file descriptor\n");
    EXPECT_EQ(Closed.ExitStatus, 3);
  }
  // The same run with somewhere to write succeeds.
  EXPECT_EQ(RunWithOutputTo(NORVEX_CLI_PATH, {"1+2"}, "/dev/null").ExitStatus, 0);
  // A term that fails still fails with the error on standard error, and nothing to write.
  EXPECT_EQ(RunWithOutputTo(NORVEX_CLI_PATH, {"foo"}, "/dev/full").ExitStatus, 1);
}

TEST(NorvexCli, AnInputThatCannotBeReadEndsWithStatusFour) {
  // With "<&-" the descriptor doesn't exist at all. Opening the root folder for reading succeeds,
  // and the failure comes with the first read, so the two cases fail at different points.
  const std::pair<std::string, std::string> Cases[] = {
      {"<&-", "Bad file descriptor"},  // closed by the caller
      {"</", "Is a directory"},
  };
  for (const auto& [Redirection, Reason] : Cases) {
    SCOPED_TRACE(Redirection);
    // exec puts the program in the place of the shell, so the redirection and the exit status are
    // the program's own.
    const TProgramResult Result =
        RunProgram("/bin/sh", {"-c", "exec \"$0\" " + Redirection, NORVEX_CLI_PATH});
    EXPECT_EQ(Result.Err, "norvex: cannot read standard input: " + Reason + "\n");
    EXPECT_EQ(Result.ExitStatus, 4);
  }
  // Terms given as arguments need no input.
  EXPECT_EQ(RunProgram("/bin/sh", {"-c", "exec \"$0\" 1 <&-", NORVEX_CLI_PATH}).Out, "1 = 1\n");
}

TEST(NorvexCli, EndsAtOnceWhenTheReaderOfItsOutputGoesAway) {
  // Endless input; the program must end when head has its lines, also when the shell ignores
  // SIGPIPE for its children.
  for (const std::string Trap : {"", "trap '' PIPE; "}) {
    SCOPED_TRACE(Trap);
    // This needs bash, because PIPESTATUS isn't part of plain sh. Index 1 is the program, between
    // yes and head. The echo comes last and gives the shell itself status 0.
    const TProgramResult Result = RunProgram(
        "/bin/bash", {"-c", Trap + "yes 1+1 | \"$0\" | head -n 2; echo \"status ${PIPESTATUS[1]}\"",
                      NORVEX_CLI_PATH});
    EXPECT_EQ(Result.Out, "1 + 1 = 2\n1 + 1 = 2\nstatus 141\n");  // 128 + SIGPIPE
    EXPECT_EQ(Result.ExitStatus, 0);
  }
}

TEST(NorvexCli, ALineBeyondTheLimitIsAnErrorOfThatLineAndReadingGoesOn) {
  const std::string Fifty(50, '1');
  const std::string Input =
      "1+1\n" + Fifty + "\n" + Fifty + "1\n" + Fifty + "\r\n" + Fifty + "11+2\n2+2\n" + Fifty + "1";
  const TProgramResult Result = Norvex({"--max-line-length", "50"}, Input);
  const std::string FiftyOnes = "1.11111111111111E49 = 1.11111111111111E49\n";
  EXPECT_EQ(Result.Out, "1 + 1 = 2\n" + FiftyOnes + FiftyOnes + "2 + 2 = 4\n");
  const std::string TooLong = ": (ERROR) the line is longer than 50 bytes (--max-line-length)\n";
  EXPECT_EQ(Result.Err, "line 3" + TooLong + "line 5" + TooLong + "line 7" + TooLong);
  EXPECT_EQ(Result.ExitStatus, 1);
  // K stands for 1024: one byte more is refused, exactly that many are accepted.
  EXPECT_EQ(Norvex({"--max-line-length=1K"}, std::string(1025, '1')).ExitStatus, 1);
  EXPECT_EQ(Norvex({"--max-line-length=1K"}, std::string(1024, '1')).ExitStatus, 0);
}

// A parsed term holds up to about 290 bytes per byte of its text; this keeps one under 1 GB.
constexpr std::size_t kDefaultLineLimit = std::size_t{3} << 20;

TEST(NorvexCli, ALineBeyondThreeMebibytesIsRefusedUnlessTheLimitIsRaised) {
  struct TLimitCase {
    Arguments Args;
    std::size_t Length;
    bool Refused;
  };
  // Both sides of the default limit, 3 * 1024 * 1024 = 3145728 bytes, then the refused length
  // again under a higher limit.
  const TLimitCase Cases[] = {
      {{}, kDefaultLineLimit, false},
      {{}, kDefaultLineLimit + 1, true},
      {{"--max-line-length", "4M"}, kDefaultLineLimit + 1, false},
  };
  for (const TLimitCase& Case : Cases) {
    SCOPED_TRACE(::testing::PrintToString(Case.Args) + " " + std::to_string(Case.Length));
    // Blanks before a short term give the line its length without the cost of a long term.
    const TProgramResult Result = Norvex(Case.Args, std::string(Case.Length - 1, ' ') + "7\n");
    EXPECT_EQ(Result.Out, Case.Refused ? "" : "7 = 7\n");
    EXPECT_EQ(Result.Err, Case.Refused ? "line 1: (ERROR) the line is longer than " +
                                             std::to_string(kDefaultLineLimit) +
                                             " bytes (--max-line-length)\n"
                                       : "");
    EXPECT_EQ(Result.ExitStatus, Case.Refused ? 1 : 0);
  }
}

TEST(NorvexCli, AnEndlessLineIsReportedInBoundedMemory) {
  // /dev/zero never ends and holds no line break, so the error has to come before the end of the
  // line is seen. The program is expected to be still reading when the helper stops it.
  const auto Result = norvex::testing::RunForAWhile(NORVEX_CLI_PATH, {}, "/dev/zero", 5);
  EXPECT_TRUE(Result.Ran) << "ended early: " << Result.Err;
  // The exact comparison also proves that the line is reported once, not again for each further
  // stretch of it.
  EXPECT_EQ(Result.Err, "line 1: (ERROR) the line is longer than " +
                            std::to_string(kDefaultLineLimit) + " bytes (--max-line-length)\n");
  // A peak of zero would mean that nothing was measured and would pass the next check without
  // proving anything.
  EXPECT_GT(Result.PeakKiB, 0u);
  // 256 MiB, given in KiB like the measured value.
  EXPECT_LT(Result.PeakKiB, 256u * 1024);
}

TEST(NorvexCli, ATermThatRunsOutOfMemoryIsAnErrorOfThatTerm) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
  // A term whose tree needs far more than the 400 MB the program may have, then a small one.
  std::string Huge;
  // Five million times two bytes make 10 MB, well over the default limit for a line. That is why
  // the run raises it to 16M: otherwise the line would be refused for its length and memory never
  // tried.
  for (int I = 0; I < 5'000'000; ++I) Huge += "1+";
  // The shell sets the limit and exec hands it on to the program. The && keeps the program from
  // running unlimited if ulimit fails.
  const TProgramResult Result = RunProgram(
      "/bin/sh", {"-c", "ulimit -v 400000 && exec \"$0\" --max-line-length 16M", NORVEX_CLI_PATH},
      Huge + "1\n2+2\n");
  // The second term has to succeed within the same limit, so the memory taken for the first one
  // must be given back.
  EXPECT_EQ(Result.Out, "2 + 2 = 4\n");
  // The report repeats the whole term of 10 MB, so the start is compared, and a failure prints no
  // more than 200 characters.
  EXPECT_TRUE(Result.Err.starts_with("line 1: (ERROR) not enough memory for this term\n1+1+1+"))
      << Result.Err.substr(0, 200);
  EXPECT_EQ(Result.ExitStatus, 1);
}

// The listing as a map from name to the words after it.
std::map<std::string, std::vector<std::string>> SectionOf(const std::string& Listing,
                                                          const std::string& Heading) {
  std::map<std::string, std::vector<std::string>> Entries;
  // True while the lines read belong to the wanted heading.
  bool Inside = false;
  for (const std::string& Line : LinesOf(Listing)) {
    // Entries are indented by two blanks. Any other line, a blank one included, ends the section
    // before it and opens the wanted one if it starts with Heading.
    if (!Line.starts_with("  ")) {
      Inside = Line.starts_with(Heading);
      continue;
    }
    std::vector<std::string> Words = WordsOf(Line);
    if (!Inside || Words.empty()) continue;
    // The first word is the key and is taken off the rest: "  answer  42" becomes "answer" with
    // the single word "42".
    const std::string Name = Words.front();
    Words.erase(Words.begin());
    Entries[Name] = Words;
  }
  return Entries;
}

TEST(NorvexCli, ListsEveryOperatorWithPriorityAndOperandsAndEveryConstant) {
  // The input is there to be left alone: "1 + 1" in the output would show that --list went on to
  // read terms.
  const TProgramResult Result = Norvex({"--list", "-D", "answer=42"}, "1+1\n");
  ASSERT_EQ(Result.ExitStatus, 0);
  EXPECT_EQ(Result.Out.find("1 + 1"), std::string::npos) << "--list alone reads no input";

  norvex::TNorvex Reference;  // the vocabulary the program promises: the demo's
  Reference.AddExtendedFunctions();
  Reference.AddAngleConversions();
  const auto Operators = SectionOf(Result.Out, "operators");
  // Equal counts, together with the search for each name below, rule out operators that are listed
  // but unknown to the library.
  EXPECT_EQ(Operators.size(), static_cast<std::size_t>(Reference.OperatorCount()));
  for (std::int32_t I = 0; I < Reference.OperatorCount(); ++I) {
    const norvex::TNorvexOperator& Op = Reference.Operator(I);
    SCOPED_TRACE(Op.Name);
    // Stops the test at a missing name, since at() would throw.
    ASSERT_EQ(Operators.count(Op.Name), 1u);
    const std::vector<std::string>& Words = Operators.at(Op.Name);
    ASSERT_GE(Words.size(), 2u);
    EXPECT_EQ(Words[0], std::to_string(Op.Priority));
    // The words after the priority show how the operator is written, with one word for each
    // operand around its name. An operator with both operands has three words and its name at
    // index 1; one with a right operand alone has two and its name at index 0.
    std::vector<std::string> Form(Words.begin() + 1, Words.end());
    const bool Left = Op.Args & norvex::kLeftSide, Right = Op.Args & norvex::kRightSide;
    EXPECT_EQ(Form.size(), 1u + Left + Right);
    EXPECT_EQ(Form[Left ? 1 : 0], Op.Name);
  }

  const auto Constants = SectionOf(Result.Out, "constants");
  // The value of pi is formatted by the library itself, so the expectation holds no digits of its
  // own. ans is 0 because no term has been evaluated.
  const std::map<std::string, std::vector<std::string>> ExpectedConstants = {
      {"pi", {norvex::FormatNumber(Reference.Constant(Reference.IndexOfConstant("pi")).Value)}},
      {"answer", {"42"}},
      {"ans", {"0"}}};
  EXPECT_EQ(Constants, ExpectedConstants);
}

TEST(NorvexCli, ListsAndThenEvaluatesTheTermsGiven) {
  // With a term given, the listing doesn't stand alone: it comes first, and the result is the last
  // line.
  const TProgramResult Result = Norvex({"--list", "1+1"});
  EXPECT_TRUE(Result.Out.starts_with("operators")) << Result.Out;
  EXPECT_TRUE(Result.Out.ends_with("\n1 + 1 = 2\n")) << Result.Out;
  EXPECT_EQ(Result.ExitStatus, 0);
}

TEST(NorvexCli, PrintsHelpAndVersion) {
  // Help wins over the term beside it, which the search for its result confirms further down.
  const TProgramResult Help = Norvex({"--help", "1+1"});
  EXPECT_TRUE(Help.Out.starts_with("usage: norvex")) << Help.Out;
  for (const char* Option : {"-D NAME=VALUE", "-x VALUE", "--decimal-separator", "--list",
                             "--max-line-length BYTES", "--no-history"})
    EXPECT_NE(Help.Out.find(Option), std::string::npos) << Option;
  EXPECT_EQ(Help.Out.find("1 + 1 = 2"), std::string::npos);
  EXPECT_EQ(Help.ExitStatus, 0);
  EXPECT_EQ(Norvex({"-h"}).Out, Help.Out);

  const TProgramResult Version = Norvex({"--version"});
  // The macro is joined to the literals around it by the preprocessor's string rules, so it has to
  // expand to a string literal.
  EXPECT_EQ(Version.Out, "norvex " NORVEX_PROJECT_VERSION "\n");
  EXPECT_EQ(Version.ExitStatus, 0);
}

TEST(NorvexCli, OnATerminalPromptsAndRecallsEarlierTermsWithTheUpKey) {
  // A term, Enter alone (no entry in the history), the Up key and Enter, then Ctrl-D.
  const auto Result = RunOnTerminal(NORVEX_CLI_PATH, {"1+2\r", "\r", "\x1b[A\r", "\x04"}, "> ");
  // The result is written with blanks and the typed "1+2" without, so the echo of the keys isn't
  // counted. Had Enter alone become an entry, the Up key would bring back an empty line and the
  // count would be 1.
  EXPECT_EQ(Occurrences(Result.Screen, "1 + 2 = 3"), 2u) << Result.Screen;
  EXPECT_EQ(Occurrences(Result.Screen, "0 = 0"), 0u) << "Enter alone evaluates nothing";
  EXPECT_EQ(Result.ExitStatus, 0);
}

// The manual page as a terminal shows it, without bold and underline.
std::string RenderedManualPage() {
  const TProgramResult Page =
      RunProgram("/bin/sh", {"-c", "exec groff -man -Tutf8 -P-cbou \"$0\"", NORVEX_MAN_PAGE});
  // A check that doesn't stop, because the ASSERT macros return without a value and can't be used
  // in a function that returns one.
  EXPECT_EQ(Page.ExitStatus, 0);
  return Page.Out;
}

// The options the help lists, each as its first form ("-D", "--list", "--help").
std::vector<std::string> OptionsInTheHelp() {
  std::vector<std::string> Options;
  for (const std::string& Line : LinesOf(Norvex({"--help"}).Out)) {
    // Descriptions and lines that carry them on don't start with two blanks and a dash.
    if (!Line.starts_with("  -")) continue;
    // The search for a double blank starts at 2 to pass the indentation, and the text before it is
    // the option column. From "  -h, --help  ..." the words "-h," and "--help" are both kept, the
    // first without its comma, while placeholders such as VALUE lack the dash and are dropped.
    for (const std::string& Word : WordsOf(Line.substr(0, Line.find("  ", 2))))
      if (Word.starts_with("-"))
        Options.push_back(Word.ends_with(",") ? Word.substr(0, Word.size() - 1) : Word);
  }
  return Options;
}

TEST(NorvexManual, RendersWithoutWarnings) {
  // -ww turns on all warnings and -z suppresses the page, so whatever arrives on standard error is
  // a complaint about the source.
  const TProgramResult Check =
      RunProgram("/bin/sh", {"-c", "exec groff -man -Tutf8 -ww -z \"$0\"", NORVEX_MAN_PAGE});
  EXPECT_EQ(Check.Err, "");
  EXPECT_EQ(Check.ExitStatus, 0);
}

TEST(NorvexManual, DescribesEveryOptionAndExitStatusOfTheHelp) {
  const std::string Page = RenderedManualPage();
  ASSERT_TRUE(Page.starts_with("NORVEX(1)")) << Page.substr(0, 100);
  const std::size_t OptionsAt = Page.find("\nOPTIONS\n");
  ASSERT_NE(OptionsAt, std::string::npos);
  // Cut down to the options, so a mention elsewhere on the page doesn't count as a description.
  // This relies on EXIT STATUS coming after OPTIONS.
  const std::string Section = Page.substr(OptionsAt, Page.find("\nEXIT STATUS\n") - OptionsAt);
  const std::vector<std::string> Options = OptionsInTheHelp();
  // Guards against a change in the layout of the help that would leave the list empty and the loop
  // below with nothing to check.
  EXPECT_GE(Options.size(), 10u);
  // A match needs a blank before the word and a blank, comma or line break after it, so "--list"
  // isn't found inside a longer option.
  const auto HasWord = [&](const std::string& Word) {
    for (const char After : {' ', ',', '\n'})
      if (Section.find(" " + Word + After) != std::string::npos) return true;
    return false;
  };
  for (const std::string& Option : Options) EXPECT_TRUE(HasWord(Option)) << Option;
  const std::string Help = Norvex({"--help"}).Out;
  const std::string Statuses = Page.substr(Page.find("EXIT STATUS"));
  // The two texts are laid out differently: the help indents a status by two blanks, the rendered
  // page by seven with the description starting at column 14.
  for (const char* Status : {"0", "1", "2", "3", "4"}) {
    SCOPED_TRACE(Status);
    EXPECT_NE(Help.find(std::string("\n  ") + Status + "  "), std::string::npos);
    EXPECT_NE(Statuses.find(std::string("\n       ") + Status + "      "), std::string::npos);
  }
}

// A folder of its own for each test that keeps a history, removed afterwards.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    // mkdtemp writes the final name over the X characters, so this has to be an array of its own
    // and not a pointer to a literal.
    char Template[] = "/tmp/norvex-cli-test.XXXXXX";
    if (mkdtemp(Template) == nullptr) throw std::runtime_error("mkdtemp");
    Path = Template;
  }
  // Runs when the test body ends, also when an ASSERT leaves it early, and takes along whatever
  // the program has put into the folder.
  ~TemporaryFolder() { std::filesystem::remove_all(Path); }
  std::string Path;
};

// A file that is missing or can't be opened gives an empty string, so a search for an expected
// term fails as a normal check.
std::string FileText(const std::string& Path) {
  std::ifstream File(Path);
  return std::string(std::istreambuf_iterator<char>(File), {});
}

TEST(NorvexCli, OnATerminalKeepsTheHistoryBetweenRuns) {
  const TemporaryFolder State;
  // Points the history into the test's own folder. The state folder isn't created here, so its
  // presence later shows that the program made it.
  const std::vector<std::string> Environment = {"XDG_STATE_HOME=" + State.Path + "/state"};
  // Terms from a pipe are no history: nothing is made.
  RunProgram("/bin/sh", {"-c", Environment[0] + " exec \"$0\"", NORVEX_CLI_PATH}, "1+1\n");
  EXPECT_FALSE(std::filesystem::exists(State.Path + "/state"));
  const auto First = RunOnTerminal(NORVEX_CLI_PATH, {"6*7\r", "\x04"}, "> ", {}, Environment);
  ASSERT_EQ(First.ExitStatus, 0) << First.Screen;
  const std::string HistoryFile = State.Path + "/state/norvex/history";
  EXPECT_NE(FileText(HistoryFile).find("6*7"), std::string::npos);
  // What a user has typed is private, so the group must have no right to read the file.
  EXPECT_EQ(std::filesystem::status(HistoryFile).permissions() & std::filesystem::perms::group_read,
            std::filesystem::perms::none);

  // Up in a new run recalls the term of the last one.
  const auto Second = RunOnTerminal(NORVEX_CLI_PATH, {"\x1b[A\r", "\x04"}, "> ", {}, Environment);
  EXPECT_EQ(Occurrences(Second.Screen, "6 * 7 = 42"), 1u) << Second.Screen;

  // Without a history the run neither reads nor writes the file.
  const auto Without = RunOnTerminal(NORVEX_CLI_PATH, {"1+1\r", "\x1b[A\x1b[A\r", "\x04"}, "> ",
                                     {"--no-history"}, Environment);
  EXPECT_EQ(Occurrences(Without.Screen, "1 + 1 = 2"), 2u) << Without.Screen;
  EXPECT_EQ(Occurrences(Without.Screen, "6 * 7 = 42"), 0u) << Without.Screen;
  EXPECT_EQ(FileText(HistoryFile).find("1+1"), std::string::npos);
}

TEST(NorvexCli, OnATerminalBoundsTheHistoryFile) {
  const TemporaryFolder State;
  std::vector<std::string> Keys;
  // Ten terms more than the 1000 entries kept, each a different number, so the ones that were
  // dropped can be told from the rest: 0 to 9 go, 10 to 1009 stay.
  for (int I = 0; I < 1010; ++I) Keys.push_back(std::to_string(I) + "\r");
  Keys.push_back("\x04");
  const auto Result =
      RunOnTerminal(NORVEX_CLI_PATH, Keys, "> ", {}, {"XDG_STATE_HOME=" + State.Path});
  ASSERT_EQ(Result.ExitStatus, 0);
  const std::string History = FileText(State.Path + "/norvex/history");
  const std::vector<std::string> Lines = LinesOf(History);
  EXPECT_LE(Lines.size(), 1001u);  // the entries and a heading line at most
  EXPECT_GE(Lines.size(), 1000u);
  EXPECT_EQ(Lines.back(), "1009");
  // The line breaks around the 9 keep it from matching inside 19 or 1009.
  EXPECT_EQ(History.find("\n9\n"), std::string::npos) << "the oldest entries are gone";
}

TEST(NorvexCli, OnATerminalKeepsEveryTermEnteredWhenASignalEndsIt) {
  // SIGKILL can't be caught, so a history written at the end of the run would be lost. Each term
  // has to be in the file by the time the signal comes.
  for (const int Signal : {SIGHUP, SIGTERM, SIGKILL}) {
    SCOPED_TRACE(strsignal(Signal));
    const TemporaryFolder State;
    const auto Result = RunOnTerminal(NORVEX_CLI_PATH, {"1+1\r", "2*3\r"}, "> ", {},
                                      {"XDG_STATE_HOME=" + State.Path}, Signal);
    EXPECT_EQ(Occurrences(Result.Screen, "2 * 3 = 6"), 1u) << Result.Screen;
    // RunOnTerminal gives -1 here in place of an exit status, so a program that caught the signal
    // and exited by itself would fail.
    EXPECT_EQ(Result.ExitStatus, -1) << "not ended by the signal";
    const std::vector<std::string> Lines = LinesOf(FileText(State.Path + "/norvex/history"));
    // Needed before end() - 2 below. Just the last two lines are compared, because a heading line
    // may come first.
    ASSERT_GE(Lines.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(Lines.end() - 2, Lines.end()),
              (std::vector<std::string>{"1+1", "2*3"}));
  }
}

TEST(NorvexCli, OnATerminalRunsWithoutHistoryWhereNoneCanBeKept) {
  const TemporaryFolder State;
  const std::string File = State.Path + "/a-file";
  std::ofstream(File) << "not a folder";
  // Three ways to have no place for the file: a path that runs through a plain file, a relative
  // path, and a home that is no folder.
  for (const std::string& Setting :
       {"XDG_STATE_HOME=" + File, std::string("XDG_STATE_HOME=relative"), "HOME=" + File}) {
    SCOPED_TRACE(Setting);
    const auto Result = RunOnTerminal(NORVEX_CLI_PATH, {"1+1\r", "\x04"}, "> ", {}, {Setting});
    EXPECT_EQ(Occurrences(Result.Screen, "1 + 1 = 2"), 1u) << Result.Screen;
    // Messages of the program start with "norvex:", so this checks that it goes without a history
    // and without a complaint.
    EXPECT_EQ(Result.Screen.find("norvex:"), std::string::npos) << Result.Screen;
    EXPECT_EQ(Result.ExitStatus, 0);
  }
  EXPECT_EQ(FileText(File), "not a folder");
}

TEST(NorvexCli, OnATerminalTabCompletesNamesOfOperatorsAndConstants) {
  // A unique name is completed; for several, a second Tab lists them.
  const auto Result =
      RunOnTerminal(NORVEX_CLI_PATH, {"DegToG\t180\r", "2*answ\t\r", "arcs\t\t\x15\r", "\x04"},
                    "> ", {"-D", "answer=21"});
  // 180 degrees are 200 gradians. The name was typed as "DegToG", so the completion works whatever
  // the case.
  EXPECT_NE(Result.Screen.find("degtograd 180 = 200"), std::string::npos) << Result.Screen;
  EXPECT_NE(Result.Screen.find("2 * answer = 42"), std::string::npos) << Result.Screen;
  // The blank after the name matters: without it "arcsin" would be found in "arcsinh" even if it
  // weren't listed itself. \x15 among the keys is Ctrl-U, which clears the line so that the Enter
  // after it evaluates nothing.
  for (const char* Candidate : {"arcsin", "arcsinh", "arcsec", "arcsech"})
    EXPECT_NE(Result.Screen.find(std::string(Candidate) + " "), std::string::npos) << Candidate;
  EXPECT_EQ(Result.Screen.find("arccos"), std::string::npos) << Result.Screen;
  EXPECT_EQ(Result.ExitStatus, 0) << Result.Screen;
}

TEST(NorvexCli, OnATerminalCtrlCCancelsTheLineAndTwiceOnAnEmptyLineEnds) {
  // Ctrl-C on a half-typed term, then a term, then Ctrl-C twice at the empty prompt.
  const auto Result = RunOnTerminal(NORVEX_CLI_PATH, {"1+2\x03", "3*3\r", "\x03", "\x03"}, "> ");
  // The cancelled text stays on the screen with ^C after it, and a new prompt starts on the next
  // line.
  EXPECT_NE(Result.Screen.find("1+2^C\r\n> 3*3"), std::string::npos) << Result.Screen;
  EXPECT_EQ(Result.Screen.find("1 + 2"), std::string::npos) << "the cancelled term was evaluated";
  EXPECT_EQ(Occurrences(Result.Screen, "3 * 3 = 9"), 1u) << Result.Screen;
  // Once, for the first Ctrl-C at the empty prompt. The one that cancelled a typed term gives no
  // such notice, and the last one ends the program with status 0 and not by a signal.
  EXPECT_EQ(Occurrences(Result.Screen, "(press Ctrl-C again or Ctrl-D to end)"), 1u)
      << Result.Screen;
  EXPECT_EQ(Result.ExitStatus, 0) << Result.Screen;
}

TEST(NorvexCli, TypedTermsGetTheirResultsAtOnceThoughTheOutputIsAPipe) {
  // Output to a pipe is usually held back until a buffer fills. A person typing would wait for the
  // result, so it has to be written out after each term while the input is still open.
  EXPECT_EQ(
      norvex::testing::FirstLineBeforeTheInputEnds(NORVEX_CLI_PATH, {"--no-history"}, "1+2\r"),
      "1 + 2 = 3\n");
}

TEST(NorvexCli, OnATerminalShowsATypedEscapeSequenceEscaped) {
  // Ctrl-V puts the next key, here ESC, into the line as it is.
  const auto Result = RunOnTerminal(NORVEX_CLI_PATH, {"1+\x16\x1b[31mfoo\r", "\x04"}, "> ");
  // The name starts after the digits 31: 2 for "1+", 4 for the escape and 3 for "[31" put "mfoo"
  // at column 9.
  EXPECT_NE(Result.Screen.find("(ERROR) unknown identifier\r\n1+\\x1b[31mfoo\r\n         ^~~~\r\n"),
            std::string::npos)
      << Result.Screen;
  // Covers the whole session, so the line editor's echo of the typed ESC has to be harmless too
  // and not just the report.
  EXPECT_EQ(Result.Screen.find("\x1b[31m"), std::string::npos) << "the colour reached the terminal";
  EXPECT_EQ(Result.ExitStatus, 1);
}

TEST(NorvexCli, OnATerminalShowsErrorsWithoutLineNumbers) {
  const auto Result = RunOnTerminal(NORVEX_CLI_PATH, {"1\r", "foo\r", "\x04"}, "> ");
  // The line break in front makes sure that nothing, such as a line number, precedes the message.
  EXPECT_NE(Result.Screen.find("\n(ERROR) unknown identifier\r\n"), std::string::npos)
      << Result.Screen;
  EXPECT_EQ(Result.Screen.find("line "), std::string::npos) << Result.Screen;
  // A failed term still counts when the session is ended normally with Ctrl-D.
  EXPECT_EQ(Result.ExitStatus, 1);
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
