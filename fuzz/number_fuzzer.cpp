// libFuzzer target: the bytes as an 80-bit extended pattern, through FormatNumber and back.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "number_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string Violation = norvex::fuzz::FirstNumberViolation({Data, Size});
  if (!Violation.empty()) {
    std::fprintf(stderr, "number invariant broken: %s\n", Violation.c_str());
    std::abort();
  }
  return 0;
}
