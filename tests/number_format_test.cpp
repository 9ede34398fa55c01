// The general number format and the reading of numbers in terms.
#include "number_format.h"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>

#include "norvex.h"
#include "support/format_examples.h"

namespace norvex {
namespace {

using Limits = std::numeric_limits<extended>;

// Restores the separator a test changed, so no other test sees it.
class SeparatorGuard {
 public:
  explicit SeparatorGuard(char Separator) : FSaved(DecimalSeparator()) {
    SetDecimalSeparator(Separator);
  }
  ~SeparatorGuard() { SetDecimalSeparator(FSaved); }

 private:
  char FSaved;
};

TEST(FormatNumber, ExampleTable) {
  const std::vector<testing::TFormatExample> Cases = testing::FormatExamples();
  for (const testing::TFormatExample& Case : Cases) {
    SCOPED_TRACE(Case.Text);
    EXPECT_EQ(FormatNumber(Case.Value), Case.Text);
  }
}

TEST(FormatNumber, NotationAndRounding) {
  const testing::TFormatExample Cases[] = {
      // The edges of fixed notation: decimal exponents -3 and 15 are the last fixed ones.
      {0.001L, "0.001"},
      {0.000123L, "0.000123"},
      {0.0000999L, "9.99E-5"},
      {999999999999999.0L, "999999999999999"},
      {1e16L, "1E16"},
      {12345.678L, "12345.678"},
      {1e14L, "100000000000000"},
      {-0.5L, "-0.5"},
      {-1234567890123456.0L, "-1.23456789012346E15"},
      {1.5e300L, "1.5E300"},
      {1.25e-300L, "1.25E-300"},
      // Half up on the 16th digit, not to even.
      {100000000000000.5L, "100000000000001"},
      {0.1234567890123445L, "0.123456789012345"},
      // The cut works on the 18-digit expansion, not on the exact value: 1234567890123454995
      // has 4 as its 16th digit, but 18 digits round it to ...455 and the cut then rounds up.
      {1234567890123454995.0L, "1.23456789012346E18"},
      {1234567890123454994.0L, "1.23456789012345E18"},
      // A carry out of the first digit moves the exponent, out of fixed notation or into it.
      {9999999999999995.0L, "1E16"},
      {0.00099999999999999951L, "0.001"},
      {0.000099999999999999951L, "0.0001"},
      {Limits::max(), "1.18973149535723E4932"},
      {Limits::min(), "3.36210314311209E-4932"},
      {-Limits::min(), "-3.36210314311209E-4932"},
  };
  for (const testing::TFormatExample& Case : Cases) {
    SCOPED_TRACE(Case.Text);
    EXPECT_EQ(FormatNumber(Case.Value), Case.Text);
  }
}

TEST(FormatNumber, ZerosSubnormalsInfinitiesAndNaN) {
  const testing::TFormatExample Cases[] = {
      {0.0L, "0"},
      {-0.0L, "0"},
      {Limits::denorm_min(), "0"},
      {-Limits::denorm_min(), "0"},
      {Limits::min() / 2, "0"},
      {std::nextafter(Limits::min(), extended(0)), "0"},
      {Limits::infinity(), "INF"},
      {-Limits::infinity(), "-INF"},
      {Limits::quiet_NaN(), "NAN"},
      {-Limits::quiet_NaN(), "NAN"},
  };
  for (const testing::TFormatExample& Case : Cases) {
    SCOPED_TRACE(Case.Text);
    EXPECT_EQ(FormatNumber(Case.Value), Case.Text);
  }
}

// The 18 digits come from to_chars. Which way a tie at the 18th digit goes cannot show in the
// text: it only decides whether an even 18th digit stays or goes up by one, and the 16th digit,
// which alone decides the cut, is then the same. So the rule is held to where it applies.
TEST(FormatNumber, EighteenDigitExpansionRoundsTiesToEven) {
  const struct {
    extended Value;
    const char* Expansion;
  } Cases[] = {
      {1000000000000000005.0L, "1.00000000000000000e+18"},
      {1000000000000000015.0L, "1.00000000000000002e+18"},
      {1000000000000000025.0L, "1.00000000000000002e+18"},
      {1000000000000000025.5L, "1.00000000000000003e+18"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Expansion);
    char Buffer[40];
    const auto Written = std::to_chars(Buffer, Buffer + sizeof Buffer, Case.Value,
                                       std::chars_format::scientific, 17);
    EXPECT_EQ(std::string(Buffer, Written.ptr), Case.Expansion);
  }
}

TEST(FormatNumber, CommaSeparator) {
  SeparatorGuard Comma(',');
  EXPECT_EQ(DecimalSeparator(), ',');
  EXPECT_EQ(FormatNumber(1.5L), "1,5");
  EXPECT_EQ(FormatNumber(0.0001L), "0,0001");
  EXPECT_EQ(FormatNumber(-2.5e-7L), "-2,5E-7");
  EXPECT_EQ(FormatNumber(1234567890123456.0L), "1,23456789012346E15");
  EXPECT_EQ(FormatNumber(100), "100");
}

TEST(DecimalSeparator, DefaultsToFullStopAndRefusesOtherCharacters) {
  EXPECT_EQ(DecimalSeparator(), '.');
  for (const char Bad : {' ', '\0', ';', '\'', 'a', '0'}) {
    SCOPED_TRACE(static_cast<int>(Bad));
    EXPECT_THROW(SetDecimalSeparator(Bad), std::invalid_argument);
    EXPECT_EQ(DecimalSeparator(), '.');
  }
  SeparatorGuard Comma(',');
  EXPECT_THROW(SetDecimalSeparator('_'), std::invalid_argument);
  EXPECT_EQ(DecimalSeparator(), ',');
}

struct ReadCase {
  std::string Text;
  bool Valid;
  extended Value;  // compared only when Valid
};

void ExpectReads(const ReadCase& Case) {
  SCOPED_TRACE("\"" + Case.Text.substr(0, 80) + "\"");
  extended Value = -1;
  ASSERT_EQ(numbers::ReadNumber(Case.Text, Value), Case.Valid);
  if (Case.Valid)
    EXPECT_EQ(Value, Case.Value);
  else
    EXPECT_EQ(Value, -1) << "a refused text leaves the value alone";
}

TEST(ReadNumber, ValidAndInvalidTexts) {
  const ReadCase Cases[] = {
      {"0", true, 0},
      {"7", true, 7},
      {"007", true, 7},
      {"1.5", true, 1.5L},
      {".5", true, 0.5L},
      {"1.", true, 1},
      {".", true, 0},
      {"0.000", true, 0},
      {"0.1", true, 0.1L},
      {"123456789012345678901234567890", true, 123456789012345678901234567890.0L},
      {"3.14159265358979323846264338327950288", true, 3.14159265358979323846264338327950288L},
      // Halfway cases round to the even neighbour: 2^64 + 1 and 2^64 + 3.
      {"18446744073709551617", true, 18446744073709551616.0L},
      {"18446744073709551619", true, 18446744073709551620.0L},
      {"", false, 0},
      {"1,5", false, 0},
      {",", false, 0},
      {"..", false, 0},
      {"1.2.3", false, 0},
      {"1..", false, 0},
      {"1 2", false, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"1(2)", false, 0},
      {"(1)", false, 0},
      {"1)", false, 0},
      {"-1", false, 0},
      {"+1", false, 0},
      {"1e5", false, 0},
      {"0x10", false, 0},
      {"inf", false, 0},
      {"nan", false, 0},
      {std::string("1\0", 2), false, 0},
  };
  for (const ReadCase& Case : Cases) ExpectReads(Case);
}

TEST(ReadNumber, CommaSeparator) {
  SeparatorGuard Comma(',');
  const ReadCase Cases[] = {
      {"1,5", true, 1.5L}, {",5", true, 0.5L}, {"1,", true, 1},     {",", true, 0},
      {"1.5", false, 0},   {".", false, 0},    {"1,2,3", false, 0}, {"1,5.", false, 0},
  };
  for (const ReadCase& Case : Cases) ExpectReads(Case);
}

TEST(ReadNumber, RangeLimits) {
  char Buffer[5000];
  const auto Written =
      std::to_chars(Buffer, Buffer + sizeof Buffer, Limits::max(), std::chars_format::fixed, 0);
  const std::string Largest(Buffer, Written.ptr);
  const ReadCase Cases[] = {
      {Largest, true, Limits::max()},
      {"1" + std::string(4932, '0'), true, 1e4932L},
      {"1" + std::string(4933, '0'), false, 0},
      {"99" + Largest, false, 0},
      // Below the normal range a value rounds into the subnormals or to zero; that is no error.
      {"0." + std::string(4940, '0') + "1", true, 1e-4941L},
      {"0." + std::string(5000, '0') + "1", true, 0},
  };
  for (const ReadCase& Case : Cases) ExpectReads(Case);
}

TEST(ReadNumber, MillionDigitTexts) {
  constexpr std::size_t kDigits = 1'000'000;
  // 1 + 2^-64, exactly halfway between 1 and the next extended value above it.
  const std::string Halfway = "1.0000000000000000000542101086242752217003726400434970855712890625";
  const extended Above = 1 + std::ldexp(extended(1), -63);
  const ReadCase Cases[] = {
      {std::string(kDigits - 1, '0') + "7", true, 7},
      {"1." + std::string(kDigits - 1, '3'), true, 4.0L / 3},
      {Halfway + std::string(kDigits, '0'), true, 1},
      {Halfway + std::string(kDigits, '0') + "1", true, Above},
      {"0." + std::string(kDigits, '0') + "1", true, 0},
      {std::string(kDigits, '1'), false, 0},
      {std::string(kDigits, '1') + ".1.", false, 0},
  };
  for (const ReadCase& Case : Cases) ExpectReads(Case);
}

// Reading and writing must not follow LC_NUMERIC, which a Qt application takes from the
// environment.
class NumberTextCommaLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    FSaved = std::setlocale(LC_ALL, nullptr);
    for (const char* Name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
      if (std::setlocale(LC_ALL, Name) && *std::localeconv()->decimal_point == ',') return;
    std::setlocale(LC_ALL, FSaved.c_str());
    GTEST_SKIP() << "no locale with a decimal comma is installed";
  }
  void TearDown() override { std::setlocale(LC_ALL, FSaved.c_str()); }

