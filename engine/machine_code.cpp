// The translation of a program into x87 machine code, and its runs.
#include "machine_code.h"

#include <xbyak/xbyak.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <exception>
#include <initializer_list>
#include <limits>
#include <list>
#include <utility>

#include "code_memory.h"
#include "in_place_operators.h"
#include "program.h"

namespace norvex {

namespace {

using TFrame = TMachineCode::TFrame;
using TEntry = TMachineCode::TEntry;

constexpr int kFaultFlags = faults::kFaultFlags;  // the same bits in the x87 status and MXCSR
constexpr int kX87Registers = 8;
constexpr std::size_t kKeptConstants = 3;
// Loaded as a float: an 80-bit load of the largest finite value is slow.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The machine code has just stored the operands, 80 bits each. Copied on in two 64-bit words, as
// the compiler copies a long double it passes on, the second word can't be taken from that store
// and waits until it is in memory, which waits for every instruction before it: the points of a
// loop would no longer overlap. Loaded into an x87 register, a value goes on by a store of its own.
inline void ThroughRegister(extended& Value) { asm("" : "+t"(Value)); }

// A quick form called from machine code, which no exception may cross.
extended CallQuick(TFrame* Frame, TQuickFunc Quick, std::uint32_t Present) noexcept {
  TRejection Why;
  Frame->Watch.LibraryRan = true;
  try {
    const extended Result = Quick(static_cast<TNorvexSides>(Present), Frame->Operands, Why);
    Frame->Declined = Why.Code != 0;
    return Result;
  } catch (...) {
    Frame->Declined = 1;  // node-by-node evaluation finds out what it was
    return 0;
  }
}

// An operator the evaluator computes in place, as it computes it, one function for each so that
// its operands go from the frame straight into its body. A right operand that is a leaf was copied
// into the frame as bits (RightAsBits) and goes on as bits: an 80-bit store and load of it would
// make the points of a loop wait for each other.
template <in_place::TOpcode Op, bool RightAsBits>
extended CallInPlace(TFrame* Frame, std::uint32_t Present) noexcept {
  TRejection Why;
  extended Result = 0;
  extended Left = Frame->Operands[0], Right = Frame->Operands[1];
  ThroughRegister(Left);
  if constexpr (!RightAsBits) ThroughRegister(Right);
  Frame->Declined = !in_place::Compute<Op>(static_cast<TNorvexSides>(Present), Left, Right, Result,
                                           Why, Frame->Watch);
  return Result;
}

using TInPlaceCall = extended (*)(TFrame* Frame, std::uint32_t Present) noexcept;
template <bool RightAsBits>
constexpr auto kInPlaceCallsOf = in_place::kByOpcode<[]<in_place::TOpcode Op>() -> TInPlaceCall {
  return &CallInPlace<Op, RightAsBits>;
}>;
// Indexed by whether the right operand came as bits, then by the opcode less one.
constexpr std::array kInPlaceCalls = {kInPlaceCallsOf<false>, kInPlaceCallsOf<true>};

// The operators computed by their own instructions, when their operands are as the term needs.
bool ComputedByInstruction(const TInstruction& Step) {
  return Step.Kind == TInstruction::kInPlace &&
         in_place::ComputedByInstruction(Step.Opcode, Step.Present);
}

// The operators the machine code calls, their operands and the values waiting stored first.
bool CalledFromMachineCode(const TInstruction& Step) {
  return Step.Kind != TInstruction::kPush && !ComputedByInstruction(Step);
}

// How often the program reads each constant, the most read first (in the order of their first
// reads where they tie).
std::vector<std::pair<int, const extended*>> ConstantReads(const std::vector<TInstruction>& Code) {
  std::vector<std::pair<int, const extended*>> Reads;
  for (const TInstruction& Step : Code) {
    const TNorvexNode* Leaf = Step.Kind == TInstruction::kPush ? Step.Node
                              : Step.Leaf                      ? Step.Node->Left
                                                               : nullptr;
    if (!Leaf || !Leaf->Constant) continue;
    auto Found = std::find_if(Reads.begin(), Reads.end(),
                              [&](const auto& Read) { return Read.second == Step.Leaf; });
    if (Found == Reads.end()) Found = Reads.insert(Reads.end(), {0, Step.Leaf});
    ++Found->first;
  }
  std::stable_sort(Reads.begin(), Reads.end(),
                   [](const auto& A, const auto& B) { return A.first > B.first; });
  return Reads;
}

}  // namespace

// The memory comes first, so that the generator writes into it and is gone before it.
class TMachineEmitter : private TCodeMemory, public Xbyak::CodeGenerator {
 public:
  TMachineEmitter(std::size_t Size, const std::vector<TInstruction>& Code)
      : TCodeMemory(Size), Xbyak::CodeGenerator(Size, Writable()), FCode(Code) {
    FNumbers.reserve(Code.size());  // their addresses are in the code
  }

