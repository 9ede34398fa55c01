// Rendering trees back into text: hand-built trees for the bracket rules, then terms through the
// parser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "norvex.h"
#include "support/prefixed.h"

namespace norvex {
namespace {

// Compares the text that TermToText gives for a tree with the exact text expected, spaces and
// brackets included. One fixture links nodes by hand, so it can also form trees with operands the
// operator does not take, and its Render both renders a tree and takes it over for freeing. The
// deep-chain fixture builds on that one, while the last fixture gets its trees from Parse and
// frees each at once. The decimal separator is set outside any engine and would carry over into
// later tests, so both base fixtures put the point back on destruction. Nothing here evaluates a
// tree, so this callback's result never matters.
extended NoComputation(TNorvexSides, std::uint8_t&, std::string&, extended, extended,
                       TNorvexSides&) {
  return 0;
}

// Builds trees from the records of a real engine's registry and frees them when the test ends.
class TermToTextHandBuilt : public ::testing::Test {
 protected:
  TermToTextHandBuilt() {
    // The priorities -5 and 100 lie on both sides of zero on purpose: compared as unsigned
    // numbers, -5 would be the larger one and the brackets would change places. The names are
    // registered with a capital, but the tests look them up and expect them in lower case.
    FEngine.AddOperator("Loose", NoComputation, kBothSides, -5);
    FEngine.AddOperator("Tight", NoComputation, kBothSides, 100);
    FEngine.AddOperator("Nothing", NoComputation, kNoSide, 6);
    FEngine.AddConstant("MyConst", 2);
  }
  ~TermToTextHandBuilt() override {
    // Runs in the destructor's body, while FEngine still exists; the nodes point to operator and
    // constant records inside it.
    for (TNorvexNode* Tree : FTrees) FEngine.FreeTree(Tree);
    SetDecimalSeparator('.');  // also when a test failed before setting it back
  }

  TNorvexOperator* Operator(const std::string& Name) {
    const std::int32_t Index = FEngine.IndexOfOperator(Name);
    EXPECT_GE(Index, 0) << Name;
    // The registry hands out const records, but a node's Op is a pointer to non-const, hence the
    // cast.
    return const_cast<TNorvexOperator*>(&FEngine.Operator(Index));
  }
  TNorvexConstant* Constant(const std::string& Name) {
    const std::int32_t Index = FEngine.IndexOfConstant(Name);
    EXPECT_GE(Index, 0) << Name;
    return const_cast<TNorvexConstant*>(&FEngine.Constant(Index));
  }

  // Leaves out the mark that Written sets, so it stands for an operand that was not given.
  static TNorvexNode* Empty() { return new TNorvexNode{}; }
  static TNorvexNode* Number(extended Value) {
    TNorvexNode* Leaf = Written(Empty());
    Leaf->Value = Value;
    return Leaf;
  }
  TNorvexNode* Named(const std::string& Name) {
    TNorvexNode* Leaf = Written(Empty());
    Leaf->Constant = Constant(Name);
    return Leaf;
  }
  // Links the operands as they are, even on a side the operator does not take. The parent becomes
  // the only way to reach them, so a node must not be put into two trees.
  TNorvexNode* Node(const std::string& Name, TNorvexNode* Left, TNorvexNode* Right) {
    TNorvexNode* Parent = Written(Empty());
    Parent->Kind = 1;
    Parent->Left = Left;
    Parent->Right = Right;
    Parent->Op = Operator(Name);
    return Parent;
  }

  // The text of a tree, which the fixture then owns.
  std::string Render(TNorvexNode* Tree) {
    // Only the root is recorded, and the destructor frees each recorded root once, so the same
    // tree must not be rendered twice.
    FTrees.push_back(Tree);
    return FEngine.TermToText(Tree);
  }

  TNorvex FEngine;

 private:
  static TNorvexNode* Written(TNorvexNode* Node) {
    Node->Present = 1;
    return Node;
  }

