// The engine object: what a new engine holds, its registries and look-ups, constants, the error
// state, the exception it raises, and the release of trees.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "norvex.h"
#include "support/prefixed.h"

namespace norvex {
namespace {

// The tests drive the engine through its public interface and compare registries, error state and
// tree ownership with fixed expectations. Those on the fixture get a fresh Engine each, so indices
// count on from the 24 built-in operators and the single constant pi; Zero and One are never
// evaluated and matter only as addresses. Trees come from Parse, which makes its result the
// engine's last tree, or from Leaf and Join, which the engine first meets in FreeTree. A test that
// frees the last tree itself relies on FreeTree to clear that pointer, because the fixture's
// destructor frees whatever it still names.
extended Zero(TNorvexSides, std::uint8_t&, std::string&, extended, extended, TNorvexSides&) {
  return 0;
}
extended One(TNorvexSides, std::uint8_t&, std::string&, extended, extended, TNorvexSides&) {
  return 1;
}

// Name with Number after it, "c42".
std::string Numbered(const std::string& Name, int Number) {
  return testing::Prefixed(Name, std::to_string(Number));
}

class EngineTest : public ::testing::Test {
 protected:
  // Releases the tree a test leaves behind, as FreeTreeIgnoresNull does or a test stopped early by
  // a failed ASSERT. Runs while the Engine member is still alive.
  ~EngineTest() override { Engine.FreeLastTree(); }

  // Registration appends, so the newest record sits at count minus one. The index moves with the
  // next registration; a test that needs it later must save it first.
  std::int32_t LastOperator() const { return Engine.OperatorCount() - 1; }
  std::int32_t LastConstant() const { return Engine.ConstantCount() - 1; }

