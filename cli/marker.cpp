#include "marker.h"

#include <utility>

#include "visible_text.h"

namespace norvex::cli {

namespace {

struct TColumns {
  std::size_t First = 0;  // where the character holding a byte starts
  std::size_t End = 0;    // one past its last column
};

// The columns of the characters that hold the bytes at Begin and at Last, in one pass, since a
// term may be long.
std::pair<TColumns, TColumns> ColumnsOf(std::string_view Term, std::size_t Begin,
                                        std::size_t Last) {
  TColumns OfBegin, OfLast;
  TShownCharacters Characters(Term);
  while (Characters.Next()) {
    const std::size_t Start = Characters.Start(), End = Start + Characters.Length();
    const TColumns Here{Characters.Column(), Characters.Column() + Characters.Width()};
    if (Begin >= Start && Begin < End) OfBegin = Here;
    if (Last >= Start && Last < End) return {OfBegin, Here};
  }
  // Past the end of the term, one column per byte.
  const std::size_t Width = Characters.Column();
  const auto Beyond = [&](std::size_t Offset) {
    return TColumns{Width + (Offset - Term.size()), Width + (Offset - Term.size()) + 1};
  };
  return {Begin >= Term.size() ? Beyond(Begin) : OfBegin, Beyond(Last)};
}

}  // namespace

std::string MarkerLine(std::string_view Term, std::int32_t Pos, std::int32_t Len) {
  if (Pos < 1) return "";
  const std::size_t Begin = static_cast<std::size_t>(Pos) - 1;
  const std::size_t Last = Len > 0 ? Begin + static_cast<std::size_t>(Len) - 1 : Begin;
  const auto [First, LastColumns] = ColumnsOf(Term, Begin, Last);
  std::string Marker(First.First, ' ');
  Marker += '^';
  if (Len > 0) Marker.append(LastColumns.End - First.First - 1, '~');
  return Marker;
}

}  // namespace norvex::cli
