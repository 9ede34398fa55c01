// The line printed under a faulty term that points at the part an error is about.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace norvex::cli {

// A caret under the first column of the part and tildes under the rest of it, for the term as
// VisibleText shows it. Pos (1-based) and Len count bytes of Term, as the engine reports them.
// A part of length 0 gets the caret alone; a position before the term gets no marker; a part
// beyond the end of the term takes one column per byte there.
std::string MarkerLine(std::string_view Term, std::int32_t Pos, std::int32_t Len);

}  // namespace norvex::cli
