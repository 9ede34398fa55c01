// Writes the constant tables of the engine's x87 kernels that are computed rather than chosen:
// every value at 320 bits with GNU MPFR, rounded once to the 80-bit extended format or to a double,
// and laid out as clang-format lays it out, so that the checked-in files come back byte for byte.
// From the source folder, after a build with the tests:
//
//   build/tools/x87_tables engine
//
// The test X87Tables.GeneratedFilesMatchTheEngine runs it into the build folder and compares.

#include <gmp.h>
#include <mpfr.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr mpfr_prec_t kWorkingBits = 320;

// An MPFR number, at the working precision unless rounded to fewer bits.
class TReal {
 public:
  // Implicit, so that small integers mix into the formulas.
  TReal(long Integer = 0) : TReal(TPrecision{kWorkingBits}) {
    mpfr_set_si(Value, Integer, MPFR_RNDN);
  }
  // X rounded to nearest with Bits significant bits.
  TReal(const TReal& X, mpfr_prec_t Bits) : TReal(TPrecision{Bits}) {
    mpfr_set(Value, X.Value, MPFR_RNDN);
  }
  TReal(const TReal& Other) : TReal(Other, mpfr_get_prec(Other.Value)) {}
  TReal& operator=(const TReal& Other) {
    mpfr_set_prec(Value, mpfr_get_prec(Other.Value));
    mpfr_set(Value, Other.Value, MPFR_RNDN);
    return *this;
  }
  ~TReal() { mpfr_clear(Value); }

  mpfr_ptr get() { return Value; }
  mpfr_srcptr get() const { return Value; }

 private:
  struct TPrecision {
    mpfr_prec_t Bits;
  };
  explicit TReal(TPrecision Precision) { mpfr_init2(Value, Precision.Bits); }

  mpfr_t Value;
};

using TUnaryFunction = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
using TBinaryFunction = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);

TReal Apply(TUnaryFunction Function, const TReal& X) {
  TReal Result;
  Function(Result.get(), X.get(), MPFR_RNDN);
  return Result;
}

TReal Apply(TBinaryFunction Function, const TReal& A, const TReal& B) {
  TReal Result;
  Function(Result.get(), A.get(), B.get(), MPFR_RNDN);
  return Result;
}

TReal operator-(const TReal& A, const TReal& B) { return Apply(mpfr_sub, A, B); }
TReal operator*(const TReal& A, const TReal& B) { return Apply(mpfr_mul, A, B); }
TReal operator/(const TReal& A, const TReal& B) { return Apply(mpfr_div, A, B); }

TReal Zeta(unsigned long N) {
  TReal Result;
  mpfr_zeta_ui(Result.get(), N, MPFR_RNDN);
  return Result;
}

TReal Pi() {
  TReal Result;
  mpfr_const_pi(Result.get(), MPFR_RNDN);
  return Result;
}

TReal EulerGamma() {
  TReal Result;
  mpfr_const_euler(Result.get(), MPFR_RNDN);
  return Result;
}

TReal PowerOfTwo(long Exponent) {
  TReal Result = 1;
  mpfr_mul_2si(Result.get(), Result.get(), Exponent, MPFR_RNDN);
  return Result;
}

// --- Literals and layout ------------------------------------------------------------------------

struct TFormat {
  mpfr_prec_t Bits;
  bool DropsTrailingZeros;  // as printf's %La does; the doubles keep all 13 digits
  const char* Suffix;
};
constexpr TFormat kExtended{64, true, "L"};
constexpr TFormat kDouble{53, false, ""};

enum class TDigits { Lower, Upper };

// X rounded to nearest in Format, in hexadecimal with the significand's leading digit before the
// point: 8 to F for the extended format, whose 64 bits make 16 digits, and 1 for a double.
std::string HexLiteral(const TReal& X, const TFormat& Format, TDigits Digits) {
  const TReal Nearest(X, Format.Bits);
  mpz_t Significand;
  mpz_init(Significand);
  const mpfr_exp_t Exponent = mpfr_get_z_2exp(Significand, Nearest.get());
  const bool Negative = mpz_sgn(Significand) < 0;
  mpz_abs(Significand, Significand);
  std::string Hex(mpz_sizeinbase(Significand, 16) + 1, '\0');
  mpz_get_str(Hex.data(), Digits == TDigits::Upper ? -16 : 16, Significand);
  mpz_clear(Significand);
  Hex.resize(Hex.find('\0'));

  std::string Fraction = Hex.substr(1);
  if (Format.DropsTrailingZeros) Fraction.erase(Fraction.find_last_not_of('0') + 1);
  const long PointExponent = Exponent + 4 * static_cast<long>(Hex.size() - 1);
  return (Negative ? "-0x" : "0x") + Hex.substr(0, 1) + (Fraction.empty() ? "" : "." + Fraction) +
         "p" + std::to_string(PointExponent) + Format.Suffix;
}

