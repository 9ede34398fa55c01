// The part of a paint that seldom changes, kept as a picture: painted again, it is copied pixel
// for pixel instead of drawn anew, as long as nothing it depends on has changed.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <cstdint>
#include <functional>
#include <optional>

namespace demo {

class TBackdrop {
 public:
  // Paints what Draw paints into a box of Size logical pixels at Painter's origin; Draw paints
  // every pixel of the box, as a picture has nothing beneath. Key stands for all else Draw
  // depends on. Draw runs on a picture when the resolution, font, render hints, format or Key
  // differ from the picture's, straight on Painter when a picture can't land on whole device
  // pixels or the device holds no pixels; otherwise the picture is copied.
  void Paint(QPainter& Painter, const QSize& Size, std::uint64_t Key,
             const std::function<void(QPainter&)>& Draw);

 private:
  struct TLook {
    QSize Size;
    int Ratio;  // device pixels to a logical one
    QImage::Format Format;
    int DpiX, DpiY;  // which size in pixels the font has
    QFont Font;
    QPainter::RenderHints Hints;
    std::uint64_t Key;
    bool operator==(const TLook&) const = default;
  };
  std::optional<TLook> FLook;
  QImage FPicture;
};

}  // namespace demo
