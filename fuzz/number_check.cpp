#include "number_check.h"

#include <algorithm>
#include <compare>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "number_format.h"

namespace norvex::fuzz {

namespace {

constexpr std::uint32_t kLimbBase = 1'000'000'000;

__extension__ using TWide = unsigned __int128;

// A non-negative integer in base 10^9, least significant limb first: slow, but exact at every
// size an extended value needs (some 11,500 decimal digits for the smallest subnormal).
class TBigInteger {
 public:
  explicit TBigInteger(TWide Value) {
    do {
      FLimbs.push_back(static_cast<std::uint32_t>(Value % kLimbBase));
      Value /= kLimbBase;
    } while (Value != 0);
  }

  TBigInteger& Times(std::uint32_t Factor) {
    std::uint64_t Carry = 0;
    for (std::uint32_t& Limb : FLimbs) {
      const std::uint64_t Product = static_cast<std::uint64_t>(Limb) * Factor + Carry;
      Limb = static_cast<std::uint32_t>(Product % kLimbBase);
      Carry = Product / kLimbBase;
    }
    for (; Carry != 0; Carry /= kLimbBase)
      FLimbs.push_back(static_cast<std::uint32_t>(Carry % kLimbBase));
    Trim();
    return *this;
  }

  TBigInteger& TimesPowerOf2(int Exponent) {
    for (; Exponent >= 31; Exponent -= 31) Times(1u << 31);
    return Times(1u << Exponent);
  }

  TBigInteger& TimesPowerOf5(int Exponent) {
    constexpr std::uint32_t kFiveTo13 = 1220703125;
    for (; Exponent >= 13; Exponent -= 13) Times(kFiveTo13);
    std::uint32_t Rest = 1;
    while (Exponent-- > 0) Rest *= 5;
    return Times(Rest);
  }

  TBigInteger& TimesPowerOf10(int Exponent) {
    return TimesPowerOf2(Exponent).TimesPowerOf5(Exponent);
  }

  std::strong_ordering operator<=>(const TBigInteger& Other) const {
    if (FLimbs.size() != Other.FLimbs.size()) return FLimbs.size() <=> Other.FLimbs.size();
    return std::lexicographical_compare_three_way(FLimbs.rbegin(), FLimbs.rend(),
                                                  Other.FLimbs.rbegin(), Other.FLimbs.rend());
  }

  std::string Digits() const {
    std::string Text = std::to_string(FLimbs.back());
    char Limb[10];
    for (auto It = FLimbs.rbegin() + 1; It != FLimbs.rend(); ++It) {
      std::snprintf(Limb, sizeof Limb, "%09u", static_cast<unsigned>(*It));
      Text += Limb;
    }
    return Text;
  }

 private:
  void Trim() {
    while (FLimbs.size() > 1 && FLimbs.back() == 0) FLimbs.pop_back();
  }

