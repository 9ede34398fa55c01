// The points of a many-points call on several threads, and the setting that allows it.
#include "parallel_points.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <thread>

#include "faults.h"
#include "program.h"
#include "worker_pool.h"

namespace norvex {

namespace {

// More pieces than threads, so that a thread whose core is busy with other work takes fewer;
// none so short that handing it out costs a share of it.
constexpr std::size_t kPiecesPerThread = 4;
constexpr std::size_t kShortestPiece = 2048;

// The contiguous pieces of Count points, the first ones a point longer where they don't divide.
class TPieces {
 public:
  TPieces(std::size_t Count, std::size_t Pieces)
      : FLength(Count / Pieces), FLonger(Count % Pieces), FCount(Pieces) {}
  std::size_t Count() const { return FCount; }
  std::size_t First(std::size_t Piece) const { return Piece * FLength + std::min(Piece, FLonger); }

 private:
  std::size_t FLength, FLonger, FCount;
};

// Room for the points a piece stops at, made before it runs.
constexpr std::size_t kStopsPerPiece = 256;

// The loop over one piece, on and on past each point it stops at while there is room to note it.
// The fault flags of a stop are cleared before the loop goes on, as settling the point clears
// them on one thread: a flag left raised would stop points of its own that need to look at the
// flags.
void RunPiece(TMachineCode::TEntry Loop, const extended* Values, extended* Results,
              std::uint8_t* Codes, std::size_t From, TPieceLeft& Left) {
  for (;;) {
    const std::size_t At = TMachineCode::RunLoop(Loop, Values, Results, Codes, From, Left.End);
    faults::Clear();
    if (At == Left.End || Left.Stops.size() == Left.Stops.capacity()) {
      Left.Unfinished = At;
      return;
    }
    Left.Stops.push_back(At);
    From = At + 1;
  }
}

}  // namespace

unsigned ThreadsFromEnvironment() {
  const char* Text = std::getenv("NORVEX_THREADS");
  if (!Text || !*Text) return 1;
  char* End = nullptr;
  const unsigned long Value = std::strtoul(Text, &End, 10);
  return *End == 0 && Value <= UINT_MAX ? ThreadsOfSetting(static_cast<unsigned>(Value)) : 1;
}

// More threads than cores would only take turns on them.
unsigned ThreadsOfSetting(unsigned Setting) {
  const unsigned Cores = std::max(1u, std::thread::hardware_concurrency());
  return Setting != 0 ? std::min(Setting, Cores) : Cores;
}

TMachineCode::TEntry LoopWorthThreads(TProgram* Program, const TNorvexConstant& Variable,
                                      std::size_t Count, unsigned Threads) {
  if (Threads < 2 || Count < kThreadsPayFrom || !Program || !Program->IsMachineCode())
    return nullptr;
  return Program->LoopFor(Variable);
}

std::vector<TPieceLeft> RunOnThreads(TMachineCode::TEntry Loop, const extended* Values,
                                     extended* Results, std::uint8_t* Codes, std::size_t Count,
                                     unsigned Threads) {
  const TPieces Pieces(Count, std::clamp<std::size_t>(Count / kShortestPiece, 1,
                                                      std::size_t{Threads} * kPiecesPerThread));
  std::vector<TPieceLeft> Left(Pieces.Count());
  for (std::size_t Piece = 0; Piece < Pieces.Count(); ++Piece) {
    Left[Piece].End = Pieces.First(Piece + 1);
    Left[Piece].Stops.reserve(kStopsPerPiece);
  }
  auto Run = [&](std::size_t Piece) noexcept {
    RunPiece(Loop, Values, Results, Codes, Pieces.First(Piece), Left[Piece]);
  };
  const auto Helpers = static_cast<unsigned>(std::min<std::size_t>(Threads, Pieces.Count()) - 1);
  TWorkerPool::Shared().Run(Pieces.Count(), Helpers, Run);
  return Left;
}

void TNorvex::SetThreads(unsigned Threads) { FThreads = ThreadsOfSetting(Threads); }

}  // namespace norvex
