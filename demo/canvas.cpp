#include "canvas.h"

#include <QPainter>
#include <cmath>
#include <vector>

#include "line_raster.h"

namespace demo {

namespace {

constexpr int kClipMargin = 2;

// Only clipped ends are fractional, and they lie outside the box, so rounding them moves the
// visible pixels by half a pixel at most.
QPoint NearestPixel(long double X, long double Y) {
  return QPoint(static_cast<int>(std::lround(X)), static_cast<int>(std::lround(Y)));
}

// From the margin before the box's first pixel to the margin after the pixel past its last.
QRect ClipPixels(const QRect& Box) {
  return QRect(
      QPoint(Box.left() - kClipMargin, Box.top() - kClipMargin),
      QPoint(Box.left() + Box.width() + kClipMargin, Box.top() + Box.height() + kClipMargin));
}

TClipRect ToClipRect(const QRect& Pixels) {
  return {static_cast<long double>(Pixels.left()), static_cast<long double>(Pixels.top()),
          static_cast<long double>(Pixels.right()), static_cast<long double>(Pixels.bottom())};
}

}  // namespace

TCanvas::TCanvas(QPainter& Painter, const QRect& Box, const QColor& TextColor)
    : FPainter(Painter),
      FClip(ClipPixels(Box)),
      FTextColor(TextColor),
      FMetrics(Painter.fontMetrics()),
      FWaiting(static_cast<std::size_t>(FClip.width()) * FClip.height()) {}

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
  if (FRuns.empty()) return;
  FPainter.setPen(Qt::NoPen);
  FPainter.setBrush(FPenFill);
  FPainter.drawRects(FRuns.data(), static_cast<int>(FRuns.size()));
  for (const QRect& Run : FRuns)
    for (int Y = Run.top(); Y <= Run.bottom(); ++Y)
      if (const std::optional<std::size_t> Index = WaitingIndex(QPoint(Run.left(), Y)))
        FWaiting[*Index] = false;
  FRuns.clear();
}

bool TCanvas::Inside(std::int64_t X, std::int64_t Y) const {
  return X >= FClip.left() && X <= FClip.right() && Y >= FClip.top() && Y <= FClip.bottom();
}

// Both ends past the same edge of the clip rectangle: nothing of the line is visible, and the many
// samples beside the box need no clipping arithmetic to find that out.
bool TCanvas::Beyond(std::int64_t FromX, std::int64_t FromY, std::int64_t ToX,
                     std::int64_t ToY) const {
  return (FromX < FClip.left() && ToX < FClip.left()) ||
         (FromX > FClip.right() && ToX > FClip.right()) ||
         (FromY < FClip.top() && ToY < FClip.top()) ||
         (FromY > FClip.bottom() && ToY > FClip.bottom());
}

void TCanvas::DrawLineTo(std::int64_t X, std::int64_t Y) {
  const std::int64_t FromX = FPenX, FromY = FPenY;
  MoveTo(X, Y);
  // Clipping changes nothing for a line that lies inside, so it is spared the work.
  if (Inside(FromX, FromY) && Inside(X, Y)) {
    AddPixels(QPoint(static_cast<int>(FromX), static_cast<int>(FromY)),
              QPoint(static_cast<int>(X), static_cast<int>(Y)));
    return;
  }
  if (Beyond(FromX, FromY, X, Y)) return;
  const std::optional<TSegment> Visible =
      ClipSegment({static_cast<long double>(FromX), static_cast<long double>(FromY),
                   static_cast<long double>(X), static_cast<long double>(Y)},
                  ToClipRect(FClip));
  if (Visible)
    AddPixels(NearestPixel(Visible->X1, Visible->Y1), NearestPixel(Visible->X2, Visible->Y2));
}

// Where Pixel's mark is in FWaiting; none just past the clip rectangle, where a far-off clipped end
// may round to: such pixels wait unmarked.
std::optional<std::size_t> TCanvas::WaitingIndex(const QPoint& Pixel) const {
  const QPoint Offset = Pixel - FClip.topLeft();
  if (Offset.x() < 0 || Offset.x() >= FClip.width() || Offset.y() < 0 ||
      Offset.y() >= FClip.height())
    return std::nullopt;
  return static_cast<std::size_t>(Offset.y()) * FClip.width() + Offset.x();
}

// Lines are laid out pixel by pixel (Qt's own lines run in the direction they like and leave out
// the end that comes last in it). Each pixel is filled as a square of the box's pixels, so that a
// screen of device pixel ratio 2 shows it two by two, where a point would be one device pixel.
// Dense samples come back to the same pixels again and again; each waits once. Steep lines run
// down or up a column, and a run of it is filled as one rectangle of the same pixels, as Qt's
// cost is by the rectangle.
void TCanvas::AddPixels(const QPoint& From, const QPoint& To) {
  ForEachLinePixel(From, To, [this](const QPoint& Pixel) {
    const std::optional<std::size_t> Index = WaitingIndex(Pixel);
    if (Index) {
      if (FWaiting[*Index]) return;
      FWaiting[*Index] = true;
    }
    if (!FRuns.empty() && LengthenRun(FRuns.back(), Pixel)) return;
    FRuns.emplace_back(Pixel, QSize(1, 1));
  });
}

// True when Pixel lies right above or below Run in its column, which then takes it in.
bool TCanvas::LengthenRun(QRect& Run, const QPoint& Pixel) {
  if (Run.left() != Pixel.x()) return false;
  if (Pixel.y() == Run.bottom() + 1) {
    Run.setBottom(Pixel.y());
    return true;
  }
  if (Pixel.y() == Run.top() - 1) {
    Run.setTop(Pixel.y());
    return true;
  }
  return false;
}

void TCanvas::TextOut(int X, int Y, const QString& Text) {
  FlushLines();
  FPainter.fillRect(QRect(X, Y, FMetrics.horizontalAdvance(Text), FMetrics.height()), FBrushColor);
  FPainter.setPen(FTextColor);
  FPainter.drawText(X, Y + FMetrics.ascent(), Text);
}

}  // namespace demo