  std::vector<TNorvexNode*> FTrees;
};

TEST_F(TermToTextHandBuilt, BracketsFollowPriorities) {
  const struct {
    TNorvexNode* Tree;
    const char* Text;
  } Cases[] = {
      // The left operand is bracketed only when strictly looser.
      {Node("*", Node("+", Number(1), Number(2)), Number(3)), "(1 + 2) * 3"},
      {Node("-", Node("-", Number(8), Number(2)), Number(1)), "8 - 2 - 1"},
      {Node("+", Node("*", Number(2), Number(3)), Number(1)), "2 * 3 + 1"},
      // The right operand is bracketed when looser or equal.
      {Node("-", Number(8), Node("-", Number(2), Number(1))), "8 - (2 - 1)"},
      {Node("*", Number(2), Node("+", Number(1), Number(2))), "2 * (1 + 2)"},
      {Node("+", Number(1), Node("*", Number(2), Number(3))), "1 + 2 * 3"},
      {Node("*", Node("+", Number(1), Number(2)), Node("-", Number(3), Number(4))),
       "(1 + 2) * (3 - 4)"},
      // Priorities compare as signed numbers.
      {Node("tight", Node("loose", Number(1), Number(2)), Number(3)), "(1 loose 2) tight 3"},
      {Node("loose", Node("tight", Number(1), Number(2)), Number(3)), "1 tight 2 loose 3"},
      {Node("tight", Number(1), Node("loose", Number(2), Number(3))), "1 tight (2 loose 3)"},
      {Node("loose", Number(1), Node("tight", Number(2), Number(3))), "1 loose 2 tight 3"},
      // Leaves are never bracketed.
      {Node("^", Named("pi"), Number(2)), "pi ^ 2"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Text);
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, so the remaining trees still
    // reach Render and are freed.
    EXPECT_EQ(Render(Case.Tree), Case.Text);
  }
}

// A side counts only if the operator takes it: sin drops its left 5, and nothing drops both
// operands. Brackets then follow priority as usual: ! binds tighter than sin, giving sin 3 ! one
// way round and (sin 3) ! the other.
TEST_F(TermToTextHandBuilt, SidesTheOperatorDoesNotTakeAreNotRendered) {
  const struct {
    TNorvexNode* Tree;
    const char* Text;
  } Cases[] = {
      {Node("sin", Number(5), Number(2)), "sin 2"},
      {Node("sin", Empty(), Node("cos", Empty(), Named("myconst"))), "sin (cos myconst)"},
      {Node("sin", Empty(), Node("!", Number(3), Empty())), "sin 3 !"},
      {Node("sin", Empty(), Node("*", Number(2), Named("pi"))), "sin (2 * pi)"},
      {Node("!", Node("+", Number(1), Number(2)), Number(7)), "(1 + 2) !"},
      {Node("!", Node("!", Number(3), Empty()), Empty()), "3 ! !"},
      {Node("!", Node("sin", Empty(), Number(3)), Empty()), "(sin 3) !"},
      {Node("nothing", Number(1), Node("+", Number(2), Number(3))), "nothing"},
      {Node("+", Node("nothing", Empty(), Empty()), Node("nothing", Empty(), Empty())),
       "nothing + nothing"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Text);
    EXPECT_EQ(Render(Case.Tree), Case.Text);
  }
}

TEST_F(TermToTextHandBuilt, LeavesShowStoredNamesAndFormattedNumbers) {
  EXPECT_EQ(Render(Named("MYCONST")), "myconst");
  EXPECT_EQ(Render(Node("*", Named("pi"), Number(2))), "pi * 2");
  EXPECT_EQ(Render(Number(1.5L)), "1.5");
  EXPECT_EQ(Render(Number(0.00001L)), "1E-5");
  // Sixteen digits are rounded to fifteen, so the final 56 becomes 6.
  EXPECT_EQ(Render(Number(1234567890123456.0L)), "1.23456789012346E15");
  EXPECT_EQ(Render(Empty()), "0");
  EXPECT_EQ(Render(Node("+", Number(5), Empty())), "5 + 0");
  // No tree gives empty text, unlike an empty node, which shows as 0.
  EXPECT_EQ(FEngine.TermToText(nullptr), "");
}

TEST_F(TermToTextHandBuilt, ConstantShowsItsNameWhateverItsValue) {
  TNorvexNode* Tree = Node("+", Named("myconst"), Number(1));
  // The value changes after the leaf was built; the text must still show the name.
  FEngine.SetConstant("myconst", 1.5L);
  EXPECT_EQ(Render(Tree), "myconst + 1");
}

TEST_F(TermToTextHandBuilt, CommaSeparator) {
  SetDecimalSeparator(',');
  // A negative number is a leaf, so it gets no brackets even straight after an operator.
  EXPECT_EQ(Render(Node("+", Number(1.5L), Number(-2.5e-7L))), "1,5 + -2,5E-7");
}

// Chains as deep as a term of 100,000 operators; the call stack would not take them.
class TermToTextDeepChain : public TermToTextHandBuilt {
 protected:
  static constexpr int kDepth = 100'000;

