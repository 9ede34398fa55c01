// Lines from a file descriptor, each at most a given length, in bounded memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace norvex::cli {

// Standard input could not be read; the program reports it and ends with exit status 4.
class EInputError : public std::runtime_error {
 public:
  explicit EInputError(int Error);
};

struct TInputLine {
  std::string Text;          // without its line break and a CR before it; empty when TooLong
  std::uint64_t Number = 0;  // 1-based, blank lines counted
  bool TooLong = false;
};

class TLineReader {
 public:
  TLineReader(int Fd, std::size_t MaxLength);

  // The next line, false at the end of the input. A line longer than MaxLength bytes comes back
  // as soon as it has grown past the limit, marked TooLong; its rest is skipped unread into
  // memory, so that an endless line, such as /dev/zero, costs no more than the limit.
  bool Next(TInputLine& Line);  // throws EInputError

 private:
  bool Fill();  // false at the end of the input
  void SkipRestOfLine();

  int FFd;
  std::size_t FMaxLength;
  std::vector<char> FChunk;
  std::size_t FPos = 0;
  std::size_t FEnd = 0;
  bool FEndOfInput = false;
  bool FSkipping = false;  // inside a line already reported as too long
  std::uint64_t FNumber = 0;
};

}  // namespace norvex::cli
