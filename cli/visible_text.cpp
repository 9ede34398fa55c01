/*
 * Turns untrusted bytes into text a terminal can only display. Next() is the one place that
 * decides: it steps past the previous character, measures the one at FStart, then sets what is
 * shown and its width. VisibleText and VisibleWidth both run that walk to its end, so the string
 * and the column count agree.
 */
#include "visible_text.h"

#include <cstdio>

namespace norvex::cli {

namespace {

constexpr std::size_t kTabStop = 8;

bool IsContinuationByte(unsigned char Byte) { return (Byte & 0xC0) == 0x80; }

// Length of the sequence a lead byte announces; 1 for a byte that starts none.
std::size_t AnnouncedLength(unsigned char Lead) {
  // 0xC0 and 0xC1 are left out because they could only begin overlong forms.
  if (Lead >= 0xC2 && Lead <= 0xDF) return 2;
  if (Lead >= 0xE0 && Lead <= 0xEF) return 3;
  if (Lead >= 0xF0 && Lead <= 0xF4) return 4;
  return 1;
}

// The bytes after the lead must continue it, and the code point must be neither overlong, a
// surrogate nor beyond U+10FFFF.
bool IsValidSequence(std::string_view Sequence) {
  for (std::size_t I = 1; I < Sequence.size(); ++I)
    if (!IsContinuationByte(static_cast<unsigned char>(Sequence[I]))) return false;
  // Two-byte sequences need no further test, as the lead range already rules out overlong ones.
  if (Sequence.size() < 3) return true;
  const auto Lead = static_cast<unsigned char>(Sequence[0]);
  const auto Second = static_cast<unsigned char>(Sequence[1]);
  if (Lead == 0xE0) return Second >= 0xA0;
  if (Lead == 0xED) return Second < 0xA0;
  if (Lead == 0xF0) return Second >= 0x90;
  if (Lead == 0xF4) return Second < 0x90;
  return true;
}

std::size_t CharacterLengthAt(std::string_view Text, std::size_t Start) {
  const std::size_t Length = AnnouncedLength(static_cast<unsigned char>(Text[Start]));
  // A sequence cut off by the end of the text counts as single bytes, each escaped on its own.
  if (Length == 1 || Start + Length > Text.size()) return 1;
  return IsValidSequence(Text.substr(Start, Length)) ? Length : 1;
}

}  // namespace

bool TShownCharacters::Next() {
  // Both are zero before the first call, so it stays at the start; zeroed again at the end, they
  // let further calls return false with Column() still the total width.
  FColumn += FWidth;
  FStart += FLength;
  if (FStart >= FText.size()) {
    FLength = FWidth = 0;
    return false;
  }
  FLength = CharacterLengthAt(FText, FStart);
  const std::string_view Character = FText.substr(FStart, FLength);
  const auto Byte = static_cast<unsigned char>(Character[0]);
  const auto Second = FLength == 2 ? static_cast<unsigned char>(Character[1]) : 0;
  if (Byte == '\t') {
    // At column 10 this takes 8 - 10 % 8 = 6 blanks, up to column 16.
    FShown = std::string_view("        ", kTabStop - FColumn % kTabStop);
  } else if (FLength == 1 && (Byte < 0x20 || Byte >= 0x7F)) {
    // FShown points into FEscape, so an escape must be used before the next call overwrites it.
    std::snprintf(FEscape, sizeof FEscape, "\\x%02x", Byte);
    FShown = std::string_view(FEscape, 4);
  } else if (Byte == 0xC2 && Second < 0xA0) {  // U+0080 to U+009F
    std::snprintf(FEscape, sizeof FEscape, "\\u00%02x", Second);
    FShown = std::string_view(FEscape, 6);
  } else {
    FShown = Character;
  }
  // Compares contents, so a two-byte letter is one column while an escape counts its 4 or 6
  // characters.
  FWidth = FShown == Character ? 1 : FShown.size();
  return true;
}

std::string VisibleText(std::string_view Text) {
  std::string Visible;
  Visible.reserve(Text.size());
  for (TShownCharacters Characters(Text); Characters.Next();) Visible += Characters.Shown();
  return Visible;
}

std::size_t VisibleWidth(std::string_view Text) {
  TShownCharacters Characters(Text);
  while (Characters.Next()) {
  }
  return Characters.Column();
}

}  // namespace norvex::cli
