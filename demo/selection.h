// The engine positions its errors in bytes of the UTF-8 term; an edit box selects characters.
#pragma once

#include <QString>
#include <cstdint>

namespace demo {

struct TTextSelection {
  int Start;   // 0-based, in the edit box's character positions (UTF-16 code units)
  int Length;  // 0 leaves the caret at Start
};

// The characters of Text that hold the bytes BytePos (1-based) to BytePos + ByteLen - 1 of its
// UTF-8 form. A character cut by either end is selected whole, so a name such as "ä" never loses
// half of itself; a position beyond the text puts the caret at its end.
TTextSelection CharacterSelection(const QString& Text, std::int32_t BytePos, std::int32_t ByteLen);

}  // namespace demo
