// libFuzzer target: the bytes as a term, through parsing, evaluation, rendering and freeing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "term_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  static norvex::fuzz::TTermCheck Check;
  const std::string Violation = Check.FirstViolation({reinterpret_cast<const char*>(Data), Size});
  if (!Violation.empty()) {
    std::fprintf(stderr, "term invariant broken: %s\n", Violation.c_str());
    std::abort();
  }
  return 0;
}