  using TCodeMemory::Seal;

  // The loop over the points of Variable (null: of no constant); false when the program needs
  // more x87 registers than there are. The constants read most often stay in registers for the
  // whole evaluation, as many as leave room for the rest. Variable is read from the points
  // themselves and its record written only once, after the loop: no callback runs in the loop
  // that could read it, and a value loaded just after its 80-bit store would wait for that store,
  // which waits for every point before it. Over one point whose value is the record's own, the
  // loop is one evaluation.
  bool Emit(const extended* Variable) {
    FVariable = Variable;
    const std::vector<const extended*> Constants = ConstantsByUse();
    for (std::size_t Kept = std::min<std::size_t>(Constants.size(), kKeptConstants) + 1;
         Kept-- > 0;) {
      reset();
      FNumbers.clear();
      FKept.assign(Constants.begin(), Constants.begin() + static_cast<std::ptrdiff_t>(Kept));
      Entry = Executable(getCurr<TEntry>());
      if (EmitFunction()) return true;
    }
    return false;
  }

  TEntry Entry = nullptr;

 private:
  using Reg64 = Xbyak::Reg64;

  // The registers of a run, by role; each survives the calls the code makes. The arguments come in
  // rdi, rsi, rdx, rcx, r8 and r9, in the order of TEntry.
  const Reg64& Frame = rbx;         // the TFrame
  const Reg64& PointValues = r14;   // the values, 16 bytes each
  const Reg64& PointResults = r15;  // the results, 16 bytes each
  const Reg64& PointCodes = rbp;    // the codes, a byte each
  const Reg64& Point = r12;         // the index of the point under way
  const Reg64& PastLast = r13;      // the index that ends the loop

  // Places in the frame, from Frame.
  static constexpr std::int32_t kLeftOperand = offsetof(TFrame, Operands);
  static constexpr std::int32_t kRightOperand = kLeftOperand + sizeof(extended);
  static constexpr std::int32_t SpillSlot(int Index) {
    return static_cast<std::int32_t>(offsetof(TFrame, Spill) + Index * sizeof(extended));
  }
  static constexpr std::int32_t kMxcsr = offsetof(TFrame, Mxcsr);
  static constexpr std::int32_t kStop = offsetof(TFrame, Stop);
  static constexpr std::int32_t kDeclined = offsetof(TFrame, Declined);
  static constexpr std::int32_t kFreshValues = offsetof(TFrame, FreshValues);
  static constexpr std::int32_t kMayHide = offsetof(TFrame, Watch) + offsetof(TFaultWatch, MayHide);
  static constexpr std::int32_t kLibraryRan =
      offsetof(TFrame, Watch) + offsetof(TFaultWatch, LibraryRan);
  static_assert(kLibraryRan == kMayHide + 1, "one word clears both at each point");

  // Where a run leaves the code when an operator declines: the operands go to the frame. The
  // jumps to it are written before it, and their displacements filled in where it is written:
  // xbyak's labels, kept in hash maps, would cost a good share of a compile.
  struct TStub {
    std::uint32_t Index;
    int Stores;                          // operands still on the x87 stack, right then left
    int Pops;                            // further values to drop
    std::array<std::size_t, 2> Jumps{};  // where each jump to it ends
    std::size_t JumpCount = 0;
  };

