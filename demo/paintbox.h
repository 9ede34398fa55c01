// An area the application draws itself: paint, mouse presses and wheel steps go to handlers set by
// the owner, and a tool tip that follows the mouse shows the owner's text for the pixel under it.
#pragma once

#include <QWidget>
#include <functional>

#include "wheel_zoom.h"

class QPainter;

namespace demo {

class TPaintBox : public QWidget {
  Q_OBJECT

 public:
  explicit TPaintBox(QWidget* Parent = nullptr);

  std::function<void(QPainter&)> OnPaint;
  std::function<void(Qt::MouseButton)> OnMouseDown;
  std::function<void(int)> OnWheel;  // whole wheel steps, positive away from the user
  // The tool tip's text for a pixel of the box; an empty text shows none.
  std::function<QString(const QPoint&)> OnPointStatus;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  // Qt turns the second press of a double click into this event; it is a press all the same.
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  void leaveEvent(QEvent* Event) override;

 private:
  void Press(QMouseEvent* Event);
  // Also after presses, releases and wheel turns, which make Qt hide a tool tip, and after a zoom,
  // which puts another point under the mouse.
  void ShowPointStatus(const QPointF& Position, const QPointF& GlobalPosition);

  TWheelSteps FWheelSteps;
};

}  // namespace demo