  TNorvex Engine;
};

TEST_F(EngineTest, StartsWithoutErrorAndWithoutTree) {
  EXPECT_EQ(Engine.ErrorCode(), 0);
  EXPECT_EQ(Engine.ErrorPos(), -1);
  EXPECT_EQ(Engine.ErrorLen(), 0);
  EXPECT_EQ(Engine.ErrorMsg(), "");
  EXPECT_EQ(Engine.LastTree(), nullptr);
  Engine.FreeLastTree();  // nothing to free
  EXPECT_EQ(Engine.LastTree(), nullptr);
}

TEST_F(EngineTest, StartsWithTheStandardOperatorsInTableOrder) {
  struct TEntry {
    const char* Name;
    std::int8_t Priority;
    TNorvexSides Args;
  };
  // Row numbers are registry indices, and other tests build on them: "sin" at 4, the first added
  // operator at 24. Args is 3 for an operand on both sides, 2 for one on the right, as with "sin",
  // and 1 for one on the left, as with "!".
  const TEntry kTable[] = {
      {"+", 0, 3},     {"-", 1, 3},      {"*", 2, 3},      {"/", 2, 3},      {"sin", 4, 2},
      {"cos", 4, 2},   {"tan", 4, 2},    {"sqrt", 4, 2},   {"^", 3, 3},      {"log", 3, 3},
      {"ln", 4, 2},    {"arccos", 4, 2}, {"arcsin", 4, 2}, {"arctan", 4, 2}, {"sinh", 4, 2},
      {"cosh", 4, 2},  {"tanh", 4, 2},   {"div", 3, 3},    {"mod", 3, 3},    {"abs", 4, 2},
      {"floor", 4, 2}, {"ceil", 4, 2},   {"exp", 4, 2},    {"!", 5, 1},
  };
  // Must stop the test on a mismatch: the loop runs to the engine's count and would otherwise read
  // past the end of kTable.
  ASSERT_EQ(Engine.OperatorCount(), static_cast<std::int32_t>(std::size(kTable)));
  for (std::int32_t Index = 0; Index < Engine.OperatorCount(); ++Index) {
    SCOPED_TRACE(kTable[Index].Name);
    const TNorvexOperator& Op = Engine.Operator(Index);
    EXPECT_EQ(Op.Name, kTable[Index].Name);
    EXPECT_EQ(Op.Priority, kTable[Index].Priority);
    EXPECT_EQ(Op.Args, kTable[Index].Args);
    EXPECT_NE(Op.Func, nullptr);
    EXPECT_EQ(Engine.IndexOfOperator(kTable[Index].Name), Index);
  }
}

TEST_F(EngineTest, StartsWithPiOneUnitBelowTheNearestExtended) {
  ASSERT_EQ(Engine.ConstantCount(), 1);
  const TNorvexConstant& Pi = Engine.Constant(0);
  EXPECT_EQ(Pi.Name, "pi");
  std::uint64_t Significand = 0;
  std::uint16_t SignAndExponent = 0;
  // An x87 extended keeps its value in 10 bytes, 8 of significand and then 2 of sign and exponent.
  // The bytes after them are padding with no defined content, so they stay out of the comparison.
  std::memcpy(&Significand, &Pi.Value, 8);
  std::memcpy(&SignAndExponent, reinterpret_cast<const char*>(&Pi.Value) + 8, 2);
  // The extended nearest to pi ends in C235; the engine's ends in C234, one unit lower. Rounding
  // the constant "properly" would therefore fail here. The exponent 0x4000 is the bias 0x3FFF plus
  // 1, for a value from 2 up to 4.
  EXPECT_EQ(Significand, 0xC90FDAA22168C234u);
  EXPECT_EQ(SignAndExponent, 0x4000u);
}

// One row serves both registries: the name as registered, the name as stored, spellings that must
// find it and spellings that must not.
struct TFolding {
  const char* Registered;
  const char* Stored;
  std::vector<std::string> Finding;
  std::vector<std::string> Missing;
};

// Only A to Z fold; the bytes around them and every byte from 128 up stay as they are.
const TFolding kFoldings[] = {
    {"MyFunc", "myfunc", {"MYFUNC", "myFunc", "myfunc"}, {"myfun", "myfuncs", "my func"}},
    {"AZ", "az", {"az", "aZ", "Az"}, {"a", "za"}},
    {"[@]^", "[@]^", {"[@]^"}, {"{`}~"}},
    {"\xC4rger", "\xC4rger", {"\xC4RGER", "\xC4rger"}, {"\xE4rger"}},
    {"Gr\xC3\x96\xC3\x9F", "gr\xC3\x96\xC3\x9F", {"GR\xC3\x96\xC3\x9F"}, {"gr\xC3\xB6\xC3\x9F"}},
};

// The rows pile up in one engine, so a name in Missing must match no earlier row either. "{`}~" is
// "[@]^" with 32 added to each byte, the step from A to a; a fold reaching past A to Z would
// wrongly find it. Likewise \xC4 and \xE4 differ by 32 and must stay different.
TEST_F(EngineTest, OperatorNamesFoldOnlyTheLettersAToZ) {
  for (const TFolding& Folding : kFoldings) {
    SCOPED_TRACE(Folding.Registered);
    Engine.AddOperator(Folding.Registered, Zero, kRightSide, 4);
    EXPECT_EQ(Engine.Operator(LastOperator()).Name, Folding.Stored);
    for (const std::string& Name : Folding.Finding)
      EXPECT_EQ(Engine.IndexOfOperator(Name), LastOperator()) << Name;
    for (const std::string& Name : Folding.Missing) EXPECT_EQ(Engine.IndexOfOperator(Name), -1);
  }
}

TEST_F(EngineTest, ConstantNamesFoldOnlyTheLettersAToZ) {
  for (const TFolding& Folding : kFoldings) {
    SCOPED_TRACE(Folding.Registered);
    Engine.AddConstant(Folding.Registered, 1);
    EXPECT_EQ(Engine.Constant(LastConstant()).Name, Folding.Stored);
    for (const std::string& Name : Folding.Finding)
      EXPECT_EQ(Engine.IndexOfConstant(Name), LastConstant()) << Name;
    for (const std::string& Name : Folding.Missing) EXPECT_EQ(Engine.IndexOfConstant(Name), -1);
  }
}

TEST_F(EngineTest, UnknownNamesAreNotFound) {
  // Look-up takes whole names only: "si" is a beginning of "sin", "sinus" and "arccosh" run on
  // past a known name, and "+-" joins two.
  for (const char* Name : {"", " ", "foo", "si", "sinus", "arccosh", "PIE", "+-"}) {
    EXPECT_EQ(Engine.IndexOfOperator(Name), -1) << '"' << Name << '"';
    EXPECT_EQ(Engine.IndexOfConstant(Name), -1) << '"' << Name << '"';
  }
  // The two registries are separate.
  EXPECT_EQ(Engine.IndexOfOperator("pi"), -1);
  EXPECT_EQ(Engine.IndexOfConstant("sin"), -1);
}

// Empty names, names with blanks, an operator without operands and a priority above those of the
// built-in table are all accepted and can be found again.
TEST_F(EngineTest, RegistrationChecksNothing) {
  Engine.AddOperator("", Zero, kNoSide, 6);
  EXPECT_EQ(Engine.IndexOfOperator(""), LastOperator());
  Engine.AddConstant("a b", 2);
  EXPECT_EQ(Engine.IndexOfConstant("A B"), LastConstant());
  Engine.AddConstant("sin", 3);  // an operator's name, in the other registry
  EXPECT_EQ(Engine.IndexOfConstant("sin"), LastConstant());
  EXPECT_EQ(Engine.IndexOfOperator("sin"), 4);
}

TEST_F(EngineTest, TheFirstRegistrationOfANameStaysInForce) {
  Engine.AddOperator("twice", Zero, kRightSide, 4);
  const std::int32_t First = LastOperator();
  Engine.AddOperator("TWICE", One, kLeftSide, 5);
  // A duplicate is appended, not refused or merged: "twice" gets 24, "TWICE" is stored at 25 with
  // its own function, and the look-up still answers 24.
  ASSERT_EQ(Engine.OperatorCount(), First + 2);
  EXPECT_EQ(Engine.Operator(First + 1).Name, "twice");
  EXPECT_EQ(Engine.Operator(First + 1).Func, One);
  EXPECT_EQ(Engine.IndexOfOperator("Twice"), First);

  const TNorvexFunc Sine = Engine.Operator(4).Func;
  Engine.AddOperator("SIN", One, kRightSide, 4);
  EXPECT_EQ(Engine.IndexOfOperator("sin"), 4);
  EXPECT_EQ(Engine.Operator(Engine.IndexOfOperator("sin")).Func, Sine);

  Engine.AddConstant("Pi", 3);
  EXPECT_EQ(Engine.IndexOfConstant("PI"), 0);
  // Setting by name follows the same rule as the look-up: index 0 becomes 5, while the later "Pi"
  // keeps its 3.
  Engine.SetConstant("pi", 5);
  EXPECT_EQ(Engine.Constant(0).Value, 5);
  EXPECT_EQ(Engine.Constant(LastConstant()).Value, 3);
}

TEST_F(EngineTest, ManyRegistrationsKeepEveryFirstIndex) {
  Engine.AddConstant("early", 1);
  const std::int32_t Early = LastConstant();
  for (int I = 0; I < 5000; ++I) {
    Engine.AddConstant(Numbered("c", I), I);
    Engine.AddOperator(Numbered("o", I), Zero, kRightSide, 4);
  }
  Engine.AddConstant("EARLY", 2);
  EXPECT_EQ(Engine.IndexOfConstant("early"), Early);
  for (int I = 0; I < 5000; I += 499) {
    EXPECT_EQ(Engine.IndexOfConstant(Numbered("C", I)), Early + 1 + I);
    EXPECT_EQ(Engine.IndexOfOperator(Numbered("O", I)), 24 + I);
  }
}

TEST_F(EngineTest, RecordsKeepTheirAddressWhileTheRegistriesGrow) {
  const TNorvexConstant* Pi = &Engine.Constant(0);
  const TNorvexOperator* Sine = &Engine.Operator(Engine.IndexOfOperator("sin"));
  for (int I = 0; I < 10000; ++I) {
    Engine.AddConstant(Numbered("k", I), I);
    Engine.AddOperator(Numbered("f", I), Zero, kRightSide, 4);
  }
  EXPECT_EQ(&Engine.Constant(Engine.IndexOfConstant("pi")), Pi);
  EXPECT_EQ(&Engine.Operator(Engine.IndexOfOperator("sin")), Sine);
  EXPECT_EQ(Sine->Name, "sin");
  Engine.SetConstant("PI", 2);
  EXPECT_EQ(Pi->Value, 2);
}

TEST_F(EngineTest, AParsedTreeKeepsItsConstantWhileTheRegistryGrows) {
  Engine.AddConstant("x", 0);
  TNorvexNode* Tree = Engine.Parse("x*2");
  ASSERT_NE(Tree, nullptr);
  ASSERT_EQ(Tree->Kind, 1);
  const TNorvexConstant* X = Tree->Left->Constant;
  ASSERT_EQ(X, &Engine.Constant(Engine.IndexOfConstant("x")));
  for (int I = 0; I < 10000; ++I) Engine.AddConstant(Numbered("k", I), I);
  EXPECT_EQ(&Engine.Constant(Engine.IndexOfConstant("x")), X);
  Engine.SetConstant("X", 3);
  EXPECT_EQ(X->Value, 3);
  Engine.FreeTree(Tree);
}

TEST_F(EngineTest, SetConstantChangesTheValueWhateverTheCase) {
  Engine.AddConstant("x", 0);
  const TNorvexConstant& X = Engine.Constant(LastConstant());
  Engine.SetConstant("X", 2);
  EXPECT_EQ(X.Value, 2);
  Engine.SetConstant("x", -0.5);
  EXPECT_EQ(X.Value, -0.5);
}

TEST_F(EngineTest, SetConstantOfAnUnknownNameThrowsAndChangesNothing) {
  // Marks the error state with recognisable values, so that any write to it by SetConstant would
  // show in the checks at the end.
  Engine.SetError(5);
  Engine.SetErrorPosition(7);
  Engine.SetErrorLength(2);
  const extended Pi = Engine.Constant(0).Value;
  // The message must repeat the name as the caller wrote it: case not folded, blank kept, bytes
  // above 127 and the inner quote unescaped.
  for (const std::string Name : {"Yy", "P I", "Gr\xC3\xB6\xC3\x9F\"e"}) {
    SCOPED_TRACE(Name);
    try {
      Engine.SetConstant(Name, 1);
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& Error) {
      EXPECT_EQ(std::string(Error.what()), "There is no constant named \"" + Name + "\".");
      // An unknown constant is a mistake of the calling code, not of a term: a handler for
      // ENorvexException alone does not catch it.
      EXPECT_EQ(dynamic_cast<const ENorvexException*>(&Error), nullptr);
    }
  }
  Engine.SetConstant("pI", Pi);  // a known name leaves the error state alone too
  EXPECT_EQ(Engine.ErrorCode(), 5);
  EXPECT_EQ(Engine.ErrorPos(), 7);
  EXPECT_EQ(Engine.ErrorLen(), 2);
  EXPECT_EQ(Engine.ErrorMsg(), "bracket not opened");
  EXPECT_EQ(Engine.ConstantCount(), 1);
}

TEST_F(EngineTest, ConstantRecordIsTheRecordATreeReads) {
  Engine.AddConstant("x", 0);
  TNorvexConstant& X = Engine.ConstantRecord("X");
  EXPECT_EQ(&X, &Engine.Constant(Engine.IndexOfConstant("x")));
  EXPECT_EQ(&Engine.ConstantRecord("pI"), &Engine.Constant(0));
  TNorvexNode* Tree = Engine.Parse("x*2");
  for (const extended Value : {3.0L, -0.25L, 1e300L}) {
    // Writes through the reference with no look-up by name; the tree reads the record anew at each
    // evaluation. Doubling is exact in binary, so the results can be compared with ==.
    X.Value = Value;
    EXPECT_EQ(Engine.Evaluate(Tree), Value * 2);
  }
  Engine.FreeTree(Tree);
}

TEST_F(EngineTest, ConstantRecordOfAnUnknownNameRaisesWhatSetConstantRaises) {
  Engine.SetError(5);
  for (const std::string Name : {"Yy", "", "x "}) {
    SCOPED_TRACE(Name);
    std::string FromSet, FromRecord;
    try {
      Engine.SetConstant(Name, 1);
    } catch (const std::runtime_error& Error) {
      FromSet = Error.what();
    }
    try {
      Engine.ConstantRecord(Name);
    } catch (const std::runtime_error& Error) {
      FromRecord = Error.what();
      EXPECT_EQ(dynamic_cast<const ENorvexException*>(&Error), nullptr);
    }
    // Comparing with the literal text comes first for a reason: if neither call threw, both
    // strings would be empty and equal to each other.
    EXPECT_EQ(FromRecord, "There is no constant named \"" + Name + "\".");
    EXPECT_EQ(FromRecord, FromSet);
  }
  EXPECT_EQ(Engine.ErrorCode(), 5);
}

TEST_F(EngineTest, SetErrorStoresTheStandardMessageOfCodesUpToSeven) {
  const char* const kMessages[] = {"",
                                   "unknown identifier",
                                   "invalid argument",
                                   "missing argument",
                                   "unexpected argument",
                                   "bracket not opened",
                                   "closing bracket excepted",
                                   "division by zero"};
  Engine.SetErrorPosition(4);
  Engine.SetErrorLength(9);
  for (std::uint8_t Code = 0; Code < std::size(kMessages); ++Code) {
    // Planted before each code so that every message, also the empty one of code 0, has to be
    // written by SetError itself.
    Engine.SetErrorMessage("an earlier message");
    Engine.SetError(Code);
    EXPECT_EQ(Engine.ErrorCode(), Code);
    EXPECT_EQ(Engine.ErrorMsg(), kMessages[Code]);
  }
  EXPECT_EQ(Engine.ErrorPos(), 4);
  EXPECT_EQ(Engine.ErrorLen(), 9);
}

// Codes from 8 up have no standard text, so the message in place survives: after 3, code 8 still
// reads "missing argument". Code 0 clears it again.
TEST_F(EngineTest, SetErrorFromEightOnKeepsTheMessage) {
  Engine.SetError(3);
  Engine.SetError(8);
  EXPECT_EQ(Engine.ErrorCode(), 8);
  EXPECT_EQ(Engine.ErrorMsg(), "missing argument");
  Engine.SetErrorMessage("Gleitkommaüberlauf");
  Engine.SetError(255);
  EXPECT_EQ(Engine.ErrorCode(), 255);
  EXPECT_EQ(Engine.ErrorMsg(), "Gleitkommaüberlauf");
  Engine.SetError(0);
  EXPECT_EQ(Engine.ErrorCode(), 0);
  EXPECT_EQ(Engine.ErrorMsg(), "");
}

// Neither value is checked or clamped, and setting them leaves code and message alone.
TEST_F(EngineTest, ErrorPositionAndLengthAreStoredAsGiven) {
  Engine.SetError(2);
  Engine.SetErrorPosition(-7);
  Engine.SetErrorLength(-1);
  EXPECT_EQ(Engine.ErrorPos(), -7);
  EXPECT_EQ(Engine.ErrorLen(), -1);
  EXPECT_EQ(Engine.ErrorCode(), 2);
  EXPECT_EQ(Engine.ErrorMsg(), "invalid argument");
}

TEST(NorvexException, CarriesItsFourValuesAndAnEmptyWhat) {
  try {
    throw ENorvexException(7, 3, 1, "division by zero");
  } catch (const std::exception& Caught) {
    // Since what() is empty, a handler that catches std::exception must cast to reach the code,
    // position, length and message.
    EXPECT_STREQ(Caught.what(), "");
    const auto* Error = dynamic_cast<const ENorvexException*>(&Caught);
    ASSERT_NE(Error, nullptr);
    EXPECT_EQ(Error->ErrorCode, 7);
    EXPECT_EQ(Error->ErrorPos, 3);
    EXPECT_EQ(Error->ErrorLen, 1);
    EXPECT_EQ(Error->ErrorMsg, "division by zero");
  }
}

TEST(Engines, SideBySideShareNothing) {
  TNorvex First;
  TNorvex Second;
  First.AddConstant("x", 1);
  First.SetConstant("pi", 3);
  EXPECT_EQ(Second.IndexOfConstant("x"), -1);
  EXPECT_NE(Second.Constant(0).Value, 3);
  First.SetError(2);
  EXPECT_EQ(Second.ErrorCode(), 0);
}

// Trees built by hand the way the parser builds them: every operator node has two children.
TNorvexNode* Leaf(extended Value) {
  // Kind 0 marks a leaf that carries its own value. The initialisers go by position, so a change
  // to the order of the node's fields must be followed here and in Join.
  return new TNorvexNode{0, nullptr, nullptr, nullptr, Value, nullptr, 1, 0, 0, 0, 0, 0};
}

// The new node takes over both children: only the root may be passed to FreeTree afterwards.
TNorvexNode* Join(TNorvexNode* Left, TNorvexNode* Right) {
  return new TNorvexNode{1, Left, Right, nullptr, 0, nullptr, 1, 0, 0, 0, 0, 0};
}

// Spread over the 256 KiB stack of OnSmallStack, 100000 levels leave under 3 bytes each, too
// little for even a return address.
constexpr int kDepth = 100000;

// Each round pushes the tree so far down to the left and hangs a leaf on the right, which gives 2
// * 100000 + 1 nodes.
TNorvexNode* LeftChain() {
  TNorvexNode* Tree = Leaf(0);
  for (int I = 0; I < kDepth; ++I) Tree = Join(Tree, Leaf(I));
  return Tree;
}

// The mirror image, for a release that loops down the left side but recurses into the right one.
TNorvexNode* RightChain() {
  TNorvexNode* Tree = Leaf(0);
  for (int I = 0; I < kDepth; ++I) Tree = Join(Leaf(I), Tree);
  return Tree;
}

TNorvexNode* Zigzag() {
  TNorvexNode* Tree = Leaf(0);
  // Odd rounds put the tree so far on the left, even ones on the right, so the deep side changes
  // at every level.
  for (int I = 0; I < kDepth; ++I) Tree = I % 2 ? Join(Tree, Leaf(I)) : Join(Leaf(I), Tree);
  return Tree;
}

// Runs Work on a thread with a stack far too small for one frame per level of a deep tree, so a
// recursive release would crash instead of passing by luck.
void OnSmallStack(const std::function<void()>& Work) {
  pthread_attr_t Attributes;
  // A failed ASSERT in a helper returns from the helper only; the test that called it goes on.
  ASSERT_EQ(pthread_attr_init(&Attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&Attributes, 256 * 1024), 0);
  pthread_t Thread;
  // pthread_create takes a plain function pointer, so the lambda captures nothing and Work travels
  // through the void pointer. The const_cast only fits that parameter; Run restores the const
  // before calling.
  auto Run = [](void* Arg) -> void* {
    (*static_cast<const std::function<void()>*>(Arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&Thread, &Attributes, Run, const_cast<std::function<void()>*>(&Work)),
            0);
  // Work and what it captures by reference live on the caller's stack, so the thread has to end
  // before this function returns.
  pthread_join(Thread, nullptr);
  pthread_attr_destroy(&Attributes);
}

TEST_F(EngineTest, FreeTreeReleasesDeepTreesWithoutRecursion) {
  for (TNorvexNode* (*Build)() : {LeftChain, RightChain, Zigzag}) {
    TNorvexNode* Tree = Build();
    // Only the release runs on the small stack; the trees are built beforehand by loops on the
    // normal one.
    OnSmallStack([&] { Engine.FreeTree(Tree); });
  }
}

TEST_F(EngineTest, FreeTreeIgnoresNull) {
  Engine.FreeTree(nullptr);
  TNorvexNode* Tree = Engine.Parse("1+2");
  // A null argument must not be taken for a request to drop the last tree.
  Engine.FreeTree(nullptr);
  EXPECT_EQ(Engine.LastTree(), Tree);
}

TEST_F(EngineTest, FreeTreeOfTheLastTreeClearsIt) {
  TNorvexNode* Tree = Engine.Parse("1+2*3");
  ASSERT_NE(Tree, nullptr);
  EXPECT_EQ(Engine.LastTree(), Tree);
  Engine.FreeTree(Tree);
  EXPECT_EQ(Engine.LastTree(), nullptr);
  Engine.FreeLastTree();  // already gone: a second release would be a double free
  EXPECT_EQ(Engine.LastTree(), nullptr);
}

TEST_F(EngineTest, FreeLastTreeTwiceFreesOnce) {
  Engine.Parse("sin(pi/4)*2");
  Engine.FreeLastTree();
  EXPECT_EQ(Engine.LastTree(), nullptr);
  Engine.FreeLastTree();
  EXPECT_EQ(Engine.LastTree(), nullptr);
}

TEST_F(EngineTest, FreeingAnotherTreeKeepsTheLastOne) {
  TNorvexNode* Earlier = Engine.Parse("1-2");
  TNorvexNode* Latest = Engine.Parse("3!");
  EXPECT_EQ(Engine.LastTree(), Latest);
  // A second Parse does not free the first tree: Earlier still belongs to the caller, and only
  // Latest is the engine's last one.
  Engine.FreeTree(Earlier);
  // The engine never parsed this tree, yet it must free it without touching the last-tree pointer.
  Engine.FreeTree(Join(Leaf(1), Leaf(2)));
  EXPECT_EQ(Engine.LastTree(), Latest);
  Engine.FreeLastTree();
  EXPECT_EQ(Engine.LastTree(), nullptr);
}

TEST_F(EngineTest, FreeTreeLeavesTheRegistryRecordsAlone) {
  const TNorvexConstant* Pi = &Engine.Constant(0);
  const extended PiValue = Pi->Value;
  // Nodes of this tree refer to the records of pi and "sin". The release must end at the nodes,
  // since the registry owns those records and later trees use them.
  Engine.FreeTree(Engine.Parse("2*pi+sin pi"));
  EXPECT_EQ(Pi->Name, "pi");
  EXPECT_EQ(Pi->Value, PiValue);
  EXPECT_EQ(Engine.Operator(Engine.IndexOfOperator("sin")).Name, "sin");
  EXPECT_EQ(Engine.OperatorCount(), 24);
  EXPECT_EQ(Engine.ConstantCount(), 1);
}

TEST_F(EngineTest, AnOwnedTreeIsFreedOnceWhateverHappensAndIsNoLastTree) {
  TNorvexNode* Kept = Engine.Parse("1+2");
  {
    const TNorvexTree Owned = Engine.ParseOwned("2*pi");
    ASSERT_NE(Owned, nullptr);
    EXPECT_EQ(Engine.LastTree(), Kept);
    EXPECT_EQ(Engine.Evaluate(Owned.get()), 2 * Engine.Constant(0).Value);
  }  // freed here; LeakSanitizer would see it otherwise
  EXPECT_THROW(
      {
        const TNorvexTree Owned = Engine.ParseOwned("2*pi/0");
        Engine.Evaluate(Owned.get());
      },
      ENorvexException);
  EXPECT_THROW(Engine.ParseOwned("2*("), ENorvexException);
  EXPECT_EQ(Engine.LastTree(), Kept);
  TNorvexTree Moved = Engine.ParseOwned("3!");
  TNorvexTree Owner = std::move(Moved);
  Engine.FreeLastTree();  // the kept tree, not the owned one
  EXPECT_EQ(Engine.LastTree(), nullptr);
  EXPECT_EQ(Engine.TermToText(Owner.get()), "3 !");
}

TEST_F(EngineTest, ConstantsReadAreEachListedOnceInTheOrderTheTermReadsThem) {
  for (const char* Name : {"x", "y", "z"}) Engine.AddConstant(Name, 1);
  const auto Names = [&](const std::string& Term) {
    const TNorvexTree Tree = Engine.ParseOwned(Term);
    std::vector<std::string> Read;
    for (const TNorvexConstant* Constant : Engine.ConstantsRead(Tree.get()))
      Read.push_back(Constant->Name);
    return Read;
  };
  using TNames = std::vector<std::string>;
  EXPECT_EQ(Names("y*X + x^z - pi + 2*y"), (TNames{"y", "x", "z", "pi"}));
  EXPECT_EQ(Names("sin(z) + (x - y)"), (TNames{"z", "x", "y"}));
  EXPECT_EQ(Names("1 + 2 * 3"), TNames{});
  EXPECT_EQ(Names(""), TNames{});
  EXPECT_EQ(Names(std::string(100000, '(') + "x" + std::string(100000, ')') + "+y"),
            (TNames{"x", "y"}));
  EXPECT_EQ(Engine.ConstantsRead(nullptr), std::vector<const TNorvexConstant*>{});
  const TNorvexTree Tree = Engine.ParseOwned("x+1");
  EXPECT_EQ(Engine.ConstantsRead(Tree.get()),
            std::vector<const TNorvexConstant*>{&Engine.ConstantRecord("x")});
}

}  // namespace
}  // namespace norvex
