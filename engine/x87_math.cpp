#include "x87_math.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace norvex::x87 {

namespace {

// The instructions, each within about half an ulp of the exact result in its stated domain. The
// constraints name the register stack: "t" its top, "u" the register below; the clobbered st(1)
// is the operand the instruction pops.

extended Fptan(extended X) {  // accurate for |X| up to about pi/4; pushes a 1 above the tangent
  extended One;
  asm("fptan" : "=t"(One), "=u"(X) : "0"(X));
  return X;
}

extended Fpatan(extended Y, extended X) {  // the angle of the point (X, Y)
  extended Angle;
  asm("fpatan" : "=t"(Angle) : "0"(X), "u"(Y) : "st(1)");
  return Angle;
}

extended Fyl2x(extended X, extended Factor) {  // Factor * log2(X)
  extended Product;
  asm("fyl2x" : "=t"(Product) : "0"(X), "u"(Factor) : "st(1)");
  return Product;
}

extended Fyl2xp1(extended X, extended Factor) {  // Factor * log2(1 + X), |X| < 1 - sqrt(2)/2
  extended Product;
  asm("fyl2xp1" : "=t"(Product) : "0"(X), "u"(Factor) : "st(1)");
  return Product;
}

extended F2xm1(extended X) {  // 2^X - 1, |X| <= 1
  asm("f2xm1" : "+t"(X));
  return X;
}

extended Fscale(extended X, extended Exponent) {  // X * 2^Exponent for an integral Exponent
  asm("fscale" : "+t"(X) : "u"(Exponent));
  return X;
}

extended Frndint(extended X) {  // to the nearest integer
  asm("frndint" : "+t"(X));
  return X;
}

// X's significand, of a magnitude in [1, 2), with its power of 2 in Exponent; exact, subnormal
// values included.
extended Fxtract(extended X, extended& Exponent) {
  extended Significand;
  asm("fxtract" : "=t"(Significand), "=u"(Exponent) : "0"(X));
  return Significand;
}

// An unevaluated sum Head + Tail, with Tail below an ulp of Head: a value to about 128 bits.
struct TPair {
  extended Head;
  extended Tail;
};

TPair TwoSum(extended A, extended B) {  // A + B exactly
  const extended Sum = A + B;
  const extended PartOfB = Sum - A;
  return {Sum, (A - (Sum - PartOfB)) + (B - PartOfB)};
}

TPair FastTwoSum(extended A, extended B) {  // A + B exactly, for |A| >= |B|
  const extended Sum = A + B;
  return {Sum, B - (Sum - A)};
}

TPair Split(extended A) {  // halves of 32 significant bits each, whose products are exact
  constexpr extended kSplitter = 0x1p32L + 1;
  const extended Scaled = A * kSplitter;
  const extended High = Scaled - (Scaled - A);
  return {High, A - High};
}

TPair TwoProduct(extended A, extended B) {  // A * B exactly, for products far from the limits
  const extended Product = A * B;
  const TPair HalvesOfA = Split(A);
  const TPair HalvesOfB = Split(B);
  const extended Error =
      (((HalvesOfA.Head * HalvesOfB.Head - Product) + HalvesOfA.Head * HalvesOfB.Tail) +
       HalvesOfA.Tail * HalvesOfB.Head) +
      HalvesOfA.Tail * HalvesOfB.Tail;
  return {Product, Error};
}

// --- Sine, cosine and tangent -------------------------------------------------------------------

constexpr extended kQuarterPi = 0xC.90FDAA22168C235p-4L;
constexpr extended kTwoOverPi = 0xA.2F9836E4E44152Ap-4L;
// pi/2 in four parts. The first three have 44 significant bits, so that their products with a
// quadrant count below 2^20 are exact; together they carry pi/2 to about 2^-208.
constexpr extended kHalfPi1 = 0xC.90FDAA2217p-3L;
constexpr extended kHalfPi2 = -0xE.7B9676733Bp-48L;
constexpr extended kHalfPi3 = 0xB.80DC1CD129p-95L;
constexpr extended kHalfPi4 = 0x9.3822299F31D0083p-145L;
// Added to a value below 2^62 in magnitude, it rounds the value to an integer held in the low
// bits of the significand.
constexpr extended kIntegerShifter = 0x3p62L;

struct TReduced {
  TPair Angle;        // X - Quadrant * pi/2, at most about pi/4 in magnitude
  unsigned Quadrant;  // modulo 4
};

// Below this, the first part of the angle may have cancelled to about 2^-67 (the closest an
// argument below 2^20 comes to a multiple of pi/2), which takes all four parts of pi/2.
constexpr extended kNearAMultiple = 0x1p-24L;

// For pi/4 < |X| < 2^20.
[[gnu::always_inline]] inline TReduced ReduceToQuadrant(extended X) {
  const extended Shifted = X * kTwoOverPi + kIntegerShifter;
  const extended Count = Shifted - kIntegerShifter;
  std::uint64_t Significand;
  std::memcpy(&Significand, &Shifted, sizeof Significand);
  const unsigned Quadrant = Significand & 3;
  // X and Count * kHalfPi1 lie within pi/4 of each other on the grid of X, so this is exact.
  const extended First = X - Count * kHalfPi1;
  const extended Second = Count * kHalfPi2;  // below 2^-24 in magnitude
  if (std::isgreaterequal(std::fabs(First), kNearAMultiple)) {
    // Away from the multiples, the third part is the last one that shows.
    const TPair Angle = FastTwoSum(First, -Second);
    return {FastTwoSum(Angle.Head, Angle.Tail - Count * kHalfPi3), Quadrant};
  }
  const TPair Angle = TwoSum(First, -Second);
  const TPair Closer = TwoSum(Angle.Head, -Count * kHalfPi3);
  const extended Rest = (Angle.Tail + Closer.Tail) - Count * kHalfPi4;
  return {FastTwoSum(Closer.Head, Rest), Quadrant};
}

// A polynomial in X from its coefficients taken in pairs, C0 + C1 X, C2 + C3 X, ..., which make
// the coefficients of one in X^2, and so on: fewer steps wait for each other than by Horner's rule.
template <std::size_t N>
extended ByPairs(extended X, const std::array<extended, N>& Coefficients) {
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

// A polynomial in X with its first coefficients in 80 bits, by Horner's rule, and the rest as
// doubles, which load faster and, being small, are summed in pairs.
template <std::size_t N, std::size_t M>
extended SplitPolynomial(extended X, const extended (&Leading)[N], const double (&Rest)[M]) {
  std::array<extended, M> Widened;
  std::copy(std::begin(Rest), std::end(Rest), Widened.begin());
  extended Sum = ByPairs(X, Widened);
  for (std::size_t I = N; I-- > 0;) Sum = Sum * X + Leading[I];
  return Sum;
}

// sin h = h + h^3 S(h^2) and cos h = 1 - h^2/2 + h^4 C(h^2): their Taylor series (1/n! rounded
// once, computed outside this code), whose first terms left out lie below 2^-73 of the result for
// |h| up to a hair above pi/4. From the third coefficient on, a double's rounding costs below 0.05
// ulp of the result. Unlike fsin and fcos (about 50 ns each here), points in a row overlap.
constexpr extended kSineLeading[] = {-0xA.AAAAAAAAAAAAAABp-6L, 0x8.888888888888889p-10L};
constexpr double kSineRest[] = {
    -0x1.a01a01a01a01ap-13, 0x1.71de3a556c734p-19, -0x1.ae64567f544e4p-26, 0x1.6124613a86d09p-33,
    -0x1.ae7f3e733b81fp-41, 0x1.952c77030ad4ap-49, -0x1.2f49b46814157p-57};
constexpr extended kCosineLeading[] = {0xA.AAAAAAAAAAAAAABp-8L, -0xB.60B60B60B60B60Bp-13L};
constexpr double kCosineRest[] = {
    0x1.a01a01a01a01ap-16, -0x1.27e4fb7789f5cp-22, 0x1.1eed8eff8d898p-29, -0x1.93974a8c07c9dp-37,
    0x1.ae7f3e733b81fp-45, -0x1.6827863b97d97p-53, 0x1.e542ba4020225p-62};

// Of an angle h + t with a tail t below half an ulp of h: sin(h + t) = sin h + t cos h, where the
// short series of cos h suffices for the tail's share. Everything beyond h is summed first, so
// that the result rounds once but for the small terms' own roundings.
extended SinOfPair(TPair Angle) {
  const extended Square = Angle.Head * Angle.Head;
  const extended Beyond = Square * Angle.Head * SplitPolynomial(Square, kSineLeading, kSineRest) +
                          Angle.Tail * (1 - Square / 2);
  return Angle.Head + Beyond;
}

// cos(h + t) = cos h - t sin h, where sin h is h closely enough for the tail's share. 1 - h^2/2
// is exact as a sum of two.
extended CosOfPair(TPair Angle) {
  const extended Square = Angle.Head * Angle.Head;
  const TPair Leading = FastTwoSum(1, -Square / 2);
  const extended Beyond = Square * Square * SplitPolynomial(Square, kCosineLeading, kCosineRest) -
                          Angle.Tail * Angle.Head;
  return Leading.Head + (Leading.Tail + Beyond);
}

// Below this, sin x rounds to x: x^3/6 is below a quarter of an ulp of x.
constexpr extended kSineIsAngle = 0x1p-32L;

// tan(h + t) = tan h + t (1 + tan^2 h).
extended TanOfPair(TPair Angle) {
  const extended Tangent = Fptan(Angle.Head);
  return Tangent + Angle.Tail * (1 + Tangent * Tangent);
}

// cot r = 1/r - r/3 - r^3 H(r^2) for |r| up to a hair above pi/4. H is a Chebyshev fit, computed
// outside this code, that keeps its share within 0.005 ulp of the result; the two leading terms are
// carried to about 128 bits, so that the result rounds once in effect. (The reciprocal of fptan's
// rounded tangent would stray up to about 1.6 ulp.)
constexpr extended kCotRemainder[] = {
    0xB.60B60B60B60B60Cp-9L,  0x8.AB355E008AB2FA4p-12L, 0xD.DEBBC99A78F829Dp-16L,
    0xB.354795FA63056F2p-19L, 0x9.1402EB981C06FBp-22L,  0xE.B6D92AF0304A80Dp-26L,
    0xB.ED2F2CE08BC9E43p-29L, 0x9.AA014BB2FD0CB3p-32L,  0xF.C31D0617AF729B5p-36L,
    0xB.DAC5A79E31087AAp-39L, 0xE.A46AEE282AE7DDAp-42L};
constexpr extended kThird = 0xA.AAAAAAAAAAAAAABp-5L;
constexpr extended kThirdTail = -0xA.AAAAAAAAAAAAAABp-70L;

extended CotOfPair(TPair Angle) {
  const extended Reciprocal = 1 / Angle.Head;
  // 1 / (h + t) = Reciprocal (1 + Residual) with Residual = 1 - Reciprocal (h + t), of about 2^-64.
  const TPair Product = TwoProduct(Reciprocal, Angle.Head);
  const extended Residual = ((1 - Product.Head) - Product.Tail) - Reciprocal * Angle.Tail;
  const TPair Third = TwoProduct(Angle.Head, kThird);
  const extended ThirdTail = Third.Tail + Angle.Head * kThirdTail + Angle.Tail * kThird;
  const extended Square = Angle.Head * Angle.Head;
  const extended Remainder = Square * Angle.Head * Polynomial(Square, kCotRemainder);
  const TPair Leading = FastTwoSum(Reciprocal, -Third.Head);
  return Leading.Head + (((Leading.Tail + Reciprocal * Residual) - ThirdTail) - Remainder);
}

// --- Exponential --------------------------------------------------------------------------------

constexpr extended kLog2E = 0xB.8AA3B295C17F0BCp-3L;
constexpr extended kLog2ETail = -0x8.2F0025F2DC582EEp-68L;  // log2(e) - kLog2E
// e^X overflows from about 11356.52 and rounds to 0 below about -11399.50.
constexpr extended kExpReductionLimit = 11400;

// A power of 2 far beyond the extended range, where scaling by it overflows or underflows.
constexpr extended kFarBeyondTheRange = 0x1p16L;

// An overflow, 0 or the value of an infinity or a NaN, with the C library's flags.
extended ExpBeyondReduction(extended X) {
  if (std::isnan(X)) return X + X;
  if (std::isinf(X)) return X > 0 ? X : 0;
  return Fscale(1, X > 0 ? kFarBeyondTheRange : -kFarBeyondTheRange);
}

// e^X = 2^(X log2 e) in three parts: X log2 e is formed exactly enough as an integer, a fraction
// of at most 1/2 for f2xm1 and a tail below 2^-49, which enters to first order. So e^X is
// 2^Integer (1 + PowerMinusOne + TailShare), for |X| up to kExpReductionLimit.
struct TExpParts {
  extended Integer;
  extended PowerMinusOne;  // 2^fraction - 1
  extended TailShare;      // 2^fraction (2^tail - 1)
};

[[gnu::always_inline]] inline TExpParts SplitExp(extended X) {
  const TPair Exponent = TwoProduct(X, kLog2E);
  const extended Integer = Frndint(Exponent.Head);
  const extended Fraction = Exponent.Head - Integer;  // exact
  const extended Tail = Exponent.Tail + X * kLog2ETail;
  const extended PowerMinusOne = F2xm1(Fraction);
  return {Integer, PowerMinusOne, Tail * kLn2 * (1 + PowerMinusOne)};
}

// 1 + PowerMinusOne + TailShare, rounded once in effect; scaling it by 2^Integer rounds only where
// the result is subnormal.
[[gnu::always_inline]] inline extended ScaledPower(const TExpParts& Parts, extended Integer) {
  const TPair Power = FastTwoSum(1, Parts.PowerMinusOne);
  return Fscale(Power.Head + (Power.Tail + Parts.TailShare), Integer);
}

// From here on e^X - 1 is e^X rounded, or -1, within an ulp; below it 2^Integer - 1 is exact.
constexpr extended kExpM1Reduction = 44;

// --- Logarithms ---------------------------------------------------------------------------------

// Near 1, X - 1 is exact, and fyl2xp1 on it keeps the logarithm's full relative accuracy, which
// the processor manuals promise for fyl2x only away from 1.
constexpr extended kNearOne = 0.29L;

extended ScaledLog2(extended X, extended Factor) {
  const extended Offset = X - 1;
  if (std::isless(std::fabs(Offset), kNearOne)) return Fyl2xp1(Offset, Factor);
  return Fyl2x(X, Factor);
}

// Beyond this, 1 lies below the last digit of 1 + X, and of its logarithm.
constexpr extended kBeyondOne = 0x1p64L;

// --- Whole powers -------------------------------------------------------------------------------

// Value times 2^Exponent, with the magnitude of Value.Head in [1, 2).
struct TScaled {
  TPair Value;
  extended Exponent;
};

// The product of two such, to about 128 bits, brought back into [1, 2) from [1, 4).
TScaled Times(const TScaled& A, const TScaled& B) {
  const TPair Product = TwoProduct(A.Value.Head, B.Value.Head);
  const extended Tail = Product.Tail + (A.Value.Head * B.Value.Tail + A.Value.Tail * B.Value.Head);
  TScaled Result{FastTwoSum(Product.Head, Tail), A.Exponent + B.Exponent};
  if (Result.Value.Head >= 2) {
    Result.Value = {Result.Value.Head / 2, Result.Value.Tail / 2};
    Result.Exponent += 1;
  }
  return Result;
}

// 1 / (Head + Tail) for Head in [1, 2), to about 128 bits.
TPair ReciprocalOf(TPair Value) {
  const extended Reciprocal = 1 / Value.Head;
  const TPair Product = TwoProduct(Reciprocal, Value.Head);
  const extended Residual = ((1 - Product.Head) - Product.Tail) - Reciprocal * Value.Tail;
  return FastTwoSum(Reciprocal, Reciprocal * Residual);
}

// A sum of two as a value apart from its power of 2: its magnitude, and whether it is negative.
TScaled Scaled(TPair Value, bool& Negative) {
  TScaled Result{{0, 0}, 0};
  Result.Value.Head = Fxtract(Value.Head, Result.Exponent);
  Result.Value.Tail = Fscale(Value.Tail, -Result.Exponent);
  if (Result.Value.Head < 0) {
    Result.Value = {-Result.Value.Head, -Result.Value.Tail};
    Negative = !Negative;
  }
  return Result;
}

// Factor (Value as a sum of two) times 2^Exponent, rounded once in effect.
extended Finished(extended Factor, const TScaled& Value) {
  const TPair Product = TwoProduct(Factor, Value.Value.Head);
  const extended Sum = Product.Head + (Product.Tail + Factor * Value.Value.Tail);
  return Fscale(Sum, std::clamp(Value.Exponent, -kFarBeyondTheRange, kFarBeyondTheRange));
}

// ln m = 2 atanh(s) = 2 (s + s^3/3 + s^5/5 + ...) with s = (m - 1) / (m + 1), |s| < 0.172 for m
// in [sqrt(1/2), sqrt(2)]: the reciprocals 1/3 to 1/29 of the odd powers take it below 2^-70.
constexpr extended kOddReciprocals[] = {1 / 3.0L,  1 / 5.0L,  1 / 7.0L,  1 / 9.0L,  1 / 11.0L,
                                        1 / 13.0L, 1 / 15.0L, 1 / 17.0L, 1 / 19.0L, 1 / 21.0L,
                                        1 / 23.0L, 1 / 25.0L, 1 / 27.0L, 1 / 29.0L};
constexpr extended kSqrt2 = 1.41421356237309504880L;

// log2 X to about 128 bits, for a finite positive X: X = m 2^e with m in [sqrt(1/2), sqrt(2)),
// and log2 X = e + log2(e) ln m, with ln m from its series in s, whose leading term 2s is carried
// as a sum of two.
TPair Log2AsPair(extended X) {
  extended Exponent;
  extended Significand = Fxtract(X, Exponent);
  if (Significand > kSqrt2) {
    Significand /= 2;
    Exponent += 1;
  }
  const extended Offset = Significand - 1;  // exact
  const TPair Sum = TwoSum(2, Offset);      // m + 1
  const extended S = Offset / Sum.Head;
  const TPair Product = TwoProduct(S, Sum.Head);
  const extended STail = (((Offset - Product.Head) - Product.Tail) - S * Sum.Tail) / Sum.Head;
  const extended Square = S * S;
  const extended Rest = 2 * S * Square * Polynomial(Square, kOddReciprocals);
  const TPair Ln = FastTwoSum(2 * S, 2 * STail + Rest);
  const TPair Scaled = TwoProduct(Ln.Head, kLog2E);
  const extended ScaledTail = Scaled.Tail + (Ln.Head * kLog2ETail + Ln.Tail * kLog2E);
  const TPair Whole = TwoSum(Exponent, Scaled.Head);
  return FastTwoSum(Whole.Head, Whole.Tail + ScaledTail);
}

// --- Arctangent ---------------------------------------------------------------------------------

// arctan(k/64) for k from 4 to 64, a head rounded to nearest and the rest as a double, computed
// outside this code.
struct TArcTanPoint {
  extended Head;
  double Tail;
};
constexpr TArcTanPoint kArcTanOfSixtyFourths[] = {
    {0xf.faaddb967ef4e37p-8L, -0xd.361b48fc747cabbp-74},
    {0x9.facf873e2aceb59p-7L, -0xc.c75e881ee326413p-72},
    {0xb.f70c13017887461p-7L, -0xd.953030f660f9313p-72},
    {0xd.f1cf5f3783e1befp-7L, 0xe.3ca681661cbb3ddp-72},
    {0xf.eadd4d5617b6e33p-7L, -0xd.da19d8305ddc422p-73},
    {0x8.f0fd7d821b93726p-6L, -0x8.5914dacf8bea0ccp-71},
    {0x9.eb77746331362c3p-6L, 0x8.ec33a4a06c1fd0bp-71},
    {0xa.e4c08f1f6134efbp-6L, -0x9.5658021e7a42cd8p-71},
    {0xb.dcbda5e72d81134p-6L, 0xf.6169f103938e90fp-71},
    {0xc.d35474b643130e8p-6L, -0x9.fe184bcb722298bp-71},
    {0xd.c86ba9493051023p-6L, -0x9.de5a3e34aad0fd8p-74},
    {0xe.bbeaef902b9b38dp-6L, -0xd.cbab2e9a0850e31p-71},
    {0xf.adbafc96406eb15p-6L, 0xd.b8f3debef442fcbp-71},
    {0x8.4ee2cbec31b12c6p-5L, -0xd.c6379a3cd50b175p-71},
    {0x8.c5fad185f8bc131p-5L, -0xd.6e2dd3901df59ccp-71},
    {0x9.3c1b902bf7a2df1p-5L, 0xc.8b2480dfc288f49p-74},
    {0x9.b13b9b83f5e5e6ap-5L, -0xe.9512d9cb614336p-71},
    {0xa.25521b615784d45p-5L, 0x8.6f0ea931171b3c7p-70},
    {0xa.9856cca8e6a4edbp-5L, -0xc.c901108104c2e7ep-70},
    {0xb.0a420184e7f0cb2p-5L, -0x9.5c55c47bfebe07bp-70},
    {0xb.7b0ca0f26f78474p-5L, -0xe.ab9bdba460376fap-70},
    {0xb.eab025b1d9fbad4p-5L, -0xd.de8f536d97ddfb4p-70},
    {0xc.59269ca50d92b6ep-5L, -0xb.d1722dc15ebae44p-70},
    {0xc.c66aa2a6b58c33dp-5L, -0x9.b3b817ac49920f2p-71},
    {0xd.327761e611fe5b6p-5L, 0x8.4f92bd2003ce26dp-70},
    {0xd.9d488ed32e3635cp-5L, 0xc.3d8e5282018d175p-71},
    {0xe.06da64a764f7c68p-5L, -0xe.73849a619cd1ff1p-71},
    {0xe.6f29a19609a84bap-5L, 0xc.16ef9c394db8591p-70},
    {0xe.d63382b0dda7b45p-5L, 0xd.fc88bd978751a07p-70},
    {0xf.3bf5bf8bad1a21dp-5L, -0xb.08f9032f2a4180cp-70},
    {0xf.a06e85aa0a0be5cp-5L, 0xc.da478fabb91d984p-70},
    {0x8.01ce39e0d205c9ap-4L, -0xb.252727564d8f4d3p-69},
    {0x8.32bf4a6d9867e2ap-4L, 0x9.6d41396c34a2b82p-69},
    {0x8.630a2dada1ed066p-4L, -0xb.05ec4abfb0d720ap-70},
    {0x8.92aecdfde9547b5p-4L, 0x9.4478fc472b4afb9p-72},
    {0x8.c1ad445f3e09b8cp-4L, 0x8.73b0030c040b242p-69},
    {0x8.f005d5ef7f59f9bp-4L, 0xb.906bc2ccb886e8fp-69},
    {0x9.1db8f1664f350e2p-4L, 0x8.727ce08937010ffp-71},
    {0x9.4ac72c9847186f6p-4L, 0xc.6279c9fbc5197c8p-71},
    {0x9.7731420365e538cp-4L, -0xa.85803cc1ca2929bp-69},
    {0x9.a2f80e671bdda2p-4L, 0x8.44df1c4409fe77ap-69},
    {0x9.ce1c8e6a0b8cdbap-4L, -0x8.663b17e8b30ee3ap-72},
    {0x9.f89fdc4f4b7a1edp-4L, -0xe.96db3761f1fc40cp-73},
    {0xa.22832dbcadaae09p-4L, -0xd.a02c7ef390a1e34p-69},
    {0xa.4bc7d1934f70924p-4L, 0xc.d43f9522bed64f7p-71},
    {0xa.746f2ddb7602294p-4L, 0xc.f6facde5ae9c032p-69},
    {0xa.9c7abdc4830f5c9p-4L, -0xd.d2af694830d9814p-69},
    {0xa.c3ec0fb997dd6a2p-4L, -0xb.93b18b52a0ae218p-69},
    {0xa.eac4c38b4d8c08p-4L, 0xa.392f179f290385p-71},
    {0xb.110688aebdc6f6ap-4L, 0x8.7acaf1173ed4f6ap-69},
    {0xb.36b31c91f043691p-4L, 0xb.20282e888c5f274p-69},
    {0xb.5bcc49059ecc4bp-4L, -0xe.186231438df0551p-73},
    {0xb.8053e2bc2319e74p-4L, -0xd.3496ab7bd6eef0bp-70},
    {0xb.a44bc7dd470782fp-4L, 0xc.a9859621285c70cp-69},
    {0xb.c7b5deae98af281p-4L, -0xa.fbb3fe45fc135cp-70},
    {0xb.ea94144fd049aacp-4L, 0x8.21e2f3aa94173e8p-71},
    {0xc.0ce85b8ac526641p-4L, -0xe.c453a7722da0bb6p-69},
    {0xc.2eb4abb661628b6p-4L, -0x9.918037473c88c0ap-69},
    {0xc.4ffaffabf8fbd55p-4L, -0xe.69785de86c3fbbdp-69},
    {0xc.70bd54ce602ee14p-4L, -0xc.1558217b06a0e4p-71},
    {0xc.90fdaa22168c235p-4L, -0xe.ce675d1fc8f8cbbp-70},
};
constexpr int kFirstSixtyFourth = 4;
constexpr double kHalfPiTail = -0xe.ce675d1fc8f8cbbp-69;  // pi/2 - 2 kQuarterPi

// The series of arctan r = r - r^3/3 + r^5/5 - ... from r^5 on, the 1/3 of r^3 apart: below
// 1/16, the terms to r^19 take it below 2^-72 of r. These coefficients are doubles, which load
// at once, and whose rounding stays far below an ulp of the result.
constexpr double kArcTanSeries[] = {1 / 5.0,  -1 / 7.0,  1 / 9.0,  -1 / 11.0,
                                    1 / 13.0, -1 / 15.0, 1 / 17.0, -1 / 19.0};
// The same series from r^3 for |t| <= 1/128, where the terms to t^9 take it below 2^-73 of t.
constexpr double kArcTanNearPoint[] = {-1 / 3.0, 1 / 5.0, -1 / 7.0, 1 / 9.0};

// arctan R for R in [0, 1], as a head and a tail: below 1/16 from the series in R, above from
// the nearest k/64, arctan R = arctan(k/64) + arctan t with t = (R - k/64) / (1 + R k/64).
[[gnu::always_inline]] inline TPair ArcTanOfUnitInterval(extended R) {
  if (R < 0x1p-4L) {
    const extended Square = R * R;
    return {R, R * Square * (Square * Polynomial(Square, kArcTanSeries) - kThird)};
  }
  const extended Shifted = R * 64 + kIntegerShifter;
  const extended Point = (Shifted - kIntegerShifter) * 0x1p-6L;
  std::uint64_t Significand;
  std::memcpy(&Significand, &Shifted, sizeof Significand);
  const TArcTanPoint& Nearest = kArcTanOfSixtyFourths[(Significand & 127) - kFirstSixtyFourth];
  // R - Point is exact; the rounding of 1 + R Point is tiny against arctan(k/64), at least 1/16.
  const extended T = (R - Point) / (1 + R * Point);
  const extended Square = T * T;
  return {Nearest.Head, Nearest.Tail + (T + T * Square * Polynomial(Square, kArcTanNearPoint))};
}

// --- Gamma --------------------------------------------------------------------------------------

// ln Gamma(2 + t) = (1 - Euler's gamma) t + the sum over k from 2 of (-1)^k (zeta(k) - 1) t^k / k;
// the coefficients of t^1 to t^36, computed outside this code, take it to far below an ulp for
// |t| <= 1/2.
constexpr extended kLogGammaNearTwo[] = {
    0xd.8773039049e70b6p-5L,   0xa.51a6625307d3231p-5L,   -0x8.9f000d2abb03409p-7L,
    0xa.8991563ec241b6p-9L,    -0xf.2027e10c7af8c37p-11L, 0xb.d6eb756db617ea5p-12L,
    -0x9.c562e15fc703e76p-13L, 0x8.59b57c31cb745f3p-14L,  -0xe.9fea63b697e3e38p-16L,
    0xd.093d878beb2d19dp-17L,  -0xb.c6f2debe40f7797p-18L, 0xa.c06e77337581126p-19L,
    -0x9.e5e4b1e7112142bp-20L, 0x9.2cbd1cf9a555c81p-21L,  -0x8.8d975bb3caa08e4p-22L,
    0x8.03266f5917879dp-23L,   -0xf.13006c9e7e975dap-25L, 0xe.3b5dd9f83d26bb3p-26L,
    -0xd.7ad365dfc54bb2cp-27L, 0xc.cdc9e1038587a06p-28L,  -0xc.31639a6f9f56366p-29L,
    0xb.a34ed667d6e6593p-30L,  -0xb.21a54223d75681bp-31L, 0xa.aad43bffe9614f1p-32L,
    -0xa.3d8b3c92c68720ap-33L, 0x9.d8ae9597e085e28p-34L,  -0x9.7b4d4fd5f1efcbdp-35L,
    0x9.2499519ba1a620cp-36L,  -0x8.d3e13761291e29fp-37L, 0x8.888b7349f6cbc72p-38L,
    -0x8.421265e2a1ec141p-39L, 0x8.0001371fb227a6bp-40L,  -0xf.83e28a7e4f8505dp-42L,
    0xf.0f1013557e6bd3bp-43L,  -0xe.a0eab72f7170ebcp-44L, 0xe.38e3fb78871b5fep-45L,
};

// Beyond these, Gamma(L + 1) overflows, or is 0.
constexpr extended kLargestFactorial = 1755;
constexpr extended kSmallestFactorial = -1780;

// Factor^N for N from 1 on by repeated squaring, each product by Multiply, from One.
template <typename TValue, typename TMultiply>
TValue PowerBySquaring(TValue Factor, std::uint32_t N, TValue One, TMultiply Multiply) {
  TValue Result = One;
  while (true) {
    if (N & 1) Result = Multiply(Result, Factor);
    N >>= 1;
    if (N == 0) return Result;
    Factor = Multiply(Factor, Factor);
  }
}

// Zero, infinities and NaNs, squared and multiplied as they are: none of them rounds.
extended RepeatedSquaring(extended Base, std::uint32_t N, bool Reciprocal) {
  const extended Result =
      PowerBySquaring(Base, N, extended{1}, [](extended A, extended B) { return A * B; });
  return Reciprocal ? 1 / Result : Result;
}

}  // namespace

extended Sin(extended X) {
  const extended Magnitude = std::fabs(X);
  if (std::isless(Magnitude, kSineIsAngle)) return X;  // a zero keeps its sign
  if (std::islessequal(Magnitude, kQuarterPi)) return SinOfPair({X, 0});
  if (!std::isless(Magnitude, kReductionLimit)) return std::sin(X);
  // sin(r + q pi/2) is sin r, cos r, -sin r, -cos r for q = 0 to 3.
  const TReduced Reduced = ReduceToQuadrant(X);
  const extended Value =
      (Reduced.Quadrant & 1) ? CosOfPair(Reduced.Angle) : SinOfPair(Reduced.Angle);
  return (Reduced.Quadrant & 2) ? -Value : Value;
}

extended Cos(extended X) {
  const extended Magnitude = std::fabs(X);
  if (std::islessequal(Magnitude, kQuarterPi)) return CosOfPair({X, 0});
  if (!std::isless(Magnitude, kReductionLimit)) return std::cos(X);
  // cos(r + q pi/2) is cos r, -sin r, -cos r, sin r for q = 0 to 3.
  const TReduced Reduced = ReduceToQuadrant(X);
  const extended Value =
      (Reduced.Quadrant & 1) ? SinOfPair(Reduced.Angle) : CosOfPair(Reduced.Angle);
  return ((Reduced.Quadrant + 1) & 2) ? -Value : Value;
}

extended Tan(extended X) {
  const extended Magnitude = std::fabs(X);
  if (std::islessequal(Magnitude, kQuarterPi)) return Fptan(X);
  if (!std::isless(Magnitude, kReductionLimit)) return std::tan(X);
  // tan(r + q pi/2) is tan r for an even q and -cot r for an odd one.
  const TReduced Reduced = ReduceToQuadrant(X);
  if (Reduced.Quadrant & 1) return -CotOfPair(Reduced.Angle);
  return TanOfPair(Reduced.Angle);
}

// fpatan is a long microcoded instruction whose evaluations in a row can't overlap; a reduction
// and two short series do, at about half its cost.
extended ArcTan(extended X) {
  const extended Magnitude = std::fabs(X);
  // Infinity as a float: an 80-bit load of the largest finite value is slow.
  if (!std::isless(Magnitude, std::numeric_limits<float>::infinity())) {
    if (std::isnan(X)) return X + X;  // a signalling NaN raises invalid, as in the C library
    return CopySign(2 * kQuarterPi, X);
  }
  // arctan a = pi/2 - arctan(1/a) above 1, where 1/a rounds to a share of an ulp of the result.
  if (Magnitude > 1) {
    const TPair Angle = ArcTanOfUnitInterval(1 / Magnitude);
    const TPair Difference = FastTwoSum(2 * kQuarterPi, -Angle.Head);
    return CopySign(Difference.Head + (Difference.Tail + (kHalfPiTail - Angle.Tail)), X);
  }
  const TPair Angle = ArcTanOfUnitInterval(Magnitude);
  return CopySign(Angle.Head + Angle.Tail, X);
}

extended ArcTan2(extended Y, extended X) { return Fpatan(Y, X); }

extended Exp(extended X) {
  if (!std::islessequal(std::fabs(X), kExpReductionLimit)) return ExpBeyondReduction(X);
  const TExpParts Parts = SplitExp(X);
  return ScaledPower(Parts, Parts.Integer);
}

// A scale of a few powers of 2 changes nothing beyond the reduction: such results overflow or
// are 0 either way.
extended ScaledExp(extended X, int Scale) {
  if (!std::islessequal(std::fabs(X), kExpReductionLimit)) return ExpBeyondReduction(X);
  const TExpParts Parts = SplitExp(X);
  return ScaledPower(Parts, Parts.Integer + Scale);
}

// e^X - 1 = (2^Integer - 1) + 2^Integer PowerMinusOne + 2^Integer TailShare: the first two added
// exactly, so that nothing cancels.
extended ExpM1(extended X) {
  if (!std::isless(std::fabs(X), kExpM1Reduction)) return Exp(X) - 1;
  const TExpParts Parts = SplitExp(X);
  const extended Power = Fscale(1, Parts.Integer);
  const TPair Sum = TwoSum(Power - 1, Parts.PowerMinusOne * Power);
  return Sum.Head + (Sum.Tail + Parts.TailShare * Power);
}

// With e^X = High + Low, as the exponential forms it before its last rounding: 1/(High + Low) is
// R - R^2 Low to first order, R = 1/High rounded, whose rounding lies below a quarter of an ulp of
// the result, as e^-X is below e^X / 7 from X = 1 on. Neither part overflows or underflows in the
// range given.
extended ExpAndReciprocal(extended X, int Sign) {
  const TExpParts Parts = SplitExp(X);
  const TPair Power = FastTwoSum(1, Parts.PowerMinusOne);
  const extended High = Fscale(Power.Head, Parts.Integer);
  const extended Low = Fscale(Power.Tail + Parts.TailShare, Parts.Integer);
  const extended Reciprocal = 1 / High;
  const TPair Sum = FastTwoSum(High, Sign * Reciprocal);
  return Sum.Head + (Sum.Tail + (Low - Sign * Reciprocal * Reciprocal * Low));
}

extended Log(extended X) { return ScaledLog2(X, kLn2); }

// Near 0, fyl2xp1 itself; further out, 1 + X exactly as a sum of two, whose second part adds its
// share to first order. A sum of 0 or below is the logarithm's own fault.
extended Log1P(extended X) {
  if (std::isless(std::fabs(X), kNearOne)) return Fyl2xp1(X, kLn2);
  if (!std::isless(std::fabs(X), kBeyondOne)) return Fyl2x(X, kLn2);
  const TPair Sum = TwoSum(1, X);
  if (!(Sum.Head > 0)) return Fyl2x(Sum.Head, kLn2);
  return Fyl2x(Sum.Head, kLn2) + Sum.Tail / Sum.Head;
}

extended LogToBase(extended Base, extended X) {
  const bool Plain = !(Base > 0 && X > 0) || std::isinf(Base) || std::isinf(X);
  if (Plain) return Fyl2x(X, 1) / Fyl2x(Base, 1);  // the faults of X, and the infinities
  const TPair Numerator = Log2AsPair(X), Denominator = Log2AsPair(Base);
  const extended Quotient = Numerator.Head / Denominator.Head;
  const TPair Product = TwoProduct(Quotient, Denominator.Head);
  const extended Residual = ((Numerator.Head - Product.Head) - Product.Tail) + Numerator.Tail -
                            Quotient * Denominator.Tail;
  return Quotient + Residual / Denominator.Head;
}

// Gamma(L + 1) from Gamma(2 + t), t = L - round(L), times the steps L, L - 1, ... down to 2 + t,
// or divided by the steps L + 1, L + 2, ... up to 1 + t: each step exact as a sum of two, their
// product carried to about 128 bits apart from its power of 2.
extended Factorial(extended L) {
  if (L > kLargestFactorial) return Fscale(1, kFarBeyondTheRange);
  if (L < kSmallestFactorial) return Fscale(1, -kFarBeyondTheRange);
  const extended Nearest = std::round(L);
  const extended T = L - Nearest;  // exact
  const extended GammaNearTwo = Exp(T * Polynomial(T, kLogGammaNearTwo));
  bool Negative = false;
  TScaled Steps{{1, 0}, 0};
  if (Nearest >= 1) {
    for (extended J = 0; J <= Nearest - 2; ++J)
      Steps = Times(Steps, Scaled(TwoSum(L, -J), Negative));
  } else {
    for (extended I = 1; I <= 1 - Nearest; ++I)
      Steps = Times(Steps, Scaled(TwoSum(L, I), Negative));
    Steps = {ReciprocalOf(Steps.Value), -Steps.Exponent};
  }
  const extended Magnitude = Finished(GammaNearTwo, Steps);
  return Negative ? -Magnitude : Magnitude;
}

extended WholePower(extended Base, std::uint32_t N, bool Reciprocal) {
  if (Base == 0 || !std::isfinite(Base)) return RepeatedSquaring(Base, N, Reciprocal);
  const bool Negative = std::signbit(Base) && (N & 1);
  TScaled Factor{{0, 0}, 0};
  Factor.Value.Head = Fxtract(std::fabs(Base), Factor.Exponent);
  TScaled Result = PowerBySquaring(Factor, N, TScaled{{1, 0}, 0}, Times);
  if (Reciprocal) Result = {ReciprocalOf(Result.Value), -Result.Exponent};
  const extended Magnitude = Finished(1, Result);
  return Negative ? -Magnitude : Magnitude;
}

extended Log2(extended X) { return ScaledLog2(X, 1); }

}  // namespace norvex::x87
