// Many points spread over threads (SetThreads): the answer of one thread bit for bit, callbacks
// and random on the calling thread alone, and the shared pool of workers underneath.
#include "parallel_points.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cfenv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fp_environment.h"
#include "norvex.h"
#include "support/odd_values.h"
#include "worker_pool.h"

namespace norvex {
namespace {

using testing::SameBits;

// What a many-points call leaves: its outputs, the variable and the error state.
struct TManyOutcome {
  std::vector<extended> Results;
  std::vector<std::uint8_t> Codes;
  std::size_t Succeeded = 0;
  extended Variable = 0;
  std::uint8_t ErrorCode = 0;
  std::int32_t ErrorPos = 0, ErrorLen = 0;
  std::string ErrorMsg;
};

void ExpectSameOutcome(const TManyOutcome& Spread, const TManyOutcome& Alone) {
  ASSERT_EQ(Spread.Results.size(), Alone.Results.size());
  std::size_t Differing = 0;
  for (std::size_t I = 0; I < Alone.Results.size(); ++I) {
    const bool Same =
        SameBits(Spread.Results[I], Alone.Results[I]) && Spread.Codes[I] == Alone.Codes[I];
    if (!Same && Differing++ < 5)
      ADD_FAILURE() << "point " << I << ": " << Spread.Results[I] << " code "
                    << int{Spread.Codes[I]} << ", alone " << Alone.Results[I] << " code "
                    << int{Alone.Codes[I]};
  }
  EXPECT_EQ(Differing, 0u);
  EXPECT_EQ(Spread.Succeeded, Alone.Succeeded);
  EXPECT_TRUE(SameBits(Spread.Variable, Alone.Variable));
  EXPECT_EQ(Spread.ErrorCode, Alone.ErrorCode);
  EXPECT_EQ(Spread.ErrorPos, Alone.ErrorPos);
  EXPECT_EQ(Spread.ErrorLen, Alone.ErrorLen);
  EXPECT_EQ(Spread.ErrorMsg, Alone.ErrorMsg);
}

// An engine with x, on Threads threads, and one tree of it.
class TThreadedEngine {
 public:
  TThreadedEngine(const std::string& Term, unsigned Threads) {
    Engine.AddExtendedFunctions();
    Engine.AddConstant("x", 0);
    Engine.SetThreads(Threads);
    Tree = Engine.ParseOwned(Term);
  }

  TManyOutcome Run(const std::vector<extended>& Values, bool InPlace) {
    TManyOutcome Outcome;
    TNorvexConstant& X = Engine.ConstantRecord("x");
    Outcome.Results = InPlace ? Values : std::vector<extended>(Values.size());
    Outcome.Codes.assign(Values.size(), 0xEE);
    const extended* From = InPlace ? Outcome.Results.data() : Values.data();
    Outcome.Succeeded = Engine.TryEvaluateMany(Tree.get(), X, From, Outcome.Results.data(),
                                               Outcome.Codes.data(), Values.size());
    Outcome.Variable = X.Value;
    Outcome.ErrorCode = Engine.ErrorCode();
    Outcome.ErrorPos = Engine.ErrorPos();
    Outcome.ErrorLen = Engine.ErrorLen();
    Outcome.ErrorMsg = Engine.ErrorMsg();
    return Outcome;
  }

