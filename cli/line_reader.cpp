/*
 * Splits the bytes read from a descriptor into numbered lines while keeping memory bounded. Next
 * searches the current chunk for a line break and appends what precedes it to the line; Fill
 * replaces the chunk only once it is used up. A line past the limit is returned at once, and the
 * following call to Next first skips what is left of it.
 */
#include "line_reader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace norvex::cli {

namespace {

constexpr std::size_t kChunkSize = 64 * 1024;

}  // namespace

EInputError::EInputError(int Error)
    : std::runtime_error(std::string("cannot read standard input: ") + std::strerror(Error)) {}

TLineReader::TLineReader(int Fd, std::size_t MaxLength)
    : FFd(Fd), FMaxLength(MaxLength), FChunk(kChunkSize) {}

bool TLineReader::Fill() {
  while (!FEndOfInput) {
    const ssize_t Count = read(FFd, FChunk.data(), FChunk.size());
    if (Count > 0) {
      FPos = 0;
      FEnd = static_cast<std::size_t>(Count);
      return true;
    }
    if (Count == 0) {
      FEndOfInput = true;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd Fd{FFd, POLLIN, 0};  // a descriptor left non-blocking by the caller
      // Waits without a time limit, after which the loop tries the read again.
      poll(&Fd, 1, -1);
    } else if (errno != EINTR) {
      throw EInputError(errno);
    }
  }
  return false;
}

void TLineReader::SkipRestOfLine() {
  while (FSkipping && (FPos < FEnd || Fill())) {
    const void* Break = std::memchr(FChunk.data() + FPos, '\n', FEnd - FPos);
    if (Break == nullptr) {
      FPos = FEnd;
    } else {
      FPos = static_cast<std::size_t>(static_cast<const char*>(Break) - FChunk.data()) + 1;
      FSkipping = false;
    }
  }
  FSkipping = false;
}

bool TLineReader::Next(TInputLine& Line) {
  SkipRestOfLine();
  Line.Text.clear();
  Line.TooLong = false;
  bool Started = false;
  while (FPos < FEnd || Fill()) {
    Started = true;
    const char* Begin = FChunk.data() + FPos;
    const void* Break = std::memchr(Begin, '\n', FEnd - FPos);
    const std::size_t Count =
        Break == nullptr ? FEnd - FPos
                         : static_cast<std::size_t>(static_cast<const char*>(Break) - Begin);
    // One byte more than the limit is allowed for a CR that the line break takes along.
    if (Line.Text.size() + Count > FMaxLength + 1) {
      Line.Text = std::string();  // gives the memory back
      Line.TooLong = true;
      FPos += Count;
      // Without a break in this chunk the line goes on, so the next call must skip to its end.
      FSkipping = Break == nullptr;
      if (Break != nullptr) ++FPos;
      Line.Number = ++FNumber;
      return true;
    }
    Line.Text.append(Begin, Count);
    FPos += Count;
    if (Break != nullptr) {
      ++FPos;
      break;
    }
  }
  // Input ending in a line break yields no extra empty line, but an unterminated last line is
  // returned.
  if (!Started) return false;
  if (!Line.Text.empty() && Line.Text.back() == '\r') Line.Text.pop_back();
  // With a limit of 4, "abcde" passes the check above just as "abcd" with a CR does, and is
  // refused here.
  if (Line.Text.size() > FMaxLength) {
    Line.Text = std::string();
    Line.TooLong = true;
  }
  Line.Number = ++FNumber;
  return true;
}

}  // namespace norvex::cli
