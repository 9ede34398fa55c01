// A program as x87 machine code for x86-64, emitted with xbyak into code memory (code_memory.h),
// written where it can't run and run where it can't be written. Plus,
// minus, times, division, sqrt, abs, floor, ceil, max, min and hypot are computed by their
// instructions; every other operator through its quick form, its definition in the operator
// libraries. Only programs without callbacks of an application are translated, so machine code
// never reenters the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fault_watch.h"
#include "norvex.h"

namespace norvex {

struct TInstruction;
class TMachineEmitter;

class TMachineCode {
 public:
  // Where a run stopped: at the index of a declining operator's instruction, or one of these.
  static constexpr std::uint32_t kDone = UINT32_MAX;
  static constexpr std::uint32_t kFault = UINT32_MAX - 1;  // a fault flag is raised

  // What a run keeps in memory, on the call stack of each run.
  struct TFrame {
    extended Operands[2];  // of the operator called, or of the one that declined
    extended Spill[8];     // the values waiting under a call, top first
    std::uint32_t Mxcsr;
    std::uint32_t Stop;
    std::uint8_t Declined;   // the operator just called declined or threw
    TFaultWatch Watch;       // of the point under way, never careful
    std::uint8_t PointCode;  // written by a single evaluation as by each of many points
    bool FreshValues;        // the values were just written: a single evaluation's record
  };
  // The frame, the values, the results, the codes, the first index and the count; returns the
  // index it stopped at, with Stop in the frame.
  using TEntry = std::size_t (*)(TFrame* Frame, const extended* Values, extended* Results,
                                 std::uint8_t* Codes, std::size_t From, std::size_t Count);

  // Null when the program does not fit the x87 registers or executable memory can't be had.
  static std::unique_ptr<TMachineCode> Translate(const std::vector<TInstruction>& Code);
  ~TMachineCode();

  // One evaluation into Value; where it stopped, a declining operator's operands in the frame.
  // The loop runs over one point, the variable's own value.
  std::uint32_t Run(TFrame& Frame, extended& Value) const {
    Frame.Stop = kDone;
    Frame.FreshValues = true;
    FEntry(&Frame, FVariable, &Value, &Frame.PointCode, 0, 1);
    return Frame.Stop;
  }
  // Variable takes each of Values from index From (below Count) on, and each point is evaluated,
  // until one does not succeed: its index is returned, Count when none stopped. Variable then
  // holds the last value when none stopped, and is left to the caller otherwise, who gives it the
  // value of the point stopped at. Results may be Values itself.
  std::size_t RunMany(TNorvexConstant& Variable, const extended* Values, extended* Results,
                      std::uint8_t* Codes, std::size_t From, std::size_t Count);
  // The loop over the points of Variable, made at the first call for it; null when it does not
  // fit. Made on the engine's thread; RunLoop runs it on any.
  TEntry LoopFor(const TNorvexConstant& Variable);
  // Loop over the points from From on, until one does not succeed: its index, Count when none
  // stopped. It writes the results and codes of the points done and a frame of its own, nothing
  // else: no constant's record, not the engine.
  static std::size_t RunLoop(TEntry Loop, const extended* Values, extended* Results,
                             std::uint8_t* Codes, std::size_t From, std::size_t Count) {
    TFrame Frame;
    Frame.Stop = kDone;
    Frame.FreshValues = false;
    return Loop(&Frame, Values, Results, Codes, From, Count);
  }
  // Whether the code calls a function: without, it computes in x87 alone and nothing in SSE.
  bool CallsOut() const { return FCallsOut; }

 private:
  TMachineCode() = default;

  const std::vector<TInstruction>* FCode = nullptr;  // the program's, which owns this code
  bool FCallsOut = true;
  // The loop over the points of the constant read most, which single evaluations run too.
  const extended* FVariable = nullptr;
  TEntry FEntry = nullptr;
  std::unique_ptr<TMachineEmitter> FEmitter;
  // The loop for another variable, the last one asked for.
  const extended* FOtherVariable = nullptr;
  TEntry FOther = nullptr;
  std::unique_ptr<TMachineEmitter> FOtherEmitter;
};

}  // namespace norvex
