#include "selection.h"

#include <gtest/gtest.h>

#include <ostream>

namespace demo {
namespace {

struct TSelectionCase {
  const char* Text;  // UTF-8
  std::int32_t BytePos, ByteLen;
  int Start, Length;
};

void PrintTo(const TSelectionCase& Case, std::ostream* Out) {
  *Out << Case.Text << " @" << Case.BytePos << "+" << Case.ByteLen;
}

class CharacterSelectionTest : public ::testing::TestWithParam<TSelectionCase> {};

TEST_P(CharacterSelectionTest, MapsBytesToCharacters) {
  const TSelectionCase& Case = GetParam();
  const TTextSelection Selection =
      CharacterSelection(QString::fromUtf8(Case.Text), Case.BytePos, Case.ByteLen);
  EXPECT_EQ(Selection.Start, Case.Start);
  EXPECT_EQ(Selection.Length, Case.Length);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CharacterSelectionTest,
    ::testing::Values(
        // ASCII: bytes are characters.
        TSelectionCase{"1 + foo", 5, 3, 4, 3}, TSelectionCase{"foo", 1, 3, 0, 3},
        // "ä" takes two bytes, "€" three, the ghost emoji four bytes and two UTF-16 units.
        TSelectionCase{"1 + \xC3\xA4", 5, 2, 4, 1}, TSelectionCase{"\xC3\xA4 + foo", 6, 3, 4, 3},
        TSelectionCase{"\xE2\x82\xAC\xE2\x82\xAC * foo", 10, 3, 5, 3},
        TSelectionCase{"1+\xF0\x9F\x91\xBB+2", 3, 4, 2, 2},
        TSelectionCase{"1+\xF0\x9F\x91\xBB+2", 7, 1, 4, 1},
        // A position inside a character takes the whole character.
        TSelectionCase{"1 + \xC3\xA4", 6, 1, 4, 1}, TSelectionCase{"1 + \xC3\xA4", 5, 1, 4, 1},
        // Length 0: the caret only, also just after the last character.
        TSelectionCase{"(1+2", 5, 0, 4, 0}, TSelectionCase{"(\xC3\xA4", 4, 0, 2, 0},
        TSelectionCase{"(1+2", 2, 0, 1, 0},
        // Out of range either way: clamped to the text.
        TSelectionCase{"abc", 9, 2, 3, 0}, TSelectionCase{"abc", 2, 10, 1, 2},
        TSelectionCase{"abc", -1, 0, 0, 0}, TSelectionCase{"", 1, 1, 0, 0}));

TEST(CharacterSelectionTest, LoneSurrogateCountsAsTheByteItIsWrittenAs) {
  QString Text = QStringLiteral("a?b+c");
  Text[1] = QChar(0xD800);
  ASSERT_EQ(Text.toStdString().size(), 5u);
  const TTextSelection Selection = CharacterSelection(Text, 3, 1);
  EXPECT_EQ(Selection.Start, 2);
  EXPECT_EQ(Selection.Length, 1);
}

}  // namespace
}  // namespace demo
