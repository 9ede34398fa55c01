// The point of the plot under a pixel of the box, in plot units, as the tool tip over the plot
// shows it.
#pragma once

#include <QPoint>
#include <QString>

#include "plot_geometry.h"

namespace demo {

// "x = " and x, a line break, "y = " and y, in the engine's number format, with the scales and
// the origin of Geometry; empty when either axis has no pixels per unit.
QString PointStatus(const TPlotGeometry& Geometry, const QPoint& Pixel);

}  // namespace demo
