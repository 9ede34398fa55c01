// The registered names of an engine, operators and constants alike, folded for A to Z only: the
// look-up of one name, and for the parser the longest registered name that ends at each character
// of a run, all in time linear in the text asked about, however long the names are.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace norvex {

// Only A to Z fold: names are byte strings and UTF-8 bytes must stay as they are.
inline char LowerAscii(char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C + 32) : C; }

class TNameIndex {
 public:
  enum class TKind : std::uint8_t { Operator, Constant };

  TNameIndex();

  // Keeps the first index registered for a name of each kind; later ones are never found.
  void Add(std::string_view Name, TKind Kind, std::int32_t Index);
  std::int32_t Find(std::string_view Name, TKind Kind) const;  // -1 when not registered

  // For each character of Text, the length of the longest registered name (of either kind, not
  // empty) that ends there and lies wholly inside Text; 0 where none does.
  void LongestNamesEnding(std::string_view Text, std::vector<std::int32_t>& Lengths);

 private:
  // A node stands for the folded prefix of one or more names: a trie, with links that make it an
  // automaton reading a text from left to right.
  struct TNode {
    std::int32_t Parent;
    std::uint8_t Byte;  // the byte that leads here from Parent
    std::int32_t Depth;
    std::int32_t Operator = -1;
    std::int32_t Constant = -1;
    std::int32_t Fallback = 0;  // the node of the longest proper suffix of this prefix
    std::int32_t Longest = 0;   // length of the longest name that is a suffix of this prefix
  };
  static constexpr std::int32_t kRoot = 0;
  static constexpr std::int32_t kNone = -1;

  std::int32_t Child(std::int32_t Node, std::uint8_t Byte) const;
  void AddChild(std::int32_t Node, std::uint8_t Byte, std::int32_t Child);
  std::int32_t Walk(std::string_view Name) const;  // kNone when no name begins so
  std::int32_t Next(std::int32_t Node, std::uint8_t Byte) const;
  void Link();

  std::vector<TNode> FNodes;
  // Most bytes of a text lead from the root, often to nothing: its children are a table.
  std::array<std::int32_t, 256> FRootChildren;
  std::unordered_map<std::uint64_t, std::int32_t>
      FChildren;  // of the other nodes, by node * 256 + byte
  // A registration can shorten the links of nodes that exist; they are worked out again for all
  // names at once, when a run is next read, so that registering stays linear in the names.
  bool FLinked = true;
};

}  // namespace norvex
