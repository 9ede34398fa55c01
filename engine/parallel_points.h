// A many-points call of machine code spread over threads (TNorvex::SetThreads): contiguous
// pieces of the points, each run by the machine code's loop on a worker of the shared pool, or on
// the calling thread. A point the loop stops at is left to the calling thread, which settles
// every such point in order afterwards, node by node, as one thread does; so the answer is one
// thread's, bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "machine_code.h"
#include "norvex.h"

namespace norvex {

class TProgram;

// From this many points on, spreading them pays for all but the cheapest terms even when the
// workers must first be woken. Measured on 15 cores of a virtual machine, where waking a sleeping
// thread takes some tens of microseconds: over 32768 points x+1 (2.7 ns a point on one thread)
// runs twice as fast in calls one after another, and a fifth slower in a call after a pause;
// sin(x)*x+1 (23 ns a point) runs 4.7 and twice as fast. At 8192 points x+1 after a pause took
// twice as long as on one thread.
inline constexpr std::size_t kThreadsPayFrom = 32768;

// The setting for a new engine: NORVEX_THREADS, 1 without it.
unsigned ThreadsFromEnvironment();
// The threads a setting means: every core for 0, and for more than there are cores.
unsigned ThreadsOfSetting(unsigned Setting);

// Program's loop over Variable's points when Count of them pay for Threads threads; null when
// they run on the calling thread alone.
TMachineCode::TEntry LoopWorthThreads(TProgram* Program, const TNorvexConstant& Variable,
                                      std::size_t Count, unsigned Threads);
// What the loop left of one piece of the points: the points it stopped at, in order, their
// results and codes unwritten; and from where it left the rest of the piece to the calling
// thread, when the stops outnumbered the room made for them before the piece ran (a worker must
// not allocate). End when it went through.
struct TPieceLeft {
  std::size_t End;
  std::vector<std::size_t> Stops;
  std::size_t Unfinished;
};

// Runs Loop over the Count points on up to Threads threads; what it left of each piece, in order.
std::vector<TPieceLeft> RunOnThreads(TMachineCode::TEntry Loop, const extended* Values,
                                     extended* Results, std::uint8_t* Codes, std::size_t Count,
                                     unsigned Threads);

}  // namespace norvex
