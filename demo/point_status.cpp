/*
 * Inverts the plot's scaling, turning a pixel's distance from the origin back into units.
 */
#include "point_status.h"

#include <cstdint>

namespace demo {

namespace {

// Pixels from the origin over pixels per unit, in extended precision.
QString Coordinate(const char* Name, std::int64_t Pixels, std::int32_t PixelsPerUnit) {
  const norvex::extended Units = static_cast<norvex::extended>(Pixels) / PixelsPerUnit;
  return QString::fromLatin1(Name) + QStringLiteral(" = ") +
         QString::fromStdString(norvex::FormatNumber(Units));
}

}  // namespace

QString PointStatus(const TPlotGeometry& Geometry, const QPoint& Pixel) {
  // Either scale is a divisor below.
  if (Geometry.ppx == 0 || Geometry.ppy == 0) return QString();
  // Pixel rows grow downward, so y is subtracted from cy: cy 186, row 152 and ppy 17 give 2.
  return Coordinate("x", std::int64_t{Pixel.x()} - Geometry.cx, Geometry.ppx) + QChar('\n') +
         Coordinate("y", std::int64_t{Geometry.cy} - Pixel.y(), Geometry.ppy);
}

}  // namespace demo
