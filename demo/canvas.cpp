#include "canvas.h"

#include <QPainter>
#include <cmath>
#include <vector>

#include "line_raster.h"

namespace demo {

namespace {

constexpr long double kClipMargin = 2;

// Only clipped ends are fractional, and they lie outside the box, so rounding them moves the
// visible pixels by half a pixel at most.
QPoint NearestPixel(long double X, long double Y) {
  return QPoint(static_cast<int>(std::lround(X)), static_cast<int>(std::lround(Y)));
}

}  // namespace

TCanvas::TCanvas(QPainter& Painter, const QRect& Box, const QColor& TextColor)
    : FPainter(Painter),
      FClip{Box.left() - kClipMargin, Box.top() - kClipMargin,
            Box.left() + Box.width() + kClipMargin, Box.top() + Box.height() + kClipMargin},
      FTextColor(TextColor),
      FMetrics(Painter.fontMetrics()) {}

void TCanvas::FillRect(const QRect& Rect) { FPainter.fillRect(Rect, FBrushColor); }

void TCanvas::SetPenColor(const QColor& Color) { FPenFill.setColor(Color); }

void TCanvas::MoveTo(std::int64_t X, std::int64_t Y) {
  FPenX = X;
  FPenY = Y;
}

void TCanvas::LineTo(std::int64_t X, std::int64_t Y) {
  const TSegment Segment{static_cast<long double>(FPenX), static_cast<long double>(FPenY),
                         static_cast<long double>(X), static_cast<long double>(Y)};
  MoveTo(X, Y);
  const std::optional<TSegment> Visible = ClipSegment(Segment, FClip);
  if (!Visible) return;
  // Lines are laid out pixel by pixel (Qt's own lines run in the direction they like and leave
  // out the end that comes last in it). Each pixel is filled as a square of the box's pixels, so
  // that a screen of device pixel ratio 2 shows it two by two, where a point would be one device
  // pixel.
  FSquares.clear();
  for (const QPoint& Pixel :
       LinePixels(NearestPixel(Visible->X1, Visible->Y1), NearestPixel(Visible->X2, Visible->Y2)))
    FSquares.emplace_back(Pixel, QSize(1, 1));
  if (FSquares.empty()) return;
  FPainter.setPen(Qt::NoPen);
  FPainter.setBrush(FPenFill);
  FPainter.drawRects(FSquares.data(), static_cast<int>(FSquares.size()));
}

void TCanvas::TextOut(int X, int Y, const QString& Text) {
  FPainter.fillRect(QRect(X, Y, TextWidth(Text), TextHeight()), FBrushColor);
  FPainter.setPen(FTextColor);
  FPainter.drawText(X, Y + FMetrics.ascent(), Text);
}

}  // namespace demo
