#include "paintbox.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>
#include <cmath>

namespace demo {

namespace {

// The pixel that holds a position, which can lie between device pixels on a high-DPI screen.
QPoint PixelAt(const QPointF& Position) {
  return QPoint(static_cast<int>(std::floor(Position.x())),
                static_cast<int>(std::floor(Position.y())));
}

}  // namespace

TPaintBox::TPaintBox(QWidget* Parent) : QWidget(Parent) {
  setCursor(Qt::CrossCursor);
  // Every paint covers the whole box, so Qt need not clear it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);  // the tool tip follows the mouse without a button pressed
}

void TPaintBox::paintEvent(QPaintEvent*) {
  if (!OnPaint) return;
  QPainter Painter(this);
  OnPaint(Painter);
}

void TPaintBox::mousePressEvent(QMouseEvent* Event) { Press(Event); }

void TPaintBox::mouseDoubleClickEvent(QMouseEvent* Event) { Press(Event); }

void TPaintBox::Press(QMouseEvent* Event) {
  Event->accept();
  if (OnMouseDown) OnMouseDown(Event->button());
  ShowPointStatus(Event->position(), Event->globalPosition());
}

void TPaintBox::mouseMoveEvent(QMouseEvent* Event) {
  Event->accept();
  ShowPointStatus(Event->position(), Event->globalPosition());
}

void TPaintBox::mouseReleaseEvent(QMouseEvent* Event) {
  Event->accept();  // passed on to the parents, it would hide the tip again
  ShowPointStatus(Event->position(), Event->globalPosition());
}

void TPaintBox::wheelEvent(QWheelEvent* Event) {
  Event->accept();
  const int Steps = FWheelSteps.Add(Event->angleDelta().y(), Event->inverted());
  if (Steps != 0 && OnWheel) OnWheel(Steps);
  ShowPointStatus(Event->position(), Event->globalPosition());
}

void TPaintBox::leaveEvent(QEvent* Event) {
  QToolTip::hideText();
  QWidget::leaveEvent(Event);
}

void TPaintBox::ShowPointStatus(const QPointF& Position, const QPointF& GlobalPosition) {
  const QString Text = OnPointStatus ? OnPointStatus(PixelAt(Position)) : QString();
  if (Text.isEmpty())
    QToolTip::hideText();
  else
    QToolTip::showText(GlobalPosition.toPoint(), Text, this, rect());
}

}  // namespace demo
