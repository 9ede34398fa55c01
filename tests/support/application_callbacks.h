// Callbacks that do what an application may do inside one: set a constant of the engine that is
// evaluating, or leave the floating-point environment changed.
#pragma once

#include <cfenv>
#include <cstdint>
#include <string>

#include "norvex.h"

namespace norvex::testing {

// Sets x of the engine Engine points to, to the right operand, and yields it.
inline extended SetX(void* Engine, TNorvexSides, std::uint8_t&, std::string&, extended,
                     extended Right, TNorvexSides&) {
  static_cast<TNorvex*>(Engine)->SetConstant("x", Right);
  return Right;
}

// Yields the right operand, leaving rounding upward, 24-bit x87 precision and the overflow trap
// on, in both units.
inline extended Unsettle(TNorvexSides, std::uint8_t&, std::string&, extended, extended Right,
                         TNorvexSides&) {
  std::fesetround(FE_UPWARD);
  std::uint16_t Control;
  asm volatile("fnstcw %0" : "=m"(Control));
  Control = static_cast<std::uint16_t>(Control & ~0x0300);  // 24-bit precision
  asm volatile("fldcw %0" : : "m"(Control));
  feenableexcept(FE_OVERFLOW);
  return Right;
}

// Registers both as "setx" and "unsettle", functions of their right operand.
inline void AddApplicationCallbacks(TNorvex& Engine) {
  Engine.AddOperator("setx", SetX, &Engine, kRightSide, 4);
  Engine.AddOperator("unsettle", Unsettle, kRightSide, 4);
}

}  // namespace norvex::testing
