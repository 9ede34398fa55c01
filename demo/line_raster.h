// The pixels of a straight line the classic way: from the start point toward the end point, the
// end point itself left out, whichever way the line runs.
#pragma once

#include <QPoint>
#include <vector>

namespace demo {

// One pixel per step along the longer axis; the other coordinate is the nearest to the true line,
// halves rounded away from the start. Empty when From and To are the same pixel.
std::vector<QPoint> LinePixels(const QPoint& From, const QPoint& To);

}  // namespace demo
