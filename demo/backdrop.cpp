#include "backdrop.h"

#include <QPaintEngine>
#include <cmath>

namespace demo {

namespace {

bool Whole(qreal Value) { return Value == std::round(Value); }

// The device pixels of one logical pixel along each axis, when logical pixels map onto whole
// device pixels without a turn, a shear or a mirror; a picture copied there keeps every pixel.
std::optional<int> WholeRatio(const QTransform& Device) {
  if (Device.type() > QTransform::TxScale || Device.m11() != Device.m22() || !Whole(Device.m11()) ||
      Device.m11() < 1 || !Whole(Device.dx()) || !Whole(Device.dy()))
    return std::nullopt;
  return static_cast<int>(Device.m11());
}

// The dots per metre that give back Dpi as the image's logical resolution.
int DotsPerMetre(int Dpi) { return static_cast<int>(std::lround(Dpi / 0.0254)); }

}  // namespace

void TBackdrop::Paint(QPainter& Painter, const QSize& Size, std::uint64_t Key,
                      const std::function<void(QPainter&)>& Draw) {
  // Under QWidget::render the painter's own device is the widget; the engine's is the target.
  const QPaintDevice* Device = Painter.paintEngine()->paintDevice();
  const std::optional<int> Ratio = WholeRatio(Painter.deviceTransform());
  if (!Ratio || Device->devType() != QInternal::Image) return Draw(Painter);
  const TLook Look{Size,
                   *Ratio,
                   static_cast<const QImage*>(Device)->format(),
                   Device->logicalDpiX(),
                   Device->logicalDpiY(),
                   Painter.font(),
                   Painter.renderHints(),
                   Key};
  if (Look != FLook) {
    FPicture = QImage(Size * *Ratio, Look.Format);
    FPicture.setDevicePixelRatio(*Ratio);
    FPicture.setDotsPerMeterX(DotsPerMetre(Look.DpiX));
    FPicture.setDotsPerMeterY(DotsPerMetre(Look.DpiY));
    QPainter PicturePainter(&FPicture);
    PicturePainter.setFont(Look.Font);
    PicturePainter.setRenderHints(Look.Hints);
    Draw(PicturePainter);
    FLook = Look;
  }
  Painter.drawImage(QPoint(0, 0), FPicture);
}

}  // namespace demo
