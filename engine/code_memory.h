// Memory for machine code, in whole pages: writable and not executable while the code is
// written, executable and no longer writable once it runs, never both. Pages given back are kept,
// a few of each size, for the next program: mapping fresh pages and touching them costs several
// times what changing their protection does.
#pragma once

#include <cstddef>

namespace norvex {

class TCodeMemory {
 public:
  // Size bytes, a multiple of the page size, writable and not executable; std::bad_alloc when
  // none can be had.
  explicit TCodeMemory(std::size_t Size);
  ~TCodeMemory();
  TCodeMemory(const TCodeMemory&) = delete;
  TCodeMemory& operator=(const TCodeMemory&) = delete;

  void* Address() const { return FAddress; }

 private:
  void* FAddress = nullptr;
  std::size_t FSize;
};

}  // namespace norvex
