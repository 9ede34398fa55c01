// Drawing on the plot box the classic way: a pen position for move-to and line-to, lines without
// their end point, texts placed by the top-left corner of their line box on an opaque box.
#pragma once

#include <QBrush>
#include <QColor>
#include <QFontMetrics>
#include <QRect>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "plot_geometry.h"

class QPainter;

namespace demo {

class TCanvas {
 public:
  // Box: the area drawn on, whose surroundings are clipped away; TextColor: the colour of texts.
  TCanvas(QPainter& Painter, const QRect& Box, const QColor& TextColor);
  ~TCanvas();  // draws the lines still waiting
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  void SetBrushColor(const QColor& Color) { FBrushColor = Color; }
  void FillRect(const QRect& Rect);
  void SetPenColor(const QColor& Color);
  // 64-bit, so that a point far outside the box still gives the line its true direction.
  void MoveTo(std::int64_t X, std::int64_t Y) {
    FPenX = X;
    FPenY = Y;
  }
  // Leaves out the end point. Inline up to the test for a line of no pixel, as dense samples
  // often are.
  void LineTo(std::int64_t X, std::int64_t Y) {
    if (X != FPenX || Y != FPenY) DrawLineTo(X, Y);
  }
  void TextOut(int X, int Y, const QString& Text);
  const QFontMetrics& Metrics() const { return FMetrics; }  // of the texts

 private:
  QPainter& FPainter;
  QRect FClip;  // a little larger than the box, so clipped ends fall outside it
  QColor FBrushColor = Qt::white;
  QBrush FPenFill{Qt::black};  // lines are filled pixel by pixel in the pen's colour
  QColor FTextColor;
  QFontMetrics FMetrics;
  std::int64_t FPenX = 0, FPenY = 0;
  void DrawLineTo(std::int64_t X, std::int64_t Y);    // from a pixel other than the end's
  bool Inside(std::int64_t X, std::int64_t Y) const;  // of the clip rectangle
  bool Beyond(std::int64_t FromX, std::int64_t FromY, std::int64_t ToX, std::int64_t ToY) const;
  void AddPixels(const QPoint& From, const QPoint& To);
  static bool LengthenRun(QRect& Run, const QPoint& Pixel);
  void FlushLines();
  // The pixels of the lines drawn since the last flush, each once, in runs of one column.
  std::vector<QRect> FRuns;
  // Which pixels of the clip rectangle are in FRuns, row by row.
  std::vector<bool> FWaiting;
  std::optional<std::size_t> WaitingIndex(const QPoint& Pixel) const;
};

}  // namespace demo
