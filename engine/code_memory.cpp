// The pages of machine code, and the pool of pages given back.
#include "code_memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

namespace norvex {

namespace {

constexpr std::size_t kKeptBlocks = 16;

struct TBlock {
  void* Address;
  std::size_t Size;
};

// Shared by the engines of every thread. Never destroyed: an engine in static storage may free
// its programs after any static pool would be gone.
struct TPool {
  TPool() { Kept.reserve(kKeptBlocks); }  // giving a block back then allocates nothing
  std::mutex Lock;
  std::vector<TBlock> Kept;
};

TPool& Pool() {
  static TPool* const Instance = new TPool;
  return *Instance;
}

void* KeptBlock(std::size_t Size) {
  TPool& Blocks = Pool();
  const std::lock_guard<std::mutex> Guard(Blocks.Lock);
  const auto Found = std::find_if(Blocks.Kept.begin(), Blocks.Kept.end(),
                                  [&](const TBlock& Block) { return Block.Size == Size; });
  if (Found == Blocks.Kept.end()) return nullptr;
  void* const Address = Found->Address;
  Blocks.Kept.erase(Found);
  return Address;
}

}  // namespace

TCodeMemory::TCodeMemory(std::size_t Size) : FSize(Size) {
  FAddress = KeptBlock(Size);
  if (FAddress && mprotect(FAddress, Size, PROT_READ | PROT_WRITE) == 0) return;
  if (FAddress) munmap(FAddress, Size);
  FAddress = mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (FAddress == MAP_FAILED) throw std::bad_alloc();
}

// Kept as it is, executable and not writable once its code has run.
TCodeMemory::~TCodeMemory() {
  TPool& Blocks = Pool();
  {
    const std::lock_guard<std::mutex> Guard(Blocks.Lock);
    if (Blocks.Kept.size() < kKeptBlocks) {
      Blocks.Kept.push_back({FAddress, FSize});
      return;
    }
  }
  munmap(FAddress, FSize);
}

}  // namespace norvex
