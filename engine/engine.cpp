// The engine object: registries, look-ups, error state and disposal of trees.
#include <iterator>
#include <unordered_set>
#include <utility>

#include "evaluator.h"
#include "name_index.h"
#include "norvex.h"
#include "parallel_points.h"
#include "program_cache.h"

namespace norvex {

namespace {

std::string LowerCased(std::string_view Name) {
  std::string Result(Name);
  for (char& C : Result) C = LowerAscii(C);
  return Result;
}

// Null for a code past the end of the table: with its eight entries, 7 gives "division by zero"
// and 8 gives null, which SetError takes as a sign to leave the message alone. Code is unsigned,
// so the upper bound is the only one to test.
const char* StandardMessage(std::uint8_t Code) {
  static const char* const kMessages[] = {"",
                                          "unknown identifier",
                                          "invalid argument",
                                          "missing argument",
                                          "unexpected argument",
                                          "bracket not opened",
                                          "closing bracket excepted",
                                          "division by zero"};
  return Code < std::size(kMessages) ? kMessages[Code] : nullptr;
}

}  // namespace

// The base class gets an empty text, so what() says nothing; a handler has to read ErrorMsg.
ENorvexException::ENorvexException(std::uint8_t ErrorCode, std::int32_t ErrorPos,
                                   std::int32_t ErrorLen, std::string ErrorMsg)
    : std::runtime_error(""),
      ErrorCode(ErrorCode),
      ErrorPos(ErrorPos),
      ErrorLen(ErrorLen),
      ErrorMsg(std::move(ErrorMsg)) {}

// FNames has to exist before the body runs, because AddRecord and AddConstant enter each name into
// it.
TNorvex::TNorvex()
    : FNames(std::make_unique<TNameIndex>()),
      FPrograms(std::make_unique<TPrograms>()),
      FEvaluator(std::make_unique<TEvaluator>(*this)),
      FThreads(ThreadsFromEnvironment()) {
  SetError(kErrorNone);
  SetErrorPosition(-1);
  SetErrorLength(0);
  AddStandardOperators();
}

TNorvex::~TNorvex() {
  FOperators.clear();
  FConstants.clear();
}

// An application's callback: no quick form, no opcode.
void TNorvex::AddOperator(const std::string& Name, TNorvexFunc Func, TNorvexSides Args,
                          std::int8_t Priority) {
  AddRecord(
      std::make_unique<TOperatorRecord>(TOperatorRecord{{Name, Args, Func, Priority}, nullptr, 0}));
}

void TNorvex::AddOperator(const std::string& Name, TNorvexContextFunc Func, void* Context,
                          TNorvexSides Args, std::int8_t Priority) {
  // The plain function stays null here, and the context function and its pointer are stored
  // instead. Context is kept as the bare pointer the caller passed.
  AddRecord(std::make_unique<TOperatorRecord>(
      TOperatorRecord{{Name, Args, nullptr, Priority, Func, Context}, nullptr, 0}));
}

// The name is stored lower-cased.
void TNorvex::AddRecord(std::unique_ptr<TOperatorRecord> Record) {
  // Copied first, because the next step overwrites the record's own name while the index is still
  // given the spelling the caller used.
  const std::string Name = Record->Name;
  Record->Name = LowerCased(Name);
  FOperators.push_back(std::move(Record));
  // Runs after the push, so that the count less one is the new record's position: the third
  // operator is entered as 2.
  FNames->Add(Name, TNameIndex::TKind::Operator, OperatorCount() - 1);
}

void TNorvex::AddConstant(const std::string& Name, extended Value) {
  // Each constant is allocated by itself, so a reference or pointer to one stays good when
  // FConstants grows and moves its elements.
  FConstants.push_back(std::make_unique<TNorvexConstant>(TNorvexConstant{LowerCased(Name), Value}));
  FNames->Add(Name, TNameIndex::TKind::Constant, ConstantCount() - 1);
}

void TNorvex::SetConstant(const std::string& Name, extended Value) {
  // Changes the record in place, so its index and address stay as they were. An unknown name
  // throws instead of adding a constant.
  ConstantRecord(Name).Value = Value;
}

TNorvexConstant& TNorvex::ConstantRecord(const std::string& Name) {
  const std::int32_t Index = FindConstant(Name);
  // A negative index means not found and has to be caught here, since the subscript below checks
  // no range.
  if (Index < 0) throw std::runtime_error("There is no constant named \"" + Name + "\".");
  return *FConstants[Index];
}

std::int32_t TNorvex::FindOperator(std::string_view Name) const {
  return FNames->Find(Name, TNameIndex::TKind::Operator);
}

std::int32_t TNorvex::FindConstant(std::string_view Name) const {
  return FNames->Find(Name, TNameIndex::TKind::Constant);
}

std::int32_t TNorvex::IndexOfOperator(const std::string& Name) const { return FindOperator(Name); }

std::int32_t TNorvex::IndexOfConstant(const std::string& Name) const { return FindConstant(Name); }

std::int32_t TNorvex::OperatorCount() const { return static_cast<std::int32_t>(FOperators.size()); }

// at() throws std::out_of_range for a bad index; a negative one turns into a huge unsigned value
// and so throws too.
const TNorvexOperator& TNorvex::Operator(std::int32_t Index) const { return *FOperators.at(Index); }

std::int32_t TNorvex::ConstantCount() const { return static_cast<std::int32_t>(FConstants.size()); }

const TNorvexConstant& TNorvex::Constant(std::int32_t Index) const { return *FConstants.at(Index); }

void TNorvex::SetError(std::uint8_t Code) {
  FErrorCode = Code;
  // A code without a standard message keeps the text already there. A text of the caller's own for
  // a standard code must therefore be set after SetError, which would overwrite it.
  if (const char* Message = StandardMessage(Code)) FErrorMsg = Message;
}

void TNorvex::SetErrorMessage(const std::string& Msg) { FErrorMsg = Msg; }

void TNorvex::SetErrorPosition(std::int32_t Pos) { FErrorPos = Pos; }

void TNorvex::SetErrorLength(std::int32_t Len) { FErrorLen = Len; }

// Never returns. For a standard code the message is replaced by the table's; for another, such as
// 8, the one last given to SetErrorMessage is thrown.
void TNorvex::Raise(std::uint8_t Code, std::int32_t Pos, std::int32_t Len) {
  SetError(Code);
  SetErrorPosition(Pos);
  SetErrorLength(Len);
  RaiseFromState();
}

void TNorvex::RaiseFromState() const {
  throw ENorvexException(FErrorCode, FErrorPos, FErrorLen, FErrorMsg);
}

void TNorvex::SetCompileAfter(std::uint32_t Evaluations) { FPrograms->SetAfter(Evaluations); }

void TNorvex::SetMachineCode(bool Allowed) { FPrograms->SetMachineCode(Allowed); }

void TNorvex::FreeTree(TNorvexNode* Tree) {
  // Without this FreeLastTree would later free the same nodes again. A null Tree passes through
  // harmlessly, as the loop below then doesn't run.
  if (Tree == FLastTree) FLastTree = nullptr;
  // A program of any tree rooted in a node freed here goes with it: a later tree may get the
  // node's address.
  const bool Programs = FPrograms->Holds();
  // Rotating left children up turns the tree into a chain along Right, so even a tree as deep as
  // the term is long is released without a stack.
  while (Tree) {
    // For a*b+c the root + has * on its left. First * comes up with + as its right child and b as
    // the left child of +; then a comes up above *. The nodes are deleted in the order a, *, b, +,
    // c.
    if (TNorvexNode* Left = Tree->Left) {
      // Left's right subtree has to be hung here before the next assignment overwrites the only
      // link to it.
      Tree->Left = Left->Right;
      Left->Right = Tree;
      Tree = Left;
    } else {
      // Read before the node is deleted, as it is the only way on to the rest of the chain.
      TNorvexNode* Right = Tree->Right;
      if (Programs) FPrograms->Forget(Tree);
      delete Tree;
      Tree = Right;
    }
  }
}

// The pointer is passed by value, so FreeTree can clear the member and still walk the tree; a
// second call finds null and does nothing.
void TNorvex::FreeLastTree() { FreeTree(FLastTree); }

// The engine must outlive each tree held with this deleter, since freeing goes through it.
void TNorvexTreeDeleter::operator()(TNorvexNode* Tree) const { Engine->FreeTree(Tree); }

// Leaves from left to right, the order in which evaluation reads them, on a stack of their own:
// a tree may be as deep as its term is long.
std::vector<const TNorvexConstant*> TNorvex::ConstantsRead(const TNorvexNode* Tree) const {
  std::vector<const TNorvexConstant*> Read;
  std::unordered_set<const TNorvexConstant*> Seen;
  std::vector<const TNorvexNode*> Waiting;
  if (Tree) Waiting.push_back(Tree);
  while (!Waiting.empty()) {
    const TNorvexNode& Node = *Waiting.back();
    Waiting.pop_back();
    if (Node.Kind == kOperatorNode) {
      // Right goes on first so that Left, on top of the stack, is visited with its whole subtree
      // before it.
      Waiting.push_back(Node.Right);
      Waiting.push_back(Node.Left);
    } else if (Node.Constant && Seen.insert(Node.Constant).second) {
      // Reached just once per constant, at its leftmost leaf: a+b*a gives a, b. A leaf without a
      // constant adds nothing.
      Read.push_back(Node.Constant);
    }
  }
  return Read;
}

}  // namespace norvex
