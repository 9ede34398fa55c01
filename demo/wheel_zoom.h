// The mouse wheel zooms the plot in whole steps: one step per notch of 120 units of angle, the
// parts that high-resolution wheels report added up until they make a notch.
#pragma once

#include <Qt>
#include <cstdint>

namespace demo {

inline constexpr int kWheelStep = 120;  // one notch: 15 degrees in eighths of a degree

class TWheelSteps {
 public:
  // Adds a vertical angle delta and returns the whole steps it completes, positive away from the
  // user; the rest waits for the next delta. Inverted: the system reports the wheel the other way
  // round (natural scrolling), which the zoom does not follow.
  int Add(int AngleDelta, bool Inverted);

 private:
  std::int64_t FRest = 0;  // always less than one step either way
};

// A step is a press: away from the user zooms out as a left press, toward the user zooms in as a
// right press.
struct TWheelPresses {
  Qt::MouseButton Button;
  int Count;
};
TWheelPresses WheelPresses(int Steps);

}  // namespace demo
