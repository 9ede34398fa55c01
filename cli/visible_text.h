// How the program shows a text that it did not write itself (a term, a name, an argument) on a
// terminal: every character that would act on the terminal instead of being seen is escaped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace norvex::cli {

// Walks a UTF-8 text character by character. A character is a valid UTF-8 sequence or, failing
// that, one byte. Each is shown as itself, except: a C0 control character, DEL or a byte that
// starts no valid sequence as \xHH; a C1 control character as \u00HH; a tab as the blanks up to
// the next multiple of 8 columns. Every character shown as itself takes one column.
class TShownCharacters {
 public:
  explicit TShownCharacters(std::string_view Text) : FText(Text) {}

  bool Next();  // moves to the next character (the first at the first call); false past the end

  std::size_t Start() const { return FStart; }    // its first byte
  std::size_t Length() const { return FLength; }  // its bytes
  std::size_t Column() const { return FColumn; }  // the column where it is shown
  std::string_view Shown() const { return FShown; }
  std::size_t Width() const { return FWidth; }  // its columns

 private:
  std::string_view FText;
  std::size_t FStart = 0;
  std::size_t FLength = 0;
  std::size_t FColumn = 0;
  std::size_t FWidth = 0;
  std::string_view FShown;
  char FEscape[8] = {};
};

std::string VisibleText(std::string_view Text);
std::size_t VisibleWidth(std::string_view Text);  // in columns, as VisibleText shows it

}  // namespace norvex::cli
