// The plot's rule for the boxes of the axes' texts, and what the texts drawn must show: that no two
// of them overlap and that they are every k-th labelled value's for the smallest k that does that.
#pragma once

#include <QFontMetrics>
#include <QRect>
#include <cstdint>
#include <vector>

#include "plot_geometry.h"

namespace demo::testing {

enum class TAxis { X, Y };

// A labelled value's text box, its top-left corner where the text is drawn, and whether it is.
struct TLabelBox {
  std::int32_t Value;
  QRect Box;
  bool Drawn;
};

// Under the x axis, centred on the value's tick, or right of the y axis, centred on it.
QRect LabelBox(const TPlotGeometry& Geometry, std::int32_t Value, TAxis Axis,
               const QFontMetrics& Metrics);
// Every labelled value's, none drawn yet.
std::vector<TLabelBox> LabelBoxes(const TPlotGeometry& Geometry, std::int32_t Range, TAxis Axis,
                                  const QFontMetrics& Metrics);

// What neighbouring texts keep between them: a space's width across, the font's leading up.
int LabelGap(TAxis Axis, const QFontMetrics& Metrics);

// Expects some texts drawn, no two overlapping, and the drawn ones to be those whose value over the
// label step is a multiple of the smallest k that puts them the gap apart along the axis.
void ExpectThinnedLabels(const std::vector<TLabelBox>& Labels, std::int32_t Range, TAxis Axis,
                         const QFontMetrics& Metrics);

}  // namespace demo::testing