  // The condition codes of the forward jumps, as the second byte of their 32-bit forms.
  enum TCondition : std::uint8_t {
    kIfZero = 0x84,
    kIfNotZero = 0x85,
    kIfAbove = 0x87,
    kIfParity = 0x8A
  };

  // --- Memory and the x87 stack ------------------------------------------------------------------

  // fld and fstp of an 80-bit value at [Base + Disp], which xbyak does not offer.
  void Extended(int Extension, const Reg64& Base, std::int32_t Disp) {
    if (Base.getIdx() >= 8) db(0x41);  // REX.B
    db(0xDB);
    db(0x80 | (Extension << 3) | (Base.getIdx() & 7));  // [Base + disp32]
    if ((Base.getIdx() & 7) == 4) db(0x24);             // rsp and r12 need a SIB byte
    dd(static_cast<std::uint32_t>(Disp));
  }
  void Load(const Reg64& Base, std::int32_t Disp) { Extended(5, Base, Disp); }

  // A jump forward to code not yet written; returns where it ends, for Land.
  std::size_t JumpForward(std::initializer_list<std::uint8_t> Opcode) {
    for (const std::uint8_t Byte : Opcode) db(Byte);
    dd(0);
    return getSize();
  }
  std::size_t JumpForwardIf(TCondition Condition) { return JumpForward({0x0F, Condition}); }
  // The jump that ends at End lands here.
  void Land(std::size_t End) { rewrite(End - 4, getSize() - End, 4); }
  void JumpTo(TStub& Out, TCondition Condition) {
    Out.Jumps[Out.JumpCount++] = JumpForwardIf(Condition);
  }
  void Store(const Reg64& Base, std::int32_t Disp) { Extended(7, Base, Disp); }
  void LoadFrom(const extended* Address) {
    mov(rax, reinterpret_cast<std::uintptr_t>(Address));
    Load(rax, 0);
  }

  // rax: the address of the point under way's entry in an array of 16-byte values, PointValues
  // or PointResults.
  void PointAddress(const Reg64& Array) {
    mov(rax, Point);
    shl(rax, 4);
    add(rax, Array);
  }

  void LoadPoint() {  // the value of the point under way
    PointAddress(PointValues);
    Load(rax, 0);
  }

  bool Push(int Count = 1) {
    FDepth += Count;
    return FDepth <= kX87Registers;
  }
  // Whether Count more values fit on the x87 stack for a moment, as comparisons need.
  bool HasRoom(int Count) const { return FDepth + Count <= kX87Registers; }

  // --- Leaves ------------------------------------------------------------------------------------

  // The distinct constants the program reads, the most read first.
  // Each call stores and reloads a kept constant, so only one read more than twice as often as
  // operators are called is kept.
  std::vector<const extended*> ConstantsByUse() const {
    const auto Calls = std::count_if(FCode.begin(), FCode.end(), CalledFromMachineCode);
    std::vector<const extended*> Constants;
    for (const auto& [Reads, Constant] : ConstantReads(FCode))
      if (Reads > 2 * Calls) Constants.push_back(Constant);
    return Constants;
  }

  // A leaf's value onto the x87 stack, its slot already counted in FDepth: a kept constant from
  // its register, a number from the smallest format that holds it exactly (an 80-bit load is
  // slow), anything else from its 80-bit value.
  void LoadLeaf(const extended* Value, bool Number) {
    const auto Kept = std::find(FKept.begin(), FKept.end(), Value);
    if (Kept != FKept.end())
      return fld(Xbyak::Fpu(FDepth - 2 - static_cast<int>(Kept - FKept.begin())));
    if (Value == FVariable) return LoadPoint();
    if (Number && *Value == 0 && !std::signbit(*Value)) return fldz();
    if (Number && *Value == 1) return fld1();
    if (Number && static_cast<extended>(static_cast<double>(*Value)) == *Value) {
      FNumbers.push_back(static_cast<double>(*Value));
      mov(rax, reinterpret_cast<std::uintptr_t>(&FNumbers.back()));
      return fld(qword[rax]);
    }
    LoadFrom(Value);
  }
  void LoadLeaf(const TInstruction& Step) {
    const TNorvexNode& Leaf = Step.Kind == TInstruction::kPush ? *Step.Node : *Step.Node->Left;
    LoadLeaf(Step.Leaf, Leaf.Constant == nullptr);
  }

