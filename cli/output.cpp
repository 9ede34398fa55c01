/*
 * Collects text in a buffer and writes it to a descriptor when the buffering mode or the size
 * limit calls for it. Write appends and may call Flush, which repeats partial and interrupted
 * writes until the buffer is empty. Failures go through Fail, which throws or drops them.
 */
#include "output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace norvex::cli {

namespace {

constexpr std::size_t kBufferLimit = 64 * 1024;

}  // namespace

EWriteError::EWriteError(int Error)
    : std::runtime_error(std::string("cannot write to standard output: ") + std::strerror(Error)),
      Error(Error) {}

TOutput::TOutput(int Fd, TBuffering Buffering, bool IgnoreErrors)
    : FFd(Fd), FBuffering(Buffering), FIgnoreErrors(IgnoreErrors) {}

void TOutput::Write(std::string_view Text) {
  FBuffer += Text;
  const bool LineEnded = FBuffering == kLines && Text.find('\n') != std::string_view::npos;
  if (FBuffering == kNone || LineEnded || FBuffer.size() >= kBufferLimit) Flush();
}

void TOutput::Flush() {
  // If errors are ignored, Fail returns with the buffer emptied and the loop writes nothing.
  if (FClosed && !FBuffer.empty()) Fail(EBADF);
  std::size_t Written = 0;
  while (Written < FBuffer.size()) {
    const ssize_t Count = write(FFd, FBuffer.data() + Written, FBuffer.size() - Written);
    if (Count >= 0) {
      Written += static_cast<std::size_t>(Count);
    } else if (errno != EINTR) {
      Fail(errno);
      return;
    }
  }
  FBuffer.clear();
}

void TOutput::Close() {
  Flush();
  if (close(FFd) != 0 && errno != EINTR) Fail(errno);
}

void TOutput::Fail(int Error) {
  // Emptied before throwing, so that a later Flush doesn't send the text again.
  FBuffer.clear();
  if (!FIgnoreErrors) throw EWriteError(Error);
}

}  // namespace norvex::cli