constexpr std::size_t kColumnLimit = 100;
constexpr std::size_t kIndent = 4;
// clang-format does not line items up in columns whose widths differ by more than this.
constexpr std::size_t kLargestColumnSpread = 10;

struct TColumns {
  std::vector<std::size_t> Widths;
  std::size_t Lines;
  bool Usable;
};

TColumns ColumnsOf(const std::vector<std::string>& Items, std::size_t Count) {
  TColumns Columns{std::vector<std::size_t>(Count, 0), (Items.size() + Count - 1) / Count, true};
  std::vector<std::size_t> Narrowest(Count, kColumnLimit);
  for (std::size_t I = 0; I < Items.size(); ++I) {
    Columns.Widths[I % Count] = std::max(Columns.Widths[I % Count], Items[I].size());
    Narrowest[I % Count] = std::min(Narrowest[I % Count], Items[I].size());
  }
  std::size_t Width = Count - 1;
  for (std::size_t Column = 0; Column < Count; ++Column) {
    Width += Columns.Widths[Column];
    if (Column + 1 < Count && Columns.Widths[Column] - Narrowest[Column] > kLargestColumnSpread)
      Columns.Usable = false;
  }
  Columns.Usable = Count == 1 || (Columns.Usable && Width <= kColumnLimit - kIndent);
  return Columns;
}

// As clang-format picks them: from the most columns that fit, the fewest that keep as few lines.
TColumns ColumnsFor(const std::vector<std::string>& Items) {
  TColumns Best = ColumnsOf(Items, 1);
  for (std::size_t Count = 2; Count <= std::min(Items.size(), kColumnLimit / 3); ++Count) {
    const TColumns Candidate = ColumnsOf(Items, Count);
    if (Candidate.Usable && Candidate.Lines < Best.Lines) Best = Candidate;
  }
  return Best;
}

// Declaration {Items}; on one line if it fits, else with the items in columns on lines of their
// own. A trailing comma keeps the closing brace on a line of its own too.
std::string BracedList(const std::string& Declaration, std::vector<std::string> Items,
                       bool TrailingComma) {
  for (std::size_t I = 0; I + 1 < Items.size(); ++I) Items[I] += ",";
  if (TrailingComma) Items.back() += ",";
  std::string OneLine = Declaration + " = {";
  for (const std::string& Item : Items) OneLine += Item + (&Item == &Items.back() ? "" : " ");
  OneLine += "};\n";
  if (!TrailingComma && OneLine.size() <= kColumnLimit + 1) return OneLine;

  const TColumns Columns = ColumnsFor(Items);
  const std::size_t Count = Columns.Widths.size();
  std::string Text = Declaration + " = {";
  for (std::size_t I = 0; I < Items.size(); ++I) {
    if (I % Count == 0) {
      Text += '\n';
      Text += std::string(kIndent, ' ');
    } else {
      Text += std::string(Columns.Widths[I % Count - 1] - Items[I - 1].size() + 1, ' ');
    }
    Text += Items[I];
  }
  return Text + (TrailingComma ? "\n};\n" : "};\n");
}

std::vector<std::string> ExtendedLiterals(const std::vector<TReal>& Values, TDigits Digits) {
  std::vector<std::string> Literals;
  for (const TReal& Value : Values) Literals.push_back(HexLiteral(Value, kExtended, Digits));
  return Literals;
}

// --- Arctangent ---------------------------------------------------------------------------------

constexpr long kFirstOctave = -4;  // of 1/16
constexpr long kPointsPerOctave = 32;
constexpr long kArcTanPointCount = 8 * kPointsPerOctave + 1;  // to 16, and one beyond

// The point as a float literal: it has at most 10 decimals, down to 1/16 (1 + 1/64).
std::string DecimalLiteral(double Point) {
  char Text[32];
  std::snprintf(Text, sizeof Text, "%.10f", Point);
  std::string Literal = Text;
  Literal.erase(Literal.find_last_not_of('0') + 1);
  return Literal + "f";
}

std::string ArcTanPoint(long Index) {
  const long Octave = kFirstOctave + Index / kPointsPerOctave;
  const long Numerator = 2 * kPointsPerOctave + 2 * (Index % kPointsPerOctave) + 1;
  const TReal Point = Numerator * PowerOfTwo(Octave - 6);
  const TReal ArcTan = Apply(mpfr_atan, Point);
  const TReal Head(ArcTan, kExtended.Bits);
  std::string Row = "{";
  Row += DecimalLiteral(mpfr_get_d(Point.get(), MPFR_RNDN));
  Row += ", " + HexLiteral(Head, kExtended, TDigits::Lower);
  Row += ", " + HexLiteral(ArcTan - Head, kDouble, TDigits::Lower);
  return Row + "}";
}

