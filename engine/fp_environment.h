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

// The x87 control word, its flags and MXCSR but for the quiet flags, side by side to be
// compared in one step.
inline std::uint64_t Environment() {
  std::uint16_t Control, Status;
  std::uint32_t Sse;
  asm volatile("fnstcw %0" : "=m"(Control));
  asm volatile("fnstsw %0" : "=am"(Status));
  asm volatile("stmxcsr %0" : "=m"(Sse));
  return Control | static_cast<std::uint64_t>(Status & kX87Flags & ~kQuietFlags) << 16 |
         static_cast<std::uint64_t>(Sse & ~kQuietFlags) << 32;
}

inline constexpr std::uint64_t kEngineEnvironment =
    kX87Control | static_cast<std::uint64_t>(kSseControl) << 32;

// The engine's own environment for the life of the guard. In the common case the caller's is the
// engine's already, and nothing needs doing: the engine clears the fault flags of every fault it
// reports, and adds only quiet flags. Otherwise the caller's environment is saved and handed back
// whole, flags bit for bit.
class TGuard {
 public:
  TGuard() : FForeign(Environment() != kEngineEnvironment) {
    if (FForeign) TakeOver();
  }
  ~TGuard() {
    if (FForeign) HandBack();
  }
  TGuard(const TGuard&) = delete;
  TGuard& operator=(const TGuard&) = delete;

 private:
  // fnstenv masks every x87 exception as it stores; the control word is set right after.
  void TakeOver() {
    asm volatile("fnstenv %0\n\tstmxcsr %1" : "=m"(FCallers), "=m"(FCallers.__mxcsr));
    asm volatile("fnclex\n\tfldcw %0\n\tldmxcsr %1"
                 :
                 : "m"(kX87Control), "m"(kSseControl)
                 : "memory");
  }

  // The caller's control word and flags over the register stack as it is now.
  void HandBack() {
    std::fenv_t Now;
    asm volatile("fnstenv %0" : "=m"(Now));
    Now.__control_word = FCallers.__control_word;
    Now.__status_word = (Now.__status_word & ~kX87Flags) | (FCallers.__status_word & kX87Flags);
    asm volatile("fldenv %0\n\tldmxcsr %1" : : "m"(Now), "m"(FCallers.__mxcsr) : "memory");
  }

  bool FForeign;
  std::fenv_t FCallers;
};

}  // namespace norvex::fpenv