  // --- Operators by their own instructions, and the stubs where they decline ---------------------

  TStub& Stub(std::uint32_t Index, int Stores, int Pops) {
    FStubs.push_back({Index, Stores, Pops});
    return FStubs.back();
  }
  // The stub of an operator whose operands are on top of the stack: the right one, and the left
  // one too when it is there.
  TStub& OperandsStub(std::uint32_t Index, bool LeftOnStack) {
    const int Operands = LeftOnStack ? 2 : 1;
    return Stub(Index, Operands, FDepth - Operands);
  }

  // Leaves the code unless Right (st0) is neither 0 nor a NaN; or, for the square root, unless it
  // is at least 0.
  void CheckRight(std::uint8_t Opcode, std::uint32_t Index, bool LeftOnStack) {
    fldz();
    fucomip(st0, st1);
    TStub& Out = OperandsStub(Index, LeftOnStack);
    if (Opcode == in_place::kDivide) {
      JumpTo(Out, kIfZero);
    } else {
      JumpTo(Out, kIfAbove);
      JumpTo(Out, kIfParity);
    }
  }

  // Infinity against the magnitude of st(Index), the stack left as it was: equal or unordered
  // (ZF set, "be") when that value is not finite, unordered (PF set) when it is a NaN.
  void CompareWithInfinity(int Index = 0) {
    fld(Xbyak::Fpu(Index));
    fabs();
    LoadInfinity();
    fucomip(st0, st1);
    fstp(st0);
  }

  // Sets MayHide when st(Index) is not finite.
  void MarkNotFinite(int Index = 0) {
    CompareWithInfinity(Index);
    setbe(al);
    or_(byte[Frame + kMayHide], al);
  }

  void LoadInfinity() {
    mov(rax, reinterpret_cast<std::uintptr_t>(&kInfinity));
    fld(dword[rax]);
  }

  // floor or ceil of st0, as Floor and Ceiling compute it (in_place_operators.h): rounded to a
  // whole number, then moved one the other way where that went the wrong way. An infinity leaves
  // the code, where the operator's fault is found; a NaN goes through.
  void EmitRounding(std::uint8_t Op, std::uint32_t Index, bool LeftOnStack) {
    Xbyak::Label Finite, Done;
    CompareWithInfinity();
    jp(Finite);
    JumpTo(OperandsStub(Index, LeftOnStack), kIfZero);
    L(Finite);
    fld(st0);
    frndint();
    fucomi(st0, st1);  // the whole number against the operand
    if (Op == in_place::kFloor) {
      jbe(Done);  // not above it, or a NaN
      fld1();
      fsubp(st1);
    } else {
      jp(Done);
      jae(Done);
      fld1();
      faddp(st1);
      // A sum of 0 comes of an operand between -1 and 0, whose sign it keeps.
      fldz();
      fucomip(st0, st1);
      jne(Done);
      fchs();
    }
    L(Done);
    fstp(st1);
  }

