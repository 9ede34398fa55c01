// The reference parser for differential tests.
#pragma once

#include <string>

#include "norvex.h"

namespace norvex::testing {

// What TNorvex::Parse must return or raise, without remembering the tree as the last one.
TNorvexNode* LiteralParse(TNorvex& Engine, const std::string& Term);

}  // namespace norvex::testing
