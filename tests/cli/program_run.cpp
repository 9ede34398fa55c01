#include "program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

extern char** environ;

namespace norvex::testing {

namespace {

constexpr int kQuietLimitMs = 10000;  // a child that says nothing for this long has hung
constexpr int kModePollMs = 5;

[[noreturn]] void Fail(const std::string& What) {
  throw std::runtime_error(What + ": " + std::strerror(errno));
}

struct TPipe {
  int Read = -1;
  int Write = -1;
  TPipe() {
    int Ends[2];
    if (pipe2(Ends, O_CLOEXEC) != 0) Fail("pipe");
    Read = Ends[0];
    Write = Ends[1];
  }
};

std::vector<char*> ArgumentVector(const std::string& Program,
                                  const std::vector<std::string>& Arguments) {
  std::vector<char*> Vector{const_cast<char*>(Program.c_str())};
  for (const std::string& Argument : Arguments)
    Vector.push_back(const_cast<char*>(Argument.c_str()));
  Vector.push_back(nullptr);
  return Vector;
}

// Starts Program with the file actions given, which it then releases.
pid_t Spawn(const std::string& Program, const std::vector<std::string>& Arguments,
            posix_spawn_file_actions_t& Actions) {
  std::vector<char*> Argv = ArgumentVector(Program, Arguments);
  pid_t Child = 0;
  const int Spawned = posix_spawn(&Child, Program.c_str(), &Actions, nullptr, Argv.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  if (Spawned != 0) {
    errno = Spawned;
    Fail("posix_spawn " + Program);
  }
  return Child;
}

int ExitStatusOf(pid_t Child) {
  int Status = 0;
  while (waitpid(Child, &Status, 0) < 0)
    if (errno != EINTR) Fail("waitpid");
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

// Appends what is ready on Fd to Text; false once the other end is closed.
bool Drain(int Fd, std::string& Text) {
  char Buffer[4096];
  const ssize_t Count = read(Fd, Buffer, sizeof Buffer);
  if (Count > 0) Text.append(Buffer, static_cast<std::size_t>(Count));
  return Count > 0 || (Count < 0 && errno == EINTR);
}

// Prompts at the start of a line; line editing redraws a recalled line after a bare "\r".
std::size_t PromptsShown(const std::string& Screen, const std::string& Prompt) {
  return (Screen.starts_with(Prompt) ? 1 : 0) + Occurrences(Screen, "\n" + Prompt);
}

// Whether the terminal of a pseudo terminal's master side still edits lines itself; the master
// reports the settings of the program's side.
bool InLineMode(int Master) {
  termios Settings{};
  if (tcgetattr(Master, &Settings) != 0) Fail("tcgetattr");
  return (Settings.c_lflag & ICANON) != 0;
}

bool IsTerminalSetting(const char* Entry) {
  for (const char* Name : {"TERM=", "LANG=", "LC_ALL=", "LC_CTYPE=", "HOME=", "XDG_STATE_HOME="})
    if (std::strncmp(Entry, Name, std::strlen(Name)) == 0) return true;
  return false;
}

// The environment of this process with TERM set to a terminal that libedit knows, no locale, as
// on a machine where none is configured, and no place for a history; then Extra.
std::vector<char*> TerminalEnvironment(std::vector<std::string>& Storage,
                                       const std::vector<std::string>& Extra) {
  for (char** Entry = environ; *Entry != nullptr; ++Entry)
    if (!IsTerminalSetting(*Entry)) Storage.emplace_back(*Entry);
  Storage.emplace_back("TERM=xterm");
  Storage.insert(Storage.end(), Extra.begin(), Extra.end());
  std::vector<char*> Vector;
  for (std::string& Entry : Storage) Vector.push_back(Entry.data());
  Vector.push_back(nullptr);
  return Vector;
}

}  // namespace

std::size_t Occurrences(const std::string& Text, const std::string& Part) {
  std::size_t Count = 0;
  for (std::size_t At = Text.find(Part); At != std::string::npos; At = Text.find(Part, At + 1))
    ++Count;
  return Count;
}

TProgramResult RunProgram(const std::string& Program, const std::vector<std::string>& Arguments,
                          const std::string& Input) {
  TPipe In, Out, Err;
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_adddup2(&Actions, In.Read, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&Actions, Out.Write, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&Actions, Err.Write, STDERR_FILENO);
  const pid_t Child = Spawn(Program, Arguments, Actions);
  close(In.Read);
  close(Out.Write);
  close(Err.Write);

  // The input is written while the output is read, so a large exchange cannot block both sides.
  signal(SIGPIPE, SIG_IGN);  // a program that stops reading early must not end the test
  TProgramResult Result;
  std::size_t Written = 0;
  int InFd = In.Write;
  if (Input.empty()) close(std::exchange(InFd, -1));
  bool OutOpen = true, ErrOpen = true;
  while (OutOpen || ErrOpen) {
    pollfd Fds[3] = {{OutOpen ? Out.Read : -1, POLLIN, 0},
                     {ErrOpen ? Err.Read : -1, POLLIN, 0},
                     {InFd, POLLOUT, 0}};
    const int Ready = poll(Fds, 3, kQuietLimitMs);
    if (Ready == 0) {
      kill(Child, SIGKILL);
      break;
    }
    if (Ready < 0 && errno != EINTR) Fail("poll");
    if (Fds[0].revents != 0) OutOpen = Drain(Out.Read, Result.Out);
    if (Fds[1].revents != 0) ErrOpen = Drain(Err.Read, Result.Err);
    if (Fds[2].revents != 0) {
      const ssize_t Count = write(InFd, Input.data() + Written, Input.size() - Written);
      if (Count > 0) Written += static_cast<std::size_t>(Count);
      if (Count < 0 || Written == Input.size()) close(std::exchange(InFd, -1));
    }
  }
  if (InFd >= 0) close(InFd);
  close(Out.Read);
  close(Err.Read);
  Result.ExitStatus = ExitStatusOf(Child);
  return Result;
}

TProgramResult RunWithOutputTo(const std::string& Program,
                               const std::vector<std::string>& Arguments,
                               const std::string& Output) {
  TPipe Err;
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (Output.empty())
    posix_spawn_file_actions_addclose(&Actions, STDOUT_FILENO);
  else
    posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, Output.c_str(), O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&Actions, Err.Write, STDERR_FILENO);
  const pid_t Child = Spawn(Program, Arguments, Actions);
  close(Err.Write);
  TProgramResult Result;
  while (Drain(Err.Read, Result.Err)) {
  }
  close(Err.Read);
  Result.ExitStatus = ExitStatusOf(Child);
  return Result;
}

// The high-water mark of the resident memory of a running process.
std::size_t PeakKiBOf(pid_t Process) {
  std::FILE* Status = std::fopen(("/proc/" + std::to_string(Process) + "/status").c_str(), "r");
  if (Status == nullptr) Fail("open the status of the child");
  std::size_t KiB = 0;
  char Line[256];
  while (std::fgets(Line, sizeof Line, Status) != nullptr)
    if (std::sscanf(Line, "VmHWM: %zu kB", &KiB) == 1) break;
  std::fclose(Status);
  return KiB;
}

TWhileResult RunForAWhile(const std::string& Program, const std::vector<std::string>& Arguments,
                          const std::string& Input, int Seconds) {
  TPipe Out, Err;
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, STDIN_FILENO, Input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&Actions, Out.Write, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&Actions, Err.Write, STDERR_FILENO);
  const pid_t Child = Spawn(Program, Arguments, Actions);
  close(Out.Write);
  close(Err.Write);
  TWhileResult Result;
  std::string Discarded;
  const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
  bool OutOpen = true, ErrOpen = true;
  while ((OutOpen || ErrOpen) && std::chrono::steady_clock::now() < End) {
    pollfd Fds[2] = {{OutOpen ? Out.Read : -1, POLLIN, 0}, {ErrOpen ? Err.Read : -1, POLLIN, 0}};
    if (poll(Fds, 2, 100) < 0 && errno != EINTR) Fail("poll");
    if (Fds[0].revents != 0) OutOpen = Drain(Out.Read, Discarded);
    if (Fds[1].revents != 0) ErrOpen = Drain(Err.Read, Result.Err);
    Discarded.clear();
  }
  Result.Ran = OutOpen && ErrOpen;
  Result.PeakKiB = PeakKiBOf(Child);  // still there, a zombie at worst, until waited for
  kill(Child, SIGKILL);
  ExitStatusOf(Child);
  close(Out.Read);
  close(Err.Read);
  return Result;
}

TTerminalResult RunOnTerminal(const std::string& Program, const std::vector<std::string>& Keys,
                              const std::string& Prompt, const std::vector<std::string>& Arguments,
                              const std::vector<std::string>& Extra, int Signal) {
  std::vector<std::string> EnvironmentStorage;
  std::vector<char*> Environment = TerminalEnvironment(EnvironmentStorage, Extra);
  std::vector<char*> Argv = ArgumentVector(Program, Arguments);
  winsize Size{24, 80, 0, 0};
  int Master = -1;
  const pid_t Child = forkpty(&Master, nullptr, nullptr, &Size);
  if (Child < 0) Fail("forkpty");
  if (Child == 0) {
    execve(Program.c_str(), Argv.data(), Environment.data());
    _exit(127);
  }

  TTerminalResult Result;
  std::size_t Typed = 0;
  bool Signalled = Signal == 0;
  int ModePolls = 0;  // short waits in a row for the terminal to leave line mode
  while (true) {
    // Line editing shows its prompt before it takes the terminal out of line mode; a key that
    // came before would meet the terminal's own line editing, which swallows a Ctrl-D.
    const bool Waiting = Typed < Keys.size() && PromptsShown(Result.Screen, Prompt) > Typed;
    if (Waiting && !InLineMode(Master)) {
      if (write(Master, Keys[Typed].data(), Keys[Typed].size()) < 0) Fail("write to terminal");
      ++Typed;
    }
    if (!Signalled && Typed == Keys.size() && PromptsShown(Result.Screen, Prompt) > Typed)
      Signalled = kill(Child, Signal) == 0;
    pollfd Fd{Master, POLLIN, 0};
    const int Ready = poll(&Fd, 1, Waiting ? kModePollMs : kQuietLimitMs);
    if (Ready == 0 && Waiting && ++ModePolls * kModePollMs < kQuietLimitMs) continue;
    ModePolls = 0;
    if (Ready == 0) {
      kill(Child, SIGKILL);
      break;
    }
    if (Ready < 0 && errno != EINTR) Fail("poll");
    // Once the program has ended, reading the master side fails with EIO.
    if (Ready > 0 && !Drain(Master, Result.Screen)) break;
  }
  close(Master);
  Result.ExitStatus = ExitStatusOf(Child);
  return Result;
}

std::string FirstLineBeforeTheInputEnds(const std::string& Program,
                                        const std::vector<std::string>& Arguments,
                                        const std::string& Typed) {
  int Master = -1, Slave = -1;
  if (openpty(&Master, &Slave, nullptr, nullptr, nullptr) != 0) Fail("openpty");
  fcntl(Master, F_SETFD, FD_CLOEXEC);
  fcntl(Slave, F_SETFD, FD_CLOEXEC);
  TPipe Out;
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_adddup2(&Actions, Slave, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&Actions, Out.Write, STDOUT_FILENO);
  const pid_t Child = Spawn(Program, Arguments, Actions);
  close(Slave);
  close(Out.Write);
  if (write(Master, Typed.data(), Typed.size()) < 0) Fail("write to terminal");
  std::string Output;
  pollfd Fd{Out.Read, POLLIN, 0};
  while (Output.find('\n') == std::string::npos && poll(&Fd, 1, kQuietLimitMs) > 0 &&
         Drain(Out.Read, Output)) {
  }
  const std::size_t Break = Output.find('\n');
  const std::string Line = Break == std::string::npos ? Output : Output.substr(0, Break + 1);
  if (write(Master, "\x04", 1) < 0) Fail("write to terminal");
  while (Drain(Out.Read, Output)) {
  }
  close(Out.Read);
  close(Master);
  ExitStatusOf(Child);
  return Line;
}

}  // namespace norvex::testing
