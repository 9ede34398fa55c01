// The engine's parser against the step-by-step reference over many random terms: the same tree,
// field by field, or the same error.
#include <gtest/gtest.h>

#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "norvex.h"
#include "support/literal_parser.h"
#include "support/long_names.h"
#include "support/random_terms.h"
#include "support/term_outcome.h"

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

// Both parsers on one term: the same tree, field by field, or the same error.
void ExpectSameOutcome(TNorvex& Engine, const std::string& Term) {
  SCOPED_TRACE("term: \"" + Term + "\"");
  const TResult Expected = Outcome([&] { return testing::LiteralParse(Engine, Term); });
  const TResult Actual = Outcome([&] { return Engine.Parse(Term); });
  ASSERT_EQ(Actual.Failed, Expected.Failed);
  if (Expected.Failed) {
    testing::ExpectSameError(Expected, Actual);
  } else {
    ExpectSameTree(Expected.Tree, Actual.Tree);
  }
  Engine.FreeTree(Expected.Tree);
  Engine.FreeTree(Actual.Tree);
}

// Random terms of the pieces, each through both parsers, until the first disagreement.
void ExpectSameOutcomes(TNorvex& Engine, std::span<const char* const> Pieces, int Cases,
                        int MaximumPieces) {
  std::mt19937 Random(20261222);
  for (int Case = 0; Case < Cases && !::testing::Test::HasFatalFailure(); ++Case)
    ExpectSameOutcome(Engine, testing::RandomTerm(Random, Pieces, 0, MaximumPieces));
}

TEST(ParserDifferentialTest, AgreesWithTheStepByStepAlgorithmOnRandomTerms) {
  TNorvex Engine;
  Engine.AddOperator("random", Nothing, kNoSide, 6);
  Engine.AddConstant("x", 1);
  Engine.AddOperator("+\t", Nothing, kBothSides, 5);  // a name that ends in a control character
  Engine.AddConstant("(b", 2);                        // a name that only an unpaired "(" can start
  ExpectSameOutcomes(Engine, kPieces, 100000, 14);
}

// Stripping an outer pair that does not belong together leaves brackets without partners; a run
// may then begin with "(", and a scan from just before a token can go on past that "(".
TEST(ParserDifferentialTest, AgreesOnRunsThatBeginWithAnUnpairedBracket) {
  TNorvex Engine;
  Engine.AddConstant("(b", 2);
  Engine.AddConstant("x", 1);
  const std::string kTerms[] = {
      "(1)(+2)",
      "(1)((-2)",
      "(1)(*-3)",
      "(x)(b)",
      "(1)((b)",
      "(1)((b-3)",
      "(2)(--1)",
      "(1)( (+2)",
      "(1)(q)",
      "(1)(+q)",
      "(1)x((b+)",
      "(1)(sin(2)",
      "(1)(" + std::string(300, '-') + "1)",
  };
  for (const std::string& Term : kTerms) ExpectSameOutcome(Engine, Term);
}

// The long names whole, and parts of them that leave a run to be cut into several names or into
// none. The reference tests every stretch of a run, so the terms are fewer and shorter.
TEST(ParserDifferentialTest, AgreesOnTermsWithLongNames) {
  TNorvex Engine;
  Engine.AddConstant("x", 1);
  testing::AddLongNames(Engine, Nothing);
  std::vector<std::string> Texts;
  for (const testing::TLongName& Each : testing::LongNames()) {
    Texts.push_back(Each.Name);
    // Part of a run of minus signs would be hundreds of tokens, too many for the reference.
    if (Each.Name.find_first_not_of('-') == std::string::npos) continue;
    Texts.push_back(Each.Name.substr(0, Each.Name.size() / 2));
    Texts.push_back(Each.Name.substr(Each.Name.size() / 3));
  }
  for (const char* Short : {"1", "2", " ", ".",    "(",    ")",    "+", "-",   "*",   "w",
                            "W", "Z", "d", "\x01", "\xC3", "\xA4", "x", "sin", "mod", "--"})
    Texts.push_back(Short);
  std::vector<const char*> Pieces;
  for (const std::string& Text : Texts) Pieces.push_back(Text.c_str());
  ExpectSameOutcomes(Engine, Pieces, 100, 5);
}

}  // namespace
}  // namespace norvex
