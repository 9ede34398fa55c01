/*
 * Turns the command line into TOptions in one pass from left to right, or throws EUsageError at
 * the first argument it can't accept. ParseOptions runs a TArgumentReader, which matches each
 * argument against the known options and has small functions check and convert the values. Terms
 * and the values of constants stay text and are not evaluated here. --help and --version only set
 * flags, so a wrong argument after them is still a usage error.
 */
#include "options.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <ostream>
#include <string_view>

namespace norvex::cli {

namespace {

constexpr std::string_view kSeparatorOption = "--decimal-separator";
constexpr std::string_view kMaxLineOption = "--max-line-length";

std::string Quoted(std::string_view Text) { return "\"" + std::string(Text) + "\""; }

// A blank value would silently be the term 0.
TDefinition CheckedDefinition(std::string_view Name, std::string_view ValueTerm) {
  // The search gives npos for an empty value too, so -D a= fails just as -x " " does.
  if (ValueTerm.find_first_not_of(" \t") == std::string_view::npos)
    throw EUsageError("the constant " + Quoted(Name) + " needs a value");
  return {std::string(Name), std::string(ValueTerm)};
}

TDefinition ReadDefinition(std::string_view Text) {
  // The first "=" splits, so the value may hold more of them: a=b=c gives the name a and the value
  // b=c.
  const std::size_t Equals = Text.find('=');
  if (Equals == std::string_view::npos)
    throw EUsageError("-D needs NAME=VALUE, got " + Quoted(Text));
  return CheckedDefinition(Text.substr(0, Equals), Text.substr(Equals + 1));
}

// A count of bytes, with an optional K, M or G for KiB, MiB or GiB.
std::size_t ReadByteCount(std::string_view Text) {
  const auto Fail = [&] {
    return EUsageError(std::string(kMaxLineOption) +
                       " needs a positive number of bytes, optionally with K, M or G, got " +
                       Quoted(Text));
  };
  // With digits alone the search gives npos and substr takes the whole text. A sign or a blank in
  // front leaves Digits empty, which is refused below.
  const std::string_view Digits = Text.substr(0, Text.find_first_not_of("0123456789"));
  const std::string_view Suffix = Text.substr(Digits.size());
  const std::string_view Suffixes[] = {"", "K", "M", "G"};
  // The rest must equal a suffix exactly, so 3m and 3MB are refused.
  const auto Found = std::find(std::begin(Suffixes), std::end(Suffixes), Suffix);
  if (Digits.empty() || Found == std::end(Suffixes)) throw Fail();
  // The order of Suffixes matters, since each place adds 10 bits: for 3M the index is 2 and the
  // shift 20, which gives 3 << 20 = 3145728.
  const auto Shift = 10 * static_cast<unsigned>(Found - std::begin(Suffixes));
  std::size_t Count = 0;
  for (const char Digit : Digits) {
    if (Count > (SIZE_MAX >> Shift) / 10) throw Fail();
    Count = Count * 10 + static_cast<std::size_t>(Digit - '0');
  }
  // Zero is refused with any suffix, and so is a count whose high bits the shift below would push
  // out.
  if (Count == 0 || Count > (SIZE_MAX >> Shift)) throw Fail();
  return Count << Shift;
}

// "-" and a letter: the user meant an option, or a term such as -pi that the shell can't tell
// from one.
bool LooksLikeAnOption(std::string_view Argument) {
  if (Argument.size() < 2 || Argument[0] != '-') return false;
  const char Second = Argument[1];
  return (Second >= 'a' && Second <= 'z') || (Second >= 'A' && Second <= 'Z');
}

// Never returns 0, which in TOptions means that no separator was asked for.
char ReadSeparator(std::string_view Text) {
  if (Text != "." && Text != ",")
    throw EUsageError("the decimal separator must be \".\" or \",\", got " + Quoted(Text));
  return Text[0];
}

// Good for one Read, since the results gather in FOptions and a second call would add the same
// terms and definitions again.
class TArgumentReader {
 public:
  TArgumentReader(int Argc, const char* const* Argv) : FArgc(Argc), FArgv(Argv) {}

  TOptions Read() {
    // ValueOf moves FIndex too, so the loop steps over a value already used. In norvex -x 5 7, -x
    // at index 1 takes the 5 at index 2, and the loop goes on with the term 7 at index 3.
    for (FIndex = 1; FIndex < FArgc; ++FIndex) ReadArgument(FArgv[FIndex]);
    return FOptions;
  }

