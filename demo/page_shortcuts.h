// Keyboard shortcuts of a window with pages: Ctrl+1, Ctrl+2, ... show the pages in tab order, and
// Ctrl+L puts the focus into the visible page's edit box with its text selected.
#pragma once

#include <vector>

class QLineEdit;
class QTabWidget;

namespace demo {

// EditOfPage holds the edit box of each page, by page index.
void AddPageShortcuts(QTabWidget* Pages, const std::vector<QLineEdit*>& EditOfPage);

}  // namespace demo
