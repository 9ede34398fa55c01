#include "selection.h"

#include <algorithm>

namespace demo {

namespace {

// The width in the UTF-8 text that QString::toStdString makes, which writes a lone surrogate as
// one byte ("?").
int Utf8Width(char32_t CodePoint) {
  if (CodePoint < 0x80 || QChar::isSurrogate(CodePoint)) return 1;
  if (CodePoint < 0x800) return 2;
  if (CodePoint < 0x10000) return 3;
  return 4;
}

}  // namespace

TTextSelection CharacterSelection(const QString& Text, std::int32_t BytePos, std::int32_t ByteLen) {
  const qsizetype First = std::max<qsizetype>(qsizetype{BytePos} - 1, 0);
  const qsizetype Last = First + std::max<qsizetype>(ByteLen, 0);  // one past the last byte
  qsizetype Start = Text.size();
  qsizetype End = Text.size();
  bool StartFound = false;
  qsizetype Bytes = 0;  // UTF-8 bytes before the character at Index
  for (qsizetype Index = 0; Index < Text.size();) {
    const bool Pair = Text[Index].isHighSurrogate() && Index + 1 < Text.size() &&
                      Text[Index + 1].isLowSurrogate();
    const char32_t CodePoint =
        Pair ? QChar::surrogateToUcs4(Text[Index], Text[Index + 1]) : Text[Index].unicode();
    const int Width = Utf8Width(CodePoint);
    if (!StartFound && Bytes + Width > First) {
      Start = Index;
      StartFound = true;
    }
    if (Bytes >= Last) {
      End = Index;
      break;
    }
    Bytes += Width;
    Index += Pair ? 2 : 1;
  }
  if (Last == First) End = Start;
  return {static_cast<int>(Start), static_cast<int>(End - Start)};
}

}  // namespace demo