  // max or min, as Maximum and Minimum compute them, with the comparison and the choice the
  // compiler makes of them there: max keeps the right operand when it is not below the left one,
  // min when the left one is not below it; a NaN makes either keep the left one.
  void EmitChoice(std::uint8_t Op, bool LeftOnStack) {
    const bool RightOnTop = LeftOnStack;
    if (RightOnTop != (Op == in_place::kMaximum)) fxch(st1);
    static_assert(in_place::TOperation<in_place::kMaximum>::Hides ==
                  in_place::THides::EitherNotFinite);
    static_assert(in_place::TOperation<in_place::kMinimum>::Hides ==
                  in_place::THides::EitherNotFinite);
    MarkNotFinite(0);
    MarkNotFinite(1);
    fucomi(st0, st1);
    Op == in_place::kMaximum ? fcmovb(st0, st1) : fcmovnb(st0, st1);
    fstp(st1);
  }

  // hypot of st1 (left) and st0 (right), as Hypotenuse computes it: the larger magnitude times
  // the root of 1 plus the square of their ratio. A NaN, which gives way to the other operand
  // there, leaves the code.
  void EmitHypotenuse(std::uint32_t Index) {
    Xbyak::Label Ordered, Compute, Done;
    fucomi(st0, st1);
    JumpTo(Stub(Index, 2, FDepth - 2), kIfParity);
    static_assert(in_place::TOperation<in_place::kHypotenuse>::Hides ==
                  in_place::THides::EitherNotFinite);
    MarkNotFinite(0);
    MarkNotFinite(1);
    fabs();
    fxch(st1);
    fabs();
    fucomi(st0, st1);  // the left magnitude against the right one
    jb(Ordered);
    fxch(st1);
    L(Ordered);  // the smaller in st0, the larger in st1
    fldz();
    fucomip(st0, st1);
    jne(Compute);
    fstp(st0);
    jmp(Done);
    L(Compute);
    fdiv(st0, st1);
    fmul(st0, st0);
    fld1();
    faddp(st1);
    fsqrt();
    fmulp(st1);
    L(Done);
  }

  bool EmitInstruction(const TInstruction& Step, std::uint32_t Index) {
    using namespace in_place;
    const bool LeftOnStack = Step.Leaf == nullptr;
    const std::uint8_t Op = Step.Opcode;
    if (Op == kMaximum || Op == kMinimum || Op == kHypotenuse) {
      if (!LeftOnStack) {
        if (!Push()) return false;
        LoadLeaf(Step);
      }
      if (!HasRoom(2)) return false;  // what each operand is compared with
      if (Op == kHypotenuse) {
        if (!LeftOnStack) fxch(st1);
        EmitHypotenuse(Index);
      } else {
        EmitChoice(Op, LeftOnStack);
      }
      --FDepth;
      return true;
    }
    if (Op == kFloor || Op == kCeiling) {
      if (!HasRoom(2)) return false;
      EmitRounding(Op, Index, LeftOnStack);
      if (LeftOnStack) {
        fstp(st1);  // the left operand is not used
        --FDepth;
      }
      return true;
    }
    if (Op == kDivide || Op == kSquareRoot) {
      if (!HasRoom(2)) return false;  // what it is compared with
      CheckRight(Op, Index, LeftOnStack);
    }
    static_assert(TOperation<kDivide>::Hides == THides::RightNotFinite);
    if (Op == kDivide) MarkNotFinite();
    if (Op == kSquareRoot || Op == kAbsolute) {
      Op == kSquareRoot ? fsqrt() : fabs();
      if (LeftOnStack) {
        fstp(st1);  // the left operand is not used
        --FDepth;
      }
      return true;
    }
    // Left in st1 and right in st0, or a left leaf loaded late on top of the right operand, where
    // the subtraction and the division take their reversed forms.
    if (!LeftOnStack) {
      if (!Push()) return false;
      LoadLeaf(Step);
    }
    switch (Op) {
      case kPlus: faddp(st1); break;
      case kMinus: LeftOnStack ? fsubp(st1) : fsubrp(st1); break;
      case kTimes: fmulp(st1); break;
      default: LeftOnStack ? fdivp(st1) : fdivrp(st1); break;
    }
    --FDepth;
    return true;
  }

  // --- Operators the code calls ------------------------------------------------------------------

