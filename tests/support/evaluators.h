// The ways the engine can evaluate a tree, for tests and fuzz targets that compare them.
#pragma once

#include <cstdint>

#include "norvex.h"

namespace norvex::testing {

struct TEvaluatorChoice {
  const char* Name;  // in a failure's trace
  std::uint32_t CompileAfter;
  bool MachineCode;

  void ApplyTo(TNorvex& Engine) const {
    Engine.SetCompileAfter(CompileAfter);
    Engine.SetMachineCode(MachineCode);
  }
};

inline constexpr TEvaluatorChoice kEvaluators[] = {
    {"node by node", 0, true}, {"interpreted program", 1, false}, {"machine code", 1, true}};

}  // namespace norvex::testing
