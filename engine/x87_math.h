// Elementary functions behind argument reductions accurate enough that the results stay within
// an ulp of the C library's long double functions, at a fraction of their cost. The exponentials,
// logarithms and powers come from tables and short series of basic operations alone; the
// trigonometric functions say how they are made where they are defined.
// Special values and the invalid-operation, division-by-zero and overflow flags are those of the
// C library (sinl, cosl, tanl, atanl, atan2l, expl, logl, log2l); underflow and inexact flags may
// differ, as they are no faults.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "norvex.h"

namespace norvex::x87 {

inline constexpr extended kLn2 = 0xB.17217F7D1CF79ACp-4L;  // ln 2, rounded to nearest

// A polynomial in X by Horner's rule, its constant term first.
template <typename TCoefficient, std::size_t N>
extended Polynomial(extended X, const TCoefficient (&Coefficients)[N]) {
  extended Sum = Coefficients[N - 1];
  for (std::size_t I = N - 1; I-- > 0;) Sum = Sum * X + Coefficients[I];
  return Sum;
}

// Sin, Cos and Tan of a NaN or of a magnitude from here on are the C library's; the operators give
// 0 there, as the processor's fsin and fcos reduce no such argument.
inline constexpr extended kReductionLimit = 0x1p63L;

// std::copysign, which the compiler computes from the status word of fxam: reading that word
// waits for every x87 instruction before it, so that evaluations in a row no longer overlap. A
// comparison tells the sign instead; only a zero or a NaN takes std::copysign.
inline extended CopySign(extended Magnitude, extended Sign) {
  if (std::isless(Sign, 0)) return -std::fabs(Magnitude);
  if (std::isgreater(Sign, 0)) return std::fabs(Magnitude);
  return std::copysign(Magnitude, Sign);
}

extended Sin(extended X);
extended Cos(extended X);
extended Tan(extended X);
extended ArcTan(extended X);
extended ArcTan2(extended Y, extended X);  // the angle of the point (X, Y), in [-pi, pi]
extended Exp(extended X);
// e^X times 2^Scale, which overflows or underflows only where the product does.
extended ScaledExp(extended X, int Scale);
extended ExpM1(extended X);  // e^X - 1, accurate for X near 0
// e^X + Sign e^-X, Sign 1 or -1, for X from 1 to 64: one reduction and one division, the sum
// rounded once in effect.
extended ExpAndReciprocal(extended X, int Sign);
extended Log(extended X);    // natural logarithm
extended Log1P(extended X);  // ln(1 + X), accurate for X near 0
extended Log2(extended X);
// The logarithm of X to the base Base, log2(X) / log2(Base), both logarithms carried to about
// 128 bits, so that little but the quotient rounds.
extended LogToBase(extended Base, extended X);
// Base^Exponent for a positive finite Base and a finite Exponent, as e^(Exponent ln Base) with the
// product carried to about 2^-82 of it: within about an ulp, overflowing only where the exact
// result does.
extended PowerOfPositive(extended Base, extended Exponent);
// Gamma(L + 1) for an L that is no negative whole number; overflows from L > 1755 on.
extended Factorial(extended L);
// Base^N, or 1 / Base^N when Reciprocal is set, for N from 1 on: the squares and products carried
// to about 128 bits and apart from their power of 2, so that the result is rounded once, in effect,
// and overflows or underflows only where the exact one does.
extended WholePower(extended Base, std::uint32_t N, bool Reciprocal);

}  // namespace norvex::x87
