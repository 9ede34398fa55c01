// Long and odd names for the tests and the fuzz targets: hundreds to thousands of bytes, suffixes
// and prefixes of each other and of the standard names, ending in a control character or made of
// bytes of 128 and above, in mixed case.
#pragma once

#include <string>
#include <vector>

#include "norvex.h"
#include "support/prefixed.h"

namespace norvex::testing {

struct TLongName {
  std::string Name;
  bool Constant;  // else an operator of these operands and priority
  TNorvexSides Args = kNoSide;
  std::int8_t Priority = 0;
};

inline std::string Times(int Count, const std::string& Piece) {
  std::string Text;
  for (int I = 0; I < Count; ++I) Text += Piece;
  return Text;
}

inline const std::vector<TLongName>& LongNames() {
  static const std::vector<TLongName> kNames = {
      {Prefixed("Z", Times(999, "w")), true},                  // 1000 letters
      {Times(600, "w"), false, kBothSides, 2},                 // a suffix of the one before
      {Prefixed("z", Times(299, "W")), false, kRightSide, 4},  // a prefix of the first, other case
      {Times(400, "w") + "\x01", true},                        // ends in a control character
      {Times(200, "\xC3\xA4"), false, kRightSide, 4},          // bytes of 128 and above
      {Times(150, "\xC3\x84"), true},                          // its capital, which does not fold
      {Prefixed("-", Times(2000, "W")), false, kLeftSide, 5},  // begins with a sign
      {Prefixed("mod", Times(500, "d")), true},                // begins with a standard name
      {Times(1000, "-"), false, kBothSides, 0},                // a run of one sign
      {Prefixed("Z", Times(999, "W")), false, kBothSides, 3},  // the first again, now an operator
      {Prefixed("z", Times(999, "w")), true},                  // registered before: never found
  };
  return kNames;
}

// Registers every long name; operators compute with Func.
inline void AddLongNames(TNorvex& Engine, TNorvexFunc Func) {
  for (const TLongName& Each : LongNames()) {
    if (Each.Constant)
      Engine.AddConstant(Each.Name, 2);
    else
      Engine.AddOperator(Each.Name, Func, Each.Args, Each.Priority);
  }
}

}  // namespace norvex::testing
