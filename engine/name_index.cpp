// The names as a trie of their folded bytes, with the links of a string-matching automaton: from
// every node to the node of its longest proper suffix that is also a prefix of some name.
#include "name_index.h"

#include <algorithm>

namespace norvex {

TNameIndex::TNameIndex() : FNodes{TNode{kNone, 0, 0}} { FRootChildren.fill(kNone); }

std::int32_t TNameIndex::Child(std::int32_t Node, std::uint8_t Byte) const {
  if (Node == kRoot) return FRootChildren[Byte];
  const auto Found = FChildren.find(static_cast<std::uint64_t>(Node) << 8 | Byte);
  return Found == FChildren.end() ? kNone : Found->second;
}

void TNameIndex::AddChild(std::int32_t Node, std::uint8_t Byte, std::int32_t Child) {
  if (Node == kRoot)
    FRootChildren[Byte] = Child;
  else
    FChildren.emplace(static_cast<std::uint64_t>(Node) << 8 | Byte, Child);
}

void TNameIndex::Add(std::string_view Name, TKind Kind, std::int32_t Index) {
  std::int32_t Node = kRoot;
  for (const char C : Name) {
    const auto Byte = static_cast<std::uint8_t>(LowerAscii(C));
    std::int32_t Next = Child(Node, Byte);
    if (Next == kNone) {
      Next = static_cast<std::int32_t>(FNodes.size());
      FNodes.push_back({Node, Byte, FNodes[Node].Depth + 1});
      AddChild(Node, Byte, Next);
      FLinked = false;
    }
    Node = Next;
  }
  std::int32_t& First = Kind == TKind::Operator ? FNodes[Node].Operator : FNodes[Node].Constant;
  if (First != kNone) return;
  First = Index;
  FLinked = false;
}

std::int32_t TNameIndex::Walk(std::string_view Name) const {
  std::int32_t Node = kRoot;
  for (const char C : Name) {
    Node = Child(Node, static_cast<std::uint8_t>(LowerAscii(C)));
    if (Node == kNone) break;
  }
  return Node;
}

std::int32_t TNameIndex::Find(std::string_view Name, TKind Kind) const {
  const std::int32_t Node = Walk(Name);
  if (Node == kNone) return -1;
  return Kind == TKind::Operator ? FNodes[Node].Operator : FNodes[Node].Constant;
}

// The node reached from Node by one more byte of a text: the longest suffix of what was read that
// is still a prefix of some name.
std::int32_t TNameIndex::Next(std::int32_t Node, std::uint8_t Byte) const {
  for (;; Node = FNodes[Node].Fallback) {
    if (const std::int32_t Found = Child(Node, Byte); Found != kNone) return Found;
    if (Node == kRoot) return kRoot;
  }
}

// Nodes in order of depth, so that every shorter prefix is linked before a longer one needs it.
// Along each name the fallback's depth grows by at most one a byte and shrinks with every step
// back, so all of it costs the names' total length.
void TNameIndex::Link() {
  std::int32_t Deepest = 0;
  for (const TNode& Node : FNodes) Deepest = std::max(Deepest, Node.Depth);
  std::vector<std::int32_t> Start(Deepest + 2, 0);
  for (const TNode& Node : FNodes) ++Start[Node.Depth + 1];
  for (std::int32_t Depth = 1; Depth <= Deepest + 1; ++Depth) Start[Depth] += Start[Depth - 1];
  std::vector<std::int32_t> ByDepth(FNodes.size());
  for (std::int32_t Id = 0; Id < static_cast<std::int32_t>(FNodes.size()); ++Id)
    ByDepth[Start[FNodes[Id].Depth]++] = Id;
  for (const std::int32_t Id : ByDepth) {
    TNode& Node = FNodes[Id];
    if (Id == kRoot) continue;  // the empty name never counts as a token
    Node.Fallback = Node.Parent == kRoot ? kRoot : Next(FNodes[Node.Parent].Fallback, Node.Byte);
    const bool Registered = Node.Operator != kNone || Node.Constant != kNone;
    Node.Longest = Registered ? Node.Depth : FNodes[Node.Fallback].Longest;
  }
  FLinked = true;
}

void TNameIndex::LongestNamesEnding(std::string_view Text, std::vector<std::int32_t>& Lengths) {
  if (!FLinked) Link();
  Lengths.resize(Text.size());
  std::int32_t Node = kRoot;
  for (std::size_t I = 0; I < Text.size(); ++I) {
    Node = Next(Node, static_cast<std::uint8_t>(LowerAscii(Text[I])));
    Lengths[I] = FNodes[Node].Longest;
  }
}

}  // namespace norvex
