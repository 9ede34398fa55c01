// The caption "f(x)=" beside the function's edit box: narrowed until it ends before the box,
// whatever the font, and drawn whole in the room it gets.
#include "label_fit.h"

#include <QApplication>
#include <QFont>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <memory>

#include "window_fixture.h"

namespace demo::testing {
namespace {

QFont FontOfPoints(double Points) {
  QFont Font = QApplication::font();
  Font.setPointSizeF(Points);
  return Font;
}

QFont FontOfPixels(int Pixels) {
  QFont Font = QApplication::font();
  Font.setPixelSize(Pixels);
  return Font;
}

TEST(LabelFitTest, KeepsAFontInWhichTheTextFits) {
  QLabel Label(QStringLiteral("f(x)="));
  const QFont Font = FontOfPoints(9);
  FitLabelToWidth(&Label, Font, 1000);
  EXPECT_EQ(Label.font(), Font);
}

TEST(LabelFitTest, NarrowsTheFontUntilTheTextFits) {
  const QFont Fonts[] = {FontOfPoints(6),  FontOfPoints(9),  FontOfPoints(12), FontOfPoints(24),
                         FontOfPoints(72), FontOfPixels(11), FontOfPixels(40)};
  for (const QFont& Font : Fonts) {
    for (const int Width : {22, 15, 40}) {
      SCOPED_TRACE(Font.toString().toStdString() + " into " + std::to_string(Width));
      QLabel Label(QStringLiteral("f(x)="));
      FitLabelToWidth(&Label, Font, Width);
      EXPECT_LE(Label.sizeHint().width(), Width);
      // No smaller than it must be: the size is that of the font given or less.
      const double Given = Font.pointSizeF() > 0 ? Font.pointSizeF() : Font.pixelSize();
      const double Got =
          Label.font().pointSizeF() > 0 ? Label.font().pointSizeF() : Label.font().pixelSize();
      EXPECT_LE(Got, Given);
      EXPECT_GT(Got, 0);
    }
  }
}

// The columns of Image that hold ink of a text: pixels unlike the top-left one, the background.
int RightmostInkColumn(const QImage& Image) {
  const QRgb Background = Image.pixel(0, 0);
  for (int X = Image.width() - 1; X >= 0; --X)
    for (int Y = 0; Y < Image.height(); ++Y)
      if (Image.pixel(X, Y) != Background) return X;
  return -1;
}

void ExpectTheLabelEndsBeforeTheEditBox(Tfmain& Window) {
  QLabel* Label = Window.Label3;
  EXPECT_EQ(Label->pos(), QPoint(8, 12));
  EXPECT_EQ(Window.efunction->geometry(), QRect(32, 6, 345, 21));
  EXPECT_LT(Label->geometry().right(), Window.efunction->x());
  EXPECT_LE(Label->sizeHint().width(), Label->width()) << "the text is cut";
  // The ink of the text, in logical pixels of the panel, whatever the device pixel ratio.
  const QImage Image = Label->grab().toImage();
  const int Ink = RightmostInkColumn(Image);
  ASSERT_GE(Ink, 0) << "no text drawn";
  EXPECT_LT(Label->x() + Ink / Image.devicePixelRatio(), Window.efunction->x());
}

using FunctionLabelWindowTest = WindowTest;

TEST_F(FunctionLabelWindowTest, EndsBeforeItsEditBox) {
  ShowFunctionPage();
  ExpectTheLabelEndsBeforeTheEditBox(*Window);
  EXPECT_EQ(Window->Label3->text(), "f(x)=");
}

TEST(FunctionLabelTest, EndsBeforeItsEditBoxInEveryFontSize) {
  const QFont Original = QApplication::font();
  for (const double Points : {6.0, 8.0, 9.0, 11.0, 14.0, 20.0, 36.0}) {
    SCOPED_TRACE(Points);
    QApplication::setFont(FontOfPoints(Points));
    auto Window = std::make_unique<Tfmain>();
    Window->show();
    Window->PageControl->setCurrentWidget(Window->TabSheet1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    ExpectTheLabelEndsBeforeTheEditBox(*Window);
  }
  QApplication::setFont(Original);
}

}  // namespace
}  // namespace demo::testing
