// A program as x87 machine code for x86-64, emitted with xbyak. The code is written into memory
// that is writable and not executable, and then made executable and no longer writable. Plus,
// minus, times, division, sqrt and abs are computed by their instructions; every other operator
// through its quick form, its definition in the operator libraries. Only programs without
// callbacks of an application are translated, so machine code never reenters the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "norvex.h"

namespace norvex {

struct TInstruction;
class TMachineEmitter;

class TMachineCode {
 public:
  // Where a run stopped: at the index of a declining operator's instruction, or one of these.
  static constexpr std::uint32_t kDone = UINT32_MAX;
  static constexpr std::uint32_t kFault = UINT32_MAX - 1;  // a fault flag is raised

  // Null when the program does not fit the x87 registers or executable memory can't be had.
  static std::unique_ptr<TMachineCode> Translate(const std::vector<TInstruction>& Code);
  ~TMachineCode();

  // Where it stopped; the operands of a declining operator go to Operands.
  std::uint32_t Run(extended& Value, extended* Operands) const;
  // From index From on, until a point stops (its index returned, Count when none did).
  std::size_t RunMany(TNorvexConstant& Variable, const extended* Values, extended* Results,
                      std::uint8_t* Codes, std::size_t From, std::size_t Count, std::uint32_t& Stop,
                      extended* Operands) const;

 private:
  TMachineCode() = default;
  std::unique_ptr<TMachineEmitter> FEmitter;
};

}  // namespace norvex
