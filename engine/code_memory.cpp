// The chunks of doubly mapped code memory with their free places, and the pool of pages of
// their own for where the system refuses that mapping.
#include "code_memory.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <list>
#include <map>
#include <mutex>
#include <new>
#include <vector>

namespace norvex {

// One memory object mapped twice, and the places in it no program holds. Each thread writes
// into a chunk of its own while it lives, so that compiling threads neither wait for each other
// nor write into pages another one runs from; a program freed on another thread goes back to
// its chunk all the same.
struct TCodeChunk {
  TCodeChunk(char* Writable, char* Executable, std::size_t Size, bool OneProgram)
      : Writable(Writable), Executable(Executable), Size(Size), OneProgram(OneProgram) {}
  std::mutex Lock;  // of Free and Owned
  char* Writable;
  char* Executable;
  std::size_t Size;
  std::map<std::size_t, std::size_t> Free;  // offset to length, no two adjoining
  bool OneProgram;     // made for one program too large to share, and unmapped with it
  bool Owned = false;  // a thread writes its programs here
  bool Retired =
      false;  // a forked process's copy that can no longer be written: runs, takes nothing
};

namespace {

constexpr std::size_t kPage = 4096;
// Programs start on cache lines of their own, so that writing one never touches a line that
// another is running from.
constexpr std::size_t kGranule = 64;
constexpr std::size_t kChunkSize = 256 * 1024;
constexpr std::size_t kLargestShared = kChunkSize / 4;

std::size_t RoundUp(std::size_t Size, std::size_t Unit) { return (Size + Unit - 1) / Unit * Unit; }

// --- Doubly mapped chunks -----------------------------------------------------------------------

// Shared by the engines of every thread. Never destroyed: an engine in static storage may free
// its programs after any static pool would be gone.
struct TChunks {
  std::mutex Lock;  // of All and the settings below
  std::list<TCodeChunk> All;
  bool Refused = false;  // the system refused a double mapping: pages of their own from then on
  bool WatchesForks = false;
};

// How many TPagesOfTheirOwn live.
std::atomic<int> PagesAsked{0};

TChunks& Chunks() {
  static TChunks* const Instance = new TChunks;
  return *Instance;
}

// Both views of a new memory object of Size bytes, at the addresses given when Fixed; false when
// the system refuses either, with nothing left mapped but what Fixed had.
bool MapTwice(std::size_t Size, char*& Writable, char*& Executable, bool Fixed) {
  const int Object = memfd_create("norvex-code", MFD_CLOEXEC);
  if (Object < 0) return false;
  const int Placement = MAP_SHARED | (Fixed ? MAP_FIXED : 0);
  void* Write = MAP_FAILED;
  void* Execute = MAP_FAILED;
  if (ftruncate(Object, static_cast<off_t>(Size)) == 0) {
    Write = mmap(Fixed ? Writable : nullptr, Size, PROT_READ | PROT_WRITE, Placement, Object, 0);
    Execute = mmap(Fixed ? Executable : nullptr, Size, PROT_READ | PROT_EXEC, Placement, Object, 0);
  }
  close(Object);
  if (Write == MAP_FAILED || Execute == MAP_FAILED) {
    if (!Fixed && Write != MAP_FAILED) munmap(Write, Size);
    if (!Fixed && Execute != MAP_FAILED) munmap(Execute, Size);
    return false;
  }
  Writable = static_cast<char*>(Write);
  Executable = static_cast<char*>(Execute);
  return true;
}

// A forked process would share the parent's chunks, and the two would write their programs over
// each other's: the child takes a copy of each, at the same addresses, before it runs on. Where
// it can't get a memory object for one, it keeps a private copy it only runs from.
void CopyChunksForTheChild() {
  for (TCodeChunk& Chunk : Chunks().All) {
    if (Chunk.Retired) continue;
    const std::vector<char> Code(Chunk.Executable, Chunk.Executable + Chunk.Size);
    if (MapTwice(Chunk.Size, Chunk.Writable, Chunk.Executable, true)) {
      std::memcpy(Chunk.Writable, Code.data(), Chunk.Size);
      continue;
    }
    mmap(Chunk.Executable, Chunk.Size, PROT_READ | PROT_WRITE,
         MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    std::memcpy(Chunk.Executable, Code.data(), Chunk.Size);
    mprotect(Chunk.Executable, Chunk.Size, PROT_READ | PROT_EXEC);
    munmap(Chunk.Writable, Chunk.Size);
    Chunk.Free.clear();
    Chunk.Retired = true;
  }
}

// Every lock of the chunks is held across a fork, so that the child finds none held by a thread
// it no longer has.
void LockAll() {
  Chunks().Lock.lock();
  for (TCodeChunk& Chunk : Chunks().All) Chunk.Lock.lock();
}

void UnlockAll() {
  for (TCodeChunk& Chunk : Chunks().All) Chunk.Lock.unlock();
  Chunks().Lock.unlock();
}

void WatchForks(TChunks& All) {
  if (All.WatchesForks) return;
  All.WatchesForks = true;
  pthread_atfork(LockAll, UnlockAll, [] {
    CopyChunksForTheChild();
    UnlockAll();
  });
}

// A place of Size bytes, a multiple of the granule, in Chunk; false when it has no room.
bool TakePlace(TCodeChunk& Chunk, std::size_t Size, std::size_t& Offset) {
  const auto Room = std::find_if(Chunk.Free.begin(), Chunk.Free.end(),
                                 [&](const auto& Place) { return Place.second >= Size; });
  if (Room == Chunk.Free.end()) return false;
  Offset = Room->first;
  const std::size_t Left = Room->second - Size;
  Chunk.Free.erase(Room);
  if (Left) Chunk.Free.emplace(Offset + Size, Left);
  return true;
}

void GiveBackPlace(TCodeChunk& Chunk, std::size_t Offset, std::size_t Size) {
  if (Chunk.Retired) return;
  auto Next = Chunk.Free.lower_bound(Offset);
  if (Next != Chunk.Free.end() && Offset + Size == Next->first) {
    Size += Next->second;
    Next = Chunk.Free.erase(Next);
  }
  if (Next != Chunk.Free.begin()) {
    const auto Before = std::prev(Next);
    if (Before->first + Before->second == Offset) {
      Before->second += Size;
      return;
    }
  }
  Chunk.Free.emplace_hint(Next, Offset, Size);
}

// The chunk this thread writes into; a chunk left by a thread that ended is taken over.
class TThreadsChunk {
 public:
  ~TThreadsChunk() { Leave(); }
  TCodeChunk* Chunk = nullptr;
  void Leave() {
    if (!Chunk) return;
    const std::lock_guard<std::mutex> Guard(Chunk->Lock);
    Chunk->Owned = false;
    Chunk = nullptr;
  }
};

thread_local TThreadsChunk ThreadsChunk;

// A chunk no thread writes into that has a place of Size bytes, now this thread's, or a new one;
// null when a new one can't be mapped. Under the lock of all chunks.
TCodeChunk* ChunkForThisThread(TChunks& All, std::size_t Size, std::size_t& Offset) {
  for (TCodeChunk& Chunk : All.All) {
    if (Chunk.OneProgram) continue;
    const std::lock_guard<std::mutex> Guard(Chunk.Lock);
    if (Chunk.Owned || Chunk.Retired || !TakePlace(Chunk, Size, Offset)) continue;
    Chunk.Owned = true;
    return &Chunk;
  }
  char *Writable, *Executable;
  if (!MapTwice(kChunkSize, Writable, Executable, false)) return nullptr;
  WatchForks(All);
  TCodeChunk& Chunk = All.All.emplace_back(Writable, Executable, kChunkSize, false);
  Chunk.Free.emplace(Size, kChunkSize - Size);
  Chunk.Owned = true;
  Offset = 0;
  return &Chunk;
}

// A program too large to share a chunk gets one of its own; null when it can't be mapped.
TCodeChunk* ChunkOfItsOwn(TChunks& All, std::size_t Size) {
  char *Writable, *Executable;
  const std::size_t Whole = RoundUp(Size, kPage);
  if (!MapTwice(Whole, Writable, Executable, false)) return nullptr;
  WatchForks(All);
  return &All.All.emplace_back(Writable, Executable, Whole, true);
}

// A place of Size bytes: in this thread's chunk while it has room, without waiting for other
// threads; else in another chunk or a new one. Null where the system refuses the mapping.
TCodeChunk* PlaceInAChunk(std::size_t Size, std::size_t& Offset) {
  if (TCodeChunk* Mine = ThreadsChunk.Chunk; Mine && Size <= kLargestShared) {
    const std::lock_guard<std::mutex> Guard(Mine->Lock);
    if (!Mine->Retired && TakePlace(*Mine, Size, Offset)) return Mine;
  }
  TChunks& All = Chunks();
  const std::lock_guard<std::mutex> Guard(All.Lock);
  if (All.Refused) return nullptr;
  Offset = 0;
  TCodeChunk* Chunk = nullptr;
  if (Size > kLargestShared) {
    Chunk = ChunkOfItsOwn(All, Size);
  } else {
    ThreadsChunk.Leave();
    Chunk = ThreadsChunk.Chunk = ChunkForThisThread(All, Size, Offset);
  }
  All.Refused = !Chunk;
  return Chunk;
}

void GiveBackToTheChunk(TCodeChunk& Chunk, std::size_t Offset, std::size_t Size) {
  if (Chunk.OneProgram) {
    munmap(Chunk.Writable, Chunk.Size);
    munmap(Chunk.Executable, Chunk.Size);
    TChunks& All = Chunks();
    const std::lock_guard<std::mutex> Guard(All.Lock);
    All.All.remove_if([&](const TCodeChunk& Each) { return &Each == &Chunk; });
    return;
  }
  const std::lock_guard<std::mutex> Guard(Chunk.Lock);
  GiveBackPlace(Chunk, Offset, Size);
}

// --- Pages of their own -------------------------------------------------------------------------

// Pages given back are kept, a few of each size, for the next program: mapping fresh pages and
// touching them costs several times what changing their protection does.
constexpr std::size_t kKeptBlocks = 16;

struct TBlock {
  void* Address;
  std::size_t Size;
};

struct TPagePool {
  TPagePool() { Kept.reserve(kKeptBlocks); }  // giving a block back then allocates nothing
  std::mutex Lock;
  std::vector<TBlock> Kept;
};

TPagePool& Pages() {
  static TPagePool* const Instance = new TPagePool;
  return *Instance;
}

void* KeptBlock(std::size_t Size) {
  TPagePool& Blocks = Pages();
  const std::lock_guard<std::mutex> Guard(Blocks.Lock);
  const auto Found = std::find_if(Blocks.Kept.begin(), Blocks.Kept.end(),
                                  [&](const TBlock& Block) { return Block.Size == Size; });
  if (Found == Blocks.Kept.end()) return nullptr;
  void* const Address = Found->Address;
  Blocks.Kept.erase(Found);
  return Address;
}

// Writable and not executable.
void* PagesOfTheirOwn(std::size_t Size) {
  void* Address = KeptBlock(Size);
  if (Address && mprotect(Address, Size, PROT_READ | PROT_WRITE) == 0) return Address;
  if (Address) munmap(Address, Size);
  Address = mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (Address == MAP_FAILED) throw std::bad_alloc();
  return Address;
}

// Kept as they are, executable and not writable once their code has run.
void GiveBackPages(void* Address, std::size_t Size) {
  TPagePool& Blocks = Pages();
  {
    const std::lock_guard<std::mutex> Guard(Blocks.Lock);
    if (Blocks.Kept.size() < kKeptBlocks) {
      Blocks.Kept.push_back({Address, Size});
      return;
    }
  }
  munmap(Address, Size);
}

}  // namespace

TCodeMemory::TCodeMemory(std::size_t Size) : FSize(RoundUp(Size, kGranule)) {
  std::size_t Offset = 0;
  FChunk = PagesAsked.load(std::memory_order_relaxed) ? nullptr : PlaceInAChunk(FSize, Offset);
  if (FChunk) {
    FWritable = FChunk->Writable + Offset;
    FDistance = reinterpret_cast<std::uintptr_t>(FChunk->Executable) -
                reinterpret_cast<std::uintptr_t>(FChunk->Writable);
    return;
  }
  FSize = RoundUp(Size, kPage);
  FWritable = PagesOfTheirOwn(FSize);
}

TCodeMemory::~TCodeMemory() {
  if (!FChunk) {
    GiveBackPages(FWritable, FSize);
    return;
  }
  GiveBackToTheChunk(*FChunk, OffsetInChunk(), FSize);
}

std::size_t TCodeMemory::OffsetInChunk() const {
  return static_cast<std::size_t>(static_cast<char*>(FWritable) - FChunk->Writable);
}

void TCodeMemory::Seal(std::size_t Used) {
  if (!FChunk) {
    if (mprotect(FWritable, FSize, PROT_READ | PROT_EXEC) != 0) throw std::bad_alloc();
    return;
  }
  const std::size_t Kept = std::max(kGranule, RoundUp(Used, kGranule));
  if (FChunk->OneProgram || Kept >= FSize) return;
  GiveBackToTheChunk(*FChunk, OffsetInChunk() + Kept, FSize - Kept);
  FSize = Kept;
}

TPagesOfTheirOwn::TPagesOfTheirOwn() { ++PagesAsked; }

TPagesOfTheirOwn::~TPagesOfTheirOwn() { --PagesAsked; }

}  // namespace norvex
