#include "point_status.h"

#include <cmath>
#include <cstdlib>

namespace demo {

namespace {

using norvex::extended;

std::int64_t PowerOfTen(int Exponent) {
  std::int64_t Power = 1;
  for (int I = 0; I < Exponent; ++I) Power *= 10;
  return Power;
}

// A coordinate as a whole number of its last decimal's steps.
struct TRounded {
  std::int64_t Steps;
  int Decimals;
  extended Value() const { return static_cast<extended>(Steps) / PowerOfTen(Decimals); }
};

// Pixels from the origin over pixels per unit. In extended precision the product is exact and the
// quotient lands on a half exactly where the true one does.
TRounded Round(std::int64_t Pixels, std::int32_t PixelsPerUnit) {
  const int Decimals = PixelDecimals(PixelsPerUnit);
  const extended Steps = static_cast<extended>(Pixels) * PowerOfTen(Decimals) / PixelsPerUnit;
  return {std::llround(Steps), Decimals};
}

// Written out digit by digit, so that the decimals shown are the ones rounded to, zeros included.
QString DecimalText(const TRounded& Number) {
  const std::int64_t Unit = PowerOfTen(Number.Decimals);
  const std::int64_t Magnitude = std::llabs(Number.Steps);
  QString Text = Number.Steps < 0 ? QStringLiteral("-") : QString();
  Text += QString::number(Magnitude / Unit);
  if (Number.Decimals > 0)
    Text += QChar::fromLatin1(norvex::DecimalSeparator()) +
            QString::number(Magnitude % Unit).rightJustified(Number.Decimals, QChar('0'));
  return Text;
}

QString FunctionLine(const TFunctionValue& Value) {
  if (const extended* Y = std::get_if<extended>(&Value))
    return QStringLiteral("f(x) = ") + QString::fromStdString(norvex::FormatNumber(*Y));
  return QStringLiteral("f(x): ") + QString::fromStdString(std::get<std::string>(Value));
}

}  // namespace

int PixelDecimals(std::int32_t PixelsPerUnit) {
  const std::int64_t Pixels = std::llabs(PixelsPerUnit);
  int Decimals = 0;
  while (PowerOfTen(Decimals) < Pixels) ++Decimals;
  return Decimals;
}

QString PointStatus(const TPlotGeometry& Geometry, const QPoint& Pixel,
                    const TFunctionAt& FunctionAt) {
  if (Geometry.ppx == 0 || Geometry.ppy == 0) return QString();
  const TRounded X = Round(std::int64_t{Pixel.x()} - Geometry.cx, Geometry.ppx);
  const TRounded Y = Round(std::int64_t{Geometry.cy} - Pixel.y(), Geometry.ppy);
  QString Text =
      QStringLiteral("x = ") + DecimalText(X) + QStringLiteral("\ny = ") + DecimalText(Y);
  if (FunctionAt) Text += QChar('\n') + FunctionLine(FunctionAt(X.Value()));
  return Text;
}

}  // namespace demo
