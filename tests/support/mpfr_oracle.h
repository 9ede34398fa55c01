// GNU MPFR as the referee of extended results: exact values to 256 bits, their correct rounding
// to the 64-bit significand, and the distance of a result from them in units in the last place.
#pragma once

#include <mpfr.h>

#include "norvex.h"

namespace norvex::testing {

// A 256-bit MPFR number that frees itself.
class TBig {
 public:
  static constexpr mpfr_prec_t kBits = 256;
  TBig() { mpfr_init2(FValue, kBits); }
  explicit TBig(extended Value) : TBig() { mpfr_set_ld(FValue, Value, MPFR_RNDN); }  // exact
  TBig(const TBig&) = delete;
  TBig& operator=(const TBig&) = delete;
  ~TBig() { mpfr_clear(FValue); }

  mpfr_ptr operator*() { return FValue; }
  mpfr_srcptr operator*() const { return FValue; }

 private:
  mpfr_t FValue;
};

// The extended value nearest to Exact, subnormal values and overflow to an infinity included.
extended RoundedToExtended(mpfr_srcptr Exact);

// |Value - Exact| in units in the last place of extended values at Exact; Exact is finite.
double UlpsFrom(extended Value, mpfr_srcptr Exact);

}  // namespace norvex::testing
