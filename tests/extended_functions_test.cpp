// The extended functions, the angle conversions and the random generator, first through the
// registry (one callback call per case), then as whole terms through Parse and Evaluate.
#include <gtest/gtest.h>

#include <cctype>
#include <cfenv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <limits>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "faults.h"
#include "norvex.h"
#include "support/term_outcome.h"

namespace norvex {
namespace {

using faults::kFaultFlags;

constexpr extended kInf = std::numeric_limits<extended>::infinity();
constexpr extended kNaN = std::numeric_limits<extended>::quiet_NaN();
// fetestexcept returns 0 when none of the flags it was asked about is raised, so this value in a
// Flags field means the call ran without a fault.
constexpr int kNoFault = 0;

// Reference values, computed to 25 digits outside this code.
constexpr extended kPi = 3.141592653589793238462643L;
constexpr extended kHalfPi = 1.570796326794896619231322L;
constexpr extended kQuarterPi = 0.7853981633974483096156608L;

// The significand and the sign-and-biased-exponent word of an extended value, as stored.
struct TBits {
  // The 80-bit format stores its leading one explicitly, so a normal number has the top bit of
  // this word set. The word divided by 2^63 is the factor between 1 and 2 that the exponent
  // scales.
  std::uint64_t Significand;
  // The top bit is the sign and the lower 15 bits are the exponent plus 0x3FFF. 0x4001 therefore
  // scales by 2^2, and 0x3FF9 by 2^-6.
  std::uint16_t SignAndExponent;
  // Comparing the stored words tells 0 from -0, which == on the values would not.
  bool operator==(const TBits&) const = default;
};

// Copies the ten bytes that carry the number, the significand first and the sign and exponent at
// offset 8. The rest of the variable's storage is padding with no defined content, so a memcmp
// over the whole object could differ for equal values.
TBits BitsOf(extended Value) {
  TBits Bits{};
  std::memcpy(&Bits.Significand, &Value, sizeof Bits.Significand);
  std::memcpy(&Bits.SignAndExponent, reinterpret_cast<const char*>(&Value) + 8,
              sizeof Bits.SignAndExponent);
  return Bits;
}

// The inverse of BitsOf, with the same byte layout. It lets a test name a constant by its exact
// bits, with no rounding of a decimal literal in between.
extended ValueOfBits(TBits Bits) {
  extended Value = 0;
  std::memcpy(&Value, &Bits.Significand, sizeof Bits.Significand);
  std::memcpy(reinterpret_cast<char*>(&Value) + 8, &Bits.SignAndExponent,
              sizeof Bits.SignAndExponent);
  return Value;
}

// Lets a failed comparison print both patterns in hexadecimal. The stream is set back to decimal
// at the end, since the same message may go on to print ordinary numbers.
std::ostream& operator<<(std::ostream& Out, const TBits& Bits) {
  return Out << std::hex << std::uppercase << Bits.Significand << " " << Bits.SignAndExponent
             << std::dec;
}

// Zero and infinities must match exactly; any other value to within a relative tolerance.
bool Close(extended Got, extended Want, extended Relative) {
  // The relative test cannot serve these values: for 0 the tolerance shrinks to 0, and the
  // difference of two equal infinities is a NaN, which compares false. The == here accepts -0 for
  // 0; a case that cares about the sign of zero must use Exactly.
  if (Want == 0 || std::isinf(Want)) return Got == Want;
  // A NaN in Got makes the comparison false, and so does an infinite Got against a finite Want, so
  // neither can pass as close.
  return std::fabs(Got - Want) <= Relative * std::fabs(Want);
}

// What one callback call must come out as.
struct TExpected {
  // Kind selects which of the other fields ExpectOutcome reads: Value and Relative for Value, the
  // bits of Value for Exact, Code, Side and Msg for Rejected, and Flags for Fault. The functions
  // below fill the fields by position, so their order must not change without them.
  enum class TKind { Value, Exact, Rejected, Fault } Kind;
  extended Value = 0;
  extended Relative = 0;
  std::uint8_t Code = 0;
  TNorvexSides Side = kNoSide;
  const char* Msg = "";
  int Flags = kNoFault;
};

// The default tolerance is loose for this type: neighbouring values near 1 lie 2^-63 apart, about
// 1.1e-19, so 1e-15 admits an error of some nine thousand such steps. Use Accurate where
// cancellation must be caught.
TExpected Near(extended Value, extended Relative = 1e-15L) {
  return {TExpected::TKind::Value, Value, Relative};
}
// Accurate to the last few bits.
TExpected Accurate(extended Value) { return Near(Value, 0x1p-60L); }
// Compared bit by bit, so this is for results that must come out without any rounding difference,
// for infinities, and for zeros whose sign matters, as in csch of -12000, which must give -0.
TExpected Exactly(extended Value) { return {TExpected::TKind::Exact, Value}; }
// For a callback that refuses its operands through its output parameters. Side is the operand it
// blames; a missing operand blames neither and expects kNoSide.
TExpected Rejected(std::uint8_t Code, TNorvexSides Side, const char* Msg) {
  return {TExpected::TKind::Rejected, 0, 0, Code, Side, Msg};
}
// For a callback that reports nothing itself: its Code must stay 0, and the fault shows only in
// the floating-point flags its arithmetic raised.
TExpected Faults(int Flags) { return {TExpected::TKind::Fault, 0, 0, 0, kNoSide, "", Flags}; }

const TExpected kMissingRight = Rejected(3, kNoSide, "right argument is missing");
const TExpected kMissingEither = Rejected(3, kNoSide, "left or right argument is missing");
const TExpected kInvalid = Faults(FE_INVALID);
const TExpected kDivisionByZero = Faults(FE_DIVBYZERO);
const TExpected kOverflow = Faults(FE_OVERFLOW);

// Holds everything a callback can give back: its return value, its three output parameters, and
// the fault flags that were set when it returned.
struct TCallResult {
  extended Value;
  std::uint8_t Code;
  std::string Msg;
  TNorvexSides Side;
  int Flags;
};

// Gives each test its own engine with both groups of functions registered. Registering the
// extended functions also reseeds the random generator, so a test that needs known draws must set
// the seed in its own body, after this constructor has run.
class ExtendedFunctionsTest : public ::testing::Test {
 protected:
  ExtendedFunctionsTest() {
    Engine.AddExtendedFunctions();
    Engine.AddAngleConversions();
  }
  // The flags belong to the thread, not to the engine, so what a test's own arithmetic or NaN
  // comparisons raised would otherwise last into the next test.
  ~ExtendedFunctionsTest() override { std::feclearexcept(FE_ALL_EXCEPT); }

