// The building blocks of the extended-precision kernels: sums and products carried to about 128
// bits as pairs of values, and the processor's arctangent instruction, which the angle of a point
// still takes.
// Small and inline, so that the kernels built from them keep their values in registers.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "x87_math.h"

namespace norvex::x87 {

// The angle of the point (X, Y), by the processor's instruction, within about half an ulp. The
// constraints name the register stack: "t" its top, "u" the register below; the clobbered st(1)
// is the operand the instruction pops.
inline extended Fpatan(extended Y, extended X) {
  extended Angle;
  asm("fpatan" : "=t"(Angle) : "0"(X), "u"(Y) : "st(1)");
  return Angle;
}

// An unevaluated sum Head + Tail, with Tail below an ulp of Head: a value to about 128 bits.
struct TPair {
  extended Head;
  extended Tail;
};

inline TPair TwoSum(extended A, extended B) {  // A + B exactly
  const extended Sum = A + B;
  const extended PartOfB = Sum - A;
  return {Sum, (A - (Sum - PartOfB)) + (B - PartOfB)};
}

inline TPair FastTwoSum(extended A, extended B) {  // A + B exactly, for |A| >= |B|
  const extended Sum = A + B;
  return {Sum, B - (Sum - A)};
}

inline TPair Split(extended A) {  // halves of 32 significant bits each, whose products are exact
  constexpr extended kSplitter = 0x1p32L + 1;
  const extended Scaled = A * kSplitter;
  const extended High = Scaled - (Scaled - A);
  return {High, A - High};
}

inline TPair TwoProduct(extended A,
                        extended B) {  // A * B exactly, for products far from the limits
  const extended Product = A * B;
  const TPair HalvesOfA = Split(A);
  const TPair HalvesOfB = Split(B);
  const extended Error =
      (((HalvesOfA.Head * HalvesOfB.Head - Product) + HalvesOfA.Head * HalvesOfB.Tail) +
       HalvesOfA.Tail * HalvesOfB.Head) +
      HalvesOfA.Tail * HalvesOfB.Tail;
  return {Product, Error};
}

// A polynomial in X from its coefficients taken in pairs, C0 + C1 X, C2 + C3 X, ..., which make
// the coefficients of one in X^2, and so on: fewer steps wait for each other than by Horner's rule.
template <std::size_t N>
inline extended ByPairs(extended X, const std::array<extended, N>& Coefficients) {
  if constexpr (N == 1) {
    return Coefficients[0];
  } else {
    std::array<extended, (N + 1) / 2> Pairs;
    for (std::size_t I = 0; I < N / 2; ++I)
      Pairs[I] = Coefficients[2 * I] + Coefficients[2 * I + 1] * X;
    if constexpr (N % 2 == 1) Pairs[N / 2] = Coefficients[N - 1];
    return ByPairs(X * X, Pairs);
  }
}

// A polynomial in X from the first Terms of Coefficients, doubles, which load at once, summed in
// pairs.
template <std::size_t Terms, std::size_t N>
[[gnu::always_inline]] inline extended FirstTermsByPairs(extended X,
                                                         const double (&Coefficients)[N]) {
  static_assert(Terms <= N);
  std::array<extended, Terms> Widened;
  std::copy_n(Coefficients, Terms, Widened.begin());
  return ByPairs(X, Widened);
}

template <std::size_t N>
[[gnu::always_inline]] inline extended ByPairsOfDoubles(extended X,
                                                        const double (&Coefficients)[N]) {
  return FirstTermsByPairs<N>(X, Coefficients);
}

// A polynomial in X with its first coefficients in 80 bits, by Horner's rule, and the rest as
// doubles, which load faster and, being small, are summed in pairs.
template <std::size_t N, std::size_t M>
inline extended SplitPolynomial(extended X, const extended (&Leading)[N], const double (&Rest)[M]) {
  extended Sum = ByPairsOfDoubles(X, Rest);
  for (std::size_t I = N; I-- > 0;) Sum = Sum * X + Leading[I];
  return Sum;
}

// The significand, with its explicit integer bit, and the sign and biased exponent of a value.
struct TBits {
  std::uint64_t Significand;
  std::uint16_t SignAndExponent;
};

[[gnu::always_inline]] inline TBits BitsOf(extended X) {
  TBits Bits;
  std::memcpy(&Bits.Significand, &X, sizeof Bits.Significand);
  std::memcpy(&Bits.SignAndExponent, reinterpret_cast<const char*>(&X) + sizeof Bits.Significand,
              sizeof Bits.SignAndExponent);
  return Bits;
}

// The value of these bits, which make a normal value or an infinity.
[[gnu::always_inline]] inline extended FromBits(TBits Bits) {
  extended X = 0;
  std::memcpy(&X, &Bits.Significand, sizeof Bits.Significand);
  std::memcpy(reinterpret_cast<char*>(&X) + sizeof Bits.Significand, &Bits.SignAndExponent,
              sizeof Bits.SignAndExponent);
  return X;
}

}  // namespace norvex::x87
