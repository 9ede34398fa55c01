// Memory for machine code, never writable and executable through the same mapping.
//
// Where the system allows it, the code of many programs shares chunks of one memory object
// mapped twice: a writable view the code is written through and an executable view it runs
// from. A program then costs no change of page protection, which on a busy machine would stop
// every core that runs the process for a TLB flush. Where the system refuses that double
// mapping, each program gets whole pages of its own, written while writable and made executable
// before they run; where no executable memory can be had at all, the constructor throws and the
// program is interpreted.
#pragma once

#include <cstddef>
#include <cstdint>

namespace norvex {

struct TCodeChunk;

class TCodeMemory {
 public:
  // At least Size bytes to write code into; std::bad_alloc when none can be had.
  explicit TCodeMemory(std::size_t Size);
  ~TCodeMemory();
  TCodeMemory(const TCodeMemory&) = delete;
  TCodeMemory& operator=(const TCodeMemory&) = delete;

  // Where the code is written; it runs only after Seal.
  void* Writable() const { return FWritable; }
  // The first Used bytes written are the code: from now on they may run, and are no longer
  // written. The rest goes back for other programs.
  void Seal(std::size_t Used);
  // Where the code written at Address runs.
  template <typename T>
  T Executable(T Address) const {
    return reinterpret_cast<T>(reinterpret_cast<std::uintptr_t>(Address) + FDistance);
  }

 private:
  std::size_t OffsetInChunk() const;

  TCodeChunk* FChunk = nullptr;  // none for pages of its own
  void* FWritable = nullptr;
  std::size_t FSize;
  std::uintptr_t FDistance = 0;  // from the writable to the executable view, modulo 2^64
};

// While one lives, new code memory takes pages of its own, as where the double mapping is
// refused: for the tests of that path.
class TPagesOfTheirOwn {
 public:
  TPagesOfTheirOwn();
  ~TPagesOfTheirOwn();
  TPagesOfTheirOwn(const TPagesOfTheirOwn&) = delete;
  TPagesOfTheirOwn& operator=(const TPagesOfTheirOwn&) = delete;
};

}  // namespace norvex
