#include "term_reader.h"

#include <editline/readline.h>
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "completion.h"
#include "history_file.h"

namespace norvex::cli {

namespace {

constexpr const char* kPrompt = "> ";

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
}

TTermReader::~TTermReader() {
  if (!FInteractive) return;
  SaveHistory(FHistoryPath);
  clear_history();
}

bool TTermReader::Next(TInputLine& Line) {
  while (FInteractive ? ReadFromTerminal(Line) : FStream->Next(Line))
    if (Line.TooLong || !IsBlank(Line.Text)) return true;
  return false;
}

bool TTermReader::ReadFromTerminal(TInputLine& Line) {
  const std::unique_ptr<char, TFreeLine> Read(readline(kPrompt));
  if (!Read) return false;
  Line.Text = Read.get();
  Line.TooLong = Line.Text.size() > FSettings.MaxLineLength;
  if (Line.TooLong) Line.Text.clear();
  if (!IsBlank(Line.Text)) add_history(Read.get());
  return true;
}

}  // namespace norvex::cli
