#include "backdrop.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPainter>

namespace demo {
namespace {

const QSize kBox(60, 40);

// A fill, a line and a text, the parts of the plot's backdrop.
void DrawScene(QPainter& Painter) {
  Painter.fillRect(QRect(QPoint(0, 0), kBox), Qt::white);
  Painter.setPen(Qt::black);
  Painter.drawLine(5, 20, 55, 20);
  Painter.drawText(8, 34, QStringLiteral("-10"));
}

QImage Canvas(qreal Ratio) {
  QImage Image((QSizeF(80, 60) * Ratio).toSize(), QImage::Format_RGB32);
  Image.setDevicePixelRatio(Ratio);
  // Not the default resolution, so that a font in points has another size in pixels.
  Image.setDotsPerMeterX(4724);
  Image.setDotsPerMeterY(4724);
  Image.fill(Qt::gray);
  return Image;
}

// Paints the scene with its box at Offset, through Backdrop when there is one, and counts the
// times it was drawn.
struct TScenePainter {
  TBackdrop Backdrop;
  int Draws = 0;
  QFont Font;
  QImage Paint(qreal Ratio, const QPointF& Offset, const QSize& Size = kBox,
               std::uint64_t Key = 0) {
    QImage Image = Canvas(Ratio);
    QPainter Painter(&Image);
    Painter.setFont(Font);
    Painter.translate(Offset);
    Backdrop.Paint(Painter, Size, Key, [this](QPainter& On) {
      ++Draws;
      DrawScene(On);
    });
    return Image;
  }
};

QImage DrawnStraight(qreal Ratio, const QPointF& Offset, const QFont& Font = QFont()) {
  QImage Image = Canvas(Ratio);
  QPainter Painter(&Image);
  Painter.setFont(Font);
  Painter.translate(Offset);
  DrawScene(Painter);
  return Image;
}

TEST(BackdropTest, CopiesThePixelsThatDrawingStraightGives) {
  for (const int Ratio : {1, 2}) {
    for (const QPoint Offset : {QPoint(0, 0), QPoint(3, 7)}) {
      SCOPED_TRACE(testing::Message() << Ratio << " at " << Offset.x() << ", " << Offset.y());
      TScenePainter Scene;
      Scene.Font.setPointSize(13);  // not the painter's own
      const QImage First = Scene.Paint(Ratio, Offset);
      const QImage Again = Scene.Paint(Ratio, Offset);
      EXPECT_EQ(Scene.Draws, 1);
      const QImage Straight = DrawnStraight(Ratio, Offset, Scene.Font);
      EXPECT_EQ(First, Straight);
      EXPECT_EQ(Again, Straight);
    }
  }
}

TEST(BackdropTest, DrawsAnewWhatChanged) {
  TScenePainter Scene;
  Scene.Paint(1, {0, 0});
  Scene.Paint(1, {4, 4});  // moved by whole pixels: the same picture
  EXPECT_EQ(Scene.Draws, 1);
  Scene.Paint(1, {0, 0}, kBox, 1);
  EXPECT_EQ(Scene.Draws, 2);
  Scene.Paint(1, {0, 0}, QSize(50, 40), 1);
  EXPECT_EQ(Scene.Draws, 3);
  Scene.Paint(2, {0, 0}, QSize(50, 40), 1);
  EXPECT_EQ(Scene.Draws, 4);
  Scene.Font.setPointSize(Scene.Font.pointSize() + 3);
  Scene.Paint(2, {0, 0}, QSize(50, 40), 1);
  EXPECT_EQ(Scene.Draws, 5);
}

// A picture put half a pixel off, or at a ratio of 1.5, would be resampled: such paints draw.
TEST(BackdropTest, DrawsStraightWhereAPictureWouldFallBetweenDevicePixels) {
  const struct {
    qreal Ratio;
    QPointF Offset;
  } Cases[] = {{1, {0.5, 0}}, {1.5, {0, 0}}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Ratio);
    TScenePainter Scene;
    Scene.Paint(Case.Ratio, Case.Offset);
    const QImage Again = Scene.Paint(Case.Ratio, Case.Offset);
    EXPECT_EQ(Scene.Draws, 2);
    EXPECT_EQ(Again, DrawnStraight(Case.Ratio, Case.Offset));
  }
}

}  // namespace
}  // namespace demo
