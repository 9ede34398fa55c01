// The window driven with the mouse moving over the plot and the wheel turning, as the comforts of
// the plot page need it.
#pragma once

#include <QEvent>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QWidget>

#include "paintbox.h"
#include "window_fixture.h"

namespace demo::testing {

class ComfortTest : public WindowTest {
 protected:
  // Moves the mouse, as the window system reports it, to Pixel of the paint box.
  void MoveMouseOverPlot(const QPoint& Pixel);
  // Moves it to Pixel of another control of the window.
  void MoveMouseOver(QWidget* Control, const QPoint& Pixel);
  // One wheel event over the plot's pixel (100, 100), with a vertical angle delta.
  void TurnWheel(int AngleDelta, bool Inverted = false);
  void TurnWheelSideways(int AngleDelta);
  // Presses until the range is Range: left presses widen it, right ones narrow it.
  void SetRange(int Range);

  // The text of the tool tip shown, empty when none is.
  static QString ToolTipText();
  // Whether the tool tip is gone, or goes within a while: Qt hides a tip after a short delay.
  static bool ToolTipGoes();
};

}  // namespace demo::testing