  std::vector<std::uint32_t> FLimbs;
};

constexpr int kExponentBias = 16383;
constexpr int kSignificandBits = 64;
constexpr int kSpecialExponent = 0x7FFF;  // infinities and NaNs

// The fields of an extended value; its magnitude is Significand * 2^Exponent.
struct TBinary {
  std::uint64_t Significand;
  int Exponent;
  int BiasedExponent;
  bool Negative;
};

TBinary Decompose(extended Value) {
  unsigned char Bytes[sizeof(extended)];
  std::memcpy(Bytes, &Value, sizeof Bytes);
  std::uint64_t Significand;
  std::uint16_t SignAndExponent;
  std::memcpy(&Significand, Bytes, sizeof Significand);
  std::memcpy(&SignAndExponent, Bytes + 8, sizeof SignAndExponent);
  const int Biased = SignAndExponent & kSpecialExponent;
  // A subnormal has the exponent of the smallest normal, without the integer bit.
  return {Significand, std::max(Biased, 1) - kExponentBias - (kSignificandBits - 1), Biased,
          (SignAndExponent >> 15) != 0};
}

std::string PatternText(const TBinary& Binary) {
  char Text[40];
  std::snprintf(Text, sizeof Text, "%s0x%016llx * 2^%d", Binary.Negative ? "-" : "",
                static_cast<unsigned long long>(Binary.Significand), Binary.Exponent);
  return Text;
}

// A positive number 0.Digits times 10^Exponent; the first digit is not 0.
struct TDecimal {
  std::string Digits;
  int Exponent;
};

// The exact decimal value of a non-zero finite magnitude: M * 2^-k is M * 5^k / 10^k.
TDecimal ExactExpansion(const TBinary& Binary) {
  TBigInteger Integer(Binary.Significand);
  int Scale = 0;
  if (Binary.Exponent >= 0) {
    Integer.TimesPowerOf2(Binary.Exponent);
  } else {
    Integer.TimesPowerOf5(-Binary.Exponent);
    Scale = -Binary.Exponent;
  }
  std::string Digits = Integer.Digits();
  const int Exponent = static_cast<int>(Digits.size()) - Scale;
  return {std::move(Digits), Exponent};
}

// Whether keeping Count digits rounds up, to nearest with ties to even.
bool NearestEvenRoundsUp(const std::string& Digits, std::size_t Count) {
  if (Digits.size() <= Count) return false;
  if (Digits[Count] != '5') return Digits[Count] > '5';
  if (Digits.find_first_not_of('0', Count + 1) != std::string::npos) return true;
  return (Digits[Count - 1] - '0') % 2 == 1;
}

// Whether keeping Count digits rounds up, when the first digit dropped is 5 or more.
bool HalfUpRoundsUp(const std::string& Digits, std::size_t Count) {
  return Digits.size() > Count && Digits[Count] >= '5';
}

TDecimal Kept(TDecimal Decimal, std::size_t Count, bool RoundUp) {
  std::string& Digits = Decimal.Digits;
  Digits.resize(Count, '0');
  if (!RoundUp) return Decimal;
  std::size_t Index = Count;
  while (Index > 0 && Digits[Index - 1] == '9') Digits[--Index] = '0';
  if (Index > 0) {
    ++Digits[Index - 1];
  } else {  // 0.99...9 became 0.1 of the next power of ten
    Digits[0] = '1';
    ++Decimal.Exponent;
  }
  return Decimal;
}

// 18 digits to nearest, ties to even; then 15 of those, half up; no trailing zeros.
TDecimal ShownDigits(const TDecimal& Exact) {
  const TDecimal Long = Kept(Exact, 18, NearestEvenRoundsUp(Exact.Digits, 18));
  TDecimal Shown = Kept(Long, 15, HalfUpRoundsUp(Long.Digits, 15));
  Shown.Digits.erase(Shown.Digits.find_last_not_of('0') + 1);
  return Shown;
}

// The decimal written out without an exponent, as a term can hold it.
std::string PlainText(const TDecimal& Decimal, char Separator) {
  const std::string& Digits = Decimal.Digits;
  const int Count = static_cast<int>(Digits.size());
  const int Exponent = Decimal.Exponent;
  if (Exponent <= 0) return std::string{'0', Separator} + std::string(-Exponent, '0') + Digits;
  if (Exponent >= Count) return Digits + std::string(Exponent - Count, '0');
  return Digits.substr(0, Exponent) + Separator + Digits.substr(Exponent);
}

std::string ScientificText(const TDecimal& Decimal, char Separator) {
  std::string Text = Decimal.Digits.substr(0, 1);
  if (Decimal.Digits.size() > 1) Text += Separator + Decimal.Digits.substr(1);
  return Text + 'E' + std::to_string(Decimal.Exponent - 1);
}

bool IsNormal(const TBinary& Binary) {
  return Binary.BiasedExponent != 0 && Binary.BiasedExponent != kSpecialExponent;
}

// |Read - Value| <= 0.5005 U + ulp(Read) / 2, with U = 10^(E-15) the unit of the 15th digit: the
// 15-digit cut of the 18-digit rounding errs by at most 0.5005 U, and reading back by half an ulp.
bool WithinRoundingOf15Digits(const TBinary& Value, const TBinary& Read, int DecimalExponent) {
  // So close together, they lie in one binade or in two neighbouring ones.
  if (std::abs(Value.Exponent - Read.Exponent) > 1) return false;
  // Distances in units of 2^Low, as integers, and the inequality times 2000.
  const int Low = std::min(Value.Exponent, Read.Exponent);
  const TWide A = static_cast<TWide>(Value.Significand) << (Value.Exponent - Low);
  const TWide B = static_cast<TWide>(Read.Significand) << (Read.Exponent - Low);
  const TWide Distance = 2000 * (A > B ? A - B : B - A);
  const TWide HalfUlp = static_cast<TWide>(1000) << (Read.Exponent - Low);
  if (Distance <= HalfUlp) return true;
  // What remains must stay within 1001 U: Excess * 2^Low <= 1001 * 2^P * 5^P.
  const int P = DecimalExponent - 15;
  TBigInteger Excess(Distance - HalfUlp), Allowed(1001);
  Excess.TimesPowerOf2(std::max(Low - P, 0)).TimesPowerOf5(std::max(-P, 0));
  Allowed.TimesPowerOf2(std::max(P - Low, 0)).TimesPowerOf5(std::max(P, 0));
  return Excess <= Allowed;
}

// Exact is the expansion of a normal value; other values need none.
std::string TextOf(const TBinary& Binary, const TDecimal& Exact, char Separator) {
  if (Binary.BiasedExponent == kSpecialExponent) {
    if ((Binary.Significand << 1) != 0) return "NAN";
    return Binary.Negative ? "-INF" : "INF";
  }
  if (Binary.BiasedExponent == 0) return "0";  // zero or subnormal
  const TDecimal Shown = ShownDigits(Exact);
  const bool Fixed = Shown.Exponent >= -3 && Shown.Exponent <= 15;
  const std::string Text = Fixed ? PlainText(Shown, Separator) : ScientificText(Shown, Separator);
  return Binary.Negative ? '-' + Text : Text;
}

TDecimal ExpansionIfNormal(const TBinary& Binary) {
  return IsNormal(Binary) ? ExactExpansion(Binary) : TDecimal{};
}

std::string ViolationWith(extended Value, const TBinary& Binary, const TDecimal& Exact,
                          char Separator) {
  const std::string Where =
      std::string(" for ") + PatternText(Binary) + " with separator '" + Separator + "'";
  const std::string Text = FormatNumber(Value);
  const std::string Expected = TextOf(Binary, Exact, Separator);
  if (Text != Expected) return "FormatNumber gives " + Text + ", not " + Expected + Where;
  if (!IsNormal(Binary)) return {};

  const TDecimal Shown = ShownDigits(Exact);
  extended Read = 0;
  if (!numbers::ReadNumber(PlainText(Shown, Separator), Read))
    return "ReadNumber rejects " + PlainText(Shown, Separator) + Where;
  const TBinary ReadBinary = Decompose(Read);
  if (!WithinRoundingOf15Digits(Binary, ReadBinary, Shown.Exponent))
    return "reading " + Text + " back gives " + PatternText(ReadBinary) +
           ", beyond the rounding of 15 digits" + Where;
  const std::string Magnitude = Text.substr(Binary.Negative ? 1 : 0);
  if (IsNormal(ReadBinary) && FormatNumber(Read) != Magnitude)
    return "reading " + Text + " back formats as " + FormatNumber(Read) + Where;

  if (!numbers::ReadNumber(PlainText(Exact, Separator), Read))
    return "ReadNumber rejects the exact decimal expansion" + Where;
  const TBinary Exactly = Decompose(Read);
  if (Exactly.Significand != Binary.Significand ||
      Exactly.BiasedExponent != Binary.BiasedExponent || Exactly.Negative)
    return "reading the exact decimal expansion gives " + PatternText(Exactly) + Where;
  return {};
}

}  // namespace

extended ValueOfPattern(std::span<const std::uint8_t> Bytes) {
  unsigned char Pattern[sizeof(extended)] = {};
  std::memcpy(Pattern, Bytes.data(), std::min<std::size_t>(Bytes.size(), 10));
  const bool IntegerBit = ((Pattern[8] | Pattern[9] << 8) & kSpecialExponent) != 0;
  Pattern[7] = static_cast<unsigned char>(IntegerBit ? Pattern[7] | 0x80 : Pattern[7] & 0x7F);
  extended Value;
  std::memcpy(&Value, Pattern, sizeof Value);
  return Value;
}

std::string ReferenceText(extended Value, char Separator) {
  const TBinary Binary = Decompose(Value);
  return TextOf(Binary, ExpansionIfNormal(Binary), Separator);
}

std::string FirstNumberViolation(std::span<const std::uint8_t> Bytes) {
  const extended Value = ValueOfPattern(Bytes);
  const TBinary Binary = Decompose(Value);
  const TDecimal Exact = ExpansionIfNormal(Binary);
  const char Saved = DecimalSeparator();
  std::string Violation;
  for (const char Separator : {'.', ','}) {
    SetDecimalSeparator(Separator);
    Violation = ViolationWith(Value, Binary, Exact, Separator);
    if (!Violation.empty()) break;
  }
  SetDecimalSeparator(Saved);
  return Violation;
}

}  // namespace norvex::fuzz
