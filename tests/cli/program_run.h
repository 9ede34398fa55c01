// Runs a program as a child process, the way a shell would, and collects what it wrote.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace norvex::testing {

struct TProgramResult {
  int ExitStatus = -1;  // -1 when the program did not exit normally
  std::string Out;
  std::string Err;
};

// Standard input is a pipe that carries Input and then ends.
TProgramResult RunProgram(const std::string& Program, const std::vector<std::string>& Arguments,
                          const std::string& Input = "");

// Standard output goes to the file Output, or is closed when Output is empty; standard input is
// empty.
TProgramResult RunWithOutputTo(const std::string& Program,
                               const std::vector<std::string>& Arguments,
                               const std::string& Output);

struct TWhileResult {
  std::string Err;
  std::size_t PeakKiB = 0;  // the most memory the program held at once
  bool Ran = false;         // still running when time was up
};

// Standard input is read from the file Input; the program is stopped after Seconds.
TWhileResult RunForAWhile(const std::string& Program, const std::vector<std::string>& Arguments,
                          const std::string& Input, int Seconds);

struct TTerminalResult {
  int ExitStatus = -1;
  std::string Screen;  // everything the terminal received, echo and control sequences included
};

// Runs the program on a pseudo terminal of type xterm, without locale settings and without HOME
// and XDG_STATE_HOME, so that it keeps no history, unless Environment (entries NAME=VALUE) sets
// them. Each entry of Keys is typed once the terminal shows Prompt one more time, so line editing
// sees the keys as a person would type them; then, unless Signal is 0, the program is sent
// Signal once the terminal shows Prompt after the last key. Gives up after a few seconds without
// output.
TTerminalResult RunOnTerminal(const std::string& Program, const std::vector<std::string>& Keys,
                              const std::string& Prompt,
                              const std::vector<std::string>& Arguments = {},
                              const std::vector<std::string>& Environment = {}, int Signal = 0);

// Runs the program with standard input a pseudo terminal, left in line mode, and standard output
// a pipe. Types Typed and waits for a whole line of output, at most until the program has been
// quiet for a few seconds; then ends the input with Ctrl-D. Returns that line with its line
// break, or what came before the Ctrl-D where no line did.
std::string FirstLineBeforeTheInputEnds(const std::string& Program,
                                        const std::vector<std::string>& Arguments,
                                        const std::string& Typed);

// How often Part occurs in Text, overlapping occurrences included.
std::size_t Occurrences(const std::string& Text, const std::string& Part);

}  // namespace norvex::testing
