#include "history_file.h"

#include <editline/readline.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace norvex::cli {

namespace {

std::string AbsoluteVariable(const char* Name) {
  const char* Value = std::getenv(Name);
  return Value != nullptr && Value[0] == '/' ? Value : "";
}

// Makes Folder and the folders above it that are missing, private to the user as the state
// directory should be; true when it exists and can be written.
bool MakeWritableFolder(const std::string& Folder) {
  for (std::size_t Slash = Folder.find('/', 1); Slash != std::string::npos;
       Slash = Folder.find('/', Slash + 1))
    mkdir(Folder.substr(0, Slash).c_str(), 0700);
  if (mkdir(Folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return access(Folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

std::string HistoryPath() {
  std::string State = AbsoluteVariable("XDG_STATE_HOME");
  if (State.empty()) {
    const std::string Home = AbsoluteVariable("HOME");
    if (Home.empty()) return "";
    State = Home + "/.local/state";
  }
  const std::string Folder = State + "/norvex";
  return MakeWritableFolder(Folder) ? Folder + "/history" : "";
}

void LoadHistory(const std::string& Path) {
  stifle_history(kHistoryEntries);
  if (!Path.empty()) read_history(Path.c_str());
}

void SaveHistory(const std::string& Path) {
  if (Path.empty()) return;
  // Written beside the file and renamed over it. mkostemp makes it private before libedit
  // writes it, since terms may be nobody else's business.
  std::string Written = Path + ".XXXXXX";
  const int Fd = mkostemp(Written.data(), O_CLOEXEC);
  if (Fd < 0) return;
  close(Fd);
  if (write_history(Written.c_str()) != 0 || std::rename(Written.c_str(), Path.c_str()) != 0)
    unlink(Written.c_str());
}

}  // namespace norvex::cli
