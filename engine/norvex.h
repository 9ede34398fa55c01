// Norvex: a mathematical expression engine in 80-bit extended precision.
//
// An engine holds a registry of operators (named functions are operators too) and one of named
// constants. Parse turns a term into a tree, Evaluate computes it, TermToText renders it back.
// Every error carries a code, a message and the 1-based byte position and length of the part of
// the term it is about, so an application can select it where the user typed it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#if !defined(__x86_64__) && !defined(__i386__)
#error "Norvex computes in the x87 80-bit extended long double: it builds only for x86 and x86-64."
#endif

namespace norvex {

namespace library {
struct TRegistrar;
}
class TEvaluator;
class TPrograms;
struct TOperatorRecord;
class TNameIndex;

using extended = long double;  // 80-bit x87 extended
static_assert(std::numeric_limits<extended>::digits == 64,
              "Norvex needs long double to be the x87 80-bit extended type (64-bit significand); "
              "build without -mlong-double-64 and -mlong-double-128");

using TNorvexSides = std::uint8_t;  // bit 0 (1) left, bit 1 (2) right
inline constexpr TNorvexSides kNoSide = 0;
inline constexpr TNorvexSides kLeftSide = 1;
inline constexpr TNorvexSides kRightSide = 2;
inline constexpr TNorvexSides kBothSides = 3;

// An operator's computation. It never throws for bad operands: it sets ErrorCode (and optionally
// ErrorMsg and ErrorSide) and the evaluator positions the error in the term. A std::exception it
// throws becomes error 8 with its what() as the message; any other exception passes through.
//
// A callback may call Parse, Evaluate, TryEvaluate, TermToText, FreeTree and SetConstant on the
// engine that is calling it, nested to any depth: each evaluation works on a stack of its own. An
// inner failure that it lets escape reaches the outer evaluation as its exception (error 8 at the
// callback's operator, with an empty message for an ENorvexException). It must not free the tree
// that is being evaluated.
using TNorvexFunc = extended (*)(TNorvexSides ArgsPresent, std::uint8_t& ErrorCode,
                                 std::string& ErrorMsg, extended Left, extended Right,
                                 TNorvexSides& ErrorSide);
// The same with the application's Context, the pointer given when the operator was added: the
// way to reach application data (an engine, a table, a stored term) without a global.
using TNorvexContextFunc = extended (*)(void* Context, TNorvexSides ArgsPresent,
                                        std::uint8_t& ErrorCode, std::string& ErrorMsg,
                                        extended Left, extended Right, TNorvexSides& ErrorSide);

struct TNorvexOperator {
  std::string Name;
  TNorvexSides Args;
  TNorvexFunc Func;  // null for an operator added with a context
  std::int8_t Priority;
  TNorvexContextFunc ContextFunc = nullptr;  // and its Context, for an operator added with one
  void* Context = nullptr;
};

struct TNorvexConstant {
  std::string Name;
  extended Value;
};

// Allocated with new and released only through FreeTree (or the TNorvexTree that owns it). Op and
// Constant refer to records of the registries of the engine that evaluates the tree. A parsed
// term costs up to about 290 bytes of memory for each of its bytes (about 150 for a plain sum),
// so bound the length of untrusted terms before parsing them.
struct TNorvexNode {
  std::uint8_t Kind;  // 0 operand (leaf), 1 operator
  TNorvexNode* Left;
  TNorvexNode* Right;
  TNorvexOperator* Op;
  extended Value;
  TNorvexConstant* Constant;
  std::uint8_t Present;
  std::int32_t OpPos, LeftPos, LeftLen, RightPos, RightLen;
};

// Values of TNorvexNode::Kind.
inline constexpr std::uint8_t kOperandNode = 0;
inline constexpr std::uint8_t kOperatorNode = 1;

// Error codes with a standard message (see TNorvex::SetError).
enum : std::uint8_t {
  kErrorNone = 0,
  kErrorUnknownIdentifier = 1,
  kErrorInvalidArgument = 2,
  kErrorMissingArgument = 3,
  kErrorUnexpectedArgument = 4,
  kErrorBracketNotOpened = 5,
  kErrorClosingBracketExpected = 6,
  kErrorDivisionByZero = 7,
  kErrorRuntimeFault = 8,
};

// Raised by every failing Parse and Evaluate; what() is empty, ErrorMsg carries the text.
class ENorvexException : public std::runtime_error {
 public:
  ENorvexException(std::uint8_t ErrorCode, std::int32_t ErrorPos, std::int32_t ErrorLen,
                   std::string ErrorMsg);
  std::uint8_t ErrorCode;
  std::int32_t ErrorPos;
  std::int32_t ErrorLen;
  std::string ErrorMsg;
};

class TNorvex;

// Frees a tree through the engine that parsed it; the tree of a TNorvexTree.
struct TNorvexTreeDeleter {
  TNorvex* Engine = nullptr;
  void operator()(TNorvexNode* Tree) const;
};
// A tree owned in the C++ way: freed once, on every path, through its engine, which must outlive
// it.
using TNorvexTree = std::unique_ptr<TNorvexNode, TNorvexTreeDeleter>;

class TNorvex {
 public:
  TNorvex();
  ~TNorvex();
  TNorvex(const TNorvex&) = delete;
  TNorvex& operator=(const TNorvex&) = delete;

