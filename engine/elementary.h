// Elementary functions with the special cases and fault conditions that the operators promise,
// shared by the operator libraries.
#pragma once

#include <cstdint>

#include "norvex.h"

namespace norvex::elementary {

// The extended value with this significand (explicit integer bit) and biased exponent.
extended FromBits(std::uint64_t Significand, int BiasedExponent);

// The extended value nearest to 10^-16, below which the hyperbolic functions take their limits.
inline constexpr extended kTolerance = 1e-16L;

extended Sine(extended R);    // 0 from a magnitude of 2^63 on
extended Cosine(extended R);  // 0 from a magnitude of 2^63 on
extended Exponential(extended R);
extended HyperbolicSine(extended R);
extended HyperbolicCosine(extended R);
extended HyperbolicTangent(extended R);
extended ArcSine(extended R);
extended ArcCosine(extended R);
extended Power(extended Base, extended Exponent);

}  // namespace norvex::elementary
