// The pool's workers and how a job's pieces go round.
//
// Waking a thread that sleeps is slow on some machines, virtual ones above all: here a wake
// costs the waker some ten microseconds of system call and the woken thread comes some tens of
// microseconds later; more for each further thread a single call wakes. So a caller wakes one
// worker and goes on with its own pieces, and each worker that joins the job wakes two more while
// the job may have more: they come in a few rounds of wakes, each waker delayed by two calls.
#include "worker_pool.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <system_error>

#include "fp_environment.h"

namespace norvex {

namespace {

// How long a caller whose own pieces are done looks for the workers' last ones before it sleeps:
// they were handed out with its own and are about as long as a wake.
constexpr std::chrono::microseconds kCallerLooks{200};
constexpr unsigned kWakesPerJoin = 2;

}  // namespace

void TWorkerPool::TSpinLock::lock() noexcept {
  while (FTaken.test_and_set(std::memory_order_acquire))
    while (FTaken.test(std::memory_order_relaxed)) __builtin_ia32_pause();
}

// The lock is held across a fork, so that the child finds the queue whole; the child's pool has
// no workers and no jobs of other threads, which it doesn't have either.
TWorkerPool& TWorkerPool::Shared() {
  static TWorkerPool* const Instance = [] {
    pthread_atfork([] { Shared().FQueueLock.lock(); }, [] { Shared().FQueueLock.unlock(); },
                   [] { Shared().ForgetWorkersAfterFork(); });
    return new TWorkerPool;
  }();
  return *Instance;
}

void TWorkerPool::ForgetWorkersAfterFork() {
  FJobs.clear();
  FLiveWorkers = 0;
  FQueueLock.unlock();
}

void TWorkerPool::Run(TJob& Job) {
  if (Job.Helpers > 0) {
    {
      const std::lock_guard Lock(FQueueLock);
      GrowTo(Job.Helpers);
      Job.Unwoken = Job.Helpers - 1;
      FJobs.push_back(&Job);
    }
    Wake(1);
  }
  std::size_t Piece = 0;
  if (TakeFrom(Job, Piece)) RunPieces(Job, Piece, false);
  AwaitFinished(Job);
}

// A worker's life: joining jobs and running their pieces until the pool ends.
void TWorkerPool::Serve() {
  for (;;) {
    const std::uint32_t Queued = FJobsQueued.load();
    std::size_t Piece = 0;
    unsigned Wakes = 0;
    if (TJob* Job = Join(Piece, Wakes)) {
      Wake(Wakes);
      RunPieces(*Job, Piece, true);
    } else {
      FJobsQueued.wait(Queued);
    }
  }
}

// Under the lock. A thread the system refuses leaves the pieces to the threads there are.
void TWorkerPool::GrowTo(unsigned Workers) {
  try {
    for (; FLiveWorkers < Workers; ++FLiveWorkers) FWorkers.emplace_back(&TWorkerPool::Serve, this);
  } catch (const std::system_error&) {
  }
}

// The oldest job that wants a worker, and its next piece; Wakes, the workers to wake for it.
TWorkerPool::TJob* TWorkerPool::Join(std::size_t& Piece, unsigned& Wakes) {
  const std::lock_guard Lock(FQueueLock);
  if (FJobs.empty()) return nullptr;
  TJob* Job = FJobs.front();
  ++Job->Joined;
  Wakes = std::min(Job->Unwoken, kWakesPerJoin);
  Job->Unwoken -= Wakes;
  Piece = Job->Taken++;
  if (Job->Joined == Job->Helpers || Job->Taken == Job->Pieces) FJobs.pop_front();
  return Job;
}

// The job's next piece, if any is left.
bool TWorkerPool::TakeFrom(TJob& Job, std::size_t& Piece) {
  const std::lock_guard Lock(FQueueLock);
  if (Job.Taken == Job.Pieces) return false;
  Piece = Job.Taken++;
  if (Job.Taken == Job.Pieces) std::erase(FJobs, &Job);
  return true;
}

// Piece and every further piece of the job there is; on a worker, each in the engine's
// environment. The next piece is taken before one is counted as finished: once the last is
// counted, the caller may return and the job be gone.
void TWorkerPool::RunPieces(TJob& Job, std::size_t Piece, bool OnWorker) {
  const std::size_t Pieces = Job.Pieces;
  bool More = true;
  while (More) {
    if (OnWorker) fpenv::TakeOverThread();
    Job.RunPiece(Job.Work, Piece);
    More = TakeFrom(Job, Piece);
    if (Job.Finished.fetch_add(1, std::memory_order_acq_rel) + 1 == Pieces) {
      FJobsFinished.fetch_add(1);
      FJobsFinished.notify_all();
    }
  }
}

void TWorkerPool::Wake(unsigned Workers) {
  if (Workers == 0) return;
  FJobsQueued.fetch_add(1);
  for (unsigned Worker = 0; Worker < Workers; ++Worker) FJobsQueued.notify_one();
}

void TWorkerPool::AwaitFinished(const TJob& Job) {
  const auto GivenUp = std::chrono::steady_clock::now() + kCallerLooks;
  while (!Job.IsFinished() && std::chrono::steady_clock::now() < GivenUp) __builtin_ia32_pause();
  for (;;) {
    const std::uint32_t Finished = FJobsFinished.load();
    if (Job.IsFinished()) return;
    FJobsFinished.wait(Finished);
  }
}

}  // namespace norvex
