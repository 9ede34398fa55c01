// The caption "f(x)=" beside the function's edit box: in the font of the captions of the other
// page, whole, and ending before the box, which makes room for it where the font needs more.
#include <QApplication>
#include <QFont>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <memory>

#include "anchor_layout.h"
#include "window_fixture.h"

namespace demo::testing {
namespace {

constexpr QRect kDesignedEdit(32, 6, 345, 21);

struct TBesideCase {
  int CaptionWidth;
  int Left;
};

TEST(BesideCaptionTest, MovesOnlyWhereTheCaptionReachesIntoTheGap) {
  // The caption at (8, 12); 2 pixels before the box.
  const TBesideCase Cases[] = {{20, 32}, {22, 32}, {23, 33}, {31, 41}};
  for (const TBesideCase& Case : Cases) {
    SCOPED_TRACE(Case.CaptionWidth);
    const QRect Rect = BesideCaption(kDesignedEdit, QRect(8, 12, Case.CaptionWidth, 13), 2);
    EXPECT_EQ(Rect, QRect(QPoint(Case.Left, 6), kDesignedEdit.bottomRight()));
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

void ExpectTheCaptionOfTheOtherPageBeforeTheEditBox(Tfmain& Window) {
  QLabel* Label = Window.Label3;
  EXPECT_EQ(Label->text(), "f(x)=");
  EXPECT_EQ(Label->font(), Window.Label1->font());
  EXPECT_EQ(Label->height(), Window.Label1->height());
  EXPECT_EQ(Label->pos(), QPoint(8, 12));
  EXPECT_LE(Label->sizeHint().width(), Label->width()) << "the text is cut";
  // The box makes room for it; its right edge stays, before the button.
  const QRect Edit = Window.efunction->geometry();
  EXPECT_EQ(Edit, FunctionEditRect(Window));
  // The ink of the text, in logical pixels of the panel, whatever the device pixel ratio.
  const QImage Image = Label->grab().toImage();
  const int Ink = RightmostInkColumn(Image);
  ASSERT_GE(Ink, 0) << "no text drawn";
  EXPECT_LT(Label->x() + Ink / Image.devicePixelRatio(), Edit.x());
}

using FunctionCaptionWindowTest = WindowTest;

TEST_F(FunctionCaptionWindowTest, InTheFontOfTermBeforeItsEditBox) {
  ShowFunctionPage();
  ExpectTheCaptionOfTheOtherPageBeforeTheEditBox(*Window);
  EXPECT_EQ(Window->Label3->font(), QApplication::font());
}

TEST(FunctionCaptionTest, InTheFontOfTermBeforeItsEditBoxInEveryFontSize) {
  const QFont Original = QApplication::font();
  for (const double Points : {6.0, 8.0, 9.0, 11.0, 14.0, 20.0, 36.0}) {
    SCOPED_TRACE(Points);
    QFont Font = Original;
    Font.setPointSizeF(Points);
    QApplication::setFont(Font);
    auto Window = std::make_unique<Tfmain>();
    Window->show();
    Window->PageControl->setCurrentWidget(Window->TabSheet1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    ExpectTheCaptionOfTheOtherPageBeforeTheEditBox(*Window);
    EXPECT_EQ(Window->Label3->font().pointSizeF(), Points);
  }
  QApplication::setFont(Original);
}

}  // namespace
}  // namespace demo::testing