// c = 2^e (1 + (2j + 1)/64) with arctan c as a head and a tail.
std::string ArcTanPoints() {
  std::vector<std::string> Points;
  for (long Index = 0; Index < kArcTanPointCount; ++Index) Points.push_back(ArcTanPoint(Index));
  return BracedList("constexpr TArcTanPoint kArcTanPoints[]", Points, true);
}

// --- Gamma --------------------------------------------------------------------------------------

constexpr unsigned long kLogGammaTerms = 36;

// ln Gamma(2 + t) = (1 - Euler's gamma) t + the sum over k from 2 of (-1)^k (zeta(k) - 1) t^k / k.
std::string LogGammaNearTwo() {
  std::vector<TReal> Coefficients{1 - EulerGamma()};
  for (unsigned long K = 2; K <= kLogGammaTerms; ++K)
    Coefficients.push_back(TReal(K % 2 == 0 ? 1 : -1) * (Zeta(K) - 1) / TReal(K));
  return BracedList("constexpr extended kLogGammaNearTwo[]",
                    ExtendedLiterals(Coefficients, TDigits::Lower), true);
}

// --- Exponential and logarithm ------------------------------------------------------------------

TReal Ln2() {
  TReal Result;
  mpfr_const_log2(Result.get(), MPFR_RNDN);
  return Result;
}

TReal Log(const TReal& X) { return Apply(mpfr_log, X); }

TReal Exp2(const TReal& X) { return Apply(mpfr_exp2, X); }

// A double with its trailing zeros dropped, for values of few significant bits.
constexpr TFormat kShortDouble{53, true, ""};

// A value as a head that is a double and the rest rounded to a double, each 0 where it is.
std::string AsTwoDoubles(const TReal& Value, const TReal& Head) {
  const TReal Tail = Value - Head;
  return (mpfr_zero_p(Head.get()) ? "0" : HexLiteral(Head, kDouble, TDigits::Lower)) + ", " +
         (mpfr_zero_p(Tail.get()) ? "0" : HexLiteral(Tail, kDouble, TDigits::Lower));
}

std::string DoubleConstant(const std::string& Name, const TReal& Value) {
  return "constexpr double " + Name + " = " + HexLiteral(Value, kShortDouble, TDigits::Lower) +
         ";\n";
}

constexpr long kExpPointCount = 256;
// The bits of the first part of ln 2 / 256: its products with an integer below 2^23 are exact.
constexpr mpfr_prec_t kExpStepBits = 40;

// e^x = 2^(k/256) e^r with r = x - k ln 2 / 256: 256 / ln 2, ln 2 / 256 in two parts, and the
// points 2^(j/256) for j from 0 to 255 as two doubles, all doubles.
std::string ExpPoints() {
  const TReal Step = Ln2() / kExpPointCount;
  const TReal Step1(Step, kExpStepBits);
  std::string Text = DoubleConstant("kExpInverseStep", 1 / Step) +
                     DoubleConstant("kExpStep1", Step1) + DoubleConstant("kExpStep2", Step - Step1);
  std::vector<std::string> Points;
  for (long J = 0; J < kExpPointCount; ++J) {
    const TReal Point = Exp2(TReal(J) / kExpPointCount);
    Points.push_back("{" + AsTwoDoubles(Point, TReal(Point, kDouble.Bits)) + "}");
  }
  return Text + BracedList("constexpr TExpPoint kExpPoints[]", Points, true);
}

constexpr long kLogPointCount = 128;
// The bits of the reciprocals c of the points: with at most 11, a product of c with a significand
// cut to 53 bits, and with the 11 bits cut off, is exact.
constexpr mpfr_prec_t kLogInverseBits = 11;
// The bits of the first part of ln 2: its products with an exponent below 2^15 are exact.
constexpr mpfr_prec_t kLn2HeadBits = 48;
// The heads of the logarithms of the points are multiples of 2^-50, so that their sums with those
// products are exact too.
constexpr long kLogHeadGrid = -50;

// X rounded to the nearest multiple of 2^Exponent.
TReal OnGrid(const TReal& X, long Exponent) {
  return Apply(mpfr_rint, X * PowerOfTwo(-Exponent)) * PowerOfTwo(Exponent);
}

