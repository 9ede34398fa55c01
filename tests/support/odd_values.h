// Values an application may hand the engine that no arithmetic of the engine makes, and the
// comparison of two results bit for bit.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

#include "norvex.h"

namespace norvex::testing {

inline constexpr extended kInfinity = std::numeric_limits<extended>::infinity();
inline constexpr extended kQuietNaN = std::numeric_limits<extended>::quiet_NaN();

inline extended SignallingNaN() { return std::numeric_limits<extended>::signaling_NaN(); }

// An exponent but no integer bit: an encoding the processor calls unsupported.
inline extended Unnormal() {
  extended Value = 0;
  const std::uint64_t Significand = 1;
  const std::uint16_t Exponent = 1;
  std::memcpy(&Value, &Significand, sizeof Significand);
  std::memcpy(reinterpret_cast<char*>(&Value) + sizeof Significand, &Exponent, sizeof Exponent);
  return Value;
}

// The constants qnan, snan, unnormal and infinity, of those values.
inline void AddOddConstants(TNorvex& Engine) {
  Engine.AddConstant("qnan", kQuietNaN);
  Engine.AddConstant("snan", SignallingNaN());
  Engine.AddConstant("unnormal", Unnormal());
  Engine.AddConstant("infinity", kInfinity);
}

// The 80 bits; the rest of a long double is padding.
inline bool SameBits(extended A, extended B) { return std::memcmp(&A, &B, 10) == 0; }

}  // namespace norvex::testing
