// Tab completion of operator and constant names at the terminal's prompt.
#pragma once

#include <string>
#include <vector>

namespace norvex::cli {

// The names that complete Prefix, regardless of the case of A to Z, in the order given.
std::vector<std::string> NamesStartingWith(const std::vector<std::string>& Names,
                                           const std::string& Prefix);

// From now on Tab completes the word before the cursor to one of Names, and a second Tab lists
// the candidates when there are several.
void CompleteNames(std::vector<std::string> Names);

}  // namespace norvex::cli
