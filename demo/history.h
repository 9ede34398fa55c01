// The terms pressed before, walked with Up and Down as in a shell: newest first, and the line being
// edited is kept while walking and comes back past the newest entry. Kept in memory only.
#pragma once

#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

namespace demo {

class TTermHistory {
 public:
  // Keeps a pressed term; an empty one (blanks only) or a repeat of the newest is not kept. Ends
  // any walk, so that the next step back starts at the newest entry again.
  void Record(const QString& Term);

  // One step back to the next older entry. The first step keeps Editing, the line in the box.
  // Nothing at the oldest entry or without entries.
  std::optional<QString> Older(const QString& Editing);

  // One step forward to the next newer entry; past the newest, the line that was being edited.
  // Nothing when not walking.
  std::optional<QString> Newer();

  std::size_t Size() const { return FEntries.size(); }

 private:
  std::vector<QString> FEntries;      // oldest first
  std::optional<std::size_t> FShown;  // the entry in the box while walking
  QString FEditing;
};

}  // namespace demo
