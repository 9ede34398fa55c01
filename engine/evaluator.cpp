// The evaluator: computes a tree bottom-up, each operator node through its callback, and gives
// every rejected operand and every run-time fault its place in the term.
#include <cfenv>

#include "faults.h"
#include "norvex.h"

namespace norvex {

namespace {

extended LeafValue(const TNorvexNode& Leaf) {
  return Leaf.Constant ? Leaf.Constant->Value : Leaf.Value;
}

TNorvexSides PresentSides(const TNorvexNode& Node) {
  return static_cast<TNorvexSides>((Node.Left->Present ? kLeftSide : 0) |
                                   (Node.Right->Present ? kRightSide : 0));
}

std::int32_t NameLength(const TNorvexNode& Node) {
  return static_cast<std::int32_t>(Node.Op->Name.size());
}

}  // namespace

void TNorvex::RecordFault(const TNorvexNode& Node, const char* Message) {
  SetError(kErrorRuntimeFault);
  SetErrorPosition(Node.OpPos);
  SetErrorLength(NameLength(Node));
  SetErrorMessage(Message);
  std::feclearexcept(faults::kFaultFlags);
}

void TNorvex::RecordRejection(const TNorvexNode& Node, std::uint8_t Code, const std::string& Msg,
                              TNorvexSides Side) {
  SetError(Code);
  // A code without a standard message must not keep the text of an earlier error.
  if (!Msg.empty() || Code >= kErrorRuntimeFault) SetErrorMessage(Msg);
  if (Side & kRightSide) {
    SetErrorPosition(Node.RightPos);
    SetErrorLength(Node.RightLen);
  } else if (Side & kLeftSide) {
    SetErrorPosition(Node.LeftPos);
    SetErrorLength(Node.LeftLen);
  } else {
    SetErrorPosition(Node.OpPos);
    SetErrorLength(NameLength(Node));
  }
}

// One callback with fresh outputs; false when it rejected its operands or faulted.
bool TNorvex::Apply(const TNorvexNode& Node, extended Left, extended Right, extended& Result) {
  std::uint8_t Code = 0;
  std::string Msg;
  TNorvexSides Side = kNoSide;
  try {
    Result = Node.Op->Func(PresentSides(Node), Code, Msg, Left, Right, Side);
  } catch (const std::exception& Error) {
    RecordFault(Node, Error.what());
    return false;
  }
  if (const char* Fault = faults::MessageOf(std::fetestexcept(faults::kFaultFlags))) {
    RecordFault(Node, Fault);
    return false;
  }
  if (Code != 0) {
    RecordRejection(Node, Code, Msg, Side);
    return false;
  }
  return true;
}

bool TNorvex::TryEvaluate(TNorvexNode* Tree, extended& Value) {
  if (!Tree) {
    Value = 0;
    return true;
  }
  // A flag the application left set must not be blamed on the first callback.
  std::feclearexcept(faults::kFaultFlags);
  FEvalStack.clear();
  const TNorvexNode* Node = Tree;
  while (true) {
    // Down the left operands to a leaf, then up through every operator whose right operand
    // is done; the right operand of the first one still waiting is next.
    for (; Node->Kind == 1; Node = Node->Left) FEvalStack.push_back({Node, 0, false});
    extended Result = LeafValue(*Node);
    while (!FEvalStack.empty() && FEvalStack.back().RightDone) {
      const TEvalFrame Frame = FEvalStack.back();
      FEvalStack.pop_back();
      if (!Apply(*Frame.Node, Frame.Left, Result, Result)) return false;
    }
    if (FEvalStack.empty()) {
      Value = Result;
      return true;
    }
    TEvalFrame& Waiting = FEvalStack.back();
    Waiting.Left = Result;
    Waiting.RightDone = true;
    Node = Waiting.Node->Right;
  }
}

extended TNorvex::Evaluate(TNorvexNode* Tree) {
  extended Value;
  if (!TryEvaluate(Tree, Value)) RaiseFromState();
  return Value;
}

}  // namespace norvex
