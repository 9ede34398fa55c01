// A label narrowed to a width, for a caption that must end before the control beside it.
#pragma once

#include <QFont>

class QLabel;

namespace demo {

// Gives Label the font, derived from Font, in which its text needs at most Width pixels: Font
// itself when the text fits, otherwise Font condensed, then condensed and smaller in steps of a
// tenth, down to one point.
void FitLabelToWidth(QLabel* Label, const QFont& Font, int Width);

}  // namespace demo
