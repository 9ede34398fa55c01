/*
 * Binds key sequences to lambdas on the tab widget, which as their parent also deletes the
 * shortcuts.
 */
#include "page_shortcuts.h"

#include <QKeySequence>
#include <QLineEdit>
#include <QShortcut>
#include <QTabWidget>

namespace demo {

namespace {

constexpr int kNumberedPages = 9;  // Ctrl+1 to Ctrl+9

}  // namespace

void AddPageShortcuts(QTabWidget* Pages, const std::vector<QLineEdit*>& EditOfPage) {
  for (int Index = 0; Index < Pages->count() && Index < kNumberedPages; ++Index) {
    // Index 0 gives Ctrl+1, so key numbers run one ahead of page indices.
    auto* Shortcut = new QShortcut(
        QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key(Qt::Key_1 + Index))), Pages);
    QObject::connect(Shortcut, &QShortcut::activated, Pages,
                     [Pages, Index] { Pages->setCurrentIndex(Index); });
  }
  auto* FocusEdit =
      new QShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_L)), Pages);
  // The list is captured by value, because the lambda runs long after the caller's vector may be
  // gone.
  QObject::connect(FocusEdit, &QShortcut::activated, Pages, [Pages, EditOfPage] {
    const int Page = Pages->currentIndex();
    // No current page gives -1.
    if (Page < 0 || Page >= static_cast<int>(EditOfPage.size())) return;
    QLineEdit* Edit = EditOfPage[Page];
    Edit->setFocus(Qt::ShortcutFocusReason);
    Edit->selectAll();
  });
}

}  // namespace demo
