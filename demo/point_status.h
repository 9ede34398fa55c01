// The point of the plot under a pixel of the box, in plot units, and the plotted function there,
// as the tool tip over the plot shows them.
#pragma once

#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>

#include "plot_geometry.h"

namespace demo {

// The decimals that tell neighbouring pixels apart at PixelsPerUnit, and no more: the fewest d with
// 10^d >= |PixelsPerUnit|, so that a last decimal's step is at most a pixel.
int PixelDecimals(std::int32_t PixelsPerUnit);

// The plotted function at an x: its value, or the message of the error that computing it raised.
using TFunctionValue = std::variant<norvex::extended, std::string>;
using TFunctionAt = std::function<TFunctionValue(norvex::extended X)>;

// "x = " and x, a line break, "y = " and y, each rounded half away from zero to the decimals of
// its axis's pixels, in the engine's decimal separator, with the scales and the origin of Geometry.
// When FunctionAt is given, a line break and "f(x) = " and f at the x shown, in the engine's number
// format, follow, or "f(x): " and the error's message. Empty when either axis has no pixels per
// unit.
QString PointStatus(const TPlotGeometry& Geometry, const QPoint& Pixel,
                    const TFunctionAt& FunctionAt);

}  // namespace demo
