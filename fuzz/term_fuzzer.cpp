// libFuzzer targets: the bytes as a term, through parsing, evaluation, rendering and freeing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "term_check.h"

// The names target is this one over an engine that also knows long and odd names and callbacks
// that re-enter it.
#ifdef NORVEX_FUZZ_LONG_NAMES
constexpr auto kVocabulary = norvex::fuzz::TVocabulary::LongNamesAndReentry;
#else
constexpr auto kVocabulary = norvex::fuzz::TVocabulary::Usual;
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  static norvex::fuzz::TTermCheck Check(kVocabulary);
  const std::string Violation = Check.FirstViolation({reinterpret_cast<const char*>(Data), Size});
  if (!Violation.empty()) {
    std::fprintf(stderr, "term invariant broken: %s\n", Violation.c_str());
    std::abort();
  }
  return 0;
}
