// The floating-point state that the engine must hand back as it found it: the control settings of
// the x87 unit and of SSE, and no pending fault flag.
#pragma once

#include <cfenv>
#include <cfloat>
#include <cstdint>

namespace norvex::fuzz {

// The three flags that end a computation; underflow and inexact are ordinary results.
inline constexpr int kFaultFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

struct TControlWords {
  std::uint16_t X87;  // precision control, rounding mode and exception masks
  std::uint32_t Sse;  // MXCSR without its sticky flags
  bool operator==(const TControlWords&) const = default;
};

inline TControlWords ReadControlWords() {
  TControlWords Words{};
  asm volatile("fnstcw %0" : "=m"(Words.X87));
  asm volatile("stmxcsr %0" : "=m"(Words.Sse));
  constexpr std::uint32_t kSseFlags = 0x3F;
  Words.Sse &= ~kSseFlags;
  return Words;
}

// The fault flags pending in either unit.
inline int PendingFaults() { return std::fetestexcept(kFaultFlags); }

// Leaves all three faults pending in both units, as an application's own careless arithmetic
// would before it calls the engine.
inline void RaiseEveryFault() {
  volatile long double LongZero = 0, LongHuge = LDBL_MAX, LongSink = 0;
  LongSink = 1 / LongZero;
  LongSink = LongHuge * LongHuge;
  LongSink = LongZero / LongZero;
  volatile double Zero = 0, Huge = DBL_MAX, Sink = 0;
  Sink = 1 / Zero;
  Sink = Huge * Huge;
  Sink = Zero / Zero;
  static_cast<void>(LongSink);
  static_cast<void>(Sink);
}

}  // namespace norvex::fuzz
