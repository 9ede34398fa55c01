// Reading numbers written in terms; the writing side is FormatNumber in norvex.h.
#pragma once

#include <string_view>

#include "norvex.h"

namespace norvex::numbers {

// A leaf's text without surrounding blanks: digits with at most one decimal separator (the
// current one), "." alone reading as 0. Correctly rounded to extended, independent of the C
// library's locale. False for anything else, and for a value beyond the extended range.
bool ReadNumber(std::string_view Text, extended& Value);

}  // namespace norvex::numbers
