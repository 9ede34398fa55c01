/*
 * Checks how a control's rectangle follows its parent's change of size under different anchors,
 * growing and shrinking, against rectangles written out in full.
 */
#include "anchor_layout.h"

#include <gtest/gtest.h>

namespace demo {
namespace {

struct TAnchorCase {
  const char* Name;
  TAnchors Anchors;
  QRect Expected;
};

TEST(AnchoredGeometryTest, MovesOrStretchesByTheParentsGrowth) {
  const QRect Design(48, 13, 313, 21);
  const QSize DesignSize(467, 405), Grown(467 + 100, 405 + 40);
  // The parent grows by 100 across and 40 down: anchored top right, x moves from 48 to 148;
  // anchored on all sides, 313 by 21 stretches to 413 by 61.
  const TAnchorCase Cases[] = {
      {"left top", kAnchorsLeftTop, QRect(48, 13, 313, 21)},
      {"left top right", kAnchorsLeftTopRight, QRect(48, 13, 413, 21)},
      {"top right", kAnchorsTopRight, QRect(148, 13, 313, 21)},
      {"all", kAnchorsAll, QRect(48, 13, 413, 61)},
      {"left bottom", kAnchorLeft | kAnchorBottom, QRect(48, 53, 313, 21)},
  };
  for (const TAnchorCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_EQ(AnchoredGeometry(Design, DesignSize, Grown, Case.Anchors), Case.Expected);
    EXPECT_EQ(AnchoredGeometry(Design, DesignSize, DesignSize, Case.Anchors), Design);
  }
}

TEST(AnchoredGeometryTest, ShrinksTheSameWay) {
  // Growth is -50 by -20, so 100 by 50 becomes 50 by 30.
  EXPECT_EQ(AnchoredGeometry(QRect(10, 10, 100, 50), QSize(200, 100), QSize(150, 80), kAnchorsAll),
            QRect(10, 10, 50, 30));
}

}  // namespace
}  // namespace demo
