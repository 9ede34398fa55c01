// Code memory on both of its paths, the shared doubly mapped chunks and the pages of their own:
// code written runs, code written again over a freed place runs anew, no mapping is ever
// writable and executable at once, and a forked process keeps its code apart from its parent's.
#include "code_memory.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "norvex.h"

namespace norvex {
namespace {

// Mappings of the process that may be written and executed at once.
std::vector<std::string> WritableAndExecutable() {
  std::ifstream Maps("/proc/self/maps");
  std::vector<std::string> Found;
  for (std::string Line; std::getline(Maps, Line);) {
    const std::size_t Permissions = Line.find(' ') + 1;
    if (Line.compare(Permissions, 3, "rwx") == 0 || Line.compare(Permissions, 3, "-wx") == 0)
      Found.push_back(Line);
  }
  return Found;
}

// The permissions of the mappings of the code memory object.
std::vector<std::string> CodeObjectViews() {
  std::ifstream Maps("/proc/self/maps");
  std::vector<std::string> Found;
  for (std::string Line; std::getline(Maps, Line);)
    if (Line.find("norvex-code") != std::string::npos)
      Found.push_back(Line.substr(Line.find(' ') + 1, 4));
  return Found;
}

using TReturnsInt = int (*)();

// mov eax, Value; ret
void WriteReturnOf(const TCodeMemory& Memory, std::int32_t Value) {
  unsigned char Code[6] = {0xB8, 0, 0, 0, 0, 0xC3};
  std::memcpy(Code + 1, &Value, sizeof Value);
  std::memcpy(Memory.Writable(), Code, sizeof Code);
}

int RunWritten(TCodeMemory& Memory, std::int32_t Value) {
  WriteReturnOf(Memory, Value);
  Memory.Seal(6);
  return Memory.Executable(reinterpret_cast<TReturnsInt>(Memory.Writable()))();
}

struct TPath {
  const char* Name;
  bool PagesOfTheirOwn;
};
constexpr TPath kPaths[] = {{"shared chunks", false}, {"pages of their own", true}};

// Places given back are written again, for programs of several sizes, each time with code that
// runs as written; and trees compiled into machine code keep their results through that reuse.
TEST(CodeMemoryTest, FreedPlacesRunTheirNewCodeAndNoMappingIsEverWritableAndExecutable) {
  for (const TPath& Path : kPaths) {
    SCOPED_TRACE(Path.Name);
    std::optional<TPagesOfTheirOwn> Pages;
    if (Path.PagesOfTheirOwn) Pages.emplace();
    for (std::int32_t Round = 0; Round < 40; ++Round) {
      const std::size_t Sizes[] = {64, 1000, 9000, 70000, 300000};
      std::vector<std::unique_ptr<TCodeMemory>> Memories;
      for (const std::size_t Size : Sizes) {
        Memories.push_back(std::make_unique<TCodeMemory>(Size));
        EXPECT_EQ(RunWritten(*Memories.back(), Round * 7 + static_cast<std::int32_t>(Size)),
                  Round * 7 + static_cast<std::int32_t>(Size));
      }
      EXPECT_EQ(WritableAndExecutable(), std::vector<std::string>{});
    }
    TNorvex Engine;
    Engine.AddConstant("x", 3);
    Engine.SetCompileAfter(1);
    for (int Round = 0; Round < 40; ++Round) {
      const std::string Term = "x*" + std::to_string(Round) + "+1";
      TNorvexNode* Tree = Engine.Parse(Term);
      for (int Evaluation = 0; Evaluation < 3; ++Evaluation)
        EXPECT_EQ(Engine.Evaluate(Tree), 3 * Round + 1) << Term;
      EXPECT_EQ(WritableAndExecutable(), std::vector<std::string>{}) << Term;
      Engine.FreeTree(Tree);
    }
  }
}

// Small programs share one memory object, written through one view and run from the other; pages
// of their own run where they are written.
TEST(CodeMemoryTest, SmallProgramsShareAChunkMappedOnceWritableAndOnceExecutable) {
  TCodeMemory First(100), Second(100);
  const std::vector<std::string> Views = CodeObjectViews();
  if (Views.empty()) GTEST_SKIP() << "the system refuses a double mapping here";
  EXPECT_NE(First.Executable(First.Writable()), First.Writable());
  EXPECT_EQ(First.Executable(static_cast<char*>(nullptr)),
            Second.Executable(static_cast<char*>(nullptr)));  // one distance: one chunk
  EXPECT_NE(std::find(Views.begin(), Views.end(), "rw-s"), Views.end());
  EXPECT_NE(std::find(Views.begin(), Views.end(), "r-xs"), Views.end());
  EXPECT_EQ(std::count(Views.begin(), Views.end(), "r-xs"), 1);
  const TPagesOfTheirOwn Pages;
  const TCodeMemory Own(100);
  EXPECT_EQ(Own.Executable(Own.Writable()), Own.Writable());
}

// Parent and child write their next programs into the same place after the fork; each still
// runs its own. (Sharing the chunk, the child would run what the parent wrote last.)
TEST(CodeMemoryTest, AForkedChildKeepsItsCodeApartFromItsParents) {
  { TCodeMemory Freed(64); }  // the first place of a chunk, free before the fork
  int ToParent[2], ToChild[2];
  ASSERT_EQ(pipe(ToParent), 0);
  ASSERT_EQ(pipe(ToChild), 0);
  char Signal = 0;
  const pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    TCodeMemory Mine(64);
    const bool First = RunWritten(Mine, 2) == 2;
    const bool Told = write(ToParent[1], &Signal, 1) == 1 && read(ToChild[0], &Signal, 1) == 1;
    const bool Again = Mine.Executable(reinterpret_cast<TReturnsInt>(Mine.Writable()))() == 2;
    _exit(First && Told && Again ? 0 : 1);
  }
  ASSERT_EQ(read(ToParent[0], &Signal, 1), 1);
  TCodeMemory Mine(64);
  EXPECT_EQ(RunWritten(Mine, 3), 3);
  ASSERT_EQ(write(ToChild[1], &Signal, 1), 1);
  int Status = 0;
  ASSERT_EQ(waitpid(Child, &Status, 0), Child);
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
  for (const int End : {ToParent[0], ToParent[1], ToChild[0], ToChild[1]}) close(End);
}

}  // namespace
}  // namespace norvex