  // Registration checks nothing; of two entries with one name the first stays in force.
  void AddOperator(const std::string& Name, TNorvexFunc Func, TNorvexSides Args,
                   std::int8_t Priority);
  // The same for a callback that gets Context at every call.
  void AddOperator(const std::string& Name, TNorvexContextFunc Func, void* Context,
                   TNorvexSides Args, std::int8_t Priority);
  void AddConstant(const std::string& Name, extended Value);
  void SetConstant(const std::string& Name, extended Value);  // unknown name: std::runtime_error
  // The record of the constant Name, found once: writing its Value is the fast form of
  // SetConstant, for a caller that changes one constant again and again (a plot's x). An unknown
  // name raises what SetConstant raises. The record keeps its place for the engine's life.
  TNorvexConstant& ConstantRecord(const std::string& Name);
  std::int32_t IndexOfOperator(const std::string& Name) const;
  std::int32_t IndexOfConstant(const std::string& Name) const;
  std::int32_t OperatorCount() const;
  const TNorvexOperator& Operator(std::int32_t Index) const;
  std::int32_t ConstantCount() const;
  const TNorvexConstant& Constant(std::int32_t Index) const;

  std::uint8_t ErrorCode() const { return FErrorCode; }
  std::int32_t ErrorPos() const { return FErrorPos; }
  std::int32_t ErrorLen() const { return FErrorLen; }
  const std::string& ErrorMsg() const { return FErrorMsg; }
  TNorvexNode* LastTree() const { return FLastTree; }
  void SetError(std::uint8_t Code);
  void SetErrorMessage(const std::string& Msg);
  void SetErrorPosition(std::int32_t Pos);
  void SetErrorLength(std::int32_t Len);

  void FreeTree(TNorvexNode* Tree);  // also clears LastTree() when it is that tree
  void FreeLastTree();

