/*
 * Picks one message for a set of fault flags, and raises the invalid-operation flag for faults
 * found by a check.
 */
#include "faults.h"

#include <limits>

namespace norvex::faults {

const char* MessageOf(int Flags) {
  if (Flags & FE_DIVBYZERO) return kDivisionByZeroMessage;
  if (Flags & FE_OVERFLOW) return kOverflowMessage;
  if (Flags & FE_INVALID) return kInvalidOperationMessage;
  return nullptr;
}

bool TruncateToInt64(extended Value, std::int64_t& Result) {
  constexpr extended kLimit = 0x1p63L;
  // Must precede the cast, which is undefined out of range; -2^63 fits, 2^63 does not.
  if (!(Value >= -kLimit && Value < kLimit)) {  // NaN lands here too
    std::feraiseexcept(FE_INVALID);
    return false;
  }
  Result = static_cast<std::int64_t>(Value);
  return true;
}

extended InvalidOperation() {
  extended Zero = 0;
  // Run only for its flag, which returning the constant NaN would not raise; volatile keeps it
  // from being dropped.
  asm volatile("fdiv %%st(0), %%st" : "+t"(Zero));  // 0/0
  return std::numeric_limits<extended>::quiet_NaN();
}

}  // namespace norvex::faults
