// The marks along the plot's axes: a tick at every labelled value and the value's text beside it,
// the texts thinned out where neighbours would run into each other.
#pragma once

#include <QFontMetrics>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <vector>

#include "plot_geometry.h"

namespace demo {

// A label's place along its axis: the ordinal of its value, counted from the origin in label
// steps (negative before it, never 0), and the pixels its text covers, from Start up to, not
// including, End.
struct TLabelExtent {
  std::int32_t Ordinal;
  std::int64_t Start, End;
};

// Whether the label of Ordinal keeps its text when only every Every-th one does.
bool KeepsItsText(std::int32_t Ordinal, std::int32_t Every);

// The smallest Every >= 1 for which the labels that keep their text lie at least Gap pixels apart
// from the next one kept, in the order of Extents. Counted from the origin, the kept ones are the
// same on both sides of it, and the ones nearest to it are as near as they can be.
std::int32_t LabelEvery(const std::vector<TLabelExtent>& Extents, std::int64_t Gap);

// A line from From to To, To left out, as the canvas draws lines.
struct TTick {
  QPoint From, To;
};

// A text placed by the top-left corner of its line box, as the canvas places texts.
struct TAxisText {
  QPoint TopLeft;
  QString Text;
};

// The marks of one axis.
struct TAxisMarks {
  std::vector<TTick> Ticks;      // every labelled value's
  std::vector<TAxisText> Texts;  // the ones kept
};

// The ticks and texts of each axis in texts measured by Metrics, each text centred on its tick.
// Under the x axis neighbouring texts keep at least a space's width apart, as words do.
TAxisMarks XAxisMarks(const TPlotGeometry& Geometry, std::int32_t Range,
                      const QFontMetrics& Metrics);
// Right of the y axis the texts' line boxes, which hold the room above and below the digits, need
// only the font's leading between them, as lines of text do.
TAxisMarks YAxisMarks(const TPlotGeometry& Geometry, std::int32_t Range,
                      const QFontMetrics& Metrics);

}  // namespace demo
