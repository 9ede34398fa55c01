// The engine's parser against the step-by-step reference over many random terms: the same tree,
// field by field, or the same error.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "norvex.h"
#include "support/literal_parser.h"
#include "support/random_terms.h"

namespace norvex {
namespace {

extended Nothing(TNorvexSides, std::uint8_t&, std::string&, extended, extended, TNorvexSides&) {
  return 0;
}

// Pieces of terms, registered and not, chosen to meet every branch of the token scan.
const char* const kPieces[] = {
    "0",    "1",        "25",       "3",    ".",   ",",      " ",   "  ",  "(",   ")",   "((",
    "))",   "+",        "-",        "*",    "/",   "^",      "!",   "sin", "SIN", "cos", "pi",
    "Pi",   "x",        "div",      "mod",  "log", "random", "foo", "e",   "*-",  "-+",  "\t",
    "\x01", "\xC3\xA4", "\xCF\x80", "sinx", "xx",  "+\t",    "q(",  "(b",
};

struct TResult {
  TNorvexNode* Tree = nullptr;
  bool Failed = false;
  std::uint8_t Code = 0;
  std::int32_t Pos = 0, Len = 0;
  std::string Msg;
};

template <typename TParse>
TResult Outcome(TParse Parse) {
  TResult Result;
  try {
    Result.Tree = Parse();
  } catch (const ENorvexException& Error) {
    Result = {nullptr, true, Error.ErrorCode, Error.ErrorPos, Error.ErrorLen, Error.ErrorMsg};
  }
  return Result;
}

void ExpectSameTree(const TNorvexNode* Expected, const TNorvexNode* Actual) {
  std::vector<std::pair<const TNorvexNode*, const TNorvexNode*>> Pending{{Expected, Actual}};
  while (!Pending.empty()) {
    const auto [E, A] = Pending.back();
    Pending.pop_back();
    ASSERT_EQ(E->Kind, A->Kind);
    ASSERT_EQ(E->Present, A->Present);
    ASSERT_EQ(E->Constant, A->Constant);
    if (E->Kind == 0) {
      ASSERT_EQ(E->Value, A->Value);
      ASSERT_EQ(A->Left, nullptr);
      ASSERT_EQ(A->Right, nullptr);
      continue;
    }
    ASSERT_EQ(E->Op, A->Op);
    ASSERT_EQ(E->OpPos, A->OpPos);
    ASSERT_EQ(E->LeftPos, A->LeftPos);
    ASSERT_EQ(E->LeftLen, A->LeftLen);
    ASSERT_EQ(E->RightPos, A->RightPos);
    ASSERT_EQ(E->RightLen, A->RightLen);
    Pending.push_back({E->Left, A->Left});
    Pending.push_back({E->Right, A->Right});
  }
}

TEST(ParserDifferentialTest, AgreesWithTheStepByStepAlgorithmOnRandomTerms) {
  TNorvex Engine;
  Engine.AddOperator("random", Nothing, kNoSide, 6);
  Engine.AddConstant("x", 1);
  Engine.AddOperator("+\t", Nothing, kBothSides, 5);  // a name that ends in a control character
  Engine.AddConstant("(b", 2);                        // a name that only an unpaired "(" can start
  std::mt19937 Random(20261222);
  for (int Case = 0; Case < 100000; ++Case) {
    const std::string Term = testing::RandomTerm(Random, kPieces, 0, 14);
    SCOPED_TRACE("term: \"" + Term + "\"");
    const TResult Expected = Outcome([&] { return testing::LiteralParse(Engine, Term); });
    const TResult Actual = Outcome([&] { return Engine.Parse(Term); });
    ASSERT_EQ(Actual.Failed, Expected.Failed);
    if (Expected.Failed) {
      ASSERT_EQ(Actual.Code, Expected.Code);
      ASSERT_EQ(Actual.Pos, Expected.Pos);
      ASSERT_EQ(Actual.Len, Expected.Len);
      ASSERT_EQ(Actual.Msg, Expected.Msg);
    } else {
      ExpectSameTree(Expected.Tree, Actual.Tree);
    }
    Engine.FreeTree(Expected.Tree);
    Engine.FreeTree(Actual.Tree);
  }
}

}  // namespace
}  // namespace norvex
