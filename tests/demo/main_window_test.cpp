// The window as a whole: its first state, its layout at the start size and after resizing, the
// decimal separator of the locale, and the handler of unexpected exceptions.
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <stdexcept>

#include "decimal_separator.h"
#include "paintbox.h"
#include "window_fixture.h"

namespace demo::testing {
namespace {

using MainWindowTest = WindowTest;

// The window opens on the "Calculating" page at index 0 with every box empty. The plot's range
// starts at 10, the value from which the plot tests derive their pixels, and fmain already points
// to the window.
TEST_F(MainWindowTest, StartsOnTheCalculatingPageWithEmptyControls) {
  EXPECT_EQ(Window->windowTitle(), "TNorvex Demo Application");
  EXPECT_EQ(Window->PageControl->currentWidget(), Window->TabSheet2);
  EXPECT_EQ(Window->PageControl->indexOf(Window->TabSheet2), 0);
  EXPECT_EQ(Window->PageControl->tabText(0), "Calculating");
  EXPECT_EQ(Window->PageControl->tabText(1), "Function");
  EXPECT_TRUE(Window->eterm->text().isEmpty());
  EXPECT_TRUE(Window->efunction->text().isEmpty());
  EXPECT_TRUE(Window->mres->toPlainText().isEmpty());
  EXPECT_TRUE(Window->mres->isReadOnly());
  EXPECT_EQ(Window->Range(), 10);
  EXPECT_EQ(fmain, Window.get());
}

TEST_F(MainWindowTest, BothEnginesAreReadyAndOnlyThePlotOneKnowsX) {
  ASSERT_NE(CalcParser, nullptr);
  ASSERT_NE(PlotParser, nullptr);
  // A negative index means that the name is unknown. The two engines keep separate tables of
  // constants, so registering x with the plot engine must not make it known to the calculating
  // one.
  EXPECT_LT(CalcParser->IndexOfConstant("x"), 0);
  EXPECT_GE(PlotParser->IndexOfConstant("x"), 0);
  // The extended functions and the angle conversions are there on both.
  for (const auto* Engine : {CalcParser.get(), PlotParser.get()}) {
    EXPECT_GE(Engine->IndexOfOperator("hypot"), 0);
    EXPECT_GE(Engine->IndexOfOperator("DegToRad"), 0);
  }
  // No tree exists until a function has been parsed for the plot, so code that draws or reads the
  // plot has to cope with null.
  EXPECT_EQ(PlotTree, nullptr);
}

// The engines, the tree and fmain are globals that outlive the window object. Its destruction has
// to leave all four null, so that a window made later starts from a clean state and nothing keeps
// a pointer to the old one.
TEST_F(MainWindowTest, DestroyingTheWindowReleasesTheEngines) {
  Window.reset();
  EXPECT_EQ(fmain, nullptr);
  EXPECT_EQ(CalcParser, nullptr);
  EXPECT_EQ(PlotParser, nullptr);
  EXPECT_EQ(PlotTree, nullptr);
}

TEST_F(MainWindowTest, OpensAtItsStartSizeInTheMiddleOfTheScreen) {
  EXPECT_EQ(Window->size(), QSize(492, 450));
  EXPECT_EQ(Window->minimumSize(), QSize(492, 450));
  EXPECT_EQ(Window->geometry().center(), Window->screen()->availableGeometry().center());
}

// QWidget::resize clamps to the minimum size, so asking for 300 x 200 ends at 492 x 450 in both
// directions.
TEST_F(MainWindowTest, CannotBeMadeSmallerThanItsStartSize) {
  Window->resize(300, 200);
  QCoreApplication::processEvents();
  EXPECT_EQ(Window->size(), QSize(492, 450));
}

// One control with the geometry it should have, relative to its parent widget. Name only labels a
// failure; Control is not owned and must outlive the check.
struct TPlacement {
  const char* Name;
  const QWidget* Control;
  QRect Expected;
};

// Labels size to the text in the system's font, so only their corner is fixed.
void ExpectPlacements(std::initializer_list<TPlacement> Placements) {
  for (const TPlacement& Placement : Placements) {
    SCOPED_TRACE(Placement.Name);
    // The cast gives null for a control that is not a QLabel, and such a control must match in
    // size as well as position. For a label the width and height in Expected are ignored.
    if (qobject_cast<const QLabel*>(Placement.Control))
      EXPECT_EQ(Placement.Control->pos(), Placement.Expected.topLeft());
    else
      EXPECT_EQ(Placement.Control->geometry(), Placement.Expected);
  }
}

TEST_F(MainWindowTest, ControlsSitWhereDesignedAtTheStartSize) {
  ExpectPlacements({
      {"PageControl", Window->PageControl, QRect(8, 8, 475, 433)},
      {"Label1", Window->Label1, QRect(8, 21, 27, 13)},
      {"Label2", Window->Label2, QRect(8, 48, 33, 13)},
      {"eterm", Window->eterm, QRect(48, 13, 313, 21)},
      {"Button1", Window->Button1, QRect(374, 11, 83, 25)},
      {"mres", Window->mres, QRect(8, 64, 449, 321)},
  });
  // The frame and tab bar take 8 of the page control's 475 pixels across and 28 of its 433 down.
  EXPECT_EQ(Window->TabSheet2->size(), QSize(467, 405));
  // A stacked widget lays out just its current page, so the controls of the second page are
  // measured only once that page is shown. Panel and plot fill it exactly: 33 + 372 = 405.
  ShowFunctionPage();
  ExpectPlacements({
      {"Panel1", Window->Panel1, QRect(0, 0, 467, 33)},
      {"Label3", Window->Label3, QRect(8, 12, 20, 13)},
      {"efunction", Window->efunction, FunctionEditRect(*Window)},
      {"Button2", Window->Button2, QRect(384, 4, 75, 25)},
      {"pbfunction", Window->pbfunction, QRect(0, 33, 467, 372)},
  });
  EXPECT_EQ(Window->TabSheet1->size(), QSize(467, 405));
}

TEST_F(MainWindowTest, ResizingKeepsTheAnchors) {
  // The two growths differ, so a control that follows the wrong direction shows up in the numbers.
  // For example, the memo must become 557 x 391, while eterm becomes 421 wide and keeps its height
  // of 21.
  Window->resize(492 + 108, 450 + 70);
  QCoreApplication::processEvents();
  // Edit boxes and panel grow to the right, buttons move with the right edge, the memo and the
  // plot grow both ways, labels stay.
  ExpectPlacements({
      {"PageControl", Window->PageControl, QRect(8, 8, 475 + 108, 433 + 70)},
      {"Label1", Window->Label1, QRect(8, 21, 27, 13)},
      {"Label2", Window->Label2, QRect(8, 48, 33, 13)},
      {"eterm", Window->eterm, QRect(48, 13, 313 + 108, 21)},
      {"Button1", Window->Button1, QRect(374 + 108, 11, 83, 25)},
      {"mres", Window->mres, QRect(8, 64, 449 + 108, 321 + 70)},
  });
  ShowFunctionPage();
  ExpectPlacements({
      {"Panel1", Window->Panel1, QRect(0, 0, 467 + 108, 33)},
      {"Label3", Window->Label3, QRect(8, 12, 20, 13)},
      {"efunction", Window->efunction, FunctionEditRect(*Window, 108)},
      {"Button2", Window->Button2, QRect(384 + 108, 4, 75, 25)},
      {"pbfunction", Window->pbfunction, QRect(0, 33, 467 + 108, 372 + 70)},
  });
}

// Each key goes to the control that should have the focus by then, so the first wrong step shows
// which link of the chain eterm, Button1, mres is broken.
TEST_F(MainWindowTest, TabOrderFollowsTheDesign) {
  Window->eterm->setFocus();
  QTest::keyClick(Window->eterm, Qt::Key_Tab);
  EXPECT_TRUE(Window->Button1->hasFocus());
  QTest::keyClick(Window->Button1, Qt::Key_Tab);
  EXPECT_TRUE(Window->mres->hasFocus());
}

// Both edit boxes hold valid input, so either page could answer. Return in efunction must build
// the plot's tree and leave the memo empty, which shows that the hidden page's button did not
// react as well.
TEST_F(MainWindowTest, EnterAnswersOnlyOnTheVisiblePage) {
  Window->efunction->setText("x");
  ShowFunctionPage();
  Window->eterm->setText("1+2");
  Window->efunction->setFocus();
  QTest::keyClick(Window->efunction, Qt::Key_Return);
  EXPECT_NE(PlotTree, nullptr);
  EXPECT_TRUE(Window->mres->toPlainText().isEmpty());
  EXPECT_FALSE(Window->eterm->isVisible());
}

TEST(DecimalSeparatorTest, CommaOnlyWhereTheLocaleWritesOne) {
  EXPECT_EQ(DecimalSeparatorOf(QLocale(QLocale::German, QLocale::Germany)), ',');
  EXPECT_EQ(DecimalSeparatorOf(QLocale(QLocale::French, QLocale::France)), ',');
  EXPECT_EQ(DecimalSeparatorOf(QLocale(QLocale::English, QLocale::UnitedStates)), '.');
  EXPECT_EQ(DecimalSeparatorOf(QLocale::c()), '.');
  // Arabic writes its own decimal mark, which the engine can't read: the default stays.
  EXPECT_EQ(DecimalSeparatorOf(QLocale(QLocale::Arabic, QLocale::Egypt)), '.');
}

TEST_F(MainWindowTest, TakesTheSystemSeparatorAtStartAndOnLocaleChange) {
  const char System = DecimalSeparatorOf(QLocale::system());
  EXPECT_EQ(norvex::DecimalSeparator(), System);
  // The separator is first set to the one the system does not use. Otherwise the check after the
  // event would pass even if the window ignored the change.
  norvex::SetDecimalSeparator(System == ',' ? '.' : ',');
  QEvent Change(QEvent::LocaleChange);
  // sendEvent delivers the event before it returns, so the separator can be checked without
  // running the event loop.
  QCoreApplication::sendEvent(Window.get(), &Change);
  EXPECT_EQ(norvex::DecimalSeparator(), System);
  // Numbers are read and written with it.
  const QString Separator(QChar::fromLatin1(System));
  // With a comma the input is "1,5+1" and the memo reads "1,5 + 1 = 2,5", followed by an empty
  // line. Input and output thus have to use the same separator.
  Evaluate("1" + Separator + "5+1");
  EXPECT_EQ(Window->mres->toPlainText(), "1" + Separator + "5 + 1 = 2" + Separator + "5\n\n");
}

TEST_F(MainWindowTest, UnexpectedExceptionIsShownAndTheWindowRunsOn) {
  // A handler that fails outside the engine's family of errors, on Enter after Button1Click.
  const QMetaObject::Connection Throwing = QObject::connect(
      Window->eterm, &QLineEdit::returnPressed, [] { throw std::runtime_error("disk on fire"); });
  // The closer has to exist before Return is pressed, because the message box appears while that
  // key is still being handled.
  TMessageBoxCloser Closer;
  Type(Window->eterm, "1+2");
  QTest::keyClick(Window->eterm, Qt::Key_Return);
  // The throwing handler is taken away before the second evaluation, so that one shows how the
  // window works after the exception and not a second failure.
  QObject::disconnect(Throwing);
  EXPECT_EQ(Closer.Texts, QStringList{"disk on fire"});
  // Slots run in the order of their connection. The window's own one came first, so the answer is
  // in the memo although a later slot threw.
  EXPECT_EQ(Window->mres->toPlainText(), "1 + 2 = 3\n\n");

  Evaluate("2*3");
  // The newest answer goes on top, and the one from before the exception is kept.
  EXPECT_EQ(Window->mres->toPlainText(), "2 * 3 = 6\n\n1 + 2 = 3\n\n");
  EXPECT_EQ(Closer.Texts.size(), 1);
}

}  // namespace
}  // namespace demo::testing
