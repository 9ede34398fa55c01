#include "canvas.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <set>
#include <utility>
#include <vector>

#include "line_raster.h"

namespace demo {
namespace {

using TPixelSet = std::set<std::pair<int, int>>;

struct TLine {
  QPoint From, To;
};

// Every pixel the rasteriser gives the lines, which the canvas must colour and nothing else.
TPixelSet PixelsOf(const std::vector<TLine>& Lines) {
  TPixelSet Pixels;
  for (const TLine& Line : Lines)
    ForEachLinePixel(Line.From, Line.To, [&Pixels](const QPoint& Pixel) {
      Pixels.insert({Pixel.x(), Pixel.y()});
    });
  return Pixels;
}

// The lines drawn on a white image through a canvas, in one colour.
QImage Drawn(const std::vector<TLine>& Lines) {
  QImage Image(40, 40, QImage::Format_RGB32);
  Image.fill(Qt::white);
  QPainter Painter(&Image);
  {
    TCanvas Canvas(Painter, Image.rect(), Qt::black);
    Canvas.SetPenColor(Qt::blue);
    for (const TLine& Line : Lines) {
      Canvas.MoveTo(Line.From.x(), Line.From.y());
      Canvas.LineTo(Line.To.x(), Line.To.y());
    }
  }  // the canvas draws what waits as it goes
  return Image;
}

void ExpectExactly(const QImage& Image, const TPixelSet& Blue) {
  for (int Y = 0; Y < Image.height(); ++Y)
    for (int X = 0; X < Image.width(); ++X) {
      const bool Expected = Blue.count({X, Y}) != 0;
      EXPECT_EQ(Image.pixelColor(X, Y) == QColor(Qt::blue), Expected) << X << ", " << Y;
    }
}

// Steep lines come out a column at a time, up or down; lines drawn again over the same pixels,
// and lines crossing, must leave the very pixels of the lines and no other.
TEST(CanvasTest, ColoursThePixelsOfEveryLineAndNoOther) {
  const std::vector<TLine> Lines = {
      {{5, 30}, {7, 5}},   {{20, 5}, {22, 30}}, {{20, 5}, {22, 30}}, {{30, 35}, {30, 2}},
      {{2, 18}, {38, 20}}, {{7, 5}, {5, 30}},   {{12, 3}, {13, 36}}, {{36, 4}, {25, 39}},
  };
  ExpectExactly(Drawn(Lines), PixelsOf(Lines));
}

// A later colour covers an earlier one where their lines meet.
TEST(CanvasTest, AColourChangeKeepsTheOrderOfTheLines) {
  QImage Image(40, 40, QImage::Format_RGB32);
  Image.fill(Qt::white);
  QPainter Painter(&Image);
  {
    TCanvas Canvas(Painter, Image.rect(), Qt::black);
    Canvas.SetPenColor(Qt::blue);
    Canvas.MoveTo(10, 2);
    Canvas.LineTo(10, 30);
    Canvas.SetPenColor(Qt::red);
    Canvas.MoveTo(2, 20);
    Canvas.LineTo(30, 20);
    Canvas.SetPenColor(Qt::blue);
    Canvas.MoveTo(10, 25);
    Canvas.LineTo(10, 15);
  }
  Painter.end();
  EXPECT_EQ(Image.pixelColor(10, 20), QColor(Qt::blue));
  EXPECT_EQ(Image.pixelColor(11, 20), QColor(Qt::red));
  EXPECT_EQ(Image.pixelColor(10, 29), QColor(Qt::blue));
  EXPECT_EQ(Image.pixelColor(10, 30), QColor(Qt::white));
}

}  // namespace
}  // namespace demo
