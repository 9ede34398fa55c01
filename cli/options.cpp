#include "options.h"

#include <ostream>
#include <string_view>

namespace norvex::cli {

namespace {

constexpr std::string_view kSeparatorOption = "--decimal-separator";

TDefinition ReadDefinition(std::string_view Text) {
  const std::size_t Equals = Text.find('=');
  if (Equals == std::string_view::npos)
    throw EUsageError("-D needs NAME=VALUE, got \"" + std::string(Text) + "\"");
  return {std::string(Text.substr(0, Equals)), std::string(Text.substr(Equals + 1))};
}

char ReadSeparator(std::string_view Text) {
  if (Text != "." && Text != ",")
    throw EUsageError("the decimal separator must be \".\" or \",\", got \"" + std::string(Text) +
                      "\"");
  return Text[0];
}

class TArgumentReader {
 public:
  TArgumentReader(int Argc, const char* const* Argv) : FArgc(Argc), FArgv(Argv) {}

  TOptions Read() {
    for (FIndex = 1; FIndex < FArgc; ++FIndex) ReadArgument(FArgv[FIndex]);
    return FOptions;
  }

 private:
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
    } else if (Argument == "-x") {
      FOptions.Definitions.push_back({"x", ValueOf(Argument)});
    } else if (Argument == "-D") {
      FOptions.Definitions.push_back(ReadDefinition(ValueOf(Argument)));
    } else if (Argument.starts_with("-D")) {
      FOptions.Definitions.push_back(ReadDefinition(Argument.substr(2)));
    } else if (Argument == kSeparatorOption) {
      FOptions.DecimalSeparator = ReadSeparator(ValueOf(Argument));
    } else if (Argument.starts_with(kSeparatorOption) && Argument[kSeparatorOption.size()] == '=') {
      FOptions.DecimalSeparator = ReadSeparator(Argument.substr(kSeparatorOption.size() + 1));
    } else if (Argument.starts_with("--")) {
      throw EUsageError("unknown option \"" + std::string(Argument) + "\"");
    } else {
      FOptions.Terms.emplace_back(Argument);
    }
  }

  // The argument after an option that takes one.
  std::string ValueOf(std::string_view Option) {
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
  Out << R"(usage: norvex [OPTION]... [TERM]...
Evaluates each TERM and prints it in normalised form with its value, one line per term.
Without a TERM it reads one term per line from standard input; on a terminal it shows a prompt
and keeps a history that the Up key recalls. Empty lines are skipped.

  -D NAME=VALUE            add the constant NAME; VALUE is a term, evaluated with the
                           functions and the constants defined before it
  -x VALUE                 the same as -D x=VALUE
  --decimal-separator SEP  read and write numbers with SEP, "." (the default) or ","
  --list                   print every operator with its priority and operands and every
                           constant, then evaluate the TERMs given, if any
  -h, --help               print this help and exit
  --version                print the version and exit
  --                       every later argument is a TERM, even one that looks like an option

An argument that starts with "-" but is no option, such as -5+3, is a TERM.
An error is reported on standard error with the term and a marker under its faulty part.
Exit status: 0 when every term was evaluated, 1 when a term failed, 2 for a usage error.
)";
}

}  // namespace norvex::cli
