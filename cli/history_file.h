// The terms typed on a terminal, kept between runs in the user's state directory.
#pragma once

#include <string>

namespace norvex::cli {

inline constexpr int kHistoryEntries = 1000;  // the newest are kept, in the file too

// $XDG_STATE_HOME/norvex/history, or ~/.local/state/norvex/history without XDG_STATE_HOME; the
// folders are made as needed. Empty when neither variable gives an absolute path or the folder
// can't be made or written: the history then lives only as long as the program.
std::string HistoryPath();

// Both do nothing for an empty path, and keep quiet when the file can't be read or written.
void LoadHistory(const std::string& Path);
// Replaces the file with the whole history in one step, so that the program ending at any
// moment, by a signal too, leaves either the file before or the file after.
void SaveHistory(const std::string& Path);

}  // namespace norvex::cli
