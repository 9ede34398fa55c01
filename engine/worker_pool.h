// The threads that many-points calls share, made as the first call needs them and kept for the
// life of the process: a call that starts one pays for waking it, never for creating it. An idle
// worker sleeps in the kernel and costs nothing. A forked child has none of them, and makes its
// own as its calls need them.
//
// A call hands the pool a job of pieces and runs pieces itself too, so that it never waits for a
// worker another caller keeps busy: the pieces nobody has taken when it runs out are its own to
// run. Workers compute in the engine's floating-point environment, set at every piece they take.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <thread>
#include <vector>

namespace norvex {

class TWorkerPool {
 public:
  // The pool of the process. Never destroyed: an engine in static storage may run a call after
  // any static pool would be gone.
  static TWorkerPool& Shared();

  // Calls RunPiece(Piece) once for each Piece below Pieces, on the calling thread and on up to
  // Helpers workers at once; returns when every piece has returned. RunPiece must not throw.
  template <typename TRunPiece>
  void Run(std::size_t Pieces, unsigned Helpers, TRunPiece& RunPiece) {
    TJob Job{&RunPieceOf<TRunPiece>, &RunPiece, Pieces, Helpers};
    Run(Job);
  }

 private:
  struct TJob {
    void (*RunPiece)(void* Work, std::size_t Piece) noexcept;
    void* Work;
    std::size_t Pieces;
    unsigned Helpers;                       // workers it may have
    unsigned Joined = 0;                    // workers it has, under the queue's lock
    unsigned Unwoken = 0;                   // workers still to wake for it, under the lock
    std::size_t Taken = 0;                  // pieces handed out so far, under the queue's lock
    std::atomic<std::size_t> Finished = 0;  // pieces that have returned
    bool IsFinished() const { return Finished.load(std::memory_order_acquire) == Pieces; }
  };

  // Held for a few instructions at a time. A thread that finds a mutex taken sleeps, and waking
  // it costs more than a piece: all the workers of a job come for it at once.
  class TSpinLock {
   public:
    void lock() noexcept;
    void unlock() noexcept { FTaken.clear(std::memory_order_release); }

   private:
    std::atomic_flag FTaken;
  };

  template <typename TRunPiece>
  static void RunPieceOf(void* Work, std::size_t Piece) noexcept {
    (*static_cast<TRunPiece*>(Work))(Piece);
  }

  TWorkerPool() = default;
  void ForgetWorkersAfterFork();
  void Run(TJob& Job);
  void Serve();
  void GrowTo(unsigned Workers);
  TJob* Join(std::size_t& Piece, unsigned& Wakes);
  bool TakeFrom(TJob& Job, std::size_t& Piece);
  void Leave(TJob& Job);
  void RunPieces(TJob& Job, std::size_t Piece, bool OnWorker);
  void Wake(unsigned Workers);
  void AwaitFinished(const TJob& Job);

  TSpinLock FQueueLock;
  // Jobs that want more workers than they have, and have pieces for them; oldest first.
  std::deque<TJob*> FJobs;
  // Counted up at every job queued, which the idle workers sleep on; and at every job finished,
  // which its caller may sleep on: a job can't be waited on itself, it ends with its caller.
  std::atomic<std::uint32_t> FJobsQueued = 0;
  std::atomic<std::uint32_t> FJobsFinished = 0;
  std::vector<std::thread> FWorkers;  // grown by callers, under the lock
  std::size_t FLiveWorkers = 0;       // of them, those of this process, under the lock
};

}  // namespace norvex
