// The standard callbacks, each reached through the registry and called the way the evaluator
// calls it: error outputs cleared on entry, floating-point flags read right after the call.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>

#include "faults.h"
#include "norvex.h"

namespace norvex {
namespace {

// Drives the registered callbacks from one table and checks result, error outputs and
// floating-point flags together. Infix, Prefix, Postfix and Written build a row that holds just
// the call; a chained method such as Is or Faults returns a copy that also holds the expectation.
// The parameterized test looks the callback up by name, calls it, saves the flags at once and lets
// the row's outcome pick the assertions. Separate tests cover the messages for flag combinations,
// floor and ceil through parsed trees under four rounding modes, and the sine of the engine's own
// pi.
constexpr extended kInf = std::numeric_limits<extended>::infinity();
// Quiet, so that merely passing it to a callback raises no flag; a signaling NaN could set
// FE_INVALID before the callback has looked at its operand.
constexpr extended kNaN = std::numeric_limits<extended>::quiet_NaN();
// The largest finite value separates overflow from plain infinity: kMax + kMax leaves the finite
// range and sets FE_OVERFLOW, while kInf + 1 is exactly kInf and sets nothing.
constexpr extended kMax = std::numeric_limits<extended>::max();
// One past the largest signed 64-bit integer. The range is lopsided: -kTwo63 still fits, so div
// accepts it as an operand, while kTwo63 itself must end in FE_INVALID.
constexpr extended kTwo63 = 0x1p63L;

// Relative tolerances: a few units in the last place of a 64-bit significand, and a looser one
// for a long chain of roundings.
constexpr extended kFewUlps = 0x1p-61L;
// Neighbouring values just above 1 are 2^-63 apart, so there 2^-61 allows four such steps and
// 2^-58 allows 32. The looser bound is used for the factorial of 1754 alone.
constexpr extended kManyUlps = 0x1p-58L;

// Selects which fields of a TCase are meaningful and which checks run. IntegerDivisionByZero
// stands apart from Fault because it arrives as a C++ exception, not as a floating-point flag.
enum class TOutcome { Exact, Near, Rejected, Fault, IntegerDivisionByZero };

// One call with its expected outcome. The helpers below fill the first four fields by position, so
// the order of those fields must not change. A row with no expectation chained to it is not
// skipped: the defaults make it expect an exact 0.
struct TCase {
  const char* Name;
  TNorvexSides Present;
  extended Left;
  extended Right;
  TOutcome Outcome = TOutcome::Exact;
  extended Value = 0;           // Exact, Near
  extended Tolerance = 0;       // Near
  std::uint8_t Code = 0;        // Rejected
  TNorvexSides Side = kNoSide;  // Rejected
  const char* Message = "";     // Rejected
  int Flag = 0;                 // Fault

