#include "window_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <algorithm>

#include "paintbox.h"

namespace demo::testing {

// A modal box holds up the test's own code until it closes, but timers still fire in its event
// loop, so a timer does the closing.
TMessageBoxCloser::TMessageBoxCloser() {
  FTimer.setInterval(5);
  connect(&FTimer, &QTimer::timeout, this, &TMessageBoxCloser::CloseModalBox);
  FTimer.start();
}

void TMessageBoxCloser::CloseModalBox() {
  auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (!Box || !Box->isVisible()) return;
  // Noted before the click, which closes the box.
  Texts << Box->text();
  const QList<QAbstractButton*> Buttons = Box->buttons();
  ASSERT_EQ(Buttons.size(), 1);
  Buttons.front()->click();
}

void WindowTest::SetUp() {
  Window = std::make_unique<Tfmain>();
  Window->show();
  Window->activateWindow();
  // Keyboard focus needs an active window, so no test starts before this one is.
  ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
}

void WindowTest::TearDown() { Window.reset(); }

void WindowTest::Type(QLineEdit* Edit, const QString& Text) {
  Edit->setFocus();
  Edit->selectAll();
  QTest::keyClick(Edit, Qt::Key_Delete);
  // By code point, so that a character outside the BMP arrives as one key.
  for (const char32_t CodePoint : Text.toUcs4())
    QTest::sendKeyEvent(QTest::Click, Edit, Qt::Key_unknown, QString::fromUcs4(&CodePoint, 1),
                        Qt::NoModifier);
}

void WindowTest::Evaluate(const QString& Term) {
  Type(Window->eterm, Term);
  QTest::mouseClick(Window->Button1, Qt::LeftButton);
}

void WindowTest::ShowFunctionPage() {
  QTabBar* Tabs = Window->PageControl->tabBar();
  QTest::mouseClick(Tabs, Qt::LeftButton, {}, Tabs->tabRect(1).center());
  ASSERT_EQ(Window->PageControl->currentWidget(), Window->TabSheet1);
  // Lets the page that has just appeared finish its layout and painting before a test measures it.
  QCoreApplication::processEvents();
}

void WindowTest::Paint(const QString& Function) {
  Type(Window->efunction, Function);
  QTest::mouseClick(Window->Button2, Qt::LeftButton);
}

void WindowTest::PressPlot(Qt::MouseButton Button) {
  QTest::mouseClick(Window->pbfunction, Button, {}, QPoint(100, 100));
}

void WindowTest::DoubleClickPlot() {
  // Through the window, as the platform delivers it: a press, then a double-click event.
  QTest::mouseDClick(Window->windowHandle(), Qt::LeftButton, {},
                     Window->pbfunction->mapTo(Window.get(), QPoint(100, 100)));
}

// Grabbing makes the widget paint itself anew, so this can't show a picture left over from before;
// PlotOnScreen can.
QImage WindowTest::Plot() const { return Window->pbfunction->grab().toImage(); }

QImage WindowTest::PlotOnScreen() const {
  const QPoint Origin = Window->pbfunction->mapTo(Window.get(), QPoint(0, 0));
  return Window->screen()
      ->grabWindow(Window->winId(), Origin.x(), Origin.y(), Window->pbfunction->width(),
                   Window->pbfunction->height())
      .toImage();
}

QRect FunctionEditRect(const Tfmain& Window, int Growth) {
  const QRect Caption = Window.Label3->geometry();
  return QRect(QPoint(std::max(32, Caption.left() + Caption.width() + 2), 6),
               QPoint(376 + Growth, 26));
}

// Drops the alpha byte, so colours compare by red, green and blue alone.
QRgb Rgb(const QImage& Image, int X, int Y) { return Image.pixel(X, Y) & 0xFFFFFF; }

// The area is cut to the image first, since pixels outside it can't be read. Right and bottom of a
// QRect are inclusive, hence the <=.
int CountPixels(const QImage& Image, const QRect& Area, QRgb Colour) {
  int Count = 0;
  const QRect Inside = Area & Image.rect();
  for (int Y = Inside.top(); Y <= Inside.bottom(); ++Y)
    for (int X = Inside.left(); X <= Inside.right(); ++X)
      if (Rgb(Image, X, Y) == Colour) ++Count;
  return Count;
}

// Ink is whatever isn't pure white, including the grey edges of smoothed text. The area is cut
// before it is measured, or the part outside the image would count as ink.
int CountInk(const QImage& Image, const QRect& Area) {
  const QRect Inside = Area & Image.rect();
  return Inside.width() * Inside.height() - CountPixels(Image, Inside, kWhite);
}

}  // namespace demo::testing
