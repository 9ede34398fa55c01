// Runs a term through Parse and Evaluate and keeps what came out, value or error.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "norvex.h"

namespace norvex::testing {

struct TOutcome {
  bool Failed = false;
  extended Value = 0;
  std::uint8_t Code = 0;
  std::int32_t Pos = -1;
  std::int32_t Len = 0;
  std::string Msg;
};

inline TOutcome FailureOf(const ENorvexException& Error) {
  return {true, 0, Error.ErrorCode, Error.ErrorPos, Error.ErrorLen, Error.ErrorMsg};
}

// Parse, then Evaluate; the tree is released either way.
inline TOutcome Calculate(TNorvex& Engine, const std::string& Term) {
  TNorvexNode* Tree = nullptr;
  try {
    Tree = Engine.Parse(Term);
    const extended Value = Engine.Evaluate(Tree);
    Engine.FreeTree(Tree);
    return {false, Value, 0, -1, 0, ""};
  } catch (const ENorvexException& Error) {
    Engine.FreeTree(Tree);
    return FailureOf(Error);
  }
}

// The same error in two outcomes, of whatever kind: its code, position, length and message.
template <typename TExpected, typename TActual>
void ExpectSameError(const TExpected& Expected, const TActual& Actual) {
  EXPECT_EQ(Actual.Code, Expected.Code);
  EXPECT_EQ(Actual.Pos, Expected.Pos);
  EXPECT_EQ(Actual.Len, Expected.Len);
  EXPECT_EQ(Actual.Msg, Expected.Msg);
}

inline std::ostream& operator<<(std::ostream& Out, const TOutcome& Outcome) {
  if (!Outcome.Failed) return Out << "value " << static_cast<double>(Outcome.Value);
  return Out << "error " << int(Outcome.Code) << " at " << Outcome.Pos << " length " << Outcome.Len
             << " \"" << Outcome.Msg << "\"";
}

}  // namespace norvex::testing
