// The history of the edit boxes: the walk through the pressed terms as logic, then with Up and Down
// in the real edit boxes of both pages.
#include "history.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <optional>
#include <string>

#include "window_fixture.h"

namespace demo {
namespace {

constexpr const char* kNothing = "(nothing)";

// What a step puts into the box, readable in a failure message.
std::string Shown(const std::optional<QString>& Entry) {
  return Entry ? Entry->toStdString() : kNothing;
}

TTermHistory HistoryOf(std::initializer_list<const char*> Terms) {
  TTermHistory History;
  for (const char* Term : Terms) History.Record(Term);
  return History;
}

TEST(TermHistoryTest, WalksBackNewestFirstAndStopsAtTheOldest) {
  TTermHistory History = HistoryOf({"1+2", "2*3", "sin(pi)"});
  EXPECT_EQ(Shown(History.Older("7-")), "sin(pi)");
  EXPECT_EQ(Shown(History.Older("7-")), "2*3");
  EXPECT_EQ(Shown(History.Older("7-")), "1+2");
  EXPECT_EQ(Shown(History.Older("7-")), kNothing);
  EXPECT_EQ(Shown(History.Newer()), "2*3");  // the oldest stayed shown
}

TEST(TermHistoryTest, DownPastTheNewestBringsBackTheLineBeingEdited) {
  TTermHistory History = HistoryOf({"1+2", "2*3"});
  EXPECT_EQ(Shown(History.Older("4-")), "2*3");
  // Only the line of the first step is kept: later ones are entries the user just saw.
  EXPECT_EQ(Shown(History.Older("2*3 edited")), "1+2");
  EXPECT_EQ(Shown(History.Newer()), "2*3");
  EXPECT_EQ(Shown(History.Newer()), "4-");
  EXPECT_EQ(Shown(History.Newer()), kNothing);
  EXPECT_EQ(Shown(History.Older("")), "2*3");  // a new walk keeps the new line
  EXPECT_EQ(Shown(History.Newer()), "");
}

TEST(TermHistoryTest, EmptyTermsAndImmediateRepeatsAreNotKept) {
  TTermHistory History = HistoryOf({"", "1+2", "1+2", "   ", "2*3", "1+2", "1+2"});
  EXPECT_EQ(History.Size(), 3u);
  EXPECT_EQ(Shown(History.Older("")), "1+2");
  EXPECT_EQ(Shown(History.Older("")), "2*3");
  EXPECT_EQ(Shown(History.Older("")), "1+2");
  EXPECT_EQ(Shown(History.Older("")), kNothing);
}

TEST(TermHistoryTest, TermsAreKeptAsTyped) {
  // Blanks inside and around belong to the term; only a term of blanks alone is empty.
  TTermHistory History = HistoryOf({"1+2", " 1+2", "1 + 2"});
  EXPECT_EQ(History.Size(), 3u);
  EXPECT_EQ(Shown(History.Older("")), "1 + 2");
  EXPECT_EQ(Shown(History.Older("")), " 1+2");
}

TEST(TermHistoryTest, RecordingEndsTheWalk) {
  TTermHistory History = HistoryOf({"1", "2", "3"});
  EXPECT_EQ(Shown(History.Older("a")), "3");
  EXPECT_EQ(Shown(History.Older("a")), "2");
  History.Record("2");  // the shown entry pressed again: newer than 3 now
  EXPECT_EQ(Shown(History.Newer()), kNothing);
  EXPECT_EQ(Shown(History.Older("b")), "2");
  EXPECT_EQ(Shown(History.Older("b")), "3");
  History.Record("");  // an empty press ends the walk too
  EXPECT_EQ(Shown(History.Newer()), kNothing);
  EXPECT_EQ(Shown(History.Older("c")), "2");
}

TEST(TermHistoryTest, WithoutEntriesNothingToWalk) {
  TTermHistory History;
  EXPECT_EQ(Shown(History.Older("1+")), kNothing);
  EXPECT_EQ(Shown(History.Newer()), kNothing);
  History.Record("  ");
  EXPECT_EQ(Shown(History.Older("1+")), kNothing);
  EXPECT_EQ(Shown(History.Newer()), kNothing);
}

}  // namespace
}  // namespace demo

