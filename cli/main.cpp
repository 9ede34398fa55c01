// norvex: the expression engine on the command line.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "calculator.h"
#include "decimal_separator.h"
#include "line_reader.h"
#include "options.h"
#include "output.h"
#include "term_reader.h"
#include "visible_text.h"

namespace {

using norvex::cli::TCalculator;
using norvex::cli::TOptions;
using norvex::cli::TOutput;

enum TExitStatus {
  kAllEvaluated = 0,
  kTermFailed = 1,
  kUsageError = 2,
  kWriteError = 3,
  kInputOrMemoryError = 4,
};

struct TStandardStreams {
  TOutput Out;
  TOutput Err;
  bool InputClosed = false;
};

// A standard descriptor that the caller closed is opened on /dev/null, so that no file the
// program opens later (the history) takes its number; true when it was closed.
bool ReserveIfClosed(int Fd) {
  if (fcntl(Fd, F_GETFD) != -1) return false;
  return open("/dev/null", Fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) == Fd;
}

// A report on standard error after what standard output holds so far, so that both keep their
// order on a terminal.
void Report(TStandardStreams& Streams, const std::string& Text) {
  Streams.Out.Flush();
  Streams.Err.Write(Text);
}

std::string TooLongReport(const std::string& Where, std::size_t MaxLength) {
  return Where + "(ERROR) the line is longer than " + std::to_string(MaxLength) +
         " bytes (--max-line-length)\n";
}

// A person at a terminal reads and writes numbers as the locale does; a program that feeds the
// calculator or reads its results gets the same numbers in every locale.
char DecimalSeparatorFor(const TOptions& Options) {
  if (Options.DecimalSeparator != 0) return Options.DecimalSeparator;
  const bool PersonAtTerminal = isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
  return PersonAtTerminal ? norvex::cli::LocaleDecimalSeparator() : '.';
}

// Results appear as they come where someone may be waiting for them: at a terminal, or when
// terms are typed at one while the results go into a pipe. Other output goes in large writes.
TOutput::TBuffering OutputBuffering() {
  const bool AtTerminal = isatty(STDIN_FILENO) == 1 || isatty(STDOUT_FILENO) == 1;
  return AtTerminal ? TOutput::kLines : TOutput::kWhole;
}

bool EvaluateAll(TCalculator& Calculator, const std::vector<std::string>& Terms,
                 TStandardStreams& Streams) {
  bool AllEvaluated = true;
  for (const std::string& Term : Terms)
    AllEvaluated &= Calculator.EvaluateTerm(Term, "", Streams.Out, Streams.Err);
  return AllEvaluated;
}

bool EvaluateInput(TCalculator& Calculator, const TOptions& Options, TStandardStreams& Streams) {
  if (Streams.InputClosed) throw norvex::cli::EInputError(EBADF);
  norvex::cli::TTermReader Reader({Options.MaxLineLength, Options.History, Calculator.Names()});
  bool AllEvaluated = true;
  norvex::cli::TInputLine Line;
  while (Reader.Next(Line)) {
    // On a terminal the user sees which line failed.
    const std::string Where =
        Reader.Interactive() ? "" : "line " + std::to_string(Line.Number) + ": ";
    if (Line.TooLong) {
      Report(Streams, TooLongReport(Where, Options.MaxLineLength));
      AllEvaluated = false;
    } else {
      AllEvaluated &= Calculator.EvaluateTerm(Line.Text, Where, Streams.Out, Streams.Err);
    }
  }
  if (Reader.Interactive()) Streams.Out.Write("\n");  // the shell's prompt on a line of its own
  return AllEvaluated;
}

int Run(const TOptions& Options, TStandardStreams& Streams) {
  if (Options.Help) {
    std::ostringstream Usage;
    norvex::cli::PrintUsage(Usage);
    Streams.Out.Write(Usage.str());
    return kAllEvaluated;
  }
  if (Options.Version) {
    Streams.Out.Write("norvex " NORVEX_VERSION "\n");
    return kAllEvaluated;
  }
  // Before the constants, whose values are terms read with this separator too.
  norvex::SetDecimalSeparator(DecimalSeparatorFor(Options));
  TCalculator Calculator;
  for (const norvex::cli::TDefinition& Definition : Options.Definitions)
    Calculator.DefineConstant(Definition.Name, Definition.ValueTerm, Streams.Err);
  if (Options.List) {
    std::ostringstream Listing;
    Calculator.PrintRegistry(Listing);
    Streams.Out.Write(Listing.str());
  }

  const bool ReadInput = Options.Terms.empty() && !Options.List;
  const bool AllEvaluated = ReadInput ? EvaluateInput(Calculator, Options, Streams)
                                      : EvaluateAll(Calculator, Options.Terms, Streams);
  return AllEvaluated ? kAllEvaluated : kTermFailed;
}

// Runs the program and reports what stops it early; a failed write of standard output is left
// to the caller.
int RunReporting(int Argc, char** Argv, TStandardStreams& Streams) {
  try {
    return Run(norvex::cli::ParseOptions(Argc, Argv), Streams);
  } catch (const norvex::cli::EUsageError& Error) {
    Streams.Err.Write("norvex: " + norvex::cli::VisibleText(Error.what()) + '\n' + Error.Detail +
                      "Try 'norvex --help' for more information.\n");
    return kUsageError;
  } catch (const norvex::cli::EInputError& Error) {
    Report(Streams, std::string("norvex: ") + Error.what() + '\n');
    return kInputOrMemoryError;
  } catch (const std::bad_alloc&) {
    Report(Streams, "norvex: out of memory\n");
    return kInputOrMemoryError;
  }
}

}  // namespace

int main(int Argc, char** Argv) {
  // A reader that goes away ends the program at once, as any filter in a pipeline, even when
  // the caller ignored the signal.
  std::signal(SIGPIPE, SIG_DFL);
  const bool InputClosed = ReserveIfClosed(STDIN_FILENO);
  const bool OutputClosed = ReserveIfClosed(STDOUT_FILENO);
  ReserveIfClosed(STDERR_FILENO);
  TStandardStreams Streams{TOutput(STDOUT_FILENO, OutputBuffering()),
                           TOutput(STDERR_FILENO, TOutput::kNone, true), InputClosed};
  if (OutputClosed) Streams.Out.MarkClosed();
  try {
    const int Status = RunReporting(Argc, Argv, Streams);
    Streams.Out.Close();
    return Status;
  } catch (const norvex::cli::EWriteError& Error) {
    Streams.Err.Write(std::string("norvex: ") + Error.what() + '\n');
    return kWriteError;
  }
}
