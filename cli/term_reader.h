// Terms from standard input, one per line.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "line_reader.h"

namespace norvex::cli {

struct TReaderSettings {
  std::size_t MaxLineLength = 0;
  bool KeepHistory = true;         // between runs, in the file of HistoryPath()
  std::vector<std::string> Names;  // what Tab completes
};

// On a terminal, reads with a prompt and line editing, a history that the Up key recalls and Tab
// completion of names; Ctrl-C cancels the line being typed, and a second Ctrl-C in a row on an
// empty line ends the input as Ctrl-D does. From a pipe or a file, reads plain lines. A line
// ending in CR LF loses both.
class TTermReader {
 public:
  explicit TTermReader(TReaderSettings Settings);
  ~TTermReader();
  TTermReader(const TTermReader&) = delete;
  TTermReader& operator=(const TTermReader&) = delete;

  bool Interactive() const { return FInteractive; }

  // The next line that is not blank; on a terminal Enter alone should not print "0 = 0". Lines
  // from a terminal carry no number.
  bool Next(TInputLine& Line);  // false at the end of input; throws EInputError

 private:
  bool ReadFromTerminal(TInputLine& Line);
  bool TakeCtrlC(TInputLine& Line);

  TReaderSettings FSettings;
  bool FInteractive;
  bool FCtrlCOnEmptyLine = false;           // what ended the line read last
  void (*FInterruptAction)(int) = nullptr;  // SIGINT's before the terminal was read
  std::string FHistoryPath;                 // empty for none
  std::unique_ptr<TLineReader> FStream;     // when not interactive
};

}  // namespace norvex::cli
