// The window's keyboard shortcuts, typed into whichever control has the focus.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "window_fixture.h"

namespace demo::testing {
namespace {

class ShortcutsTest : public WindowTest {
 protected:
  // The focus is set first because the tests are about where a shortcut works from, and the key
  // then goes to that same control.
  static void Ctrl(QWidget* Focused, Qt::Key Key) {
    Focused->setFocus();
    QTest::keyClick(Focused, Key, Qt::ControlModifier);
  }
};

// TabSheet1 is the function page and TabSheet2 the calculating page, so Ctrl+2 leads to TabSheet1.
// The second press comes from the function page itself and must leave it showing.
TEST_F(ShortcutsTest, CtrlOneAndTwoSwitchThePages) {
  Ctrl(Window->eterm, Qt::Key_2);
  EXPECT_EQ(Window->PageControl->currentWidget(), Window->TabSheet1);
  Ctrl(Window->efunction, Qt::Key_2);
  EXPECT_EQ(Window->PageControl->currentWidget(), Window->TabSheet1);
  Ctrl(Window->efunction, Qt::Key_1);
  EXPECT_EQ(Window->PageControl->currentWidget(), Window->TabSheet2);
  Ctrl(Window->mres, Qt::Key_2);
  EXPECT_EQ(Window->PageControl->currentWidget(), Window->TabSheet1);
  EXPECT_TRUE(Window->eterm->text().isEmpty());  // the digits were not typed anywhere
  EXPECT_TRUE(Window->efunction->text().isEmpty());
}

TEST_F(ShortcutsTest, CtrlLSelectsTheTermOfTheCalculatingPage) {
  Type(Window->eterm, "1+2");
  // Puts the caret inside the term with nothing selected, so the selection found below can only
  // come from the shortcut.
  Window->eterm->setCursorPosition(1);
  Ctrl(Window->mres, Qt::Key_L);
  EXPECT_EQ(Window->focusWidget(), Window->eterm);
  EXPECT_EQ(Window->eterm->selectedText(), "1+2");
  EXPECT_TRUE(Window->mres->toPlainText().isEmpty());  // nothing evaluated
  // Typing now replaces the whole term.
  QTest::keyClicks(Window->eterm, "4");
  EXPECT_EQ(Window->eterm->text(), "4");
}

TEST_F(ShortcutsTest, CtrlLSelectsTheFunctionOfTheFunctionPage) {
  Type(Window->eterm, "1+2");
  ShowFunctionPage();
  Type(Window->efunction, "sin(x)");
  Ctrl(Window->Button2, Qt::Key_L);
  EXPECT_EQ(Window->focusWidget(), Window->efunction);
  EXPECT_EQ(Window->efunction->selectedText(), "sin(x)");
  // The term holds text too, but its page is hidden: the shortcut acts on the current page alone.
  EXPECT_FALSE(Window->eterm->hasSelectedText());
  EXPECT_EQ(PlotTree, nullptr);  // nothing painted
}

TEST_F(ShortcutsTest, CtrlLInAnEmptyEditBoxJustFocusesIt) {
  Ctrl(Window->Button1, Qt::Key_L);
  EXPECT_EQ(Window->focusWidget(), Window->eterm);
  EXPECT_FALSE(Window->eterm->hasSelectedText());
}

TEST_F(ShortcutsTest, CtrlLAfterSwitchingPagesByKeyboard) {
  Type(Window->efunction, "x^2");
  Ctrl(Window->eterm, Qt::Key_2);
  // Sent to whatever has the focus after the switch, not to a named control, so the shortcut must
  // work from wherever Ctrl+2 leaves the focus.
  QTest::keyClick(Window->focusWidget(), Qt::Key_L, Qt::ControlModifier);
  EXPECT_EQ(Window->focusWidget(), Window->efunction);
  EXPECT_EQ(Window->efunction->selectedText(), "x^2");
}

}  // namespace
}  // namespace demo::testing
