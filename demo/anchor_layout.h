// Controls placed at fixed design rectangles that keep their distance to chosen parent edges when
// the parent is resized: pinned to left and right a control grows, pinned to the right alone it
// moves; the same vertically.
#pragma once

#include <QLayout>
#include <QRect>
#include <QSize>
#include <memory>
#include <vector>

namespace demo {

enum TAnchor : unsigned { kAnchorLeft = 1, kAnchorTop = 2, kAnchorRight = 4, kAnchorBottom = 8 };
using TAnchors = unsigned;
inline constexpr TAnchors kAnchorsLeftTop = kAnchorLeft | kAnchorTop;
inline constexpr TAnchors kAnchorsTopRight = kAnchorTop | kAnchorRight;
inline constexpr TAnchors kAnchorsLeftTopRight = kAnchorLeft | kAnchorTop | kAnchorRight;
inline constexpr TAnchors kAnchorsAll = kAnchorLeft | kAnchorTop | kAnchorRight | kAnchorBottom;

// Where a control designed at Design in a parent of DesignSize goes in a parent of Size. Without
// a right (bottom) anchor it keeps its left (top) distance.
QRect AnchoredGeometry(const QRect& Design, const QSize& DesignSize, const QSize& Size,
                       TAnchors Anchors);

// Design, moved to start at least Gap pixels after the end of Caption, its right edge kept: the
// control beside a caption whose text is wider in the font on hand than in the design.
QRect BesideCaption(const QRect& Design, const QRect& Caption, int Gap);

class TAnchorLayout : public QLayout {
 public:
  // Installs itself as Parent's layout; DesignSize is the parent's size the rectangles are for.
  TAnchorLayout(QWidget* Parent, const QSize& DesignSize);
  ~TAnchorLayout() override;

  // Takes Widget into Parent at its design rectangle.
  void AddWidget(QWidget* Widget, const QRect& Design, TAnchors Anchors);

  void addItem(QLayoutItem* Item) override;  // left and top, at the item's present geometry
  QLayoutItem* itemAt(int Index) const override;
  QLayoutItem* takeAt(int Index) override;
  int count() const override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& Rect) override;

 private:
  struct TEntry {
    std::unique_ptr<QLayoutItem> Item;
    QRect Design;
    TAnchors Anchors;
  };
  std::vector<TEntry> FEntries;
  QSize FDesignSize;
};

}  // namespace demo
