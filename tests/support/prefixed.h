// A text with another before it, for the tests' generated terms and names.
#pragma once

#include <string>

namespace norvex::testing {

// Head followed by Tail. Appended: "literal" + a temporary string, inlined in a Release build, is
// what GCC 12 falsely takes for an overlapping copy (-Wrestrict).
inline std::string Prefixed(std::string Head, const std::string& Tail) {
  Head += Tail;
  return Head;
}

}  // namespace norvex::testing