 private:
  std::string FSaved;
};

TEST_F(NumberTextCommaLocale, ChangesNeitherTextsNorValues) {
  EXPECT_EQ(FormatNumber(1.5L), "1.5");
  EXPECT_EQ(FormatNumber(-2.5e-7L), "-2.5E-7");
  ExpectReads({"1.5", true, 1.5L});
  ExpectReads({"0.1", true, 0.1L});
  ExpectReads({"1,5", false, 0});
  SeparatorGuard Comma(',');
  EXPECT_EQ(FormatNumber(1.5L), "1,5");
  ExpectReads({"1,5", true, 1.5L});
}

// Random magnitudes from 1E-4 to 1E15, whose texts are in fixed notation and so can be read.
class NumberTextRoundTrip : public ::testing::Test {
 protected:
  extended RandomValue() {
    const extended Magnitude = std::pow(10.0L, FExponent(FRandom));
    return FSign(FRandom) ? -Magnitude : Magnitude;
  }
  // The place value of the 15th significant digit of a fixed-notation text.
  static extended LastPlace(const std::string& Text) {
    const std::size_t First = Text.find_first_of("123456789");
    const std::size_t Point = Text.find('.');
    const std::size_t IntegerDigits = (Point == std::string::npos ? Text.size() : Point) - First;
    const int Exponent = Point != std::string::npos && First > Point
                             ? -static_cast<int>(First - Point - 1)
                             : static_cast<int>(IntegerDigits);
    return std::pow(10.0L, Exponent - 15);
  }

 private:
  std::mt19937_64 FRandom{20240611};
  std::uniform_real_distribution<long double> FExponent{-4.0L, 15.0L};
  std::bernoulli_distribution FSign;
};

TEST_F(NumberTextRoundTrip, TextsReadBackWithinHalfTheLastDigit) {
  for (int I = 0; I < 20000; ++I) {
    const extended Value = RandomValue();
    const std::string Text = FormatNumber(Value);
    SCOPED_TRACE(Text);
    ASSERT_EQ(Text.find('E'), std::string::npos);
    const bool Negative = Text[0] == '-';
    extended Read = 0;
    ASSERT_TRUE(numbers::ReadNumber(std::string_view(Text).substr(Negative), Read));
    if (Negative) Read = -Read;
    // Half a unit of the 15th digit, plus the 18-digit step and the read's own rounding.
    const extended Tolerance = LastPlace(Text) * 0.5006L;
    EXPECT_LE(std::fabs(Read - Value), Tolerance) << static_cast<double>(Value);
    EXPECT_EQ(FormatNumber(Read), Text) << "a text read back writes itself again";
  }
}

}  // namespace
}  // namespace norvex
