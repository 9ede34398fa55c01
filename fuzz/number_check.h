// FormatNumber and number reading against a slow reference built on exact decimal arithmetic:
// shared by the libFuzzer target and the corpus replay test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "norvex.h"

namespace norvex::fuzz {

// The first ten bytes (missing ones are 0) as an 80-bit extended pattern, little-endian as in
// memory. The explicit integer bit is made to agree with the exponent, because the processor
// rejects the other encodings as operands and no computation produces them.
extended ValueOfPattern(std::span<const std::uint8_t> Bytes);

// The text of the general number format for Value, worked out from its exact decimal expansion.
std::string ReferenceText(extended Value, char Separator);

// With each decimal separator: FormatNumber gives the reference text; reading that text back
// lands within the rounding of 15 digits and formats the same again; reading the exact decimal
// expansion gives the value itself. Empty when all that holds, otherwise what broke first.
std::string FirstNumberViolation(std::span<const std::uint8_t> Bytes);

}  // namespace norvex::fuzz