  // Count must not be negative, as it is multiplied into an unsigned size for reserve.
  static std::string Repeated(const std::string& Piece, int Count) {
    std::string Text;
    Text.reserve(Piece.size() * Count);
    for (int I = 0; I < Count; ++I) Text += Piece;
    return Text;
  }
};

TEST_F(TermToTextDeepChain, RightLeaningPlusChain) {
  TNorvexNode* Tree = Number(1);
  for (int I = 0; I < kDepth; ++I) Tree = Node("+", Number(1), Tree);
  // Each sum except the outermost is a right operand of equal priority and so bracketed, which
  // makes kDepth - 1 pairs. With a depth of 2 the text would be 1 + (1 + 1).
  EXPECT_EQ(Render(Tree), Repeated("1 + (", kDepth - 1) + "1 + 1" + Repeated(")", kDepth - 1));
}

TEST_F(TermToTextDeepChain, LeftLeaningPlusChain) {
  TNorvexNode* Tree = Number(1);
  for (int I = 0; I < kDepth; ++I) Tree = Node("+", Tree, Number(1));
  // Equal priority on the left needs no brackets, so a depth of 2 would give 1 + 1 + 1.
  EXPECT_EQ(Render(Tree), testing::Prefixed("1", Repeated(" + 1", kDepth)));
}

TEST_F(TermToTextDeepChain, NestedFunctionsAndPostfixOperators) {
  TNorvexNode* Functions = Number(1);
  for (int I = 0; I < kDepth; ++I) Functions = Node("sin", Empty(), Functions);
  EXPECT_EQ(Render(Functions), Repeated("sin (", kDepth - 1) + "sin 1" + Repeated(")", kDepth - 1));
  TNorvexNode* Postfix = Number(3);
  for (int I = 0; I < kDepth; ++I) Postfix = Node("!", Postfix, Empty());
  EXPECT_EQ(Render(Postfix), testing::Prefixed("3", Repeated(" !", kDepth)));
}

// Terms rendered as the parser understood them.
class TermToTextParsed : public ::testing::Test {
 protected:
  TermToTextParsed() {
    FEngine.AddExtendedFunctions();
    FEngine.AddAngleConversions();
    FEngine.AddConstant("x", 0);
  }
  ~TermToTextParsed() override { SetDecimalSeparator('.'); }  // also when a test failed early

  std::string Rendered(const std::string& Term) {
    TNorvexNode* Tree = FEngine.Parse(Term);
    // The text is a string of its own, so the tree can be freed before it is returned.
    std::string Text = FEngine.TermToText(Tree);
    FEngine.FreeTree(Tree);
    return Text;
  }

  TNorvex FEngine;
};

// Brackets show the tree, not the input: 8-2-1 is parsed as 8-(2-1), and sin(x) loses its brackets
// because x is a leaf. A missing operand appears as 0, so -5 becomes 0 - 5 and 5+ becomes 5 + 0.
TEST_F(TermToTextParsed, RendersHowTheTermWasUnderstood) {
  const struct {
    const char* Term;
    const char* Text;
  } Cases[] = {
      {"8-2-1", "8 - (2 - 1)"},
      {"(8-2)-1", "8 - 2 - 1"},
      {"8/2*2", "8 / (2 * 2)"},
      {"2^3^2", "2 ^ (3 ^ 2)"},
      {"(1+2)*3", "(1 + 2) * 3"},
      {"2*3+1", "2 * 3 + 1"},
      {"5-3+1", "5 - 3 + 1"},
      {"1+2*3", "1 + 2 * 3"},
      {"sin(x)", "sin x"},
      {"sin(2*x)", "sin (2 * x)"},
      {"sin cos x", "sin (cos x)"},
      {"3!", "3 !"},
      {"(1+2)!", "(1 + 2) !"},
      {"-5", "0 - 5"},
      {"-2^2", "0 - 2 ^ 2"},
      {"5+", "5 + 0"},
      {"PI*2", "pi * 2"},
      {"X", "x"},
      {"DegToRad(180)", "degtorad 180"},
      {"random", "random"},
      {"2*random", "2 * random"},
      {"2   *3", "2 * 3"},
      {"   1 +   2   ", "1 + 2"},
      {"((7))", "7"},
      {"", "0"},
      {"1.5", "1.5"},
      {".", "0"},
      {"007", "7"},
      {"0.1", "0.1"},
      {"1234567890123456", "1.23456789012346E15"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Term);
    EXPECT_EQ(Rendered(Case.Term), Case.Text);
  }
}

TEST_F(TermToTextParsed, CommaSeparator) {
  // Set before parsing, since the separator applies to reading numbers as well as to writing them.
  SetDecimalSeparator(',');
  EXPECT_EQ(Rendered("1,5"), "1,5");
  EXPECT_EQ(Rendered("1,5*2,25"), "1,5 * 2,25");
}

}  // namespace
}  // namespace norvex
