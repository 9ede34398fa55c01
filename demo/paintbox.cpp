#include "paintbox.h"

#include <QMouseEvent>
#include <QPainter>

namespace demo {

TPaintBox::TPaintBox(QWidget* Parent) : QWidget(Parent) {
  setCursor(Qt::CrossCursor);
  // Every paint covers the whole box, so Qt need not clear it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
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
}

}  // namespace demo
