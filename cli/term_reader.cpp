#include "term_reader.h"

#include <editline/readline.h>
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>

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

TTermReader::TTermReader() : FInteractive(isatty(STDIN_FILENO) == 1) {
  if (!FInteractive) return;
  UseUtf8Characters();
  using_history();
}

TTermReader::~TTermReader() {
  if (FInteractive) clear_history();
}

bool TTermReader::Next(std::string& Line) {
  while (FInteractive ? ReadFromTerminal(Line) : ReadFromStream(Line))
    if (!IsBlank(Line)) return true;
  return false;
}

bool TTermReader::ReadFromTerminal(std::string& Line) {
  const std::unique_ptr<char, TFreeLine> Read(readline(kPrompt));
  if (!Read) {
    std::cout << '\n';  // the shell's prompt then starts on a line of its own
    return false;
  }
  Line = Read.get();
  if (!IsBlank(Line)) add_history(Read.get());
  return true;
}

bool TTermReader::ReadFromStream(std::string& Line) {
  if (!std::getline(std::cin, Line)) return false;
  if (!Line.empty() && Line.back() == '\r') Line.pop_back();
  return true;
}

}  // namespace norvex::cli