// ln x = e ln 2 + ln(1 / c) + ln(m c) for x = 2^e m: ln 2 in two parts, and for the points
// 1 + j/128, j from 0 to 128, ln(1 / c) as two doubles, the first on the grid of 2^-50, and a
// reciprocal c rounded to 11 bits; the last point's ln 2 left to the exponent, which counts it.
std::string LogPoints() {
  const TReal Ln2Head(Ln2(), kLn2HeadBits);
  std::string Text =
      DoubleConstant("kLn2Head", Ln2Head) + DoubleConstant("kLn2Tail", Ln2() - Ln2Head);
  std::vector<std::string> Points;
  for (long J = 0; J <= kLogPointCount; ++J) {
    const TReal Inverse(TReal(kLogPointCount) / (kLogPointCount + J), kLogInverseBits);
    const TReal LogOfPoint = Log(1 / Inverse) - (J == kLogPointCount ? Ln2() : TReal(0));
    Points.push_back("{" + AsTwoDoubles(LogOfPoint, OnGrid(LogOfPoint, kLogHeadGrid)) + ", " +
                     HexLiteral(Inverse, kShortDouble, TDigits::Lower) + "}");
  }
  return Text + BracedList("constexpr TLogPoint kLogPoints[]", Points, true);
}

// --- Sine and cosine ----------------------------------------------------------------------------

constexpr long kSinePointsPerTurn = 512;
constexpr long kSinePointCount = kSinePointsPerTurn + kSinePointsPerTurn / 4;
// The bits of the first two parts of pi/256: their products with an integer below 2^27 are exact.
constexpr mpfr_prec_t kSineStepBits = 37;

constexpr long kTwoOverPiWords = 5;

// The first 320 bits of 2/pi's fraction, in words of 64 from the most significant on.
std::string TwoOverPiBits() {
  TReal Scaled = 2 / Pi();
  mpfr_mul_2si(Scaled.get(), Scaled.get(), 64 * kTwoOverPiWords, MPFR_RNDN);
  mpz_t Bits;
  mpz_init(Bits);
  mpfr_get_z(Bits, Scaled.get(), MPFR_RNDZ);
  std::vector<std::string> Words(kTwoOverPiWords);
  for (long I = kTwoOverPiWords; I-- > 0;) {
    char Word[32];
    std::snprintf(Word, sizeof Word, "0x%016lx", mpz_get_ui(Bits));
    Words[I] = Word;
    mpz_fdiv_q_2exp(Bits, Bits, 64);
  }
  mpz_clear(Bits);
  return BracedList("constexpr std::uint64_t kTwoOverPiBits[]", Words, true);
}

// pi/256 in three parts, and the sines of k pi/256 for k from 0 to 639, a turn and a quarter, so
// that the cosine at a point is the sine 128 points on, exactly 0 at the multiples of pi, as
// mpfr_sinu takes the angle as a share of a turn; and 2/pi's bits.
std::string SinePoints() {
  const TReal Step = Pi() / 256;
  const TReal Step1(Step, kSineStepBits);
  const TReal Step2(Step - Step1, kSineStepBits);
  std::string Text = DoubleConstant("kSineStep1", Step1) + DoubleConstant("kSineStep2", Step2) +
                     DoubleConstant("kSineStep3", Step - Step1 - Step2);
  std::vector<std::string> Points;
  for (long K = 0; K < kSinePointCount; ++K) {
    TReal Sine;
    mpfr_sinu(Sine.get(), TReal(K).get(), kSinePointsPerTurn, MPFR_RNDN);
    Points.push_back("{" + AsTwoDoubles(Sine, TReal(Sine, kDouble.Bits)) + "}");
  }
  return Text + BracedList("constexpr TSinePoint kSinePoints[]", Points, true) + TwoOverPiBits();
}

// --- The files ----------------------------------------------------------------------------------

constexpr const char* kHeader =
    "// Generated by tools/x87_tables.cpp with GNU MPFR; do not edit by hand. To regenerate, run\n"
    "// from the source folder after a build with the tests: build/tools/x87_tables engine\n\n";

bool Write(const std::filesystem::path& Path, const std::string& Table) {
  std::ofstream File(Path, std::ios::binary);
  File << kHeader << Table;
  return static_cast<bool>(File.flush());
}

}  // namespace

int main(int ArgumentCount, char** Arguments) {
  if (ArgumentCount != 2) {
    std::cerr << "usage: x87_tables DIRECTORY (writes the engine's generated tables into it)\n";
    return 2;
  }
  const std::filesystem::path Directory = Arguments[1];
  const bool Written = Write(Directory / "x87_sine_points.inc", SinePoints()) &&
                       Write(Directory / "x87_arctan_points.inc", ArcTanPoints()) &&
                       Write(Directory / "x87_log_gamma_near_two.inc", LogGammaNearTwo()) &&
                       Write(Directory / "x87_exp_points.inc", ExpPoints()) &&
                       Write(Directory / "x87_log_points.inc", LogPoints());
  if (!Written) {
    std::cerr << "x87_tables: cannot write into " << Directory << "\n";
    return 1;
  }
  return 0;
}
