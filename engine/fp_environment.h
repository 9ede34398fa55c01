// The floating-point environment the engine computes in, whatever the application has set: the
// x87 unit at 64-bit precision, both units rounding to nearest with every exception masked, and
// no fault flag (invalid, division by zero, overflow) raised, since the engine reads those to find
// its own faults. Each call into the engine takes it on entry and hands the caller's back on exit:
// the control words bit for bit, and every flag the caller had raised.
#pragma once

#include <cfenv>
#include <cstdint>

namespace norvex::fpenv {

inline constexpr std::uint16_t kX87Control = 0x037F;  // masked, 64-bit precision, nearest
inline constexpr std::uint32_t kSseControl = 0x1F80;  // masked, nearest, no flush to zero
// The six exception flags, the stack fault and the summary of unmasked exceptions.
inline constexpr std::uint16_t kX87Flags = 0x00FF;
// Inexact, underflow and denormal operand: no faults, raised by the engine's arithmetic as by any.
inline constexpr std::uint32_t kQuietFlags = 0x0032;

// The words that make up an environment.
struct TWords {
  std::uint16_t X87Control;
  std::uint16_t X87Status;
  std::uint32_t Sse;
};

// Each word read on its own: stored side by side and read back as one, the load would wait for
// both stores to reach memory.
inline TWords ReadWords() {
  std::uint16_t X87Control, X87Status;
  std::uint32_t Sse;
  asm volatile("fnstcw %0" : "=m"(X87Control));
  asm volatile("fnstsw %0" : "=a"(X87Status));
  asm volatile("stmxcsr %0" : "=m"(Sse));
  return {X87Control, X87Status, Sse};
}

// The x87 control word, its flags and MXCSR but for the quiet flags, each set against the engine's
// own and the differences tested at once.
inline bool IsTheEngines(const TWords& Words) {
  const std::uint32_t Differences = (Words.X87Control ^ kX87Control) |
                                    (Words.X87Status & kX87Flags & ~kQuietFlags) |
                                    ((Words.Sse & ~kQuietFlags) ^ kSseControl);
  return Differences == 0;
}

// The engine's own environment for the life of the guard. In the common case the caller's is the
// engine's already, and nothing needs doing: the engine clears the fault flags of every fault it
// reports, and adds only quiet flags. Otherwise the engine's is set, and the caller's is handed
// back at the end, flags bit for bit.
class TGuard {
 public:
  TGuard() : FCallers(ReadWords()), FForeign(!IsTheEngines(FCallers)) {
    if (FForeign) TakeOver();
  }
  ~TGuard() {
    if (FForeign) HandBack();
  }
  TGuard(const TGuard&) = delete;
  TGuard& operator=(const TGuard&) = delete;

 private:
  static void TakeOver() {
    asm volatile("fnclex\n\tfldcw %0\n\tldmxcsr %1"
                 :
                 : "m"(kX87Control), "m"(kSseControl)
                 : "memory");
  }

  // The x87 flags can only be written whole, with the rest of the unit's environment: the
  // caller's words go over the register stack as it is now.
  void HandBack() const {
    std::fenv_t Now;
    asm volatile("fnstenv %0" : "=m"(Now));
    Now.__control_word = FCallers.X87Control;
    Now.__status_word = (Now.__status_word & ~kX87Flags) | (FCallers.X87Status & kX87Flags);
    asm volatile("fldenv %0\n\tldmxcsr %1" : : "m"(Now), "m"(FCallers.Sse) : "memory");
  }

  TWords FCallers;
  bool FForeign;
};

}  // namespace norvex::fpenv