  // Works on a copy and leaves the original row alone, which lets the call chain inside a constant
  // initializer.
  constexpr TCase Is(extended Expected) const {
    TCase Case = *this;
    Case.Outcome = TOutcome::Exact;
    Case.Value = Expected;
    return Case;
  }
  // Takes the value over from Is and then replaces the outcome. The tolerance scales with the
  // expected value, so an expected 0 would leave no room at all; zeros are therefore written with
  // Is.
  constexpr TCase Near(extended Expected, extended RelativeTolerance = kFewUlps) const {
    TCase Case = Is(Expected);
    Case.Outcome = TOutcome::Near;
    Case.Tolerance = RelativeTolerance;
    return Case;
  }
  // The message is compared even when it is left out here: the default "" demands that the
  // callback leaves its message empty, as in the rows for "/" with code 7.
  constexpr TCase Rejects(std::uint8_t ErrorCode, TNorvexSides ErrorSide,
                          const char* ErrorMsg = "") const {
    TCase Case = *this;
    Case.Outcome = TOutcome::Rejected;
    Case.Code = ErrorCode;
    Case.Side = ErrorSide;
    Case.Message = ErrorMsg;
    return Case;
  }
  // Takes one FE_ flag, which must be set after the call. Further flags are tolerated as long as
  // they lead to the same message, so an overflow may also be inexact.
  constexpr TCase Faults(int FaultFlag) const {
    TCase Case = *this;
    Case.Outcome = TOutcome::Fault;
    Case.Flag = FaultFlag;
    return Case;
  }
  // Needs no value or flag: the test expects the exception's text and no floating-point fault
  // beside it.
  constexpr TCase DividesIntegerByZero() const {
    TCase Case = *this;
    Case.Outcome = TOutcome::IntegerDivisionByZero;
    return Case;
  }
};

constexpr TCase Infix(const char* Name, extended L, extended R) { return {Name, kBothSides, L, R}; }
// The unused left operand is passed as 0 and not marked present, so a callback that read it by
// mistake would compute with 0.
constexpr TCase Prefix(const char* Name, extended R) { return {Name, kRightSide, 0, R}; }
constexpr TCase Postfix(const char* Name, extended L) { return {Name, kLeftSide, L, 0}; }
// Operands as the evaluator passes them when the term left some out: an absent one is 0.
constexpr TCase Written(const char* Name, TNorvexSides Present, extended L = 0, extended R = 0) {
  // Present and the operands are independent here, so a row can show which of them a callback
  // looks at: "cos" with just a left 5 gives 1, the cosine of the absent right operand 0.
  return {Name, Present, L, R};
}

// These texts are compared in full with what the callbacks write, so each letter and space counts,
// and a change of wording in a callback has to be repeated here.
constexpr char kRightMissing[] = "right argument is missing";
constexpr char kLeftOrRightIsMissing[] = "left or right is argument missing";
constexpr char kLeftOrRightMissing[] = "left or right argument is missing";
constexpr char kNotBetween[] = "right argument must be between -1 and 1";
constexpr char kBaseOne[] = "division by zero: left argument musn't be 1";
constexpr char kBaseNotPositive[] = "left argument must be greater then 0";

// Written with more digits than a 64-bit significand holds, so each constant is rounded just once,
// when it is converted to extended.
constexpr extended kPi = 3.14159265358979323846264338327950288L;
constexpr extended kSqrtPi = 1.77245385090551602729816748334114518L;
constexpr extended kSqrt2 = 1.41421356237309504880168872420969808L;

// Is compares bits, so Is(0) demands a positive zero, as for abs of -0. Several rows sit on either
// side of a limit: sinh 11357 is about 9.58e4931 and fits, while exp 11357 is twice that and
// passes the maximum of about 1.19e4932; 1754! is about 1.98e4930, and one more factor of 1755
// overflows. div and mod truncate first: 7.9 and -2.9 become 7 and -2, giving quotient -3 and
// remainder 1, and the remainder takes the sign of the left operand.
const TCase kCases[] = {
    // Operand checks: code 3 on the operator itself, with the entry's own message.
    Written("+", kNoSide).Rejects(3, kNoSide, kRightMissing),
    Written("+", kLeftSide, 5).Rejects(3, kNoSide, kRightMissing),
    Written("+", kRightSide, 0, 5).Is(5),
    Written("-", kLeftSide, 5).Rejects(3, kNoSide, kRightMissing),
    Written("-", kRightSide, 0, 5).Is(-5),
    Written("*", kLeftSide, 5).Rejects(3, kNoSide, kLeftOrRightIsMissing),
    Written("*", kRightSide, 0, 5).Rejects(3, kNoSide, kLeftOrRightIsMissing),
    Written("/", kNoSide).Rejects(3, kNoSide, kLeftOrRightIsMissing),
    Written("/", kRightSide, 0, 5).Rejects(3, kNoSide, kLeftOrRightIsMissing),
    Written("sin", kNoSide).Rejects(3, kNoSide, kRightMissing),
    Written("cos", kNoSide).Rejects(3, kNoSide, kRightMissing),
    Written("cos", kLeftSide, 5).Is(1),  // any operand passes; only Right is read
    Written("tan", kNoSide).Rejects(3, kNoSide, kRightMissing),
    Written("sqrt", kNoSide).Rejects(3, kNoSide, kRightMissing),
    Written("^", kNoSide).Rejects(3, kNoSide, kLeftOrRightMissing),
    Written("^", kLeftSide, 2).Is(1),
    Written("^", kRightSide, 0, 2).Is(0),
    Written("log", kLeftSide, 2).Rejects(3, kNoSide, kLeftOrRightMissing),
    Written("log", kRightSide, 0, 8).Rejects(3, kNoSide, kLeftOrRightMissing),
    Written("ln", kNoSide).Rejects(3, kNoSide, "right argument ist missing"),
    Written("ln", kLeftSide, 5).Rejects(3, kNoSide, "right argument ist missing"),
    Written("arccos", kNoSide).Rejects(3, kNoSide, kRightMissing),
    Written("arcsin", kNoSide).Rejects(3, kNoSide, kRightMissing),
    Written("arctan", kNoSide).Rejects(3, kNoSide, kRightMissing),
    Written("sinh", kNoSide).Rejects(3, kNoSide, kRightMissing),
    Written("cosh", kNoSide).Rejects(3, kNoSide, kRightMissing),
    Written("tanh", kNoSide).Rejects(3, kNoSide, kRightMissing),
    Written("div", kNoSide).Rejects(3, kNoSide, kLeftOrRightMissing),
    Written("div", kRightSide, 0, 2).Is(0),
    Written("div", kLeftSide, 2).DividesIntegerByZero(),
    Written("mod", kNoSide).Rejects(3, kNoSide, kLeftOrRightMissing),
    Written("mod", kRightSide, 0, 2).Is(0),
    Written("abs", kNoSide).Rejects(3, kNoSide, kRightMissing),
    Written("floor", kNoSide).Rejects(3, kNoSide, kRightMissing),
    Written("ceil", kNoSide).Rejects(3, kNoSide, kRightMissing),
    Written("exp", kNoSide).Rejects(3, kNoSide, kRightMissing),
    Written("!", kNoSide).Rejects(3, kNoSide, "left argument is missing"),

    // Arithmetic.
    Infix("+", 2, 3).Is(5),
    Infix("+", kInf, 1).Is(kInf),
    Infix("+", kMax, kMax).Faults(FE_OVERFLOW),
    Infix("+", kInf, -kInf).Faults(FE_INVALID),
    Infix("-", 8, 2).Is(6),
    Infix("-", -kMax, kMax).Faults(FE_OVERFLOW),
    Infix("*", 6, 7).Is(42),
    Infix("*", 1e-4000L, 1e-4000L).Is(0),  // underflow is no fault
    Infix("*", kMax, 2).Faults(FE_OVERFLOW),
    Infix("*", 0, kInf).Faults(FE_INVALID),
    Infix("/", 7, 2).Is(3.5),
    Infix("/", 1, kInf).Is(0),
    Infix("/", 1, 0).Rejects(7, kRightSide),
    Infix("/", 0, 0).Rejects(7, kRightSide),
    Infix("/", 1, -0.0L).Rejects(7, kRightSide),
    Infix("/", 1, kNaN).Rejects(7, kRightSide),
    Infix("/", kMax, 0.5).Faults(FE_OVERFLOW),
    Infix("/", kInf, kInf).Faults(FE_INVALID),

    // Sine, cosine and tangent: 0 from a magnitude of 2^63 on, where tan is out of range.
    Prefix("sin", 0).Is(0),
    Prefix("sin", 1).Near(0.841470984807896506652502321630299L),
    Prefix("sin", 1e19L).Is(0),
    Prefix("sin", -1e19L).Is(0),
    Prefix("sin", kTwo63).Is(0),
    Prefix("sin", kInf).Faults(FE_INVALID),
    Prefix("cos", 0).Is(1),
    Prefix("cos", 1).Near(0.540302305868139717400936607442976604L),
    Prefix("cos", 1e19L).Is(0),
    Prefix("cos", -kTwo63).Is(0),
    Prefix("cos", -kInf).Faults(FE_INVALID),
    Prefix("tan", 0).Is(0),
    Prefix("tan", 1).Near(1.55740772465490223050697480745836017L),
    Prefix("tan", 1e19L).Rejects(7, kRightSide, "right argument out of range"),
    Prefix("tan", -kTwo63).Rejects(7, kRightSide, "right argument out of range"),
    Prefix("tan", kInf).Faults(FE_INVALID),

    Prefix("sqrt", 0).Is(0),
    Prefix("sqrt", 2.25).Is(1.5),
    Prefix("sqrt", 2).Near(kSqrt2),
    Prefix("sqrt", kInf).Is(kInf),
    Prefix("sqrt", -4).Rejects(2, kRightSide, "argument must be greater than or equal 0"),
    Prefix("sqrt", -kInf).Rejects(2, kRightSide, "argument must be greater than or equal 0"),
    Prefix("sqrt", kNaN).Rejects(2, kRightSide, "argument must be greater than or equal 0"),

    // The power rule, case by case.
    Infix("^", 0, 0).Is(1),
    Infix("^", kInf, 0).Is(1),
    Infix("^", 0, 5).Is(0),
    Infix("^", 0, kInf).Is(0),
    Infix("^", -2, 3).Is(-8),
    Infix("^", -2, -2).Is(0.25),
    Infix("^", 2, -1).Is(0.5),
    Infix("^", 3, 40).Is(12157665459056928801.0L),  // every square on the way is exact
    Infix("^", 0, -1).Faults(FE_DIVBYZERO),
    Infix("^", 10, 5000).Faults(FE_OVERFLOW),
    Infix("^", 2, 2147483647).Faults(FE_OVERFLOW),
    Infix("^", 2, 0.5).Near(kSqrt2),
    Infix("^", 1, 0x1p40L).Is(1),  // whole, but past 2^31 - 1: through the exponential
    Infix("^", 0.5, 0x1p40L).Is(0),
    Infix("^", 2, 0x1p40L).Faults(FE_OVERFLOW),
    Infix("^", -2, 2147483648.0L).Faults(FE_INVALID),
    Infix("^", -8, 1 / 3.0L).Faults(FE_INVALID),
    Infix("^", 0, -0.5).Faults(FE_DIVBYZERO),
    Infix("^", 2, kInf).Faults(FE_INVALID),
    Infix("^", 1e4000L, 1e4931L).Faults(FE_OVERFLOW),  // the exponent times ln 1e4000 overflows

    Infix("log", 2, 8).Is(3),
    Infix("log", 0.5, 8).Is(-3),
    Infix("log", 10, 1000).Near(3),
    Infix("log", 3, 10).Near(2.09590327428938460429656752202140125L),
    Infix("log", 1, 8).Rejects(7, kLeftSide, kBaseOne),
    Infix("log", 1, 0).Rejects(7, kLeftSide, kBaseOne),  // checked before anything is computed
    Infix("log", kNaN, 8).Rejects(7, kLeftSide, kBaseOne),
    Infix("log", 0, 8).Rejects(2, kLeftSide, kBaseNotPositive),
    Infix("log", -2, 8).Rejects(2, kLeftSide, kBaseNotPositive),
    Infix("log", -kInf, 8).Rejects(2, kLeftSide, kBaseNotPositive),
    Infix("log", 2, 0).Faults(FE_DIVBYZERO),
    Infix("log", 2, -8).Faults(FE_INVALID),

    Prefix("ln", 1).Is(0),
    Prefix("ln", 2).Near(0.693147180559945309417232121458176568L),
    Prefix("ln", kInf).Is(kInf),
    Prefix("ln", 0).Rejects(2, kRightSide),
    Prefix("ln", -1).Rejects(2, kRightSide),
    Prefix("ln", -kInf).Rejects(2, kRightSide),
    Prefix("ln", kNaN).Rejects(2, kRightSide),

    Prefix("arccos", 1).Is(0),
    Prefix("arccos", 0).Near(kPi / 2),
    Prefix("arccos", -1).Near(kPi),
    Prefix("arccos", 1.0000000001L).Rejects(2, kRightSide, kNotBetween),
    Prefix("arccos", -1.5).Rejects(2, kRightSide, kNotBetween),
    Prefix("arccos", kNaN).Rejects(2, kRightSide, kNotBetween),
    Prefix("arcsin", 0).Is(0),
    Prefix("arcsin", 1).Near(kPi / 2),
    Prefix("arcsin", -1).Near(-kPi / 2),
    Prefix("arcsin", 0.5).Near(0.523598775598298873077107230546583814L),
    Prefix("arcsin", 2).Rejects(2, kRightSide, kNotBetween),
    Prefix("arcsin", -kInf).Rejects(2, kRightSide, kNotBetween),
    Prefix("arcsin", kNaN).Rejects(2, kRightSide, kNotBetween),
    Prefix("arctan", 0).Is(0),
    Prefix("arctan", 1).Near(kPi / 4),
    Prefix("arctan", kInf).Near(kPi / 2),

    // Hyperbolic functions: their limits up to 1e-16, accurate values beyond; they overflow only
    // where the value does, from about 11357.22 on.
    Prefix("sinh", 1e-17L).Is(0),
    Prefix("sinh", 1e-16L).Is(0),
    Prefix("sinh", 1).Near(1.17520119364380145688238185059560082L),
    Prefix("sinh", -1).Near(-1.17520119364380145688238185059560082L),
    Prefix("sinh", 1e-10L).Near(1.00000000000000000000166667e-10L),  // e^R - e^-R cancels here
    Prefix("sinh", 11357).Near(9.5807824671297128299283674e+4931L),
    Prefix("sinh", -11357).Near(-9.5807824671297128299283674e+4931L),
    Prefix("sinh", 11357.3L).Faults(FE_OVERFLOW),
    Prefix("sinh", -11357.3L).Faults(FE_OVERFLOW),
    Prefix("sinh", kInf).Faults(FE_INVALID),
    Prefix("cosh", 1e-17L).Is(1),
    Prefix("cosh", 1).Near(1.54308063481524377847790562075706168L),
    Prefix("cosh", -11357).Near(9.5807824671297128299283674e+4931L),
    Prefix("cosh", -11357.3L).Faults(FE_OVERFLOW),
    Prefix("tanh", 1e-17L).Is(0),
    Prefix("tanh", 1).Near(0.76159415595576488811945828260479359L),
    Prefix("tanh", 1e-10L).Near(9.9999999999999999996666667e-11L),
    Prefix("tanh", 12000).Is(1),
    Prefix("tanh", -12000).Is(-1),
    Prefix("tanh", kInf).Faults(FE_INVALID),

    // Integer division and remainder of the operands truncated to 64 bits.
    Infix("div", 7, 2).Is(3),
    Infix("div", -7, 2).Is(-3),
    Infix("div", 7.9L, -2.9L).Is(-3),
    Infix("div", 9223372036854775807.0L, 1).Is(9223372036854775807.0L),
    Infix("div", -kTwo63, 2).Is(-0x1p62L),
    Infix("div", -kTwo63, -1).Is(-kTwo63),
    Infix("div", kTwo63, 1).Faults(FE_INVALID),
    Infix("div", 1, -0x1p64L).Faults(FE_INVALID),
    Infix("div", kInf, 1).Faults(FE_INVALID),
    Infix("div", kNaN, 1).Faults(FE_INVALID),
    Infix("div", 5, 0.5).DividesIntegerByZero(),
    Infix("div", 0, 0).DividesIntegerByZero(),
    Infix("mod", -7, 2).Is(-1),
    Infix("mod", 7, -2).Is(1),
    Infix("mod", 7.9L, -2.9L).Is(1),
    Infix("mod", -kTwo63, 3).Is(-2),
    Infix("mod", -kTwo63, -1).Is(0),
    Infix("mod", kTwo63, 1).Faults(FE_INVALID),
    Infix("mod", 5, 0.5).DividesIntegerByZero(),

    Prefix("abs", -3.5).Is(3.5),
    Prefix("abs", -0.0L).Is(0),
    Prefix("abs", -kInf).Is(kInf),

    // floor and ceil are exact for every finite operand.
    Prefix("floor", 2.5).Is(2),
    Prefix("floor", -2.5).Is(-3),
    Prefix("floor", 3000000000).Is(3000000000),
    Prefix("floor", -3000000000.5L).Is(-3000000001),
    Prefix("floor", 0x1p62L + 0.5L).Is(0x1p62L),
    Prefix("floor", -kTwo63).Is(-kTwo63),
    Prefix("floor", 0x1p70L).Is(0x1p70L),
    Prefix("floor", -0x1p70L).Is(-0x1p70L),
    Prefix("floor", kMax).Is(kMax),
    Prefix("floor", kInf).Faults(FE_INVALID),
    Prefix("floor", -kInf).Faults(FE_INVALID),
    Prefix("ceil", 2.1L).Is(3),
    Prefix("ceil", -2.5).Is(-2),
    Prefix("ceil", 3000000000.5L).Is(3000000001),
    Prefix("ceil", 0x1p62L + 0.5L).Is(0x1p62L + 1),
    Prefix("ceil", 0x1p70L).Is(0x1p70L),
    Prefix("ceil", -0x1p70L).Is(-0x1p70L),
    Prefix("ceil", kInf).Faults(FE_INVALID),

    Prefix("exp", 0).Is(1),
    Prefix("exp", 1).Near(2.7182818284590452353602874713526625L),
    Prefix("exp", -1).Near(0.367879441171442321595523770161460867L),
    Prefix("exp", -12000).Is(0),  // underflow is no fault
    Prefix("exp", 11357).Faults(FE_OVERFLOW),
    Prefix("exp", kInf).Faults(FE_INVALID),
    Prefix("exp", -kInf).Faults(FE_INVALID),

    // The factorial, Gamma(L + 1): whole operands exact, poles rejected on the left.
    Postfix("!", 0).Is(1),
    Postfix("!", 1).Is(1),
    Postfix("!", 3).Is(6),
    Postfix("!", 20).Is(2432902008176640000.0L),
    Postfix("!", 0.5).Near(kSqrtPi / 2),
    Postfix("!", -0.5).Near(kSqrtPi),
    Postfix("!", -1.5).Near(-2 * kSqrtPi),
    Postfix("!", 1754).Near(1.9792618901050100553817943275326058e+4930L, kManyUlps),
    Postfix("!", -1).Rejects(2, kLeftSide),
    Postfix("!", -3).Rejects(2, kLeftSide),
    Postfix("!", -0x1p70L).Rejects(2, kLeftSide),
    Postfix("!", kNaN).Rejects(2, kLeftSide),
    Postfix("!", 1755).Faults(FE_OVERFLOW),
    Postfix("!", 1e10L).Faults(FE_OVERFLOW),
    Postfix("!", kInf).Faults(FE_INVALID),
};

// Shows a value twice, because a failure may hinge on the last bit: 21 significant digits tell any
// two values with a 64-bit significand apart, and the hexadecimal form shows the bits directly.
std::string Text(extended Value) {
  char Buffer[64];
  std::snprintf(Buffer, sizeof Buffer, "%.21Lg (%La)", Value, Value);
  return Buffer;
}

// GoogleTest finds this function by its name and argument type and uses it to describe the row of
// a failed case; without it the struct would be printed as raw bytes.
void PrintTo(const TCase& Case, std::ostream* Out) {
  *Out << '"' << Case.Name << "\" present " << int{Case.Present} << ", left " << Text(Case.Left)
       << ", right " << Text(Case.Right);
}

// The ten bytes that carry an extended value; the rest of a long double is padding.
bool SameBits(extended A, extended B) { return std::memcmp(&A, &B, 10) == 0; }

// The fault the evaluator reports for the flags a call left behind.
std::string FaultOf(int Flags) {
  // MessageOf returns null when no flag counts as a fault, and a std::string must not be built
  // from null. The substitute text also lets the tests compare "no fault" like any other message.
  const char* Message = faults::MessageOf(Flags);
  return Message ? Message : "no fault";
}

// GoogleTest builds a new fixture for each row, so no engine is shared between cases. The
// floating-point flags belong to the thread and outlive the fixture, which is why they are cleared
// on both sides of a test.
class StandardOperatorTest : public testing::TestWithParam<TCase> {
 protected:
  // Runs after the constructor, so flags raised while the engine member was being built are gone
  // as well.
  void SetUp() override { std::feclearexcept(FE_ALL_EXCEPT); }
  void TearDown() override { std::feclearexcept(FE_ALL_EXCEPT); }

