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
// MXCSR's six exception flags, in the places of the x87 unit's.
inline constexpr std::uint32_t kSseFlags = 0x003F;

// The x87 words that make up an environment; MXCSR is read on its own.
struct TX87Words {
  std::uint16_t Control;
  std::uint16_t Status;
};

// Each word read on its own: stored side by side and read back as one, the load would wait for
// both stores to reach memory.
inline TX87Words ReadX87Words() {
  std::uint16_t Control, Status;
  asm volatile("fnstcw %0" : "=m"(Control));
  asm volatile("fnstsw %0" : "=a"(Status));
  return {Control, Status};
}

inline std::uint32_t ReadSse() {
  std::uint32_t Sse;
  asm volatile("stmxcsr %0" : "=m"(Sse));
  return Sse;
}

// The x87 control word and its flags but for the quiet ones, set against the engine's own and the
// differences tested at once.
inline bool IsTheEngines(const TX87Words& Words) {
  return ((Words.Control ^ kX87Control) | (Words.Status & kX87Flags & ~kQuietFlags)) == 0;
}

// MXCSR but for the quiet flags.
inline bool IsTheEngines(std::uint32_t Sse) { return ((Sse & ~kQuietFlags) ^ kSseControl) == 0; }

// The engine's environment on a thread that hands nothing back to a caller, a worker's: both
// control words the engine's and every flag cleared, whatever the thread's last work left.
inline void TakeOverThread() {
  asm volatile("fnclex\n\tfldcw %0\n\tldmxcsr %1"
               :
               : "m"(kX87Control), "m"(kSseControl)
               : "memory");
}

// Around an application's callback, which may change rounding, precision or traps: the rest of
// the evaluation must not compute in its settings, nor the caller get them back. TakeBack puts the
// engine's settings back as the callback returns, and the destructor does when it throws instead.
// Mostly the settings are unchanged, and reading them is cheaper than writing them.
class TCallbackScope {
 public:
  TCallbackScope() = default;
  ~TCallbackScope() {
    if (!FTakenBack) TakeBack();
  }
  TCallbackScope(const TCallbackScope&) = delete;
  TCallbackScope& operator=(const TCallbackScope&) = delete;

  // The exception flags of both units as the callback left them, for the evaluator to find its
  // faults; they stay raised.
  int TakeBack() {
    FTakenBack = true;
    std::uint16_t Control;
    asm volatile("fnstcw %0" : "=m"(Control));
    if (Control != kX87Control) asm volatile("fldcw %0" : : "m"(kX87Control) : "memory");
    std::uint32_t Sse = ReadSse();
    if ((Sse & ~kSseFlags) != kSseControl) {
      const std::uint32_t Engines = (Sse & kSseFlags) | kSseControl;
      asm volatile("ldmxcsr %0" : : "m"(Engines) : "memory");
    }
    std::uint16_t Status;
    asm volatile("fnstsw %0" : "=a"(Status));
    return static_cast<int>((Status | Sse) & kSseFlags);  // the same six bits in both
  }

 private:
  bool FTakenBack = false;
};

// The engine's own environment for the life of the guard. In the common case the caller's is the
// engine's already, and nothing needs doing: the engine clears the fault flags of every fault it
// reports, and adds only quiet flags. Otherwise the engine's is set, and the caller's is handed
// back at the end, flags bit for bit.
class TGuard {
 public:
  // Whether the SSE unit is taken at once or only at CoverSse: reading MXCSR costs a good share
  // of a short evaluation, and code that computes in x87 alone has no use for it.
  enum TSse : bool { kSseAtOnce, kSseWhenCovered };

  explicit TGuard(TSse Sse = kSseAtOnce)
      : FCallersX87(ReadX87Words()), FForeignX87(!IsTheEngines(FCallersX87)) {
    // Foreign x87 words are rare: both units are taken at once then.
    if (FForeignX87 || Sse == kSseAtOnce) CoverSse();
    if (FForeignX87) TakeOverX87();
  }
  // A caller with settings of its own gets the flags of both units back as it had them.
  ~TGuard() {
    if (FForeignX87 || FForeignSse) HandBackX87();
    if (FForeignSse) SetSse(FCallersSse);
  }
  TGuard(const TGuard&) = delete;
  TGuard& operator=(const TGuard&) = delete;

  // The engine's SSE environment from here on, before anything that may compute in SSE: the C
  // library, an application's callbacks, the engine's own C++.
  void CoverSse() {
    if (FSseCovered) return;
    FSseCovered = true;
    FCallersSse = ReadSse();
    FForeignSse = !IsTheEngines(FCallersSse);
    if (FForeignSse) SetSse(kSseControl);
  }

 private:
  static void TakeOverX87() { asm volatile("fnclex\n\tfldcw %0" : : "m"(kX87Control) : "memory"); }
  static void SetSse(const std::uint32_t& Sse) {
    asm volatile("ldmxcsr %0" : : "m"(Sse) : "memory");
  }

  // The x87 flags can only be written whole, with the rest of the unit's environment: the
  // caller's words go over the register stack as it is now.
  void HandBackX87() const {
    std::fenv_t Now;
    asm volatile("fnstenv %0" : "=m"(Now));
    Now.__control_word = FCallersX87.Control;
    Now.__status_word = (Now.__status_word & ~kX87Flags) | (FCallersX87.Status & kX87Flags);
    asm volatile("fldenv %0" : : "m"(Now) : "memory");
  }

  TX87Words FCallersX87;
  bool FForeignX87;
  bool FSseCovered = false;
  bool FForeignSse = false;
  std::uint32_t FCallersSse = kSseControl;
};

}  // namespace norvex::fpenv
