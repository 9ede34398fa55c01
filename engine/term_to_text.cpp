// TermToText: rendering a tree back into normalised, bracketed text.
//
// The walk keeps its pending work on a heap stack instead of recursing, so a tree as deep as its
// term is long renders without touching the call stack, and every piece is appended once to one
// string, in time linear in the length of the text.
#include <string>
#include <string_view>
#include <vector>

#include "norvex.h"

namespace norvex {

namespace {

// One piece of pending work: a node still to render, or (Node null) a text to append.
struct TPendingPiece {
  const TNorvexNode* Node;
  std::string_view Text;
};

bool IsOperatorNode(const TNorvexNode& Node) { return Node.Kind == kOperatorNode; }

// A left operand of equal priority needs no brackets; a right one does, since the parser groups
// a chain of equal priorities to the right.
bool LeftNeedsBrackets(const TNorvexNode& Parent) {
  return IsOperatorNode(*Parent.Left) && Parent.Left->Op->Priority < Parent.Op->Priority;
}

bool RightNeedsBrackets(const TNorvexNode& Parent) {
  return IsOperatorNode(*Parent.Right) && Parent.Right->Op->Priority <= Parent.Op->Priority;
}

void AppendLeaf(const TNorvexNode& Leaf, std::string& Text) {
  if (Leaf.Constant)
    Text += Leaf.Constant->Name;
  else
    Text += FormatNumber(Leaf.Value);
}

// Pushes the parts of an operator node in reverse, so that they come off the stack in reading
// order: [(]left[)] name [(]right[)], without the sides its operator does not take.
void PushOperatorParts(const TNorvexNode& Node, std::vector<TPendingPiece>& Pending) {
  const TNorvexSides Args = Node.Op->Args;
  if (Args & kRightSide) {
    const bool Brackets = RightNeedsBrackets(Node);
    if (Brackets) Pending.push_back({nullptr, ")"});
    Pending.push_back({Node.Right, {}});
    Pending.push_back({nullptr, Brackets ? " (" : " "});
  }
  Pending.push_back({nullptr, Node.Op->Name});
  if (Args & kLeftSide) {
    const bool Brackets = LeftNeedsBrackets(Node);
    Pending.push_back({nullptr, Brackets ? ") " : " "});
    Pending.push_back({Node.Left, {}});
    if (Brackets) Pending.push_back({nullptr, "("});
  }
}

std::string NodeToText(const TNorvexNode& Root) {
  std::string Text;
  std::vector<TPendingPiece> Pending{{&Root, {}}};
  while (!Pending.empty()) {
    const TPendingPiece Piece = Pending.back();
    Pending.pop_back();
    if (!Piece.Node)
      Text += Piece.Text;
    else if (IsOperatorNode(*Piece.Node))
      PushOperatorParts(*Piece.Node, Pending);
    else
      AppendLeaf(*Piece.Node, Text);
  }
  return Text;
}

}  // namespace

std::string TNorvex::TermToText(TNorvexNode* Tree) const {
  return Tree ? NodeToText(*Tree) : std::string();
}

}  // namespace norvex