 private:
  // The order of the tests matters: exact names come before their prefixes, and the two tests for
  // unknown options come after every known one. A repeated separator or line length replaces the
  // earlier one, while definitions and terms add up.
  void ReadArgument(std::string_view Argument) {
    if (FOnlyTerms) {
      FOptions.Terms.emplace_back(Argument);
    } else if (Argument == "--") {
      FOnlyTerms = true;
    } else if (Argument == "--help" || Argument == "-h") {
      FOptions.Help = true;
    } else if (Argument == "--version") {
      FOptions.Version = true;
    } else if (Argument == "--list") {
      FOptions.List = true;
    } else if (Argument == "--no-history") {
      FOptions.History = false;
    } else if (Argument == "-x") {
      FOptions.Definitions.push_back(CheckedDefinition("x", ValueOf(Argument)));
    } else if (Argument == "-D") {
      FOptions.Definitions.push_back(ReadDefinition(ValueOf(Argument)));
    } else if (Argument.starts_with("-D")) {
      FOptions.Definitions.push_back(ReadDefinition(Argument.substr(2)));
    } else if (Argument == kSeparatorOption) {
      FOptions.DecimalSeparator = ReadSeparator(ValueOf(Argument));
    } else if (Argument.starts_with(kSeparatorOption) && Argument[kSeparatorOption.size()] == '=') {
      // The bare option was matched just before, so an argument with this prefix is longer and has
      // a character to compare with "=".
      FOptions.DecimalSeparator = ReadSeparator(Argument.substr(kSeparatorOption.size() + 1));
    } else if (Argument == kMaxLineOption) {
      FOptions.MaxLineLength = ReadByteCount(ValueOf(Argument));
    } else if (Argument.starts_with(kMaxLineOption) && Argument[kMaxLineOption.size()] == '=') {
      FOptions.MaxLineLength = ReadByteCount(Argument.substr(kMaxLineOption.size() + 1));
    } else if (Argument.starts_with("--")) {
      throw EUsageError("unknown option " + Quoted(Argument));
    } else if (LooksLikeAnOption(Argument)) {
      throw EUsageError("unknown option " + Quoted(Argument) +
                        "; to evaluate it as a term, write -- before it: norvex -- " +
                        std::string(Argument));
    } else {
      FOptions.Terms.emplace_back(Argument);
    }
  }

  // The argument after an option that takes one.
  std::string ValueOf(std::string_view Option) {
    // The next argument is the value whatever it looks like, so -x -pi defines x as -pi and a "--"
    // there does not start the terms.
    if (FIndex + 1 >= FArgc) throw EUsageError(std::string(Option) + " needs a value");
    return FArgv[++FIndex];
  }

  int FArgc;
  const char* const* FArgv;
  int FIndex = 1;
  bool FOnlyTerms = false;
  TOptions FOptions;
};

}  // namespace

TOptions ParseOptions(int Argc, const char* const* Argv) {
  return TArgumentReader(Argc, Argv).Read();
}

void PrintUsage(std::ostream& Out) {
  // A raw literal, so \x1b is printed as those four characters. The default of 3M and the exit
  // statuses are written out here and must change together with kDefaultMaxLineLength and
  // TExitStatus.
  Out << R"(usage: norvex [OPTION]... [TERM]...
Evaluates each TERM and prints it in normalised form with its value, one line per term.
Without a TERM it reads one term per line from standard input; on a terminal it shows a prompt,
keeps a history that the Up key recalls and completes names with Tab; Ctrl-C cancels the line
typed, Ctrl-C twice on an empty line or Ctrl-D ends. Empty lines are skipped.
The constant ans holds the value of the last term that was evaluated.

  -D NAME=VALUE            add the constant NAME; VALUE is a term, evaluated with the
                           functions and the constants defined before it
  -x VALUE                 the same as -D x=VALUE
  --decimal-separator SEP  read and write numbers with SEP, "." or ","; without it, the
                           decimal point of the locale (LC_NUMERIC) when standard input and
                           standard output are both a terminal, "." otherwise
  --max-line-length BYTES  the longest line read from standard input, 3M by default; K, M
                           and G count KiB, MiB and GiB; a longer line is an error of that line
  --no-history             keep no history of the terms typed on a terminal; without it the
                           history is kept in $XDG_STATE_HOME/norvex/history
                           (~/.local/state/norvex/history) when that folder can be written
  --list                   print every operator with its priority and operands and every
                           constant, then evaluate the TERMs given, if any
  -h, --help               print this help and exit
  --version                print the version and exit
  --                       every later argument is a TERM, even one that looks like an option

An argument that starts with "-" and a letter must be an option; write -- before a term such
as -pi. Other arguments that start with "-", such as -5+3, are TERMs.
An error is reported on standard error with the term and a marker under its faulty part; an
error in a line of standard input that is no terminal names the line. Characters that would
act on a terminal are shown escaped, such as \x1b. A hint follows on standard error where a
sign after an operator is read otherwise than written, as in 2*-3 or 2^-1 (2 ^ 0 - 1), and
where a number has the other decimal separator.

Exit status:
  0  every term was evaluated
  1  a term failed
  2  usage error
  3  standard output could not be written
  4  standard input could not be read, or memory ran out outside a term
)";
}

}  // namespace norvex::cli
