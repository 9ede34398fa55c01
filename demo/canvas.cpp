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

TCanvas::~TCanvas() { FlushLines(); }

void TCanvas::FillRect(const QRect& Rect) {
  FlushLines();
  FPainter.fillRect(Rect, FBrushColor);
}

void TCanvas::SetPenColor(const QColor& Color) {
  FlushLines();
  FPenFill.setColor(Color);
}

// Pixels of one colour cover each other in any order, so the lines wait and go to the painter in
// one call, before anything else is drawn over them.
void TCanvas::FlushLines() {
  if (FSquares.empty()) return;
  FPainter.setPen(Qt::NoPen);
  FPainter.setBrush(FPenFill);
  FPainter.drawRects(FSquares.data(), static_cast<int>(FSquares.size()));
  FSquares.clear();
}

void TCanvas::MoveTo(std::int64_t X, std::int64_t Y) {
  FPenX = X;
  FPenY = Y;
}

bool TCanvas::Inside(std::int64_t X, std::int64_t Y) const {
  return X >= FClip.Left && X <= FClip.Right && Y >= FClip.Top && Y <= FClip.Bottom;
}

void TCanvas::LineTo(std::int64_t X, std::int64_t Y) {
  const std::int64_t FromX = FPenX, FromY = FPenY;
  MoveTo(X, Y);
  if (FromX == X && FromY == Y) return;  // no pixel, as dense samples often are
  // Clipping changes nothing for a line that lies inside, so it is spared the work.
  if (Inside(FromX, FromY) && Inside(X, Y)) {
    AddPixels(QPoint(static_cast<int>(FromX), static_cast<int>(FromY)),
              QPoint(static_cast<int>(X), static_cast<int>(Y)));
    return;
  }
  const std::optional<TSegment> Visible =
      ClipSegment({static_cast<long double>(FromX), static_cast<long double>(FromY),
                   static_cast<long double>(X), static_cast<long double>(Y)},
                  FClip);
  if (Visible)
    AddPixels(NearestPixel(Visible->X1, Visible->Y1), NearestPixel(Visible->X2, Visible->Y2));
}

// Lines are laid out pixel by pixel (Qt's own lines run in the direction they like and leave out
// the end that comes last in it). Each pixel is filled as a square of the box's pixels, so that a
// screen of device pixel ratio 2 shows it two by two, where a point would be one device pixel.
void TCanvas::AddPixels(const QPoint& From, const QPoint& To) {
  for (const QPoint& Pixel : LinePixels(From, To)) FSquares.emplace_back(Pixel, QSize(1, 1));
}

void TCanvas::TextOut(int X, int Y, const QString& Text) {
  FlushLines();
  FPainter.fillRect(QRect(X, Y, TextWidth(Text), TextHeight()), FBrushColor);
  FPainter.setPen(FTextColor);
  FPainter.drawText(X, Y + FMetrics.ascent(), Text);
}

}  // namespace demo
