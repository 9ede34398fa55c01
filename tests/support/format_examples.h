// The number format's examples, shared by the tests of the format and of its slow reference.
#pragma once

#include <vector>

#include "norvex.h"

namespace norvex::testing {

struct TFormatExample {
  extended Value;
  const char* Text;
};

inline std::vector<TFormatExample> FormatExamples() {
  const TNorvex Engine;
  const extended Pi = Engine.Constant(Engine.IndexOfConstant("pi")).Value;
  return {
      {1.5L, "1.5"},
      {100, "100"},
      {0.05L, "0.05"},
      {0.0001L, "0.0001"},
      {0.00001L, "1E-5"},
      {-2.5e-7L, "-2.5E-7"},
      {123456789012345.0L, "123456789012345"},
      {1e15L, "1E15"},
      {1234567890123456.0L, "1.23456789012346E15"},
      {999999999999999.5L, "1E15"},
      {1e100L, "1E100"},
      {1.0L / 3, "0.333333333333333"},
      {2.0L / 3, "0.666666666666667"},
      {Pi, "3.14159265358979"},
  };
}

}  // namespace norvex::testing
