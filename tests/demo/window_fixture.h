// A fresh, shown and active main window for every test, and the means to drive it as a user.
#pragma once

#include <gtest/gtest.h>

#include <QEvent>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "mainwindow.h"

class QLineEdit;

namespace demo::testing {

inline constexpr QRgb kWhite = 0xFFFFFF;
inline constexpr QRgb kBlack = 0x000000;
inline constexpr QRgb kBlue = 0x0000FF;

// Answers every modal message box shown while it lives, with its OK button, and keeps the texts.
class TMessageBoxCloser : public QObject {
 public:
  TMessageBoxCloser();
  QStringList Texts;

 private:
  void CloseModalBox();
  QTimer FTimer;
};

// Counts the paint events a widget receives.
class TPaintCounter : public QObject {
 public:
  explicit TPaintCounter(QWidget* Widget) { Widget->installEventFilter(this); }
  int Count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::Paint) ++Count;
    return false;
  }
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Replaces the text of Edit by typing Text into it, key by key.
  static void Type(QLineEdit* Edit, const QString& Text);
  void Evaluate(const QString& Term);   // types the term and clicks "Evaluate"
  void ShowFunctionPage();              // clicks the "Function" tab
  void Paint(const QString& Function);  // types the function and clicks "Paint"
  void PressPlot(Qt::MouseButton Button);
  void DoubleClickPlot();

  QImage Plot() const;          // the box painted afresh
  QImage PlotOnScreen() const;  // what the box last painted, without painting again

  std::unique_ptr<Tfmain> Window;
};

// Where the function's edit box belongs in Window grown by Growth across: designed at
// (32, 6, 345, 21), its left edge 2 pixels after the caption "f(x)=" where that ends later.
QRect FunctionEditRect(const Tfmain& Window, int Growth = 0);

QRgb Rgb(const QImage& Image, int X, int Y);
int CountPixels(const QImage& Image, const QRect& Area, QRgb Colour);
// The pixels of Area that are not white: ink of a text or of a line.
int CountInk(const QImage& Image, const QRect& Area);

}  // namespace demo::testing
