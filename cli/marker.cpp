#include "marker.h"

#include <algorithm>
#include <vector>

namespace norvex::cli {

namespace {

bool IsContinuationByte(unsigned char Byte) { return (Byte & 0xC0) == 0x80; }

// Length of the sequence a lead byte announces; 1 for a byte that starts none.
std::size_t AnnouncedLength(unsigned char Lead) {
  if (Lead >= 0xC2 && Lead <= 0xDF) return 2;
  if (Lead >= 0xE0 && Lead <= 0xEF) return 3;
  if (Lead >= 0xF0 && Lead <= 0xF4) return 4;
  return 1;
}

std::size_t CharacterLengthAt(std::string_view Text, std::size_t Start) {
  const std::size_t Length = AnnouncedLength(static_cast<unsigned char>(Text[Start]));
  if (Start + Length > Text.size()) return 1;
  for (std::size_t I = Start + 1; I < Start + Length; ++I)
    if (!IsContinuationByte(static_cast<unsigned char>(Text[I]))) return 1;
  return Length;
}

std::vector<std::size_t> CharacterStarts(std::string_view Text) {
  std::vector<std::size_t> Starts;
  for (std::size_t I = 0; I < Text.size(); I += CharacterLengthAt(Text, I)) Starts.push_back(I);
  return Starts;
}

// Index of the character that holds the byte at Offset; past the end, one column per byte.
std::size_t CharacterIndexOf(const std::vector<std::size_t>& Starts, std::size_t TextSize,
                             std::size_t Offset) {
  if (Offset >= TextSize) return Starts.size() + (Offset - TextSize);
  return static_cast<std::size_t>(std::upper_bound(Starts.begin(), Starts.end(), Offset) -
                                  Starts.begin()) -
         1;
}

}  // namespace

std::size_t CharacterCount(std::string_view Text) { return CharacterStarts(Text).size(); }

std::string MarkerLine(std::string_view Term, std::int32_t Pos, std::int32_t Len) {
  if (Pos < 1) return "";
  const std::vector<std::size_t> Starts = CharacterStarts(Term);
  const std::size_t Begin = static_cast<std::size_t>(Pos) - 1;
  const std::size_t First = CharacterIndexOf(Starts, Term.size(), Begin);
  const std::size_t Last =
      Len > 0 ? CharacterIndexOf(Starts, Term.size(), Begin + static_cast<std::size_t>(Len) - 1)
              : First;
  std::string Marker;
  for (std::size_t I = 0; I < First; ++I)
    Marker += (I < Starts.size() && Term[Starts[I]] == '\t') ? '\t' : ' ';
  Marker += '^';
  Marker.append(Last - First, '~');
  return Marker;
}

}  // namespace norvex::cli