  // Whether the leaf pushed by the step at Index goes to the operator of the next step as bits,
  // instead of onto the x87 stack: it is that operator's right operand, computed in place by a
  // call.
  bool RightAsBits(std::uint32_t Index) const {
    if (FCode[Index].Kind != TInstruction::kPush || Index + 1 >= FCode.size()) return false;
    const TInstruction& Next = FCode[Index + 1];
    return Next.Kind == TInstruction::kInPlace && CalledFromMachineCode(Next);
  }

  // The 16 bytes of a leaf's value into the frame's right operand, through rax and rcx.
  void CopyRightBits(const TInstruction& Push) {
    if (Push.Leaf == FVariable) {
      PointAddress(PointValues);
    } else {
      mov(rax, reinterpret_cast<std::uintptr_t>(Push.Leaf));
    }
    for (const std::int32_t Half : {0, 8}) {
      mov(rcx, qword[rax + Half]);
      mov(qword[Frame + kRightOperand + Half], rcx);
    }
  }

  // The right operand, a leaf, into the frame, and the function that takes it into r11. In a loop
  // its bits are copied, which spares the x87 unit a slow 80-bit store and load per point; but a
  // single evaluation reads values just written, often by an 80-bit store, and a copy in two
  // 64-bit halves would wait for that store to reach memory: the leaf goes through the x87 stack
  // then, where there is room for it.
  void EmitRightLeaf(const TInstruction& Step, const TInstruction& Push) {
    if (!HasRoom(1)) {
      CopyRightBits(Push);
      CallTargetInPlace(Step, true);
      return;
    }
    cmp(byte[Frame + kFreshValues], 0);
    const std::size_t ThroughTheStack = JumpForwardIf(kIfNotZero);
    CopyRightBits(Push);
    CallTargetInPlace(Step, true);
    const std::size_t Copied = JumpForward({0xE9});  // jmp
    Land(ThroughTheStack);
    ++FDepth;
    LoadLeaf(Push);
    Store(Frame, kRightOperand);
    --FDepth;
    CallTargetInPlace(Step, false);
    Land(Copied);
  }

  // Into r11, the function that computes Step's operator in place, its right operand as bits or
  // as a value.
  void CallTargetInPlace(const TInstruction& Step, bool Bits) {
    mov(r11, reinterpret_cast<std::uintptr_t>(kInPlaceCalls[Bits][Step.Opcode - 1]));
  }

  // The operands to the frame, every other value waiting too; the quick form; the values back.
  // Bits: the right operand, a leaf, is the push before, not on the x87 stack.
  void EmitCall(const TInstruction& Step, std::uint32_t Index, bool Bits) {
    if (Bits) {
      EmitRightLeaf(Step, FCode[Index - 1]);
    } else {
      Store(Frame, kRightOperand);
      --FDepth;
    }
    if (Step.Leaf) {
      ++FDepth;
      LoadLeaf(Step);
      --FDepth;
    }
    Store(Frame, kLeftOperand);
    if (!Step.Leaf) --FDepth;
    const int Waiting = FDepth;
    for (int I = 0; I < Waiting; ++I) Store(Frame, SpillSlot(I));
    mov(rdi, Frame);
    if (Step.Kind == TInstruction::kInPlace) {
      mov(esi, Step.Present);
      if (!Bits) CallTargetInPlace(Step, false);
    } else {
      mov(rsi, reinterpret_cast<std::uintptr_t>(Step.Quick));
      mov(edx, Step.Present);
      mov(r11, reinterpret_cast<std::uintptr_t>(&CallQuick));
    }
    call(r11);
    cmp(byte[Frame + kDeclined], 0);
    JumpTo(Stub(Index, 0, 1), kIfNotZero);    // the result dropped
    for (int I = Waiting - 1; I >= 0; --I) {  // each under the result, which stays on top
      Load(Frame, SpillSlot(I));
      fxch(st1);
    }
    FDepth = Waiting + 1;
  }

  // --- The function ------------------------------------------------------------------------------

