// When a fault counts, for every evaluator: the tree walker, the interpreter and the machine code.
//
// A careless pass computes the engine's own operators without looking at the fault flags after
// each. A fault of one computed in place leaves an infinity or a NaN, which none of them turns
// back into a finite number but in the cases each marks (it "may hide" one), and they raise their
// faults on the x87 unit alone unless they call the C library. So a finite result of a pass in
// which nothing was marked needs no look at the flags at all. Where a pass cannot settle what it
// met, its outcome is Unsure, and a careful pass through the callbacks, with the flags read after
// each, finds the first error as node-by-node evaluation does.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "faults.h"
#include "norvex.h"

namespace norvex {

enum class TOutcome : std::uint8_t {
  Done,    // a value
  Failed,  // an error, recorded in the engine's state
  Unsure,  // a fault may have come first: a careful pass decides
};

// Neither an infinity nor a NaN, told by a comparison with infinity, which loads as a float (the
// machine code compares alike): in registers, where a test of the bits would store the value
// first, a good share of a short evaluation. The comparison raises the invalid flag for a
// signalling NaN or an unnormal, which an application may have written into a constant: that
// only makes a careless pass Unsure, and the careful pass tests no value, so that such a value
// passes through without a flag.
inline bool IsFinite(extended Value) {
  return std::isless(std::fabs(Value), std::numeric_limits<float>::infinity());
}

// What a pass has seen that bears on the flags. The machine code keeps one in its frame.
struct TFaultWatch {
  bool MayHide = false;     // an operator computed in place may have hidden a fault
  bool LibraryRan = false;  // the C library ran, which may raise flags in SSE too
  bool Careful = false;     // every node goes through its callback, the flags read after each

  // Whether the flags must be read before Result is trusted.
  bool MustReadFlags(extended Result) const {
    return !Careful && (LibraryRan || MayHide || !IsFinite(Result));
  }
  // What a pass that ended with Result comes to.
  TOutcome Finish(extended Result) const {
    return MustReadFlags(Result) && faults::Raised(LibraryRan) ? TOutcome::Unsure : TOutcome::Done;
  }
  // What a quick form's rejection comes to: the error it names, unless a fault came first.
  TOutcome Rejection() const {
    return faults::Raised(LibraryRan) ? TOutcome::Unsure : TOutcome::Failed;
  }
};

}  // namespace norvex