  // Calls the registered callback as the evaluator does, with fresh outputs and clean flags.
  TCallResult Call(const char* Name, TNorvexSides Present, extended Left, extended Right) {
    const std::int32_t Index = Engine.IndexOfOperator(Name);
    EXPECT_GE(Index, 0) << Name;
    // An ASSERT cannot be used in a function that returns a value, so the unknown name is recorded
    // as a failure above and the call is skipped here, before the negative index could reach
    // Operator.
    if (Index < 0) return {0, 0, "", kNoSide, 0};
    TCallResult Result{0, 0, "", kNoSide, 0};
    // Cleared as the last step before the call, so that nothing earlier counts as the callback's
    // fault. One such source is the caller's trace label, where narrowing 1e4000 to double raises
    // overflow.
    std::feclearexcept(FE_ALL_EXCEPT);
    Result.Value =
        Engine.Operator(Index).Func(Present, Result.Code, Result.Msg, Left, Right, Result.Side);
    // Read before any other arithmetic can run. The second clearing keeps an expected fault from
    // leaking into the caller's own checks.
    Result.Flags = std::fetestexcept(kFaultFlags);
    std::feclearexcept(FE_ALL_EXCEPT);
    return Result;
  }

  TNorvex Engine;
};

// Checks one call against the fields that its expected kind makes meaningful. The value of a
// rejected or faulting call is left unchecked, because nothing may rely on it.
void ExpectOutcome(const TCallResult& Got, const TExpected& Want) {
  switch (Want.Kind) {
    case TExpected::TKind::Rejected:
      EXPECT_EQ(Got.Code, Want.Code);
      EXPECT_EQ(Got.Side, Want.Side);
      EXPECT_EQ(Got.Msg, Want.Msg);
      EXPECT_EQ(Got.Flags, kNoFault) << "a rejected call computes nothing";
      return;
    case TExpected::TKind::Fault:
      EXPECT_EQ(Got.Code, 0);
      // Equality, not a test for one bit: a second flag fails the case as well. For nsqrt with L =
      // 2^-16440 the reciprocal 2^16440 exceeds the range, which ends just below 2^16384, and that
      // must show as overflow alone.
      EXPECT_EQ(Got.Flags, Want.Flags) << "exactly the first fault, and only it";
      return;
    case TExpected::TKind::Exact:
      EXPECT_EQ(Got.Code, 0) << Got.Msg;
      EXPECT_EQ(Got.Flags, kNoFault);
      EXPECT_EQ(BitsOf(Got.Value), BitsOf(Want.Value)) << static_cast<double>(Got.Value);
      return;
    case TExpected::TKind::Value:
      EXPECT_EQ(Got.Code, 0) << Got.Msg;
      EXPECT_EQ(Got.Flags, kNoFault);
      // The message prints 21 significant digits, the number needed to tell any two values with a
      // 64-bit significand apart.
      EXPECT_TRUE(Close(Got.Value, Want.Value, Want.Relative))
          << std::setprecision(21) << Got.Value << " instead of " << Want.Value;
      return;
  }
}

// One row serves two tests: the registration test compares name, priority, operand sides and
// position, and the operand test takes the expected message from it. A new row is therefore
// covered by both.
struct TRegistration {
  const char* Name;
  std::int8_t Priority;
  TNorvexSides Args;
  const char* MissingMessage;  // nullptr: no operand check
};

constexpr char kRight[] = "right argument is missing";
constexpr char kEither[] = "left or right argument is missing";

constexpr TRegistration kExtendedFunctions[] = {
    {"max", 3, kBothSides, kEither},    {"min", 3, kBothSides, kEither},
    {"arccosh", 4, kRightSide, kRight}, {"arccot", 4, kRightSide, kRight},
    {"arccoth", 4, kRightSide, kRight}, {"arccsc", 4, kRightSide, kRight},
    {"arccsch", 4, kRightSide, kRight}, {"arcsec", 4, kRightSide, kRight},
    {"arcsech", 4, kRightSide, kRight}, {"arcsinh", 4, kRightSide, kRight},
    {"arctanh", 4, kRightSide, kRight}, {"arctan2", 3, kBothSides, kEither},
    {"cot", 4, kRightSide, kRight},     {"cotan", 4, kRightSide, kRight},
    {"coth", 4, kRightSide, kRight},    {"csc", 4, kRightSide, kRight},
    {"csch", 4, kRightSide, kRight},    {"hypot", 3, kBothSides, kEither},
    {"sec", 4, kRightSide, kRight},     {"sech", 4, kRightSide, kRight},
    {"random", 6, kNoSide, nullptr},    {"nsqrt", 3, kBothSides, kEither},
};

// The names are spelled in mixed case on purpose: the registry must store them in lower case and
// still find them under this spelling.
constexpr TRegistration kAngleConversions[] = {
    {"DegToRad", 4, kRightSide, kRight},    {"DegToCycle", 4, kRightSide, kRight},
    {"DegToGrad", 4, kRightSide, kRight},   {"RadToDeg", 4, kRightSide, kRight},
    {"RadToCycle", 4, kRightSide, kRight},  {"RadToGrad", 4, kRightSide, kRight},
    {"GradToCycle", 4, kRightSide, kRight}, {"GradToRad", 4, kRightSide, kRight},
    {"GradToDeg", 4, kRightSide, kRight},
};

// The cast to unsigned char is needed because tolower is undefined for negative arguments other
// than EOF, and a plain char may be negative.
std::string LowerCased(std::string Name) {
  for (char& C : Name) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  return Name;
}

// First is the operator count before the registration under test. The rows of Expected must fill
// the registry from that index up to its very end, with nothing after them.
void ExpectAppended(const TNorvex& Engine, std::int32_t First,
                    std::span<const TRegistration> Expected) {
  // Asserted, not merely expected: with fewer operators than rows, the loop would ask for indices
  // past the end of the registry. The assertion leaves only this helper, so the calling test goes
  // on.
  ASSERT_EQ(Engine.OperatorCount(), First + static_cast<std::int32_t>(Expected.size()));
  for (std::size_t I = 0; I < Expected.size(); ++I) {
    SCOPED_TRACE(Expected[I].Name);
    const TNorvexOperator& Op = Engine.Operator(First + static_cast<std::int32_t>(I));
    EXPECT_EQ(Op.Name, LowerCased(Expected[I].Name));
    EXPECT_EQ(Op.Priority, Expected[I].Priority);
    EXPECT_EQ(Op.Args, Expected[I].Args);
    // A lookup returns the first entry of a name, so finding this very index also shows that no
    // earlier operator already uses it.
    EXPECT_EQ(Engine.IndexOfOperator(Expected[I].Name), First + static_cast<std::int32_t>(I));
  }
}

TEST(ExtendedFunctionsRegistration, AppendsTheEntriesInOrderWithLowerCasedNames) {
  TNorvex Engine;
  // Taken from a fresh engine instead of written as a number, so adding a standard operator does
  // not break this test.
  const std::int32_t Standard = Engine.OperatorCount();
  Engine.AddExtendedFunctions();
  ExpectAppended(Engine, Standard, kExtendedFunctions);
  Engine.AddAngleConversions();
  ExpectAppended(Engine, Standard + static_cast<std::int32_t>(std::size(kExtendedFunctions)),
                 kAngleConversions);
  EXPECT_EQ(Engine.IndexOfOperator("DEGTORAD"), Engine.IndexOfOperator("degtorad"));
}

TEST(ExtendedFunctionsRegistration, ASecondCallAppendsEntriesThatLookupsNeverReach) {
  TNorvex Engine;
  Engine.AddExtendedFunctions();
  const std::int32_t First = Engine.IndexOfOperator("max");
  const std::int32_t Count = Engine.OperatorCount();
  Engine.AddExtendedFunctions();
  // With 22 rows in the table the count must grow by 22 again: the duplicates are appended,
  // neither merged with nor put in place of the first entries.
  EXPECT_EQ(Engine.OperatorCount(),
            Count + static_cast<std::int32_t>(std::size(kExtendedFunctions)));
  EXPECT_EQ(Engine.IndexOfOperator("max"), First);
}

TEST_F(ExtendedFunctionsTest, EveryEntryFailsItsOperandCheckOnlyWithoutOperands) {
  std::vector<TRegistration> All(std::begin(kExtendedFunctions), std::end(kExtendedFunctions));
  All.insert(All.end(), std::begin(kAngleConversions), std::end(kAngleConversions));
  for (const TRegistration& Entry : All) {
    SCOPED_TRACE(Entry.Name);
    const TCallResult Nothing = Call(Entry.Name, kNoSide, 0, 0);
    // "random" takes no operands and so has nothing to check. Its value changes from draw to draw,
    // so only the absence of an error code is tested.
    if (Entry.MissingMessage == nullptr) {
      EXPECT_EQ(Nothing.Code, 0);
      continue;
    }
    ExpectOutcome(Nothing, Rejected(3, kNoSide, Entry.MissingMessage));
    // Any one operand passes the check, even the one a function does not read.
    EXPECT_NE(Call(Entry.Name, kLeftSide, 2, 0).Code, 3);
    // Only code 3 is ruled out, since 2 or 0 may still be a bad operand for a function: arctanh
    // rejects 2 with code 2, and cotan does the same with the 0 that stands for its missing right
    // operand.
    EXPECT_NE(Call(Entry.Name, kRightSide, 0, 2).Code, 3);
  }
}

struct TCallCase {
  const char* Name;
  // Tells the callback which operands the term really had. The value of an absent one is passed as
  // 0, so this is the only way to tell "max 3" from "0 max 3".
  TNorvexSides Present;
  extended Left;
  extended Right;
  TExpected Expected;
};

// Many rows sit on both sides of a limit. 2/e^11000 is about 1.15e-4777 and still representable,
// so sech of -11000 must give it, while for 12000 the result is below the smallest number and must
// be exactly 0. DegToGrad of 1.18e4932 first shrinks to about 2.06e4930 radians and then grows by
// 63.7 to 1.31e4932, beyond the largest value of about 1.19e4932, hence the overflow. Rows with
// kInf as expected value are results without a fault.
const TCallCase kCallCases[] = {
    // An absent operand takes part as 0.
    {"max", kBothSides, 2, -5, Exactly(2)},
    {"max", kLeftSide, -2, 0, Exactly(0)},
    {"max", kRightSide, 0, 3, Exactly(3)},
    {"max", kBothSides, -7, kInf, Exactly(kInf)},
    {"min", kBothSides, 2, -5, Exactly(-5)},
    {"min", kLeftSide, -2, 0, Exactly(-2)},
    {"min", kRightSide, 0, 3, Exactly(0)},

    {"arccosh", kRightSide, 0, 1, Exactly(0)},
    {"arccosh", kRightSide, 0, 2, Near(1.316957896924816708625046L)},
    {"arccosh", kRightSide, 0, 1e4000L, Near(9211.033519156742681381383L)},
    {"arccosh", kRightSide, 0, 1e4932L, Near(11357.042825827193258886151L)},
    {"arccosh", kRightSide, 0, 0,
     Rejected(2, kRightSide, "right argument must be greater than or equal to 1")},
    {"arccosh", kRightSide, 0, -kInf,
     Rejected(2, kRightSide, "right argument must be greater than or equal to 1")},
    {"arccosh", kRightSide, 0, kNaN,
     Rejected(2, kRightSide, "right argument must be greater than or equal to 1")},

    {"arccot", kRightSide, 0, 0, Exactly(ValueOfBits({0xC90FDAA22168C235, 0x3FFF}))},
    {"arccot", kRightSide, 0, -1e-17L, Exactly(ValueOfBits({0xC90FDAA22168C235, 0x3FFF}))},
    {"arccot", kRightSide, 0, -1, Near(-kQuarterPi)},
    {"arccot", kRightSide, 0, 2, Near(0.4636476090008061162142562L)},

    {"arccoth", kRightSide, 0, 1, Exactly(kInf)},
    {"arccoth", kRightSide, 0, 1.00000000000000001L, Exactly(kInf)},
    {"arccoth", kRightSide, 0, -1, Exactly(-kInf)},
    {"arccoth", kRightSide, 0, 2, Near(0.5493061443340548456976226L)},
    {"arccoth", kRightSide, 0, -2, Near(-0.5493061443340548456976226L)},
    {"arccoth", kRightSide, 0, 0.5L, kInvalid},
    {"arccoth", kRightSide, 0, 0, kInvalid},

    {"arccsc", kRightSide, 0, 0, Exactly(kInf)},
    {"arccsc", kRightSide, 0, 1, Near(kHalfPi)},
    {"arccsc", kRightSide, 0, -2, Near(-0.5235987755982988730771072L)},
    {"arccsc", kRightSide, 0, kInf, Exactly(0)},
    {"arccsc", kRightSide, 0, 0.5L, kInvalid},

    {"arccsch", kRightSide, 0, 1, Near(0.8813735870195430252326093L)},
    {"arccsch", kRightSide, 0, 2, Near(0.4812118250596034474977589L)},
    {"arccsch", kRightSide, 0, -1, Near(-0.8813735870195430252326093L)},
    {"arccsch", kRightSide, 0, 0, kDivisionByZero},
    {"arccsch", kRightSide, 0, -0.0L, kDivisionByZero},
    {"arccsch", kRightSide, 0, 0x1p-16400L, Near(11368.306908363663019752024L)},  // 1/R is not

    {"arcsec", kRightSide, 0, 0, Exactly(kInf)},
    {"arcsec", kRightSide, 0, 1, Exactly(0)},
    {"arcsec", kRightSide, 0, -1, Near(kPi)},
    {"arcsec", kRightSide, 0, 2, Near(1.047197551196597746154214L)},
    {"arcsec", kRightSide, 0, 0.5L, kInvalid},

    {"arcsech", kRightSide, 0, 0, Exactly(kInf)},
    {"arcsech", kRightSide, 0, 1, Exactly(0)},
    {"arcsech", kRightSide, 0, 0.5L, Near(1.316957896924816708625046L)},
    {"arcsech", kRightSide, 0, 2, kInvalid},
    {"arcsech", kRightSide, 0, -0.5L, kInvalid},

    // Odd and accurate: ln(R + sqrt(R^2 + 1)) loses digits here and faults at -1e10.
    {"arcsinh", kRightSide, 0, 1, Accurate(0.8813735870195430252326093L)},
    {"arcsinh", kRightSide, 0, -10000000, Accurate(-16.81124283151826759754317L)},
    {"arcsinh", kRightSide, 0, -1e10L, Accurate(-23.71899811050040214959965L)},
    {"arcsinh", kRightSide, 0, -1e-10L, Accurate(-9.999999999999999999983333e-11L)},
    {"arcsinh", kRightSide, 0, -1e2000L, Accurate(-4605.8633331686513133454L)},
    {"arcsinh", kRightSide, 0, 0, Exactly(0)},

    {"arctanh", kRightSide, 0, 1, Exactly(kInf)},
    {"arctanh", kRightSide, 0, -1, Exactly(-kInf)},
    {"arctanh", kRightSide, 0, 0.5L, Near(0.5493061443340548456976226L)},
    {"arctanh", kRightSide, 0, 0, Exactly(0)},
    {"arctanh", kRightSide, 0, 2,
     Rejected(2, kRightSide, "right argument must be between -1 and 1")},
    {"arctanh", kRightSide, 0, -1.5L,
     Rejected(2, kRightSide, "right argument must be between -1 and 1")},
    {"arctanh", kRightSide, 0, kNaN,
     Rejected(2, kRightSide, "right argument must be between -1 and 1")},

    // The angle of the point (R, L).
    {"arctan2", kBothSides, 1, 1, Near(kQuarterPi)},
    {"arctan2", kBothSides, 1, -1, Near(2.356194490192344928846983L)},
    {"arctan2", kBothSides, -1, -1, Near(-2.356194490192344928846983L)},
    {"arctan2", kBothSides, 0, -1, Near(kPi)},
    {"arctan2", kBothSides, 1, 0, Rejected(2, kRightSide, "right argument mustn't be 0")},
    {"arctan2", kBothSides, 1, kNaN, Rejected(2, kRightSide, "right argument mustn't be 0")},

    {"cot", kRightSide, 0, 1, Near(0.64209261593433070300642L)},
    {"cot", kRightSide, 0, 0, kDivisionByZero},
    {"cot", kRightSide, 0, 0x1p63L, kInvalid},
    {"cot", kRightSide, 0, -0x1p63L, kInvalid},
    {"cot", kRightSide, 0, kInf, kInvalid},
    {"cotan", kRightSide, 0, 1, Near(0.64209261593433070300642L)},
    {"cotan", kRightSide, 0, 0, Rejected(2, kRightSide, "right argument mustn't be 0")},
    {"cotan", kRightSide, 0, 0x1p63L, kInvalid},

    {"coth", kRightSide, 0, 1, Near(1.313035285499331303636161L)},
    {"coth", kRightSide, 0, -1, Near(-1.313035285499331303636161L)},
    {"coth", kRightSide, 0, 0, kDivisionByZero},
    {"coth", kRightSide, 0, 1e-17L, kDivisionByZero},
    {"coth", kRightSide, 0, 12000, Exactly(1)},
    {"coth", kRightSide, 0, -12000, Exactly(-1)},

    {"csc", kRightSide, 0, 1, Near(1.188395105778121216261599L)},
    {"csc", kRightSide, 0, -0.5L, Near(-2.085829642933488185772502L)},
    {"csc", kRightSide, 0, 0, kDivisionByZero},
    {"csch", kRightSide, 0, 1, Near(0.8509181282393215451338428L)},
    {"csch", kRightSide, 0, 0, kDivisionByZero},
    {"csch", kRightSide, 0, -1e-17L, kDivisionByZero},
    {"csch", kRightSide, 0, 12000, Exactly(0)},
    {"csch", kRightSide, 0, -12000, Exactly(-0.0L)},
    {"csch", kRightSide, 0, kInf, kInvalid},

    {"hypot", kBothSides, 3, 4, Exactly(5)},
    {"hypot", kBothSides, -12, -5, Near(13)},
    {"hypot", kRightSide, 0, -4, Exactly(4)},
    {"hypot", kLeftSide, -4, 0, Exactly(4)},
    {"hypot", kBothSides, 0, 0, Exactly(0)},
    {"hypot", kBothSides, 1e4000L, 1e4000L, Near(1.414213562373095048801689e4000L)},
    {"hypot", kBothSides, 1e4932L, 1e4932L, kOverflow},

    {"sec", kRightSide, 0, 0, Exactly(1)},
    {"sec", kRightSide, 0, -1, Near(1.850815717680925617911753L)},
    {"sech", kRightSide, 0, 0, Exactly(1)},
    {"sech", kRightSide, 0, 1, Near(0.6480542736638853995749774L)},
    {"sech", kRightSide, 0, 12000, Exactly(0)},
    {"sech", kRightSide, 0, -11000, Near(1.1527338858336367392546e-4777L)},
    {"sech", kRightSide, 0, kInf, kInvalid},

    // The L-th root of R; the right operand is checked first.
    {"nsqrt", kBothSides, 2, 9, Near(3)},
    {"nsqrt", kBothSides, 3, 27, Near(3)},
    {"nsqrt", kBothSides, 1, 5, Exactly(5)},
    {"nsqrt", kBothSides, 0.5L, 3, Exactly(9)},
    {"nsqrt", kLeftSide, 2, 0, Exactly(0)},
    {"nsqrt", kBothSides, 2, -4,
     Rejected(2, kRightSide, "right argument must be greater than or equal 0")},
    {"nsqrt", kBothSides, -2, -4,
     Rejected(2, kRightSide, "right argument must be greater than or equal 0")},
    {"nsqrt", kBothSides, -2, 4,
     Rejected(2, kLeftSide, "left argument must be greater than or equal 0")},
    {"nsqrt", kBothSides, kNaN, 4,
     Rejected(2, kLeftSide, "left argument must be greater than or equal 0")},
    {"nsqrt", kBothSides, 0, 4, kDivisionByZero},
    {"nsqrt", kBothSides, -0.0L, 4, kDivisionByZero},
    {"nsqrt", kRightSide, 0, 4, kDivisionByZero},
    {"nsqrt", kBothSides, 0x1p-16440L, 4, kOverflow},  // 1/L is already beyond the range

    {"DegToRad", kRightSide, 0, 180, Near(kPi)},
    {"DegToCycle", kRightSide, 0, 360, Near(1)},
    {"DegToGrad", kRightSide, 0, 90, Near(100)},
    {"RadToDeg", kRightSide, 0, kHalfPi, Near(90)},
    {"RadToCycle", kRightSide, 0, -kPi, Near(-0.5L)},
    {"RadToGrad", kRightSide, 0, kPi, Near(200)},
    {"GradToCycle", kRightSide, 0, 400, Near(1)},
    {"GradToRad", kRightSide, 0, 200, Near(kPi)},
    {"GradToDeg", kRightSide, 0, 200, Near(180)},
    {"GradToDeg", kRightSide, 0, -kInf, Exactly(-kInf)},
    {"DegToGrad", kRightSide, 0, 1.18e4932L, kOverflow},
    {"RadToDeg", kRightSide, 0, 1e4931L, kOverflow},
    {"RadToGrad", kRightSide, 0, -1e4931L, kOverflow},
};

TEST_F(ExtendedFunctionsTest, CallbacksCheckComputeAndFaultAsRegistered) {
  for (const TCallCase& Case : kCallCases) {
    // The casts to double only shorten the label: 1e4000 appears there as inf and 0x1p-16440 as 0,
    // while the call below gets the full value.
    SCOPED_TRACE(::testing::Message()
                 << Case.Name << " with left " << static_cast<double>(Case.Left) << ", right "
                 << static_cast<double>(Case.Right) << ", present " << int(Case.Present));
    TCallResult Result = Call(Case.Name, Case.Present, Case.Left, Case.Right);
    // Comparing a NaN signals invalid by itself; the branch taken is what counts then.
    if (std::isnan(Case.Left) || std::isnan(Case.Right)) Result.Flags &= ~FE_INVALID;
    ExpectOutcome(Result, Case.Expected);
  }
}

TEST_F(ExtendedFunctionsTest, ArcSinhIsOddToTheLastBit) {
  for (const extended R : {1e-3000L, 0.5L, 1.0L, 3.0L, 1e7L, 1e10L, 1e300L, 1e4000L}) {
    SCOPED_TRACE(static_cast<double>(R));
    const TCallResult Positive = Call("arcsinh", kRightSide, 0, R);
    const TCallResult Negative = Call("arcsinh", kRightSide, 0, -R);
    EXPECT_EQ(BitsOf(Negative.Value), BitsOf(-Positive.Value));
    // The negative side is the delicate one. At -1e10 the square is 1e20, where neighbouring
    // values lie 8 apart, so adding 1 changes nothing; R + sqrt(R^2 + 1) would then be 0 and its
    // logarithm a division by zero.
    EXPECT_EQ(Negative.Flags, kNoFault);
  }
}

// Each factor read back through a conversion that multiplies 1 by it.
TEST_F(ExtendedFunctionsTest, AngleFactorsHaveTheirExactBits) {
  EXPECT_EQ(BitsOf(Call("DegToRad", kRightSide, 0, 1).Value), (TBits{0x8EFA351294E9C8AE, 0x3FF9}));
  // Reading the pattern: 0x4004 - 0x3FFF = 5 and the significand is about 1.7905, so the factor is
  // 1.7905 * 32, or about 57.296 degrees to a radian.
  EXPECT_EQ(BitsOf(Call("RadToDeg", kRightSide, 0, 1).Value), (TBits{0xE52EE0D31E0FBDC3, 0x4004}));
  EXPECT_EQ(BitsOf(Call("GradToRad", kRightSide, 0, 1).Value), (TBits{0x80ADFC90B938CE36, 0x3FF9}));
  EXPECT_EQ(BitsOf(Call("RadToGrad", kRightSide, 0, 1).Value), (TBits{0xFEA5DD5C5A4A6111, 0x4004}));
}

// A quotient x / f is exactly 1 only for f = x: a neighbour of x is more than half a unit off.
TEST_F(ExtendedFunctionsTest, TwoPiFactorHasItsExactBits) {
  // The same significand as for pi/2 in the arccot rows, with the exponent two higher, which makes
  // it four times as large.
  const extended TwoPi = ValueOfBits({0xC90FDAA22168C235, 0x4001});
  EXPECT_EQ(Call("RadToCycle", kRightSide, 0, TwoPi).Value, 1);
  EXPECT_NE(Call("RadToCycle", kRightSide, 0, std::nextafter(TwoPi, 0.0L)).Value, 1);
  // The numbers behind this: near 2 pi one step is 2^-61, a relative change of 6.9e-20. Half the
  // distance from 1 to the next value above it is 5.4e-20, so the quotient must round away from 1.
  // The target 7 merely makes nextafter step upwards.
  EXPECT_NE(Call("RadToCycle", kRightSide, 0, std::nextafter(TwoPi, 7.0L)).Value, 1);
}

// The two-step conversions round after the first step, like the one-step conversions they chain.
TEST_F(ExtendedFunctionsTest, TwoStepConversionsRoundBetweenTheSteps) {
  struct TChain {
    const char* Name;
    const char* First;
    const char* Then;
  };
  // Name must give the same bits as First followed by Then. A single combined factor would round
  // once instead of twice and could differ in the last bit.
  constexpr TChain kChains[] = {
      {"DegToCycle", "DegToRad", "RadToCycle"},
      {"DegToGrad", "DegToRad", "RadToGrad"},
      {"GradToCycle", "GradToRad", "RadToCycle"},
      {"GradToDeg", "GradToRad", "RadToDeg"},
  };
  for (const TChain& Chain : kChains) {
    for (const extended R : {1.0L, 0.1L, 7.0L, 33.3L, -1234.5678L, 1e100L, 3e-4000L}) {
      SCOPED_TRACE(::testing::Message() << Chain.Name << " " << static_cast<double>(R));
      // Call returns an extended, so this intermediate value has been rounded to that type before
      // the second step uses it.
      const extended Between = Call(Chain.First, kRightSide, 0, R).Value;
      EXPECT_EQ(BitsOf(Call(Chain.Name, kRightSide, 0, R).Value),
                BitsOf(Call(Chain.Then, kRightSide, 0, Between).Value));
    }
  }
}

// For the tests that depend on the generator. The seed is shared by the whole process, not held by
// an engine, so each test sets it first and the destructor puts it back to 0 for whatever runs
// next.
class RandomTest : public ExtendedFunctionsTest {
 protected:
  ~RandomTest() override { SetRandomSeed(0); }
  extended Draw() { return Call("random", kNoSide, 0, 0).Value; }
};

TEST_F(RandomTest, OneTreeDrawsTheRuleFromSeedZero) {
  SetRandomSeed(0);
  TNorvexNode* Tree = Engine.Parse("random");
  std::vector<extended> Values;
  // The same tree is evaluated three times and must draw anew each time, so the parser may not
  // fold "random" into a constant. Since the seed was set before Parse, the first value also shows
  // that parsing draws nothing.
  for (int I = 0; I < 3; ++I) Values.push_back(Engine.Evaluate(Tree));
  Engine.FreeTree(Tree);
  ASSERT_EQ(Values.size(), 3u);
  EXPECT_EQ(Values[0], 0.001L);
  // The seed goes from 0 to 1 and then to 134775814, by the step spelled out in the thread test
  // below. That is 0.03138 of 2^32, or 31 whole thousandths, and one more gives 0.032.
  EXPECT_NEAR(static_cast<double>(Values[1]), 0.032, 1e-17);
  // Doubles near 0.862 lie about 1.1e-16 apart, so this tolerance demands the same double. The
  // difference allowed is only what narrowing from extended removes.
  EXPECT_NEAR(static_cast<double>(Values[2]), 0.862, 1e-17);
  EXPECT_EQ(RandomSeed(), 0xDC6DAC1Fu);
  EXPECT_EQ(Engine.ErrorCode(), 0);
}

TEST_F(RandomTest, IgnoresItsParametersAndNeverSetsAnError) {
  SetRandomSeed(0);
  // Goes straight to the callback with two operands, which no term can do: the parser refuses
  // "random 5" with code 4.
  const TCallResult Result = Call("random", kBothSides, 5, 7);
  EXPECT_EQ(Result.Value, 0.001L);
  EXPECT_EQ(Result.Code, 0);
  EXPECT_EQ(Result.Msg, "");
  EXPECT_EQ(Result.Side, kNoSide);
  EXPECT_EQ(Result.Flags, kNoFault);
}

TEST_F(RandomTest, DrawsOnlyThousandthsFromOneThousandthToOne) {
  SetRandomSeed(0);
  std::set<long long> Thousandths;
  for (int I = 0; I < 100000; ++I) {
    const extended Value = Draw();
    const extended Scaled = Value * 1000;
    const long long Whole = std::llround(Scaled);
    // Thousandths have no exact binary form, so scaling back by 1000 may miss the whole number
    // slightly. The tolerance absorbs that rounding but not a finer-grained draw.
    ASSERT_LE(std::fabs(Scaled - Whole), 1e-12L) << static_cast<double>(Value);
    ASSERT_GE(Whole, 1);
    ASSERT_LE(Whole, 1000);
    Thousandths.insert(Whole);
  }
  // Each value comes up about 100 times on average in 100000 draws. The fixed seed makes the run
  // repeatable, so this cannot fail by chance.
  EXPECT_EQ(Thousandths.size(), 1000u) << "every value of the range is drawn";
}

TEST_F(RandomTest, AddExtendedFunctionsReseedsFromTheClock) {
  // The low 32 bits of the steady clock's tick count, the same width as the seed, so the seed can
  // be placed between two readings.
  const auto LowTicks = [] {
    return static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  };
  const std::uint32_t Before = LowTicks();
  SetRandomSeed(Before - 1);  // outside the window the new seed must fall into
  TNorvex Another;
  Another.AddExtendedFunctions();
  const std::uint32_t Seed = RandomSeed();
  const std::uint32_t After = LowTicks();
  EXPECT_NE(Seed, Before - 1);
  // The unsigned differences keep the window right even when the 32-bit count wraps between the
  // readings: from 0xFFFFFFF0 to 0x10 is 0x20 ticks. This holds as long as fewer than 2^32 ticks
  // pass in between.
  EXPECT_LE(static_cast<std::uint32_t>(Seed - Before), static_cast<std::uint32_t>(After - Before));

  // Gives the clock time to advance, so that the second registration cannot read the same tick and
  // produce an equal seed.
  std::this_thread::sleep_for(std::chrono::microseconds(20));
  Another.AddExtendedFunctions();
  EXPECT_NE(RandomSeed(), Seed);
}

// Draws on two threads lose no step of the generator: the seed ends where all draws lead.
TEST_F(RandomTest, TwoThreadsShareTheSeedWithoutLosingSteps) {
  constexpr int kDrawsPerThread = 50000;
  SetRandomSeed(0);
  // Both threads use the fixture's one engine, which Draw only reads. Floating-point flags are
  // kept per thread, so the clearing inside Call on one thread does not disturb the other.
  const auto DrawMany = [this] {
    for (int I = 0; I < kDrawsPerThread; ++I) Draw();
  };
  std::thread First(DrawMany), Second(DrawMany);
  First.join();
  Second.join();
  std::uint32_t Expected = 0;
  // Every draw applies the same step, modulo 2^32 through unsigned wrapping, so the interleaving
  // of the threads does not matter, only the number of steps. This multiplier and increment run
  // through all 2^32 seeds before repeating, so even one lost step leaves a different seed.
  for (int I = 0; I < 2 * kDrawsPerThread; ++I) Expected = Expected * 134775813u + 1u;
  EXPECT_EQ(RandomSeed(), Expected);
}

// Whole terms, where the parser decides what each operator gets.
struct TTermCase {
  const char* Term;
  testing::TOutcome Expected;
};

// Pos is -1 because there is no error to place. The test below compares only the value of a
// successful term.
testing::TOutcome Yields(extended Value) { return {false, Value, 0, -1, 0, ""}; }
// Pos counts from 1. An operand rejected by the callback is marked with its brackets, so "2 nsqrt
// (-4)" gives position 9 and length 4, while a floating-point fault marks the operator's name, as
// position 3 and length 5 in "0 nsqrt 4".
testing::TOutcome Fails(std::uint8_t Code, std::int32_t Pos, std::int32_t Len, const char* Msg) {
  return {true, 0, Code, Pos, Len, Msg};
}

// The texts the engine gives with code 8 for faults found in the flags. They are compared byte for
// byte, so the umlaut must be encoded here as it is in the engine's message.
constexpr char kInvalidMessage[] = "Ungültige Gleitkommaoperation";
constexpr char kDivisionByZeroMessage[] = "Gleitkommadivision durch Null";

// Pairs worth keeping together are "cot 0" and "cotan 0": the first faults in its arithmetic and
// gets code 8 at the operator, the second checks its operand and gets code 2 at the 0. Rows with
// one operand to max show the absent side taking part as 0, so "(-2) max" is 0.
const TTermCase kTermCases[] = {
    {"max 3", Yields(3)},
    {"5 max", Yields(5)},
    {"(-2) max", Yields(0)},
    {"2 max (-5)", Yields(2)},
    {"3 hypot 4", Yields(5)},
    {"hypot 4", Yields(4)},
    {"0 hypot 0", Yields(0)},
    {"2 nsqrt 9", Yields(3)},
    {"3 nsqrt 27", Yields(3)},
    {"2 nsqrt", Yields(0)},
    {"2 nsqrt (-4)", Fails(2, 9, 4, "right argument must be greater than or equal 0")},
    {"(-2) nsqrt 4", Fails(2, 1, 4, "left argument must be greater than or equal 0")},
    {"0 nsqrt 4", Fails(8, 3, 5, kDivisionByZeroMessage)},
    {"nsqrt 4", Fails(8, 1, 5, kDivisionByZeroMessage)},
    {"arccosh 1", Yields(0)},
    {"arccosh 0", Fails(2, 9, 1, "right argument must be greater than or equal to 1")},
    {"arctanh 1", Yields(kInf)},
    {"arctanh(-1)", Yields(-kInf)},
    {"arctanh 2", Fails(2, 9, 1, "right argument must be between -1 and 1")},
    {"arccoth 1", Yields(kInf)},
    {"arccoth(1/2)", Fails(8, 1, 7, kInvalidMessage)},
    {"arcsec 1", Yields(0)},
    {"arcsec 0", Yields(kInf)},
    {"arcsec(1/2)", Fails(8, 1, 6, kInvalidMessage)},
    {"arccsc 1", Yields(kHalfPi)},
    {"arcsech 2", Fails(8, 1, 7, kInvalidMessage)},
    {"arccsch 0", Fails(8, 1, 7, kDivisionByZeroMessage)},
    {"arccot 0", Yields(kHalfPi)},
    {"arccot(-1)", Yields(-kQuarterPi)},
    {"arcsinh(-10000000)", Yields(-16.81124283151826759754317L)},
    {"arcsinh(-10000000000)", Yields(-23.71899811050040214959965L)},
    {"cot 0", Fails(8, 1, 3, kDivisionByZeroMessage)},
    {"cotan 0", Fails(2, 7, 1, "right argument mustn't be 0")},
    {"csc 0", Fails(8, 1, 3, kDivisionByZeroMessage)},
    {"coth 0", Fails(8, 1, 4, kDivisionByZeroMessage)},
    {"sec 0", Yields(1)},
    {"sech 0", Yields(1)},
    {"DegToRad", Fails(3, 1, 8, "right argument is missing")},
    {"DEGTORAD 180", Yields(kPi)},
    {"RadToDeg(pi/2)", Yields(90)},
    {"RadToCycle(2*pi)", Yields(1)},
    {"DegToCycle 360", Yields(1)},
    {"GradToDeg 200", Yields(180)},
    {"DegToGrad 90", Yields(100)},
    {"DegToRad(arctanh 1)", Yields(kInf)},
    // The name ends at the digit: "arctan" with a left operand it does not take.
    {"1 arctan2 1", Fails(4, 1, 1, "unexpected argument")},
    {"random 5", Fails(4, 8, 1, "unexpected argument")},
};

TEST_F(ExtendedFunctionsTest, TermsEvaluateThroughTheParser) {
  for (const TTermCase& Case : kTermCases) {
    SCOPED_TRACE(Case.Term);
    const testing::TOutcome Got = testing::Calculate(Engine, Case.Term);
    if (Case.Expected.Failed) {
      // Asserted because code, position and text mean nothing for a term that succeeded. The first
      // such mismatch ends the whole table, and the printed outcome shows what came instead.
      ASSERT_TRUE(Got.Failed) << Got;
      EXPECT_EQ(Got.Code, Case.Expected.Code);
      EXPECT_EQ(Got.Pos, Case.Expected.Pos);
      EXPECT_EQ(Got.Len, Case.Expected.Len);
      EXPECT_EQ(Got.Msg, Case.Expected.Msg);
    } else {
      ASSERT_FALSE(Got.Failed) << Got;
      // Close, not equality, since terms such as "RadToDeg(pi/2)" round several times on the way.
      // Expected zeros and infinities must still match exactly.
      EXPECT_TRUE(Close(Got.Value, Case.Expected.Value, 1e-15L))
          << std::setprecision(21) << Got.Value;
    }
  }
}

}  // namespace
}  // namespace norvex
