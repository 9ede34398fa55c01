#include "wheel_zoom.h"

#include <cstdlib>

namespace demo {

int TWheelSteps::Add(int AngleDelta, bool Inverted) {
  const std::int64_t Total = FRest + (Inverted ? -std::int64_t{AngleDelta} : AngleDelta);
  const std::int64_t Steps = Total / kWheelStep;  // toward zero, so the rest keeps the sign
  FRest = Total - Steps * kWheelStep;
  return static_cast<int>(Steps);
}

TWheelPresses WheelPresses(int Steps) {
  return {Steps > 0 ? Qt::LeftButton : Qt::RightButton, std::abs(Steps)};
}

}  // namespace demo