  TNorvex Engine;
  TNorvexTree Tree;
};

// Terms that reject operands, fault or succeed everywhere, each with a value that fails it (NaN
// for one that never fails), which is put at the first and the last point and every so often.
struct TFailingTerm {
  const char* Term;
  extended Failing;
};
const TFailingTerm kTerms[] = {
    {"sqrt(x)", -1},       // rejected on the left half of every spread
    {"ln x", 0},           // rejected at 0 and below
    {"exp(x*1000)", 12},   // overflows
    {"1/x", 0},            // divides by zero
    {"x div (x-1)", 1},    // an integer division by zero
    {"arcsin(x/20)", 25},  // out of its domain
    {"sin(x)*x+1", testing::kQuietNaN},
    {"x+1", testing::kQuietNaN},
};

// Count points spread over [-12, 12], with the odd values an application may hand over and the
// term's failing value among them.
std::vector<extended> PointsFor(extended Failing, std::size_t Count) {
  const extended Odd[] = {testing::kQuietNaN,
                          testing::kInfinity,
                          -testing::kInfinity,
                          testing::SignallingNaN(),
                          0.0L,
                          -0.0L,
                          Failing};
  std::vector<extended> Points(Count);
  for (std::size_t I = 0; I < Count; ++I)
    Points[I] = -12 + 24 * static_cast<extended>(I) / static_cast<extended>(Count);
  for (std::size_t I = 0; I < Count; I += 4099) Points[I] = Odd[(I / 4099) % std::size(Odd)];
  Points.front() = Points.back() = Failing;
  return Points;
}

// Just below the threshold, at it, and above it by counts no thread count divides.
const std::size_t kCounts[] = {kThreadsPayFrom - 1, kThreadsPayFrom, kThreadsPayFrom + 7,
                               3 * kThreadsPayFrom + 1};
// Three threads divide few counts; 0 is every core.
const unsigned kThreadCounts[] = {3, 0};

TEST(ParallelPointsTest, GivesWhatOneThreadGivesBitForBit) {
  for (const TFailingTerm& Term : kTerms) {
    TThreadedEngine Alone(Term.Term, 1);
    for (const std::size_t Count : kCounts) {
      const std::vector<extended> Points = PointsFor(Term.Failing, Count);
      for (const bool InPlace : {false, true}) {
        const TManyOutcome Expected = Alone.Run(Points, InPlace);
        for (const unsigned Threads : kThreadCounts) {
          SCOPED_TRACE(std::string(Term.Term) + ", " + std::to_string(Count) + " points on " +
                       std::to_string(Threads) + " threads" + (InPlace ? ", in place" : ""));
          TThreadedEngine Spread(Term.Term, Threads);
          ExpectSameOutcome(Spread.Run(Points, InPlace), Expected);
          // Again, with the program compiled and the workers already there.
          ExpectSameOutcome(Spread.Run(Points, InPlace), Expected);
        }
      }
    }
  }
}

// The failing points of the table do fail where they were put, so that the comparison above
// compares errors and not only values.
TEST(ParallelPointsTest, TheFailingValuesFailAtTheFirstAndTheLastPoint) {
  for (const TFailingTerm& Term : kTerms) {
    if (Term.Failing != Term.Failing) continue;  // NaN: a term that never fails
    SCOPED_TRACE(Term.Term);
    TThreadedEngine Spread(Term.Term, 0);
    const TManyOutcome Outcome = Spread.Run(PointsFor(Term.Failing, kThreadsPayFrom + 7), false);
    EXPECT_NE(Outcome.Codes.front(), 0);
    EXPECT_NE(Outcome.Codes.back(), 0);
    EXPECT_NE(Outcome.ErrorCode, 0);
    const auto Failed = std::count_if(Outcome.Codes.begin(), Outcome.Codes.end(),
                                      [](std::uint8_t Code) { return Code != 0; });
    EXPECT_EQ(Outcome.Succeeded + static_cast<std::size_t>(Failed), Outcome.Codes.size());
  }
}

std::mutex GThreadsSeenLock;
std::set<std::thread::id> GThreadsSeen;

extended RecordThread(TNorvexSides, std::uint8_t&, std::string&, extended, extended Right,
                      TNorvexSides&) {
  const std::lock_guard Lock(GThreadsSeenLock);
  GThreadsSeen.insert(std::this_thread::get_id());
  return Right + 1;
}

TEST(ParallelPointsTest, AnApplicationsCallbackRunsOnTheCallingThreadAlone) {
  TNorvex Engine;
  Engine.AddConstant("x", 0);
  Engine.AddOperator("seen", RecordThread, kRightSide, 4);
  Engine.SetThreads(0);
  const TNorvexTree Tree = Engine.ParseOwned("seen(x)*2");
  std::vector<extended> Points(2 * kThreadsPayFrom);
  for (std::size_t I = 0; I < Points.size(); ++I) Points[I] = static_cast<extended>(I);
  std::vector<extended> Results(Points.size());
  std::vector<std::uint8_t> Codes(Points.size());
  GThreadsSeen.clear();
  EXPECT_EQ(Engine.TryEvaluateMany(Tree.get(), Engine.ConstantRecord("x"), Points.data(),
                                   Results.data(), Codes.data(), Points.size()),
            Points.size());
  EXPECT_EQ(GThreadsSeen, std::set{std::this_thread::get_id()});
  EXPECT_EQ(Results.back(), (Points.back() + 1) * 2);
}

TEST(ParallelPointsTest, RandomDrawsTheSequenceOfOneThread) {
  const std::vector<extended> Points = PointsFor(1, 2 * kThreadsPayFrom);
  std::vector<TManyOutcome> Outcomes;
  for (const unsigned Threads : {1u, 0u}) {
    TThreadedEngine Engine("random + x", Threads);  // AddExtendedFunctions reseeds
    SetRandomSeed(20240229);
    Outcomes.push_back(Engine.Run(Points, false));
  }
  ExpectSameOutcome(Outcomes[1], Outcomes[0]);
  EXPECT_NE(Outcomes[0].Results[1] - Points[1], Outcomes[0].Results[2] - Points[2]);
}

TEST(ParallelPointsTest, TheEnvironmentVariableSetsANewEnginesThreads) {
  const char* Before = std::getenv("NORVEX_THREADS");
  const std::string Kept = Before ? Before : "";
  const unsigned Cores = std::max(1u, std::thread::hardware_concurrency());
  for (const char* Setting : {"4", "0", "1", "two", ""}) {
    setenv("NORVEX_THREADS", Setting, 1);
    EXPECT_EQ(ThreadsFromEnvironment(), std::string(Setting) == "4"   ? std::min(4u, Cores)
                                        : std::string(Setting) == "0" ? Cores
                                                                      : 1u)
        << Setting;
  }
  if (Before) {
    setenv("NORVEX_THREADS", Kept.c_str(), 1);
  } else {
    unsetenv("NORVEX_THREADS");
  }
  EXPECT_EQ(ThreadsOfSetting(0), Cores);
  EXPECT_EQ(ThreadsOfSetting(2), std::min(2u, Cores));
  EXPECT_EQ(ThreadsOfSetting(100000), Cores);  // no more workers than cores
}

// A forked child has none of its parent's workers, and a queue the parent may have been using at
// the fork: its calls still give what one thread gives, as its parent's do.
TEST(ParallelPointsTest, AForkedChildGivesWhatOneThreadGives) {
  const std::vector<extended> Points = PointsFor(-1, 2 * kThreadsPayFrom + 3);
  TThreadedEngine Alone("sqrt(x)", 1);
  const TManyOutcome Expected = Alone.Run(Points, false);
  TThreadedEngine Spread("sqrt(x)", 0);
  ExpectSameOutcome(Spread.Run(Points, false), Expected);  // the parent's workers are there
  const pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    const TManyOutcome Outcome = Spread.Run(Points, false);
    const bool Same = Outcome.Succeeded == Expected.Succeeded && Outcome.Codes == Expected.Codes &&
                      std::equal(Outcome.Results.begin(), Outcome.Results.end(),
                                 Expected.Results.begin(), SameBits);
    _exit(Same ? 0 : 1);
  }
  int Status = 0;
  ASSERT_EQ(waitpid(Child, &Status, 0), Child);
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
  ExpectSameOutcome(Spread.Run(Points, false), Expected);
}

// Each piece once, on no more threads than the call may have; every piece on a worker in the
// engine's environment, whatever the piece before it left there.
TEST(WorkerPoolTest, RunsEachPieceOnceOnAtMostItsThreadsInTheEnginesEnvironment) {
  constexpr std::size_t kPieces = 64;
  constexpr unsigned kHelpers = 3;
  struct TSeen {
    std::thread::id Thread;
    int Runs = 0;
    fpenv::TX87Words X87{};
    std::uint32_t Sse = 0;
  };
  std::vector<TSeen> Seen(kPieces);
  const std::thread::id Caller = std::this_thread::get_id();
  auto RunPiece = [&Seen, Caller](std::size_t Piece) noexcept {
    Seen[Piece].Thread = std::this_thread::get_id();
    ++Seen[Piece].Runs;
    Seen[Piece].X87 = fpenv::ReadX87Words();
    Seen[Piece].Sse = fpenv::ReadSse();
    std::this_thread::sleep_for(std::chrono::microseconds(300));
    if (std::this_thread::get_id() == Caller) return;  // the caller's own environment
    std::fesetround(FE_UPWARD);
    std::feraiseexcept(FE_OVERFLOW | FE_INVALID);
  };
  TWorkerPool::Shared().Run(kPieces, kHelpers, RunPiece);
  std::set<std::thread::id> Threads;
  for (const TSeen& Piece : Seen) {
    EXPECT_EQ(Piece.Runs, 1);
    Threads.insert(Piece.Thread);
    if (Piece.Thread == Caller) continue;
    EXPECT_EQ(Piece.X87.Control, fpenv::kX87Control);
    EXPECT_EQ(Piece.X87.Status & fpenv::kX87Flags, 0);
    EXPECT_EQ(Piece.Sse, fpenv::kSseControl);
  }
  EXPECT_GT(Threads.size(), 1u);
  EXPECT_LE(Threads.size(), kHelpers + 1);
  EXPECT_EQ(std::fegetround(), FE_TONEAREST);  // the caller's own environment is untouched
}

}  // namespace
}  // namespace norvex
