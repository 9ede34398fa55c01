/*
 * Places the items of a parent from their design rectangles and the parent's growth over its
 * design size. Adding an item stores its rectangle and anchors; setGeometry then works out each
 * place through AnchoredGeometry, one axis at a time. It starts from the design rectangle every
 * time, so repeated resizing adds up no error.
 */
#include "anchor_layout.h"

#include <QWidget>
#include <algorithm>

namespace demo {

namespace {

// One axis: the start and length of the design span in a parent that grew by Growth.
void AnchorSpan(int& Start, int& Length, int Growth, bool Near, bool Far) {
  // With Growth 20, a span at 10 of length 80 becomes 100 long when pinned to both edges and moves
  // to 30 when pinned to the far one alone. A smaller parent makes Growth negative.
  if (!Far) return;
  if (Near)
    Length += Growth;
  else
    Start += Growth;
}

}  // namespace

QRect AnchoredGeometry(const QRect& Design, const QSize& DesignSize, const QSize& Size,
                       TAnchors Anchors) {
  int Left = Design.left(), Width = Design.width();
  int Top = Design.top(), Height = Design.height();
  AnchorSpan(Left, Width, Size.width() - DesignSize.width(), Anchors & kAnchorLeft,
             Anchors & kAnchorRight);
  AnchorSpan(Top, Height, Size.height() - DesignSize.height(), Anchors & kAnchorTop,
             Anchors & kAnchorBottom);
  return QRect(Left, Top, Width, Height);
}

QRect BesideCaption(const QRect& Design, const QRect& Caption, int Gap) {
  QRect Rect = Design;
  // setLeft keeps the right edge, so the control gets narrower. A caption at 10, 110 wide, with a
  // gap of 6 moves a left edge from 100 to 126.
  Rect.setLeft(std::max(Design.left(), Caption.left() + Caption.width() + Gap));
  return Rect;
}

TAnchorLayout::TAnchorLayout(QWidget* Parent, const QSize& DesignSize)
    : QLayout(Parent), FDesignSize(DesignSize) {
  setContentsMargins(0, 0, 0, 0);
}

TAnchorLayout::~TAnchorLayout() = default;

void TAnchorLayout::AddWidget(QWidget* Widget, const QRect& Design, TAnchors Anchors) {
  addChildWidget(Widget);
  Widget->setGeometry(Design);
  FEntries.push_back({std::make_unique<QWidgetItem>(Widget), Design, Anchors});
  invalidate();
}

// Takes ownership of Item.
void TAnchorLayout::addItem(QLayoutItem* Item) {
  FEntries.push_back({std::unique_ptr<QLayoutItem>(Item), Item->geometry(), kAnchorsLeftTop});
  invalidate();
}

QLayoutItem* TAnchorLayout::itemAt(int Index) const {
  return Index >= 0 && Index < count() ? FEntries[Index].Item.get() : nullptr;
}

QLayoutItem* TAnchorLayout::takeAt(int Index) {
  if (Index < 0 || Index >= count()) return nullptr;
  // Released before the erase, which would otherwise delete the item that the caller now owns.
  QLayoutItem* Item = FEntries[Index].Item.release();
  FEntries.erase(FEntries.begin() + Index);
  invalidate();
  return Item;
}

int TAnchorLayout::count() const { return static_cast<int>(FEntries.size()); }

QSize TAnchorLayout::sizeHint() const { return FDesignSize; }

QSize TAnchorLayout::minimumSize() const { return FDesignSize; }

void TAnchorLayout::setGeometry(const QRect& Rect) {
  QLayout::setGeometry(Rect);
  // Relative to the whole parent, frame included, as the design rectangles are.
  const QSize Size = parentWidget()->size();
  for (const TEntry& Entry : FEntries) {
    const QRect Placed = AnchoredGeometry(Entry.Design, FDesignSize, Size, Entry.Anchors);
    // Straight to a widget: its layout item would bend the rectangle to the size policy.
    if (QWidget* Widget = Entry.Item->widget())
      Widget->setGeometry(Placed);
    else
      Entry.Item->setGeometry(Placed);
  }
}

}  // namespace demo
