// An area the application draws itself: paint and mouse presses go to handlers set by the owner.
#pragma once

#include <QWidget>
#include <functional>

class QPainter;

namespace demo {

class TPaintBox : public QWidget {
  Q_OBJECT

 public:
  explicit TPaintBox(QWidget* Parent = nullptr);

  std::function<void(QPainter&)> OnPaint;
  std::function<void(Qt::MouseButton)> OnMouseDown;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  // Qt turns the second press of a double click into this event; it is a press all the same.
  void mouseDoubleClickEvent(QMouseEvent* Event) override;

 private:
  void Press(QMouseEvent* Event);
};

}  // namespace demo
