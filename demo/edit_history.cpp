#include "edit_history.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLineEdit>

namespace demo {

namespace {

// The arrow keys alone, on the main block or the keypad; with Ctrl, Shift or Alt they stay the
// edit box's own.
bool IsPlainKey(const QKeyEvent* Event, Qt::Key Key) {
  return Event->key() == Key && (Event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

}  // namespace

TEditHistory::TEditHistory(QLineEdit* Edit, QAbstractButton* Button) : QObject(Edit), FEdit(Edit) {
  Edit->installEventFilter(this);
  connect(Edit, &QLineEdit::returnPressed, this, &TEditHistory::Record);
  connect(Button, &QAbstractButton::clicked, this, &TEditHistory::Record);
}

bool TEditHistory::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched != FEdit || Event->type() != QEvent::KeyPress) return false;
  const auto* Key = static_cast<QKeyEvent*>(Event);
  if (IsPlainKey(Key, Qt::Key_Up)) {
    Show(FHistory.Older(FEdit->text()));
    return true;
  }
  if (IsPlainKey(Key, Qt::Key_Down)) {
    Show(FHistory.Newer());
    return true;
  }
  return false;
}

void TEditHistory::Record() { FHistory.Record(FEdit->text()); }

void TEditHistory::Show(const std::optional<QString>& Entry) {
  if (Entry) FEdit->setText(*Entry);  // the caret goes to the end, as in a shell
}

}  // namespace demo
