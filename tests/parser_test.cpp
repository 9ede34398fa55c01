/*
 * Parses short terms and checks either the tree that comes back or the fields of the exception
 * thrown. The fixture gives each test its own engine, which remembers the tree of the last
 * successful parse. A test that goes on to another term has to release its tree first with
 * FreeLastTree, or keep the pointer and free it later; the destructor releases whatever tree is
 * last. The decimal separator is state outside the engine, so a test that changes it has to put it
 * back.
 */
#include <gtest/gtest.h>

#include <string>

#include "norvex.h"
#include "number_format.h"
#include "support/term_outcome.h"

namespace norvex {
namespace {

using testing::FailureOf;

// Enough for an operator that these tests parse but never evaluate.
extended Nothing(TNorvexSides, std::uint8_t&, std::string&, extended, extended, TNorvexSides&) {
  return 0;
}

class ParserTest : public ::testing::Test {
 protected:
  ParserTest() {
    Engine.AddOperator("random", Nothing, kNoSide, 6);  // an operator that takes no operand
  }
  // Some tests have already freed their last tree by now, so this call also has to work with none
  // left.
  ~ParserTest() override { Engine.FreeLastTree(); }

  // Nodes point at the registry's own records, so the tests compare addresses, not names.
  const TNorvexOperator* Op(const std::string& Name) const {
    return &Engine.Operator(Engine.IndexOfOperator(Name));
  }

