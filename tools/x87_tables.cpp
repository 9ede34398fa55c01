// Writes the constant tables of the engine's x87 kernels that are computed rather than chosen: every
// value at 320 bits with GNU MPFR, rounded once to the 80-bit extended format or to a double, and
// laid out as clang-format lays it out, so that the checked-in files come back byte for byte. From
// the source folder, after a build with the tests:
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

TReal operator+(const TReal& A, const TReal& B) { return Apply(mpfr_add, A, B); }
TReal operator-(const TReal& A, const TReal& B) { return Apply(mpfr_sub, A, B); }
TReal operator*(const TReal& A, const TReal& B) { return Apply(mpfr_mul, A, B); }
TReal operator/(const TReal& A, const TReal& B) { return Apply(mpfr_div, A, B); }

TReal Factorial(unsigned long N) {
  TReal Result;
  mpfr_fac_ui(Result.get(), N, MPFR_RNDN);
  return Result;
}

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

std::vector<std::string> DoubleLiterals(const std::vector<TReal>& Values) {
  std::vector<std::string> Literals;
  for (const TReal& Value : Values) Literals.push_back(HexLiteral(Value, kDouble, TDigits::Lower));
  return Literals;
}

// --- Sine and cosine ----------------------------------------------------------------------------

// The coefficient of h^N in the Taylor series of sin h (N odd) or cos h (N even).
TReal TaylorCoefficient(unsigned long N) { return TReal(N / 2 % 2 == 0 ? 1 : -1) / Factorial(N); }

constexpr unsigned long kLeadingTerms = 2;
constexpr unsigned long kRestTerms = 7;

std::vector<TReal> TaylorCoefficients(unsigned long FirstPower, unsigned long Count) {
  std::vector<TReal> Coefficients;
  for (unsigned long I = 0; I < Count; ++I)
    Coefficients.push_back(TaylorCoefficient(FirstPower + 2 * I));
  return Coefficients;
}

// The series from h^FirstPower on: its leading terms in the extended format, the rest as doubles.
std::string LeadingAndRest(const std::string& Name, unsigned long FirstPower) {
  const unsigned long RestPower = FirstPower + 2 * kLeadingTerms;
  return BracedList("constexpr extended k" + Name + "Leading[]",
                    ExtendedLiterals(TaylorCoefficients(FirstPower, kLeadingTerms), TDigits::Upper),
                    false) +
         BracedList("constexpr double k" + Name + "Rest[]",
                    DoubleLiterals(TaylorCoefficients(RestPower, kRestTerms)), false);
}

// sin h = h + h^3 S(h^2) and cos h = 1 - h^2/2 + h^4 C(h^2).
std::string SineCosineSeries() { return LeadingAndRest("Sine", 3) + LeadingAndRest("Cosine", 4); }

// --- Cotangent ----------------------------------------------------------------------------------

// H(x) in cot r = 1/r - r/3 - r^3 H(r^2), for x = r^2 > 0.
TReal CotRemainder(const TReal& X) {
  const TReal R = Apply(mpfr_sqrt, X);
  return (1 / R - R / 3 - Apply(mpfr_cot, R)) / (R * R * R);
}

constexpr long kCotRemainderTerms = 11;

// The zeros of the Chebyshev polynomial T_Count, mapped from [-1, 1] onto [0, End].
std::vector<TReal> ChebyshevNodes(long Count, const TReal& End) {
  std::vector<TReal> Nodes;
  for (long K = 0; K < Count; ++K)
    Nodes.push_back(End / 2 * (1 + Apply(mpfr_cos, Pi() * (2 * K + 1) / (2 * Count))));
  return Nodes;
}

// The coefficients, lowest first, of the polynomial through (Nodes[I], Values[I]): Newton's divided
// differences, multiplied out.
std::vector<TReal> InterpolatingPolynomial(const std::vector<TReal>& Nodes,
                                           std::vector<TReal> Values) {
  const std::size_t Count = Nodes.size();
  for (std::size_t Order = 1; Order < Count; ++Order)
    for (std::size_t I = Count - 1; I >= Order; --I)
      Values[I] = (Values[I] - Values[I - 1]) / (Nodes[I] - Nodes[I - Order]);
  std::vector<TReal> Coefficients(Count);
  for (std::size_t K = Count; K-- > 0;) {
    for (std::size_t I = Count - 1; I > 0; --I)
      Coefficients[I] = Coefficients[I - 1] - Nodes[K] * Coefficients[I];
    Coefficients[0] = Values[K] - Nodes[K] * Coefficients[0];
  }
  return Coefficients;
}

// H interpolated at the Chebyshev nodes of r^2 for |r| up to 0.7854, a hair above pi/4.
std::string CotRemainderFit() {
  const TReal Largest = TReal(7854) / 10000;
  const std::vector<TReal> Nodes = ChebyshevNodes(kCotRemainderTerms, Largest * Largest);
  std::vector<TReal> Values;
  for (const TReal& Node : Nodes) Values.push_back(CotRemainder(Node));
  return BracedList("constexpr extended kCotRemainder[]",
                    ExtendedLiterals(InterpolatingPolynomial(Nodes, Values), TDigits::Upper),
                    false);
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
  const bool Written = Write(Directory / "x87_sine_cosine_series.inc", SineCosineSeries()) &&
                       Write(Directory / "x87_cot_remainder.inc", CotRemainderFit()) &&
                       Write(Directory / "x87_arctan_points.inc", ArcTanPoints()) &&
                       Write(Directory / "x87_log_gamma_near_two.inc", LogGammaNearTwo());
  if (!Written) {
    std::cerr << "x87_tables: cannot write into " << Directory << "\n";
    return 1;
  }
  return 0;
}
