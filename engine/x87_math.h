// Elementary functions from the processor's own transcendental instructions, behind argument
// reductions accurate enough that the results stay within an ulp of the C library's long double
// functions, at a fraction of their cost. Special values and the invalid-operation, division-by-
// zero and overflow flags are those of the C library (sinl, cosl, tanl, atanl, atan2l, expl, logl,
// log2l); underflow and inexact flags may differ, as they are no faults.
#pragma once

#include "norvex.h"

namespace norvex::x87 {

// Sin, Cos and Tan of a NaN or of a magnitude from here on are the C library's, which reduces such
// arguments itself; below it, the quadrant count of our own reduction has at most 20 bits.
inline constexpr extended kReductionLimit = 0x1p20L;

extended Sin(extended X);
extended Cos(extended X);
extended Tan(extended X);
extended ArcTan(extended X);
extended ArcTan2(extended Y, extended X);  // the angle of the point (X, Y), in [-pi, pi]
extended Exp(extended X);
extended Log(extended X);  // natural logarithm
extended Log2(extended X);

}  // namespace norvex::x87
