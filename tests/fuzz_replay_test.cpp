// The fuzz targets' checks over their seed corpora and over every input the fuzzers ever stopped
// at, so that each test run covers them without libFuzzer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "number_check.h"
#include "support/format_examples.h"
#include "term_check.h"

namespace norvex::fuzz {
namespace {

std::vector<std::filesystem::path> CorpusFiles(const char* Directory) {
  std::vector<std::filesystem::path> Files;
  for (const auto& Entry : std::filesystem::directory_iterator(Directory))
    if (Entry.is_regular_file()) Files.push_back(Entry.path());
  std::sort(Files.begin(), Files.end());
  return Files;
}

std::string Contents(const std::filesystem::path& File) {
  std::ifstream In(File, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

std::span<const std::uint8_t> Bytes(const std::string& Text) {
  return {reinterpret_cast<const std::uint8_t*>(Text.data()), Text.size()};
}

void ExpectEveryTermKeepsTheInvariants(TTermCheck& Check, const char* Directory) {
  const auto Files = CorpusFiles(Directory);
  ASSERT_FALSE(Files.empty());
  for (const auto& File : Files) {
    SCOPED_TRACE(File.filename().string());
    EXPECT_EQ(Check.FirstViolation(Contents(File)), "");
  }
}

TEST(TermCorpus, EveryInputKeepsTheInvariants) {
  TTermCheck Check;
  ExpectEveryTermKeepsTheInvariants(Check, NORVEX_TERM_CORPUS);
}

// The names target's engine, over its own seeds and the term target's.
TEST(NamesCorpus, EveryInputKeepsTheInvariantsWithLongNamesAndReenteringCallbacks) {
  TTermCheck Check(TVocabulary::LongNamesAndReentry);
  ExpectEveryTermKeepsTheInvariants(Check, NORVEX_NAMES_CORPUS);
  ExpectEveryTermKeepsTheInvariants(Check, NORVEX_TERM_CORPUS);
}

TEST(NumberCorpus, EveryPatternKeepsTheInvariants) {
  const auto Files = CorpusFiles(NORVEX_NUMBER_CORPUS);
  ASSERT_FALSE(Files.empty());
  for (const auto& File : Files) {
    SCOPED_TRACE(File.filename().string());
    EXPECT_EQ(FirstNumberViolation(Bytes(Contents(File))), "");
  }
}

// The reference that the number target trusts, against the format's own examples.
TEST(ReferenceText, FollowsTheFormat) {
  using Limits = std::numeric_limits<extended>;
  std::vector<testing::TFormatExample> Cases = testing::FormatExamples();
  Cases.insert(Cases.end(), {{-0.0L, "0"},
                             {Limits::denorm_min(), "0"},
                             {-Limits::infinity(), "-INF"},
                             {Limits::quiet_NaN(), "NAN"},
                             {Limits::max(), "1.18973149535723E4932"}});
  for (const testing::TFormatExample& Case : Cases) {
    SCOPED_TRACE(Case.Text);
    EXPECT_EQ(ReferenceText(Case.Value, '.'), Case.Text);
  }
  EXPECT_EQ(ReferenceText(1.5L, ','), "1,5");
}

TEST(ValueOfPattern, MakesTheIntegerBitAgreeWithTheExponent) {
  const std::uint8_t kOneWithoutIntegerBit[] = {0, 0, 0, 0, 0, 0, 0, 0x00, 0xFF, 0x3F};
  EXPECT_EQ(ValueOfPattern(kOneWithoutIntegerBit), 1.0L);
  const std::uint8_t kSubnormalWithIntegerBit[] = {1, 0, 0, 0, 0, 0, 0, 0x80, 0, 0};
  EXPECT_EQ(ValueOfPattern(kSubnormalWithIntegerBit), std::numeric_limits<extended>::denorm_min());
  // The missing exponent bytes are 0, which leaves no room for the integer bit.
  const std::uint8_t kShort[] = {0, 0, 0, 0, 0, 0, 0, 0x80};
  EXPECT_EQ(ValueOfPattern(kShort), 0);
}

}  // namespace
}  // namespace norvex::fuzz
