// Random terms made of a given set of pieces, for the differential tests.
#pragma once

#include <random>
#include <span>
#include <string>

namespace norvex::testing {

inline std::string RandomTerm(std::mt19937& Random, std::span<const char* const> Pieces,
                              int MinimumPieces, int MaximumPieces) {
  std::uniform_int_distribution<int> Length(MinimumPieces, MaximumPieces);
  std::uniform_int_distribution<std::size_t> Piece(0, Pieces.size() - 1);
  std::string Term;
  for (int I = Length(Random); I > 0; --I) Term += Pieces[Piece(Random)];
  return Term;
}

}  // namespace norvex::testing
