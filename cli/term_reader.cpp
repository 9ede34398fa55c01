#include "term_reader.h"

#include <editline/readline.h>
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "completion.h"
#include "history_file.h"

namespace norvex::cli {

namespace {

constexpr const char* kPrompt = "> ";
constexpr int kCtrlC = 3;

// What Ctrl-C found while readline read a line; libedit's key functions take no data of their
// own.
enum class TCtrlC { kNotPressed, kOnText, kOnEmptyLine };
TCtrlC CtrlCPressed = TCtrlC::kNotPressed;

// Bound to Ctrl-C: readline then returns no line, as at the end of the input.
int CancelLine(int, int) {
  CtrlCPressed = rl_end == 0 ? TCtrlC::kOnEmptyLine : TCtrlC::kOnText;
  rl_done = 1;
  return 0;
}

// libedit's readline sets the terminal's modes afresh for every line, Ctrl-C making the terminal
// send SIGINT among them. Called after that, this takes the interrupt character away while a
// line is edited, so that Ctrl-C reaches the line editor as a key.
int TakeCtrlCAsAKey() {
  rl_parse_and_bind("setty -d -intr");
  return 0;
}

void Show(const char* Text) {  // where line editing shows the prompt
  std::fputs(Text, rl_outstream);
  std::fflush(rl_outstream);
}

struct TFreeLine {
  void operator()(char* Line) const { std::free(Line); }
};

bool IsBlank(const std::string& Line) {
  return Line.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
}

// Line editing takes multibyte characters only in a UTF-8 character locale; terms are UTF-8 to
// this program whatever the environment says. Only LC_CTYPE changes: numbers are the engine's.
void UseUtf8Characters() {
  if (std::setlocale(LC_CTYPE, "") && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
  std::setlocale(LC_CTYPE, "C.UTF-8");
}

}  // namespace

TTermReader::TTermReader(TReaderSettings Settings)
    : FSettings(std::move(Settings)), FInteractive(isatty(STDIN_FILENO) == 1) {
  if (!FInteractive) {
    FStream = std::make_unique<TLineReader>(STDIN_FILENO, FSettings.MaxLineLength);
    return;
  }
  UseUtf8Characters();
  using_history();
  // Only here: reading a pipe makes no folders.
  if (FSettings.KeepHistory) FHistoryPath = HistoryPath();
  LoadHistory(FHistoryPath);
  CompleteNames(FSettings.Names);
  rl_add_defun("norvex-cancel-line", CancelLine, kCtrlC);
  rl_pre_input_hook = TakeCtrlCAsAKey;
  // Between lines the terminal sends Ctrl-C as SIGINT. A term takes moments to evaluate, so the
  // session goes on; the terminal drops what was typed ahead, which cancels that line as at the
  // prompt.
  FInterruptAction = std::signal(SIGINT, SIG_IGN);
}

TTermReader::~TTermReader() {
  if (!FInteractive) return;
  std::signal(SIGINT, FInterruptAction);
  clear_history();
}

bool TTermReader::Next(TInputLine& Line) {
  while (FInteractive ? ReadFromTerminal(Line) : FStream->Next(Line))
    if (Line.TooLong || !IsBlank(Line.Text)) return true;
  return false;
}

bool TTermReader::ReadFromTerminal(TInputLine& Line) {
  CtrlCPressed = TCtrlC::kNotPressed;
  const std::unique_ptr<char, TFreeLine> Read(readline(kPrompt));
  if (CtrlCPressed != TCtrlC::kNotPressed) return TakeCtrlC(Line);
  FCtrlCOnEmptyLine = false;
  if (!Read) return false;
  Line.Text = Read.get();
  Line.TooLong = Line.Text.size() > FSettings.MaxLineLength;
  if (Line.TooLong) Line.Text.clear();
  if (!IsBlank(Line.Text)) {
    add_history(Read.get());
    SaveHistory(FHistoryPath);  // at once: a signal or a closed terminal may end the program
  }
  return true;
}

// The line cancelled comes back empty, so that Next reads on with a new prompt; on an empty line
// the user learns how to end, and a second Ctrl-C there ends.
bool TTermReader::TakeCtrlC(TInputLine& Line) {
  const bool OnEmptyLine = CtrlCPressed == TCtrlC::kOnEmptyLine;
  const bool Ends = OnEmptyLine && FCtrlCOnEmptyLine;
  Show(Ends ? "^C" : OnEmptyLine ? "^C\n(press Ctrl-C again or Ctrl-D to end)\n" : "^C\n");
  FCtrlCOnEmptyLine = OnEmptyLine;
  Line.Text.clear();
  Line.TooLong = false;
  return !Ends;
}

}  // namespace norvex::cli
