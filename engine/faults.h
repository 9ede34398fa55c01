// Floating-point and integer faults of operator callbacks, and the messages they carry.
//
// Callbacks never catch anything. A floating-point fault shows in the exception flags, which the
// evaluator tests after each callback; what the hardware does not flag by itself is raised here.
#pragma once

#include <cfenv>
#include <cstdint>
#include <stdexcept>

#include "norvex.h"

namespace norvex::faults {

// Invalid operation, division by zero and overflow end a computation; underflow and inexact
// results do not.
inline constexpr int kFaultFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

inline constexpr const char* kInvalidOperationMessage = "Ungültige Gleitkommaoperation";
inline constexpr const char* kDivisionByZeroMessage = "Gleitkommadivision durch Null";
inline constexpr const char* kOverflowMessage = "Gleitkommaüberlauf";
inline constexpr const char* kIntegerDivisionByZeroMessage = "Division durch Null";

// The fault flags now raised, of the x87 unit (the engine's arithmetic) and, unless only the
// engine's own arithmetic ran, of SSE (where the C library may compute): an instruction or two,
// unlike fetestexcept's library call.
inline int RaisedFlags(bool LibraryRan = true) {
  std::uint16_t X87Status;
  asm volatile("fnstsw %0" : "=am"(X87Status));
  std::uint32_t SseStatus = 0;
  if (LibraryRan) asm volatile("stmxcsr %0" : "=m"(SseStatus));
  return (X87Status | SseStatus) & kFaultFlags;
}

inline bool Raised(bool LibraryRan = true) { return RaisedFlags(LibraryRan) != 0; }

inline void Clear() { std::feclearexcept(kFaultFlags); }

// The message of the fault that came first among Flags; nullptr when Flags holds no fault. An
// invalid operation yields a NaN, which raises nothing further, whereas the infinity of a division
// by zero or an overflow can go on to an invalid one (inf - inf, e^inf): so invalid comes last.
const char* MessageOf(int Flags);

// An integer division by zero has no flag of its own, so it travels as an exception.
class EIntegerDivisionByZero : public std::runtime_error {
 public:
  EIntegerDivisionByZero() : std::runtime_error(kIntegerDivisionByZeroMessage) {}
};

// Truncates toward zero into Result. A value outside the 64-bit range [-2^63, 2^63), an
// infinity or a NaN raises the invalid-operation flag instead and yields false.
bool TruncateToInt64(extended Value, std::int64_t& Result);

// Raises the invalid-operation flag of the x87 unit, as the engine's own arithmetic would, and
// yields a quiet NaN: for steps undefined at an infinity.
extended InvalidOperation();

}  // namespace norvex::faults
