#include "completion.h"

#include <editline/readline.h>

#include <cstring>
#include <utility>

namespace norvex::cli {

namespace {

// Characters that can't be part of a name, as the engine splits a term, and the signs of the
// arithmetic operators, after which a name usually starts.
char WordBreaks[] = " \t\n0123456789.,()+-*/^!";  // libedit wants it writable

char LowerAscii(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; }

std::vector<std::string> CompletedNames;     // the names of CompleteNames
std::vector<std::string> PendingCandidates;  // of the word being completed
std::size_t NextCandidate = 0;

// libedit asks for the candidates one by one, State 0 the first time for a word.
char* Candidate(const char* Word, int State) {
  if (State == 0) {
    PendingCandidates = NamesStartingWith(CompletedNames, Word);
    NextCandidate = 0;
  }
  if (NextCandidate >= PendingCandidates.size()) return nullptr;
  return strdup(PendingCandidates[NextCandidate++].c_str());  // libedit frees it
}

char** Completions(const char* Word, int, int) {
  rl_attempted_completion_over = 1;  // names only, never file names
  return rl_completion_matches(Word, Candidate);
}

}  // namespace

std::vector<std::string> NamesStartingWith(const std::vector<std::string>& Names,
                                           const std::string& Prefix) {
  std::vector<std::string> Found;
  for (const std::string& Name : Names) {
    if (Name.size() < Prefix.size()) continue;
    bool Matches = true;
    for (std::size_t I = 0; I < Prefix.size() && Matches; ++I)
      Matches = LowerAscii(Name[I]) == LowerAscii(Prefix[I]);
    if (Matches) Found.push_back(Name);
  }
  return Found;
}

void CompleteNames(std::vector<std::string> Names) {
  CompletedNames = std::move(Names);
  rl_basic_word_break_characters = WordBreaks;
  rl_completer_word_break_characters = WordBreaks;
  rl_attempted_completion_function = Completions;
}

}  // namespace norvex::cli
