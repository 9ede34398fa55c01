// The index of registered names: the first registration of each kind in force, folding for A to
// Z only, and the longest name ending at each character of a text, against a direct search.
#include "name_index.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/long_names.h"

namespace norvex {
namespace {

using TKind = TNameIndex::TKind;

// Names are registered in an index as operators or constants, then looked up whole with Find or
// searched for inside a text. The text search returns one length per character: that of the
// longest name of either kind ending there, or 0. Small tables fix the rules for case, duplicates
// and overlaps, and random names are checked against a slow search built on Find alone. Names may
// be added between searches, and the next search must take them into account.
std::vector<std::int32_t> Endings(TNameIndex& Index, std::string_view Text) {
  std::vector<std::int32_t> Lengths;
  Index.LongestNamesEnding(Text, Lengths);
  return Lengths;
}

TEST(NameIndexTest, FindsTheFirstRegistrationOfEachKind) {
  TNameIndex Index;
  // The second operator differs only in case and must not replace number 0. The constant of the
  // same name keeps its own number, 7, because the kinds are looked up separately.
  Index.Add("MyFunc", TKind::Operator, 0);
  Index.Add("myfunc", TKind::Operator, 1);
  Index.Add("MYFUNC", TKind::Constant, 7);
  Index.Add("\xC4rger", TKind::Constant, 2);
  Index.Add("", TKind::Operator, 3);
  struct TCase {
    const char* Name;
    TKind Kind;
    std::int32_t Expected;
  };
  // Bytes 0xC4 and 0xE4 are an upper and lower case pair in Latin-1, yet they stay distinct; only
  // the ASCII letters after them fold. Find does return the empty name, though a text search
  // ignores it.
  const TCase kCases[] = {
      {"myfunc", TKind::Operator, 0},    {"mYfUNC", TKind::Operator, 0},
      {"myfunc", TKind::Constant, 7},    {"myfun", TKind::Operator, -1},
      {"myfuncs", TKind::Operator, -1},  {"\xC4RGER", TKind::Constant, 2},
      {"\xE4rger", TKind::Constant, -1}, {"\xC4rger", TKind::Operator, -1},
      {"", TKind::Operator, 3},          {"", TKind::Constant, -1},
  };
  for (const TCase& Case : kCases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_EQ(Index.Find(Case.Name, Case.Kind), Case.Expected);
  }
}

TEST(NameIndexTest, GivesTheLongestNameEndingAtEachCharacter) {
  struct TCase {
    std::vector<const char*> Names;
    const char* Text;
    std::vector<std::int32_t> Expected;
  };
  // In "ushers" both "he" and "she" end at the e, and the longer gives 3. In "q-----" the name
  // "q---" matches once, at the third minus; after that the search must fall back to the single
  // "-" and give 1 again.
  const TCase kCases[] = {
      {{"he", "she", "his", "hers"}, "ushers", {0, 0, 0, 3, 0, 4}},
      {{"-", "q---"}, "q-----", {0, 1, 1, 4, 1, 1}},
      {{"abc", "bc", "c"}, "xabcbc", {0, 0, 0, 3, 0, 2}},
      {{"aab", "ab"}, "aaab", {0, 0, 0, 3}},
      {{"AbC"}, "aBcABC", {0, 0, 3, 0, 0, 3}},
      {{"\xC4"}, "\xE4\xC4", {0, 1}},
      {{"ab"}, "b", {0}},  // the name must lie wholly inside the text
      {{""}, "a", {0}},    // the empty name is no token
      {{"+\t", "\t"}, "+\t\t", {0, 2, 1}},
  };
  for (const TCase& Case : kCases) {
    SCOPED_TRACE(Case.Text);
    TNameIndex Index;
    // Alternating the kinds shows that the longest name wins whatever its kind: "he" is an
    // operator here and "she" a constant.
    for (std::size_t I = 0; I < Case.Names.size(); ++I)
      Index.Add(Case.Names[I], I % 2 ? TKind::Constant : TKind::Operator, I);
    EXPECT_EQ(Endings(Index, Case.Text), Case.Expected);
  }
}

TEST(NameIndexTest, NamesAddedAfterAReadCountAtTheNext) {
  TNameIndex Index;
  Index.Add("a", TKind::Constant, 0);
  EXPECT_EQ(Endings(Index, "bab"), (std::vector<std::int32_t>{0, 1, 0}));
  // The first search has already run, so whatever it prepared must not hide these names. The a now
  // ends "ba" with length 2, and the last b ends "bab" with length 3.
  Index.Add("ba", TKind::Operator, 0);
  Index.Add("bab", TKind::Constant, 1);
  EXPECT_EQ(Endings(Index, "bab"), (std::vector<std::int32_t>{0, 2, 3}));
  EXPECT_EQ(Index.Find("ba", TKind::Operator), 0);
}

// The longest registered stretch ending at each character, by asking for every stretch.
std::vector<std::int32_t> DirectEndings(const TNameIndex& Index, const std::string& Text) {
  std::vector<std::int32_t> Lengths(Text.size(), 0);
  for (std::size_t End = 0; End < Text.size(); ++End)
    for (std::size_t Start = 0; Start <= End && Lengths[End] == 0; ++Start) {
      // Start moves from left to right, so the first stretch found is the longest, and a non-zero
      // length ends the inner loop. The stretch has at least one character, so an empty name is
      // never asked for.
      const std::string Name = Text.substr(Start, End - Start + 1);
      if (Index.Find(Name, TKind::Operator) >= 0 || Index.Find(Name, TKind::Constant) >= 0)
        Lengths[End] = static_cast<std::int32_t>(Name.size());
    }
  return Lengths;
}

// Random names over a few bytes overlap in every way; long ones share long stretches.
TEST(NameIndexTest, AgreesWithADirectSearchOnRandomNamesAndTexts) {
  // The fixed seed makes the generator repeat its sequence, so a failing case can be run again.
  // The bytes include both a and A to exercise folding, plus a control byte and one outside ASCII.
  std::mt19937 Random(20261223);
  const std::string kBytes = "aAb-\x01\xC3";
  std::uniform_int_distribution<std::size_t> Byte(0, kBytes.size() - 1);
  const auto RandomText = [&](int Length) {
    std::string Text;
    for (int I = 0; I < Length; ++I) Text += kBytes[Byte(Random)];
    return Text;
  };
  for (int Case = 0; Case < 200 && !HasFailure(); ++Case) {
    TNameIndex Index;
    const int Names = std::uniform_int_distribution<int>(1, 12)(Random);
    for (int I = 0; I < Names; ++I) {
      // Every fourth name, starting with the first, may reach 60 characters; the others stay
      // within 4, so short names often lie inside long ones or repeat.
      const int Length = std::uniform_int_distribution<int>(1, I % 4 ? 4 : 60)(Random);
      Index.Add(RandomText(Length), I % 3 ? TKind::Operator : TKind::Constant, I);
    }
    const std::string Text = RandomText(std::uniform_int_distribution<int>(0, 80)(Random));
    SCOPED_TRACE("case " + std::to_string(Case));
    EXPECT_EQ(Endings(Index, Text), DirectEndings(Index, Text));
  }
}

TEST(NameIndexTest, ReadsTheLongNamesOfTheTests) {
  TNameIndex Index;
  for (std::size_t I = 0; I < testing::LongNames().size(); ++I)
    Index.Add(testing::LongNames()[I].Name,
              testing::LongNames()[I].Constant ? TKind::Constant : TKind::Operator, I);
  // The capital W also tests folding over long stretches. The 600th W is at index 599, so lengths
  // of 600 start there. At \x01 the name takes the last 400 of them plus itself, 401 in all. The
  // minus signs are counted afresh from 0, so the first full 1000 end at 999.
  const std::string Text = testing::Times(1500, "W") + "\x01" + testing::Times(1500, "-");
  std::vector<std::int32_t> Expected;
  for (int I = 0; I < 1500; ++I) Expected.push_back(I >= 599 ? 600 : 0);   // 600 w
  Expected.push_back(401);                                                 // 400 w and \x01
  for (int I = 0; I < 1500; ++I) Expected.push_back(I >= 999 ? 1000 : 0);  // 1000 minus signs
  EXPECT_EQ(Endings(Index, Text), Expected);
}

}  // namespace
}  // namespace norvex
