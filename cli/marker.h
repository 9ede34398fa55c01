// The line printed under a faulty term that points at the part an error is about.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace norvex::cli {

// Number of characters of a UTF-8 text; a byte that starts no valid sequence counts as one.
std::size_t CharacterCount(std::string_view Text);

// A caret under the first character of the part and tildes under the rest of it. Pos (1-based)
// and Len count bytes of Term, as the engine reports them; the marker counts UTF-8 characters,
// so it lines up under the term on a terminal. Tabs before the part are kept, for the same
// reason. A part of length 0 gets the caret alone; a position before the term gets no marker.
std::string MarkerLine(std::string_view Term, std::int32_t Pos, std::int32_t Len);

}  // namespace norvex::cli