  // Parse, Evaluate, TryEvaluate and TryEvaluateMany compute in the engine's own floating-point
  // environment (x87 at 64-bit precision, rounding to nearest, exceptions masked) whatever the
  // caller has set: traps, precision, rounding mode, flush to zero or raised flags change no
  // result and raise no signal. Afterwards the caller's control words are as they were, bit for
  // bit, and every flag it had raised is still raised; no fault flag (invalid, division by zero,
  // overflow) of the engine's own is left, while inexact and underflow may be, as by any
  // arithmetic. A callback runs in the engine's environment and may change it: when it returns
  // or throws, the engine takes its own settings back for the rest of the evaluation, and the
  // caller still gets its own back at the end; flags the callback raised stay raised, and an
  // invalid, division-by-zero or overflow flag among them is the callback's fault (error 8).
  // Constants may hold any value, NaNs and infinities included; a signalling NaN that no
  // arithmetic touches (the term x, abs x) comes back as it is, and arithmetic on it faults.
  //
  // A failed Parse returns no tree and leaves LastTree() as it was. A tree is not to be changed
  // after Parse: one evaluated again and again is compiled (see SetCompileAfter), and its program
  // is kept until FreeTree.
  TNorvexNode* Parse(const std::string& Term);
  // Parse, the tree owned by the result: it can neither leak nor be freed twice. It is not
  // LastTree(), so FreeLastTree() never frees it.
  TNorvexTree ParseOwned(const std::string& Term);
  extended Evaluate(TNorvexNode* Tree);
  bool TryEvaluate(TNorvexNode* Tree, extended& Value);  // Evaluate without throwing
  // For each i: Variable.Value = Values[i], then TryEvaluate(Tree) into Results[i] (0 where it
  // failed), and Codes[i] the error code (0 where it succeeded). Returns how many succeeded.
  // Afterwards Variable and the error state are what those TryEvaluate calls in order leave.
  // Results may be Values itself, to evaluate in place; otherwise no two arrays may overlap.
  std::size_t TryEvaluateMany(TNorvexNode* Tree, TNorvexConstant& Variable, const extended* Values,
                              extended* Results, std::uint8_t* Codes, std::size_t Count);
  // The threads a many-points call may use: 1 by default, 0 (or more than there are cores) for
  // every core, as does the environment variable NORVEX_THREADS for a new engine. From 32768 points
  // on, a tree that runs as machine code (it calls no callback of the application and no random)
  // has its points spread in contiguous pieces over workers that the process's engines share, made
  // at the first such call and kept; the calling thread computes a piece too, and waits for the
  // rest. Every point a worker can't settle alone (an error, a fault) is evaluated afterwards on
  // the calling thread, in order, as one thread evaluates it; so Results, Codes, the count,
  // Variable and the error state are those of one thread, bit for bit. Fewer points, and every
  // other tree, run on the calling thread alone, and a callback never runs on another thread. The
  // workers compute in the engine's floating-point environment, whatever their threads had; the
  // caller's is handed back as by every call. An engine is still used from one thread at a time;
  // engines on different threads may run such calls at once.
  void SetThreads(unsigned Threads);
  std::string TermToText(TNorvexNode* Tree) const;
  // The constants Tree reads, each once, in the order the term reads them (left to right): a
  // plotter learns whether a term uses x.
  std::vector<const TNorvexConstant*> ConstantsRead(const TNorvexNode* Tree) const;

  // A tree evaluated again and again is compiled into a flat program that computes the same
  // results and errors faster: a tree of n nodes at its evaluation number 16 + 256 / n (rounded
  // up; the second at the earliest), when evaluating it one node at a time has cost about what
  // compiling it costs, a few microseconds. A many-points call counts each of its points.
  // SetCompileAfter fixes that number instead (1: at the first evaluation, 0: never), as does the
  // environment variable NORVEX_COMPILE_AFTER for a new engine. On x86-64 a program runs as x87
  // machine code, unless SetMachineCode(false) or NORVEX_MACHINE_CODE=0 turns that off or the
  // system allows no executable memory; an interpreter then runs it. Either call forgets the
  // programs made so far.
  void SetCompileAfter(std::uint32_t Evaluations);
  void SetMachineCode(bool Allowed);

  void AddStandardOperators();
  void AddExtendedFunctions();  // also reseeds the process-wide random generator
  void AddAngleConversions();

 private:
  void AddRecord(std::unique_ptr<TOperatorRecord> Record);
  TNorvexNode* BuildTree(const std::string& Term);

  std::int32_t FindOperator(std::string_view Name) const;
  std::int32_t FindConstant(std::string_view Name) const;
  // Records an error in the state and raises it.
  [[noreturn]] void Raise(std::uint8_t Code, std::int32_t Pos, std::int32_t Len);
  [[noreturn]] void RaiseFromState() const;

  std::vector<std::unique_ptr<TOperatorRecord>> FOperators;
  std::vector<std::unique_ptr<TNorvexConstant>> FConstants;
  std::unique_ptr<TNameIndex> FNames;  // the names of both registries
  std::uint8_t FErrorCode = 0;
  std::int32_t FErrorPos = -1;
  std::int32_t FErrorLen = 0;
  std::string FErrorMsg;
  TNorvexNode* FLastTree = nullptr;
  std::unique_ptr<TPrograms> FPrograms;
  std::unique_ptr<TEvaluator> FEvaluator;
  unsigned FThreads;  // at least 1

  friend class TParser;
  friend class TEvaluator;
  friend struct library::TRegistrar;
};

// The general number format: 15 significant digits, fixed notation for decimal exponents -3 to
// 15, otherwise 1.5E-7; the current decimal separator.
std::string FormatNumber(extended Value);
char DecimalSeparator();
void SetDecimalSeparator(char Separator);  // '.' (default) or ','

// The process-wide seed of "random".
std::uint32_t RandomSeed();
void SetRandomSeed(std::uint32_t Seed);

}  // namespace norvex
