// The general number format and the reading of numbers in terms. Neither side may depend on the
// C library's locale: a Qt application sets LC_NUMERIC from the environment, and a comma locale
// must change neither a text nor a value; only the engine's own separator does.
#include "number_format.h"

#include <locale.h>  // newlocale, strtold_l

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

#include "faults.h"

namespace norvex {

namespace {

std::atomic<char> GDecimalSeparator{'.'};

constexpr int kExactDigits = 18;  // the exact expansion is rounded to this many digits first
constexpr int kShownDigits = 15;
constexpr int kLowestFixedExponent = -3;
constexpr int kHighestFixedExponent = 15;

// A positive number as 0.d1d2...dn times ten to the power Exponent, d1 not 0.
struct TDecimal {
  std::string Digits;
  int Exponent;
};

// The exact value rounded to kExactDigits significant digits, to nearest with ties to even.
TDecimal ExactDigits(extended Magnitude) {
  char Buffer[32];  // d.ddddddddddddddddde-dddd
  const auto Written = std::to_chars(std::begin(Buffer), std::end(Buffer), Magnitude,
                                     std::chars_format::scientific, kExactDigits - 1);
  const std::string_view Text(Buffer, Written.ptr - Buffer);
  TDecimal Decimal{std::string(1, Text[0]), 0};
  Decimal.Digits.append(Text.substr(2, kExactDigits - 1));
  const char* ExponentStart = Text.data() + Text.find('e') + 1;
  if (*ExponentStart == '+') ++ExponentStart;  // from_chars takes no plus sign
  std::from_chars(ExponentStart, Text.data() + Text.size(), Decimal.Exponent);
  ++Decimal.Exponent;  // d1.d2... times 10^X is 0.d1d2... times 10^(X+1)
  return Decimal;
}

void AddOneInLastPlace(TDecimal& Decimal) {
  std::string& Digits = Decimal.Digits;
  std::size_t Index = Digits.size();
  while (Index > 0 && Digits[Index - 1] == '9') Digits[--Index] = '0';
  if (Index > 0) {
    ++Digits[Index - 1];
  } else {  // 0.99...9 carried over into 0.1 of the next power of ten
    Digits.assign(1, '1');
    ++Decimal.Exponent;
  }
}

// Cuts to kShownDigits, rounding up when the first digit cut off is 5 or more, and drops the
// trailing zeros.
void RoundToShownDigits(TDecimal& Decimal) {
  const bool RoundUp = Decimal.Digits[kShownDigits] >= '5';
  Decimal.Digits.resize(kShownDigits);
  if (RoundUp) AddOneInLastPlace(Decimal);
  Decimal.Digits.erase(Decimal.Digits.find_last_not_of('0') + 1);
}

std::string FixedNotation(const TDecimal& Decimal, char Separator) {
  const int Count = static_cast<int>(Decimal.Digits.size());
  const int Exponent = Decimal.Exponent;
  if (Exponent <= 0) {
    std::string Text{'0', Separator};
    Text.append(-Exponent, '0');
    return Text + Decimal.Digits;
  }
  std::string Text = Decimal.Digits.substr(0, Exponent);
  if (Count < Exponent) Text.append(Exponent - Count, '0');
  if (Count > Exponent) {
    Text += Separator;
    Text.append(Decimal.Digits, Exponent);
  }
  return Text;
}

std::string ScientificNotation(const TDecimal& Decimal, char Separator) {
  std::string Text(1, Decimal.Digits[0]);
  if (Decimal.Digits.size() > 1) {
    Text += Separator;
    Text.append(Decimal.Digits, 1);
  }
  return Text + 'E' + std::to_string(Decimal.Exponent - 1);
}

}  // namespace

std::string FormatNumber(extended Value) {
  const int Class = std::fpclassify(Value);
  if (Class == FP_ZERO || Class == FP_SUBNORMAL) return "0";
  if (Class == FP_NAN) return "NAN";
  if (Class == FP_INFINITE) return Value < 0 ? "-INF" : "INF";
  TDecimal Decimal = ExactDigits(std::fabs(Value));
  RoundToShownDigits(Decimal);
  const char Separator = DecimalSeparator();
  const bool Fixed =
      Decimal.Exponent >= kLowestFixedExponent && Decimal.Exponent <= kHighestFixedExponent;
  std::string Text =
      Fixed ? FixedNotation(Decimal, Separator) : ScientificNotation(Decimal, Separator);
  return std::signbit(Value) ? '-' + Text : Text;
}

char DecimalSeparator() { return GDecimalSeparator.load(std::memory_order_relaxed); }

void SetDecimalSeparator(char Separator) {
  // Any other character would be an operator character to the parser and could never be read.
  if (Separator != '.' && Separator != ',')
    throw std::invalid_argument("The decimal separator must be '.' or ','.");
  GDecimalSeparator.store(Separator, std::memory_order_relaxed);
}

namespace numbers {

namespace {

locale_t CLocale() {
  static const locale_t Locale = newlocale(LC_ALL_MASK, "C", nullptr);
  return Locale;
}

// Digits with at most one separator, copied with a full stop as the separator; false for
// anything else. The copy also gives the conversion the terminating NUL it needs.
bool CopyNumeral(std::string_view Text, char Separator, std::string& Numeral) {
  Numeral.reserve(Text.size());
  bool SeparatorSeen = false;
  for (const char C : Text) {
    if (C >= '0' && C <= '9') {
      Numeral += C;
    } else if (C == Separator && !SeparatorSeen) {
      SeparatorSeen = true;
      Numeral += '.';
    } else {
      return false;
    }
  }
  return !Numeral.empty();
}

}  // namespace

bool ReadNumber(std::string_view Text, extended& Value) {
  std::string Numeral;
  if (!CopyNumeral(Text, DecimalSeparator(), Numeral)) return false;
  // strtold_l, not from_chars: from_chars refuses results that underflow to a subnormal or to
  // zero, which are ordinary values here. It rounds correctly however many digits there are and
  // takes time linear in their number. The separator alone converts nothing and so yields 0,
  // which is what it reads as.
  errno = 0;
  const extended Result = strtold_l(Numeral.c_str(), nullptr, CLocale());
  if (errno == ERANGE && std::isinf(Result)) {
    faults::Clear();  // the overflow is this reading's own, not the caller's
    return false;
  }
  Value = Result;
  return true;
}

}  // namespace numbers

}  // namespace norvex
