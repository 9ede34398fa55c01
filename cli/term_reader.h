// Terms from standard input, one per line.
#pragma once

#include <string>

namespace norvex::cli {

// On a terminal, reads with a prompt and line editing and keeps a history that the Up key
// recalls; from a pipe or a file, reads plain lines. A line ending in CR LF loses both.
class TTermReader {
 public:
  TTermReader();
  ~TTermReader();
  TTermReader(const TTermReader&) = delete;
  TTermReader& operator=(const TTermReader&) = delete;

  // The next line that is not blank; on a terminal Enter alone should not print "0 = 0".
  bool Next(std::string& Line);  // false at the end of input

 private:
  bool ReadFromTerminal(std::string& Line);
  bool ReadFromStream(std::string& Line);

  bool FInteractive;
};

}  // namespace norvex::cli