  TNorvex Engine;
};

// Pos counts from 1. A fault at the end of the term has length 0 and lies one past the last
// character: "(1+2" has four characters and fails at 5.
struct TParseError {
  const char* Term;
  std::uint8_t Code;
  std::int32_t Pos;
  std::int32_t Len;
};

TEST_F(ParserTest, FaultsCarryTheirCodeMessagePositionAndLength) {
  // Code 4 points at the unwanted operand, not at the operator: in "5! 3" that is the 3 at
  // position 4. In "(1)(2)" the outer pair is stripped first, so what fails as a number is "1)(2",
  // four characters from position 2.
  const TParseError Cases[] = {
      {")1+2(", 5, 1, 1},
      {")(", 5, 1, 1},
      {"foo)", 5, 4, 1},  // brackets are checked before names
      {"(1+2", 6, 5, 0},
      {"foo+1", 1, 1, 3},
      {"1 + foo", 1, 5, 3},
      {"  2 * foo", 1, 7, 3},
      {"2*foo", 1, 2, 4},  // the sign joins the unknown name's run
      {"2 * foo", 1, 5, 3},
      {"foo+bar", 1, 1, 7},  // no registered suffix: one name
      {"1e5", 1, 2, 1},      // no exponent notation
      {"1\t+2", 1, 2, 1},    // a tab is an operator character
      {"1.2.3+1", 2, 1, 5},
      {"(1)(2)", 2, 2, 4},  // no token outside brackets: the outer pair goes
      {"(pi)(pi)", 2, 2, 6},
      {"2pi", 2, 1, 3},
      {"2 pi", 2, 1, 4},
      {"2(3)", 2, 1, 4},
      {"1 2", 2, 1, 3},
      {"1,5", 2, 1, 3},
      {"2 sin 3", 4, 1, 1},
      {"5! 3", 4, 4, 1},
      {"random 5", 4, 8, 1},
      {"random   5  ", 4, 10, 1},
      {"1+(2 sin 3)", 4, 4, 1},
      {"(1/x)+foo", 1, 6, 4},    // a level's own names come before its operands
      {"(1/x)+(foo)", 1, 3, 2},  // and the left operand before the right one
  };
  for (const TParseError& Case : Cases) {
    SCOPED_TRACE(Case.Term);
    try {
      Engine.Parse(Case.Term);
      ADD_FAILURE() << "parsed";
    } catch (const ENorvexException& Error) {
      EXPECT_EQ(Error.ErrorCode, Case.Code);
      EXPECT_EQ(Error.ErrorPos, Case.Pos);
      EXPECT_EQ(Error.ErrorLen, Case.Len);
      // A second engine supplies the text that belongs to the code, so the table need not repeat
      // it.
      TNorvex Fresh;
      Fresh.SetError(Case.Code);
      EXPECT_EQ(Error.ErrorMsg, Fresh.ErrorMsg());
      // The text travels in ErrorMsg alone; a handler that reads what() gets an empty string.
      EXPECT_STREQ(Error.what(), "");
      // The engine keeps the same error after the exception is gone.
      EXPECT_EQ(Engine.ErrorCode(), Case.Code);
      EXPECT_EQ(Engine.ErrorPos(), Case.Pos);
      EXPECT_EQ(Engine.ErrorLen(), Case.Len);
      EXPECT_EQ(Engine.ErrorMsg(), Error.ErrorMsg);
    }
  }
}

TEST_F(ParserTest, EmptyTermsAndEmptyBracketsAreOneEmptyLeaf) {
  for (const char* Term : {"", "   ", "()", "(( ))", " ( ) "}) {
    SCOPED_TRACE(Term);
    const TNorvexNode* Tree = Engine.Parse(Term);
    EXPECT_EQ(Tree->Kind, 0);
    // Present marks the operand as missing. Value cannot do that, since a written 0 has the value
    // 0 too.
    EXPECT_EQ(Tree->Present, 0);
    EXPECT_EQ(Tree->Value, 0);
    EXPECT_EQ(Tree->Constant, nullptr);
    EXPECT_EQ(Tree->Left, nullptr);
    EXPECT_EQ(Tree->Right, nullptr);
    Engine.FreeLastTree();
  }
}

TEST_F(ParserTest, NodesRecordTheirOperatorAndOperandsInTheTerm) {
  // Counted from 1 with the blanks, 1 stands at 2, + at 4 and 2*3 at 7 to 9. Operand ranges leave
  // out the blanks around them, and nodes further down still count from the start of the whole
  // term, so * is at 8.
  const TNorvexNode* Root = Engine.Parse(" 1 +  2*3 ");
  EXPECT_EQ(Root->Kind, 1);
  EXPECT_EQ(Root->Op, Op("+"));
  EXPECT_EQ(Root->Present, 1);
  EXPECT_EQ(Root->Constant, nullptr);
  EXPECT_EQ(Root->OpPos, 4);
  EXPECT_EQ(Root->LeftPos, 2);
  EXPECT_EQ(Root->LeftLen, 1);
  EXPECT_EQ(Root->RightPos, 7);
  EXPECT_EQ(Root->RightLen, 3);
  EXPECT_EQ(Root->Left->Kind, 0);
  EXPECT_EQ(Root->Left->Value, 1);
  const TNorvexNode* Product = Root->Right;
  EXPECT_EQ(Product->Op, Op("*"));
  EXPECT_EQ(Product->OpPos, 8);
  EXPECT_EQ(Product->Left->Value, 2);
  EXPECT_EQ(Product->Right->Value, 3);
  EXPECT_EQ(Engine.LastTree(), Root);
}

TEST_F(ParserTest, EmptyOperandsSitAtTheOperatorOrJustAfterIt) {
  // The minus binds more loosely than ^, so the power as a whole is its right operand.
  const TNorvexNode* Minus = Engine.Parse("-2^2");
  EXPECT_EQ(Minus->Op, Op("-"));
  EXPECT_EQ(Minus->Left->Present, 0);
  EXPECT_EQ(Minus->LeftPos, 1);
  EXPECT_EQ(Minus->LeftLen, 0);
  EXPECT_EQ(Minus->Right->Op, Op("^"));
  Engine.FreeLastTree();

  // The trailing blank is not an operand: the empty right side starts at 3, directly after the +
  // at 2.
  const TNorvexNode* Plus = Engine.Parse("1+ ");
  EXPECT_EQ(Plus->Right->Present, 0);
  EXPECT_EQ(Plus->RightPos, 3);
  EXPECT_EQ(Plus->RightLen, 0);
}

TEST_F(ParserTest, SplitsAtTheLeftmostOfTheLoosestOperators) {
  // Equal priorities group to the right; "+" binds more loosely than "-".
  const TNorvexNode* Chain = Engine.Parse("8-2-1");
  EXPECT_EQ(Chain->OpPos, 2);
  EXPECT_EQ(Chain->Right->Op, Op("-"));
  Engine.FreeLastTree();
  const TNorvexNode* Mixed = Engine.Parse("1-2+3");
  EXPECT_EQ(Mixed->Op, Op("+"));
  EXPECT_EQ(Mixed->OpPos, 4);
  Engine.FreeLastTree();
  const TNorvexNode* Functions = Engine.Parse("sin cos 1");
  EXPECT_EQ(Functions->Op, Op("sin"));
  EXPECT_EQ(Functions->Right->Op, Op("cos"));
}

TEST_F(ParserTest, OuterBracketsGoOnlyWhenNoTokenStandsOutsideThem) {
  const TNorvexNode* Kept = Engine.Parse("(1)+(2)");
  EXPECT_EQ(Kept->Op, Op("+"));
  EXPECT_EQ(Kept->LeftPos, 1);
  // The range covers the operand's brackets, "(1)", although its node is already the bare number.
  EXPECT_EQ(Kept->LeftLen, 3);
  EXPECT_EQ(Kept->Left->Value, 1);
  Engine.FreeLastTree();
  const TNorvexNode* Stripped = Engine.Parse("(( 1+2 ))");
  EXPECT_EQ(Stripped->OpPos, 5);
  EXPECT_EQ(Stripped->LeftPos, 4);
}

TEST_F(ParserTest, NamesFoldCaseAndReferToTheRegistryRecords) {
  // The argument's range is "(PI)", from 4 with length 4. The leaf refers to the constant's
  // record, not just to its value at parse time.
  const TNorvexNode* Tree = Engine.Parse("SIN(PI)");
  EXPECT_EQ(Tree->Op, Op("sin"));
  EXPECT_EQ(Tree->Right->Constant, &Engine.Constant(Engine.IndexOfConstant("pi")));
  EXPECT_EQ(Tree->Right->Present, 1);
  EXPECT_EQ(Tree->RightPos, 4);
  EXPECT_EQ(Tree->RightLen, 4);
}

TEST_F(ParserTest, OperandsAnOperatorDoesNotTakeAreAcceptedWhenTheyHoldAName) {
  // sin takes no left operand, yet pi passes here, while the number in "2 sin 3" is refused with
  // code 4.
  const TNorvexNode* Tree = Engine.Parse("pi sin 2");
  EXPECT_EQ(Tree->Op, Op("sin"));
  EXPECT_NE(Tree->Left->Constant, nullptr);
  Engine.FreeLastTree();
  // x is a registered suffix of the run *x, so the product splits normally.
  Engine.AddConstant("x", 0);
  const TNorvexNode* Product = Engine.Parse("2*x");
  EXPECT_EQ(Product->Op, Op("*"));
  EXPECT_EQ(Product->Right->Constant, &Engine.Constant(Engine.IndexOfConstant("x")));
}

TEST_F(ParserTest, UnaryMinusAfterAnotherOperatorLeavesThatOperatorWithoutItsOperand) {
  // The split falls at the minus, which leaves "2*" on the left. A missing operand is no parse
  // error; the tree is built with an empty leaf in its place.
  const TNorvexNode* Tree = Engine.Parse("2*-3");
  EXPECT_EQ(Tree->Op, Op("-"));
  EXPECT_EQ(Tree->Left->Op, Op("*"));
  EXPECT_EQ(Tree->Left->Right->Present, 0);
}

TEST_F(ParserTest, AFailedParseKeepsTheLastTreeAndReleasesItsNodes) {
  TNorvexNode* Good = Engine.Parse("1+2");
  // The unknown name sits in the innermost brackets, so nodes for the outer operators exist by the
  // time it is found.
  EXPECT_THROW(Engine.Parse("1+2+3+4*(5-foo)"), ENorvexException);
  EXPECT_EQ(Engine.LastTree(), Good);
  Engine.Parse("");  // a new parse resets the error but not the length
  EXPECT_EQ(Engine.ErrorCode(), 0);
  EXPECT_EQ(Engine.ErrorPos(), -1);
  EXPECT_EQ(Engine.ErrorLen(), 4);  // of -foo
  EXPECT_EQ(Engine.ErrorMsg(), "");
  // The empty parse has replaced Good as the last tree, so the destructor would not free it.
  Engine.FreeTree(Good);
}

TEST_F(ParserTest, NumbersFollowTheDecimalSeparator) {
  for (const char Separator : {'.', ','}) {
    SetDecimalSeparator(Separator);
    const std::string Own = std::string("1") + Separator + "5";
    const std::string Other = std::string("1") + (Separator == '.' ? ',' : '.') + "5";
    EXPECT_EQ(Engine.Parse(Own)->Value, 1.5L);
    Engine.FreeLastTree();
    EXPECT_THROW(Engine.Parse(Other), ENorvexException);
  }
  // The loop ends with the comma set, and later tests would inherit it.
  SetDecimalSeparator('.');
}

TEST_F(ParserTest, ByteNamesAreRunsOfOperatorCharacters) {
  Engine.AddConstant("\xCF\x80", 3);  // π in UTF-8
  EXPECT_NE(Engine.Parse("2*\xCF\x80")->Right->Constant, nullptr);
  Engine.FreeLastTree();
  try {
    Engine.Parse("1 + \xC3\xA4");  // ä
    ADD_FAILURE();
  } catch (const ENorvexException& Error) {
    EXPECT_EQ(Error.ErrorPos, 5);
    // Lengths count bytes: ä is one letter but two bytes in UTF-8.
    EXPECT_EQ(Error.ErrorLen, 2);
  }
}

TEST_F(ParserTest, DeepBracketsAndLongChainsParseWithoutTheCallStack) {
  const int Depth = 10000;
  const TNorvexNode* Nested =
      Engine.Parse(std::string(Depth, '(') + "1+2" + std::string(Depth, ')'));
  EXPECT_EQ(Nested->Op, Op("+"));
  // The 1 follows 10000 brackets at position 10001, and the + comes right after it.
  EXPECT_EQ(Nested->OpPos, Depth + 2);
  Engine.FreeLastTree();

  std::string Chain = "1";
  for (int I = 0; I < 2000; ++I) Chain += "+1";
  const TNorvexNode* Node = Engine.Parse(Chain);
  int Length = 0;
  // Equal operators group to the right, so each + is the right child of the one before it and this
  // walk meets all 2000.
  for (; Node->Kind == 1; Node = Node->Right) ++Length;
  EXPECT_EQ(Length, 2000);
}

}  // namespace
}  // namespace norvex
