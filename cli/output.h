// Standard output and standard error of the program, each write checked.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace norvex::cli {

// Standard output could not be written; the program reports it and ends with exit status 3.
class EWriteError : public std::runtime_error {
 public:
  explicit EWriteError(int Error);
  int Error;  // the errno of the failed write
};

class TOutput {
 public:
  enum TBuffering { kWhole, kLines, kNone };

  // With IgnoreErrors a failed write is dropped: standard error has nowhere to report to.
  TOutput(int Fd, TBuffering Buffering, bool IgnoreErrors = false);
  TOutput(const TOutput&) = delete;
  TOutput& operator=(const TOutput&) = delete;

  void Write(std::string_view Text);  // throws EWriteError
  void Flush();                       // throws EWriteError
  void Close();  // flushes and closes the descriptor, which may report a late error too
  // The caller had closed the descriptor and the program keeps it open on /dev/null; every
  // write then fails as it would have.
  void MarkClosed() { FClosed = true; }

 private:
  void Fail(int Error);

  int FFd;
  TBuffering FBuffering;
  bool FIgnoreErrors;
  bool FClosed = false;
  std::string FBuffer;
};

}  // namespace norvex::cli