  // The flags are read as TFaultWatch::MustReadFlags and Finish tell, of the watch in the frame.
  void EmitFlagCheck(Xbyak::Label& Fault) {
    Xbyak::Label Read, Sure;
    if (!HasRoom(2)) {  // no room to compare: read them
      jmp(Read, T_NEAR);
    } else {
      CompareWithInfinity();
      jbe(Read, T_NEAR);  // not finite
    }
    mov(al, byte[Frame + kMayHide]);
    or_(al, byte[Frame + kLibraryRan]);
    je(Sure, T_NEAR);
    L(Read);
    fnstsw(ax);
    test(al, kFaultFlags);
    jnz(Fault, T_NEAR);
    cmp(byte[Frame + kLibraryRan], 0);
    je(Sure, T_NEAR);
    stmxcsr(ptr[Frame + kMxcsr]);  // the C library computes in SSE
    test(byte[Frame + kMxcsr], kFaultFlags);
    jnz(Fault, T_NEAR);
    L(Sure);
  }

  bool EmitBody() {
    FDepth = 0;
    for (const extended* Constant : FKept) {
      if (!Push()) return false;
      Constant == FVariable ? LoadPoint() : LoadFrom(Constant);
    }
    for (std::uint32_t Index = 0; Index < FCode.size(); ++Index) {
      const TInstruction& Step = FCode[Index];
      if (Step.Kind == TInstruction::kPush) {
        if (RightAsBits(Index)) continue;  // the call copies it
        if (!Push()) return false;
        LoadLeaf(Step);
      } else if (ComputedByInstruction(Step)) {
        if (!EmitInstruction(Step, Index)) return false;
      } else {
        if (Step.Leaf && !Push()) return false;
        if (Step.Leaf) --FDepth;
        EmitCall(Step, Index, Index > 0 && RightAsBits(Index - 1));
      }
    }
    if (FDepth != static_cast<int>(FKept.size()) + 1) return false;
    if (!FKept.empty()) fstp(Xbyak::Fpu(static_cast<int>(FKept.size())));  // the result down
    for (std::size_t I = 1; I < FKept.size(); ++I) fstp(st0);
    FDepth = 1;
    return true;
  }

  // Where an operator declined: its operands into the frame, the rest of the stack dropped, the
  // step's index as the stop.
  void EmitStubs(Xbyak::Label& Return) {
    for (TStub& Out : FStubs) {
      for (std::size_t Jump = 0; Jump < Out.JumpCount; ++Jump) Land(Out.Jumps[Jump]);
      if (Out.Stores >= 1) Store(Frame, kRightOperand);
      if (Out.Stores >= 2) Store(Frame, kLeftOperand);
      for (int I = 0; I < Out.Pops; ++I) fstp(st0);
      mov(dword[Frame + kStop], Out.Index);
      jmp(Return, T_NEAR);
    }
  }

  // Arguments: the frame, the values, the results, the codes, the first index and the count;
  // returns the index it stopped at.
  bool EmitFunction() {
    FStubs.clear();
    const Reg64 Kept[] = {Frame, PointCodes, Point, PastLast, PointValues, PointResults};
    for (const Reg64& Saved : Kept) push(Saved);
    sub(rsp, 8);  // calls need the stack aligned to 16
    mov(Frame, rdi);
    mov(PointValues, rsi);
    mov(PointResults, rdx);
    mov(PointCodes, rcx);
    mov(Point, r8);
    mov(PastLast, r9);
    Xbyak::Label Loop, Finished, Return, Fault;
    cmp(Point, PastLast);
    jae(Finished, T_NEAR);
    L(Loop);
    mov(word[Frame + kMayHide], 0);  // and LibraryRan
    if (!EmitBody()) return false;
    EmitFlagCheck(Fault);
    PointAddress(PointResults);
    Store(rax, 0);
    mov(byte[PointCodes + Point], 0);
    inc(Point);
    cmp(Point, PastLast);
    jb(Loop, T_NEAR);
    L(Finished);
    mov(dword[Frame + kStop], TMachineCode::kDone);
    L(Return);
    mov(rax, Point);
    add(rsp, 8);
    for (auto Saved = std::rbegin(Kept); Saved != std::rend(Kept); ++Saved) pop(*Saved);
    ret();
    L(Fault);
    fstp(st0);
    mov(dword[Frame + kStop], TMachineCode::kFault);
    jmp(Return, T_NEAR);
    EmitStubs(Return);
    return true;
  }

