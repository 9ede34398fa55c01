// Hints after a term that the engine reads otherwise than its writer most likely meant.
//
// The engine splits a term at its loosest operator, and a sign is a loose one: in 2*-3 it splits
// at "-", which leaves "*" without its right operand (an error), and in 2^-1 it reads
// 2 ^ 0 - 1, since "^" takes a missing operand as 0. Such a sign wants brackets: 2*(-3).
#pragma once

#include <norvex/norvex.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace norvex::cli {

// An operator of a parsed term left without its right operand by the sign right after it.
struct TSignGap {
  std::int32_t OperatorPos = 0;  // 1-based, as the engine counts
  std::size_t Sign = 0;          // the index of the sign in the term
  std::int8_t Priority = 0;      // of the operator
};

// The gaps of Tree, the tree that Term was parsed into, in the order of the term.
std::vector<TSignGap> SignGaps(std::string_view Term, const TNorvexNode* Tree);

// Whether Error is the complaint of an operator of Gaps about its missing operand.
bool ComesFromAGap(const ENorvexException& Error, const std::vector<TSignGap>& Gaps);

// Term with each signed operand of Gaps in brackets: the sign and what the operator would have
// taken as its right operand without the sign, up to the first operator outside brackets that
// binds more loosely (2^-1*4 becomes 2^(-1)*4). Throws ENorvexException when such a part of the
// term cannot be parsed on its own.
std::string BracketSignedOperands(TNorvex& Engine, std::string Term,
                                  const std::vector<TSignGap>& Gaps);

// After a number that failed only for holding the other decimal separator, such as 1.5 where
// "," is in use: how to write it. Empty after any other error.
std::string SeparatorHint(std::string_view Term, const ENorvexException& Error);

}  // namespace norvex::cli
