/*
 * Drives the window with synthetic mouse moves, wheel turns and button presses, and reads back the
 * tool tip that shows.
 */
#include "comfort_fixture.h"

#include <QApplication>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

namespace demo::testing {

namespace {

constexpr QPoint kWheelPixel(100, 100);
constexpr int kToolTipHideMs = 2000;

void SendWheel(QWidget* Box, const QPoint& AngleDelta, bool Inverted) {
  QWheelEvent Event(kWheelPixel, Box->mapToGlobal(kWheelPixel), QPoint(), AngleDelta, Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, Inverted);
  QApplication::sendEvent(Box, &Event);
}

}  // namespace

void ComfortTest::MoveMouseOverPlot(const QPoint& Pixel) {
  MoveMouseOver(Window->pbfunction, Pixel);
}

void ComfortTest::MoveMouseOver(QWidget* Control, const QPoint& Pixel) {
  // The move goes to the window's own handle, so the control's pixel is first mapped into window
  // coordinates.
  QTest::mouseMove(Window->windowHandle(), Control->mapTo(Window.get(), Pixel));
}

void ComfortTest::TurnWheel(int AngleDelta, bool Inverted) {
  SendWheel(Window->pbfunction, QPoint(0, AngleDelta), Inverted);
}

void ComfortTest::TurnWheelSideways(int AngleDelta) {
  SendWheel(Window->pbfunction, QPoint(AngleDelta, 0), false);
}

// Left presses raise the range and right presses lower it; Range must be one the window can reach,
// since the loops run until then.
void ComfortTest::SetRange(int Range) {
  while (Window->Range() < Range) Window->pbfunctionMouseDown(Qt::LeftButton);
  while (Window->Range() > Range) Window->pbfunctionMouseDown(Qt::RightButton);
}

QString ComfortTest::ToolTipText() { return QToolTip::isVisible() ? QToolTip::text() : QString(); }

// Events are processed during the wait, so the tip can hide meanwhile; false if it still shows
// after 2000 ms.
bool ComfortTest::ToolTipGoes() {
  return QTest::qWaitFor([] { return !QToolTip::isVisible(); }, kToolTipHideMs);
}

}  // namespace demo::testing