  const std::vector<TInstruction>& FCode;
  std::vector<const extended*> FKept;   // constants kept in registers, the first deepest
  const extended* FVariable = nullptr;  // the constant that many points go to
  std::vector<double> FNumbers;         // numbers loaded as doubles
  std::list<TStub> FStubs;              // referred to while more are added
  int FDepth = 0;
};

namespace {

// The most machine code a program of Instructions takes; what it leaves goes back once written.
std::size_t CodeSize(std::size_t Instructions) {
  constexpr std::size_t kBytesPerInstruction = 80, kFixedPart = 8192;
  return Instructions * kBytesPerInstruction + kFixedPart;
}

// The constant the program reads most often, the variable of a plot as a rule; null when it reads
// none.
const extended* MostReadConstant(const std::vector<TInstruction>& Code) {
  const std::vector<std::pair<int, const extended*>> Reads = ConstantReads(Code);
  return Reads.empty() ? nullptr : Reads.front().second;
}

// The loop over the points of Variable, written and sealed; null when it does not fit the x87
// registers or no executable memory can be had.
std::unique_ptr<TMachineEmitter> Emitted(const std::vector<TInstruction>& Code,
                                         const extended* Variable) {
  try {
    auto Emitter = std::make_unique<TMachineEmitter>(CodeSize(Code.size()), Code);
    if (!Emitter->Emit(Variable)) return nullptr;
    Emitter->Seal(Emitter->getSize());
    return Emitter;
  } catch (const std::exception&) {  // no executable memory, or the code did not fit
    return nullptr;
  }
}

}  // namespace

// One loop serves both single evaluations and the many-points calls of the constant read most:
// a compile writes one function, and the first many-points call none.
std::unique_ptr<TMachineCode> TMachineCode::Translate(const std::vector<TInstruction>& Code) {
  const extended* const Variable = MostReadConstant(Code);
  std::unique_ptr<TMachineEmitter> Emitter = Emitted(Code, Variable);
  if (!Emitter) return nullptr;
  std::unique_ptr<TMachineCode> Machine(new TMachineCode);
  Machine->FVariable = Variable;
  Machine->FEntry = Emitter->Entry;
  Machine->FEmitter = std::move(Emitter);
  Machine->FCode = &Code;
  Machine->FCallsOut = std::any_of(Code.begin(), Code.end(), CalledFromMachineCode);
  return Machine;
}

TMachineCode::~TMachineCode() = default;

// The loop for any other variable is made at its first call, again for yet another one; when
// that fails, every point is left to the caller.
TMachineCode::TEntry TMachineCode::LoopFor(const TNorvexConstant& Variable) {
  if (&Variable.Value == FVariable) return FEntry;
  if (FOtherVariable != &Variable.Value) {
    FOtherVariable = &Variable.Value;
    FOtherEmitter = Emitted(*FCode, FOtherVariable);
    FOther = FOtherEmitter ? FOtherEmitter->Entry : nullptr;
  }
  return FOther;
}

std::size_t TMachineCode::RunMany(TNorvexConstant& Variable, const extended* Values,
                                  extended* Results, std::uint8_t* Codes, std::size_t From,
                                  std::size_t Count) {
  const TEntry Loop = LoopFor(Variable);
  if (!Loop) return From;
  // Read first: the loop may write the results over the values (in place).
  const extended Last = Values[Count - 1];
  const std::size_t At = RunLoop(Loop, Values, Results, Codes, From, Count);
  if (At == Count) Variable.Value = Last;
  return At;
}

}  // namespace norvex
