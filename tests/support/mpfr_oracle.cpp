/*
 * Judges extended results against exact MPFR values, by rounding the exact value once or by
 * scaling the absolute difference until one unit in the last place counts as 1.
 */
#include "support/mpfr_oracle.h"

#include <algorithm>
#include <limits>

namespace norvex::testing {

namespace {

// MPFR's exponent of the smallest normal extended value (its significands lie in [1/2, 1)), and
// the significand's width.
constexpr mpfr_exp_t kSmallestNormalExponent = std::numeric_limits<extended>::min_exponent;
constexpr int kSignificandBits = std::numeric_limits<extended>::digits;

}  // namespace

extended RoundedToExtended(mpfr_srcptr Exact) { return mpfr_get_ld(Exact, MPFR_RNDN); }

double UlpsFrom(extended Value, mpfr_srcptr Exact) {
  if (mpfr_zero_p(Exact) && Value == 0) return 0;
  // mpfr_get_exp is not defined for zero, so zero takes the smallest normal exponent; subnormal
  // values are raised to it because they share its spacing.
  const mpfr_exp_t Exponent = mpfr_zero_p(Exact)
                                  ? kSmallestNormalExponent
                                  : std::max(mpfr_get_exp(Exact), kSmallestNormalExponent);
  TBig Difference(Value);
  mpfr_sub(*Difference, *Difference, Exact, MPFR_RNDN);
  mpfr_abs(*Difference, *Difference, MPFR_RNDN);
  // For Exact = 1 the exponent is 1, so the factor is 2^(64 - 1) = 2^63, the reciprocal of the
  // spacing just above 1.
  mpfr_mul_2si(*Difference, *Difference, kSignificandBits - Exponent, MPFR_RNDN);
  return mpfr_get_d(*Difference, MPFR_RNDN);
}

}  // namespace norvex::testing