  // Turns a negative index into null instead of passing it on to Operator, so an unregistered name
  // shows up as a failed assertion in the test.
  TNorvexFunc Callback(const char* Name) const {
    const std::int32_t Index = FEngine.IndexOfOperator(Name);
    return Index < 0 ? nullptr : FEngine.Operator(Index).Func;
  }

  // Nothing is registered on it here, so the operators named in the table must be there as soon as
  // it is constructed.
  TNorvex FEngine;
};

TEST_P(StandardOperatorTest, ChecksAndComputesItsOperands) {
  const TCase& Case = GetParam();
  const TNorvexFunc Func = Callback(Case.Name);
  // Must stop the case, not just record a failure, because the next step calls through this
  // pointer.
  ASSERT_NE(Func, nullptr);
  // A callback that succeeds must leave these three outputs untouched; the later checks for code
  // 0, no side and an empty message depend on these starting values.
  std::uint8_t Code = 0;
  std::string Msg;
  TNorvexSides Side = kNoSide;

  // Handled before the ordinary call because the callback does not return here. The row "div" 5 by
  // 0.5 gets this far although its divisor is not 0: truncation turns 0.5 into 0.
  if (Case.Outcome == TOutcome::IntegerDivisionByZero) {
    try {
      Func(Case.Present, Code, Msg, Case.Left, Case.Right, Side);
      // Reached when the callback returns normally; without this line a missing exception would
      // let the case pass.
      ADD_FAILURE() << "no exception";
    } catch (const std::exception& Error) {
      // The handler takes any standard exception, so it is this text that identifies the right
      // one.
      EXPECT_STREQ(Error.what(), "Division durch Null");
    }
    // The exception must be the sole report: a fault flag left behind would be a second one for
    // the same call.
    EXPECT_EQ(FaultOf(std::fetestexcept(faults::kFaultFlags)), "no fault");
    return;
  }

  const extended Result = Func(Case.Present, Code, Msg, Case.Left, Case.Right, Side);
  // Saved before any other arithmetic, since the comparisons further down subtract and multiply
  // extended values and could set flags of their own.
  const int Faults = std::fetestexcept(faults::kFaultFlags);
  // The returned number is ignored for a rejected call; code, side and message together are the
  // result.
  if (Case.Outcome == TOutcome::Rejected) {
    EXPECT_EQ(Code, Case.Code);
    EXPECT_EQ(Side, Case.Side);
    EXPECT_EQ(Msg, Case.Message);
    // An ordered comparison with a NaN raises the invalid flag by itself.
    if (!std::isnan(Case.Left) && !std::isnan(Case.Right)) {
      EXPECT_EQ(FaultOf(Faults), "no fault") << "a rejecting callback computes nothing";
    }
    return;
  }

  EXPECT_EQ(Code, 0);
  EXPECT_EQ(Side, kNoSide);
  EXPECT_EQ(Msg, "");
  if (Case.Outcome == TOutcome::Fault) {
    // Two checks are needed. The first proves that the expected flag is set, the second that no
    // other flag takes over the message: with FE_INVALID expected, FE_OVERFLOW and FE_INVALID
    // together pass the first check but fail the second, because overflow names the message.
    EXPECT_NE(Faults & Case.Flag, 0);
    EXPECT_EQ(FaultOf(Faults), FaultOf(Case.Flag));
    return;
  }
  EXPECT_EQ(FaultOf(Faults), "no fault");
  if (Case.Outcome == TOutcome::Exact) {
    // Equality with == would accept -0 for 0; comparing the bits does not.
    EXPECT_TRUE(SameBits(Result, Case.Value))
        << "result " << Text(Result) << ", expected " << Text(Case.Value);
  } else {
    // An absolute difference is held against a bound scaled by the expected value. An infinite or
    // NaN result fails too, since neither gives a difference that is less than or equal to a
    // finite bound.
    EXPECT_LE(std::fabs(Result - Case.Value), Case.Tolerance * std::fabs(Case.Value))
        << "result " << Text(Result) << ", expected " << Text(Case.Value);
  }
}

// Turns each row into a test of its own, numbered by its position in the table, so inserting a row
// shifts the numbers of those after it.
INSTANTIATE_TEST_SUITE_P(EveryEntry, StandardOperatorTest, testing::ValuesIn(kCases));

// Flags accumulate and keep no record of their order, so MessageOf has to infer the first fault
// from the combination. For example, kMax * 2 overflows to infinity, and subtracting infinity from
// that adds FE_INVALID to the FE_OVERFLOW already set.
TEST(StandardOperators, TheFaultThatCameFirstNamesTheMessage) {
  EXPECT_EQ(faults::MessageOf(0), nullptr);
  EXPECT_EQ(faults::MessageOf(FE_UNDERFLOW | FE_INEXACT), nullptr);
  // The texts are compared byte by byte, so the umlauts must be encoded here in the same way as in
  // the messages themselves.
  EXPECT_STREQ(faults::MessageOf(FE_INVALID), "Ungültige Gleitkommaoperation");
  EXPECT_STREQ(faults::MessageOf(FE_DIVBYZERO), "Gleitkommadivision durch Null");
  EXPECT_STREQ(faults::MessageOf(FE_OVERFLOW | FE_INEXACT), "Gleitkommaüberlauf");
  // The infinity of an overflow or a division by zero can go on to an invalid operation.
  EXPECT_STREQ(faults::MessageOf(FE_OVERFLOW | FE_INVALID), "Gleitkommaüberlauf");
  // Same rule for the other source of infinities: 1 / 0 sets FE_DIVBYZERO, and multiplying the
  // resulting infinity by 0 adds FE_INVALID.
  EXPECT_STREQ(faults::MessageOf(FE_DIVBYZERO | FE_INVALID), "Gleitkommadivision durch Null");
  EXPECT_STREQ(faults::EIntegerDivisionByZero().what(), "Division durch Null");
}

// The evaluator computes floor and ceil itself from the processor's rounding to a whole number,
// which follows the rounding mode an application may have set; the result must not.
TEST(StandardOperators, FloorAndCeilAreTheCLibrarysInEveryRoundingMode) {
  // Values where rounding is delicate: the smallest subnormal and the smallest normal number, the
  // last value below 1, and ties such as 0.5 and 2.5. At 2^62 neighbours are 0.5 apart, so 2^63 -
  // 0.5 is the largest value that still has a fraction; from 2^63 on each value is whole and must
  // come back unchanged.
  const extended Values[] = {0,
                             0x1p-16445L,
                             0x1p-16382L,
                             0.3L,
                             0.5L,
                             0.7L,
                             1 - 0x1p-64L,
                             1,
                             1.5L,
                             2.5L,
                             3.7L,
                             0x1p62L + 0.5L,
                             0x1p63L - 0.5L,
                             0x1p63L,
                             0x1p64L + 2048,
                             kMax};
  TNorvex Engine;
  Engine.AddStandardOperators();
  // Both terms are parsed once and kept. Just this constant changes between evaluations, so the
  // test depends on a tree using the current value of x and not the one it had while parsing.
  Engine.AddConstant("x", 0);
  TNorvexNode* Floor = Engine.Parse("floor x");
  TNorvexNode* Ceil = Engine.Parse("ceil x");
  for (const int Mode : {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO}) {
    for (const extended Magnitude : Values) {
      // The negated values also bring in -0, and the bit comparison then checks the sign of zero
      // results: the floor of -0 is -0, and so is the ceiling of -0.3.
      for (const extended X : {Magnitude, -Magnitude}) {
        SCOPED_TRACE(testing::Message() << "mode " << Mode << ", x " << Text(X));
        Engine.SetConstant("x", X);
        // Comes after SetConstant, so that just the two evaluations run under the changed mode. If
        // the mode could not be set, the checks would silently repeat the previous one, hence the
        // assertion.
        ASSERT_EQ(std::fesetround(Mode), 0);
        const extended Floored = Engine.Evaluate(Floor), Ceiled = Engine.Evaluate(Ceil);
        // Restored before the expectations, so that the reference calls to std::floor and
        // std::ceil and any printing of values run in the default mode.
        std::fesetround(FE_TONEAREST);
        EXPECT_TRUE(SameBits(Floored, std::floor(X))) << "floor " << Text(Floored);
        EXPECT_TRUE(SameBits(Ceiled, std::ceil(X))) << "ceil " << Text(Ceiled);
      }
    }
  }
  // The caller owns parsed trees and hands them back through the engine, so this has to happen
  // while the engine still exists.
  Engine.FreeTree(Floor);
  Engine.FreeTree(Ceil);
}

// Near pi the sine equals the remaining distance to pi, so the result exposes how far the engine's
// constant is from the true value. Extended values there are 2^-62 apart, about 2.17e-19. The
// neighbour just below pi falls short by about 1.67e-19, which lies within the bounds; the one
// just above would give a negative sine of about -5.0e-20.
TEST(StandardOperators, SineOfPiIsTheTinyGapBelowPi) {
  TNorvex Engine;
  // Read from the registry and not taken from kPi, because a difference in the last bit decides
  // the sign of the result.
  const extended Pi = Engine.Constant(Engine.IndexOfConstant("pi")).Value;
  std::uint8_t Code = 0;
  std::string Msg;
  TNorvexSides Side = kNoSide;
  const extended Sine =
      Engine.Operator(Engine.IndexOfOperator("sin")).Func(kRightSide, Code, Msg, 0, Pi, Side);
  // The lower bound also rules out an exact 0, which a sine that treated this operand as pi itself
  // would return.
  EXPECT_GT(Sine, 1e-19L);
  EXPECT_LT(Sine, 1e-18L);
}

}  // namespace
}  // namespace norvex
