/*
 * Keeps a list and an index, FShown, that is set only during a walk: Older and Newer move it,
 * Record clears it.
 */
#include "history.h"

namespace demo {

void TTermHistory::Record(const QString& Term) {
  FShown.reset();
  FEditing.clear();
  if (Term.trimmed().isEmpty()) return;
  if (!FEntries.empty() && FEntries.back() == Term) return;
  FEntries.push_back(Term);
}

std::optional<QString> TTermHistory::Older(const QString& Editing) {
  if (FEntries.empty() || FShown == 0u) return std::nullopt;
  if (!FShown) {
    FEditing = Editing;
    FShown = FEntries.size();
  }
  // The walk starts one past the newest, so with three entries the first step shows index 2.
  --*FShown;
  return FEntries[*FShown];
}

std::optional<QString> TTermHistory::Newer() {
  if (!FShown) return std::nullopt;
  ++*FShown;
  if (*FShown < FEntries.size()) return FEntries[*FShown];
  FShown.reset();
  return FEditing;
}

}  // namespace demo
