#include "label_fit.h"

#include <QLabel>
#include <algorithm>

namespace demo {

namespace {

constexpr double kSmallestPoints = 1.0;

bool Fits(QLabel* Label, const QFont& Font, int Width) {
  Label->setFont(Font);
  return Label->sizeHint().width() <= Width;
}

// The next smaller size, in points or in pixels as the font is given; false at the smallest.
bool Shrink(QFont& Font) {
  if (Font.pointSizeF() > 0) {
    if (Font.pointSizeF() <= kSmallestPoints) return false;
    Font.setPointSizeF(std::max(kSmallestPoints, Font.pointSizeF() * 0.9));
  } else {
    if (Font.pixelSize() <= 1) return false;
    Font.setPixelSize(std::max(1, Font.pixelSize() * 9 / 10));
  }
  return true;
}

}  // namespace

void FitLabelToWidth(QLabel* Label, const QFont& Font, int Width) {
  if (Fits(Label, Font, Width)) return;
  QFont Narrow = Font;
  Narrow.setStretch(QFont::Condensed);
  while (!Fits(Label, Narrow, Width) && Shrink(Narrow)) {
  }
}

}  // namespace demo