namespace demo::testing {
namespace {

class EditHistoryTest : public WindowTest {
 protected:
  static void Key(QLineEdit* Edit, Qt::Key Key, Qt::KeyboardModifiers Modifiers = {}) {
    QTest::keyClick(Edit, Key, Modifiers);
  }
};

TEST_F(EditHistoryTest, UpAndDownWalkThePressedTermsOfTheCalculatingPage) {
  Evaluate("1+2");
  Evaluate("2*3");
  Evaluate("2*3");
  Evaluate("");
  Evaluate("1 + foo");  // a fault is a pressed term too, ready to be mended
  const QString Log = Window->mres->toPlainText();
  Type(Window->eterm, "4-");
  QLineEdit* Edit = Window->eterm;
  const char* Walk[] = {"1 + foo", "2*3", "1+2", "1+2"};
  for (const char* Expected : Walk) {
    Key(Edit, Qt::Key_Up);
    EXPECT_EQ(Edit->text(), Expected);
    EXPECT_EQ(Edit->cursorPosition(), Edit->text().size());
  }
  Key(Edit, Qt::Key_Down);
  EXPECT_EQ(Edit->text(), "2*3");
  Key(Edit, Qt::Key_Down);
  Key(Edit, Qt::Key_Down);
  EXPECT_EQ(Edit->text(), "4-");
  Key(Edit, Qt::Key_Down);
  EXPECT_EQ(Edit->text(), "4-");
  EXPECT_EQ(Window->mres->toPlainText(), Log);  // walking presses nothing
}

TEST_F(EditHistoryTest, RecalledTermEvaluatesAndBecomesTheNewest) {
  Evaluate("1+2");
  Evaluate("2*3");
  Window->eterm->clear();
  Key(Window->eterm, Qt::Key_Up);
  Key(Window->eterm, Qt::Key_Up);
  Key(Window->eterm, Qt::Key_Return);
  EXPECT_TRUE(Window->mres->toPlainText().startsWith("1 + 2 = 3\n\n2 * 3 = 6"));
  Window->eterm->clear();
  Key(Window->eterm, Qt::Key_Up);
  EXPECT_EQ(Window->eterm->text(), "1+2");
  Key(Window->eterm, Qt::Key_Up);
  EXPECT_EQ(Window->eterm->text(), "2*3");
}

TEST_F(EditHistoryTest, TheFunctionPageKeepsAHistoryOfItsOwn) {
  Evaluate("1+2");
  ShowFunctionPage();
  Paint("x");
  Paint("sin(x)");
  QLineEdit* Edit = Window->efunction;
  Edit->clear();
  Key(Edit, Qt::Key_Up);
  EXPECT_EQ(Edit->text(), "sin(x)");
  Key(Edit, Qt::Key_Up);
  EXPECT_EQ(Edit->text(), "x");
  Key(Edit, Qt::Key_Up);
  EXPECT_EQ(Edit->text(), "x");
  Key(Edit, Qt::Key_Down);
  Key(Edit, Qt::Key_Down);
  EXPECT_EQ(Edit->text(), "");
}

TEST_F(EditHistoryTest, ArrowsWithModifiersAreLeftToTheEditBox) {
  Evaluate("1+2");
  Type(Window->eterm, "4-");
  Key(Window->eterm, Qt::Key_Up, Qt::ShiftModifier);
  Key(Window->eterm, Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(Window->eterm->text(), "4-");
  Key(Window->eterm, Qt::Key_Up, Qt::KeypadModifier);  // the keypad's arrow walks as well
  EXPECT_EQ(Window->eterm->text(), "1+2");
}

}  // namespace
}  // namespace demo::testing
