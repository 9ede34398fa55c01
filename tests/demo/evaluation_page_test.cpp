// The "Calculating" page driven as a user does: keys, clicks, and what the log and edit box show.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <ostream>

#include "window_fixture.h"

namespace demo::testing {
namespace {

using EvaluationPageTest = WindowTest;

TEST_F(EvaluationPageTest, EnterAndEvaluateLogNewestFirst) {
  Type(Window->eterm, "1+2");
  QTest::keyClick(Window->eterm, Qt::Key_Return);
  EXPECT_EQ(Window->mres->toPlainText(), "1 + 2 = 3\n\n");
  Type(Window->eterm, "2*3");
  QTest::mouseClick(Window->Button1, Qt::LeftButton);
  EXPECT_EQ(Window->mres->toPlainText(), "2 * 3 = 6\n\n1 + 2 = 3\n\n");
}

TEST_F(EvaluationPageTest, EnterDoesWhatTheButtonDoes) {
  Type(Window->eterm, "2^10");
  QTest::mouseClick(Window->Button1, Qt::LeftButton);
  const QString AfterClick = Window->mres->toPlainText();
  QTest::keyClick(Window->eterm, Qt::Key_Enter);  // the keypad's Enter too
  QTest::keyClick(Window->eterm, Qt::Key_Return);
  EXPECT_EQ(Window->mres->toPlainText(), AfterClick + AfterClick + AfterClick);
  EXPECT_EQ(AfterClick, "2 ^ 10 = 1024\n\n");
}

TEST_F(EvaluationPageTest, EmptyOrBlankTermIsZero) {
  Evaluate("");
  Evaluate("   ");
  EXPECT_EQ(Window->mres->toPlainText(), "0 = 0\n\n0 = 0\n\n");
}

TEST_F(EvaluationPageTest, LogsTheNormalisedTermAndFifteenDigits) {
  Evaluate("  2   *(1/3)");
  EXPECT_EQ(Window->mres->toPlainText(), "2 * (1 / 3) = 0.666666666666667\n\n");
}

struct TFaultCase {
  const char* Term;  // UTF-8
  const char* Line;  // the log's first line
  const char* Selected;
  int CaretAfter;  // cursor position: the selection's end
};

void PrintTo(const TFaultCase& Case, std::ostream* Out) { *Out << Case.Term; }

class EvaluationFaultTest : public EvaluationPageTest,
                            public ::testing::WithParamInterface<TFaultCase> {};

TEST_P(EvaluationFaultTest, LogsTheErrorAndSelectsTheFaultyPart) {
  const TFaultCase& Case = GetParam();
  QTest::mouseClick(Window->Button1, Qt::LeftButton);  // takes the focus away from the edit box
  Window->mres->clear();
  ASSERT_FALSE(Window->eterm->hasFocus());
  Window->eterm->setText(QString::fromUtf8(Case.Term));
  QTest::mouseClick(Window->Button1, Qt::LeftButton);

  EXPECT_EQ(Window->mres->toPlainText(), QString::fromUtf8(Case.Line) + "\n\n");
  EXPECT_TRUE(Window->eterm->hasFocus());
  EXPECT_EQ(Window->eterm->selectedText(), QString::fromUtf8(Case.Selected));
  EXPECT_EQ(Window->eterm->cursorPosition(), Case.CaretAfter);
  EXPECT_EQ(CalcParser->LastTree(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, EvaluationFaultTest,
    ::testing::Values(TFaultCase{"1 + foo", "(ERROR) unknown identifier", "foo", 7},
                      // This page's engine has no x; only the plot's has.
                      TFaultCase{"2 * x + 1", "(ERROR) unknown identifier", "x", 5},
                      // Two bytes in the term, one character in the edit box.
                      TFaultCase{"1 + \xC3\xA4", "(ERROR) unknown identifier", "\xC3\xA4", 5},
                      TFaultCase{"\xCF\x80\xCF\x80 * foo", "(ERROR) unknown identifier", "foo", 8},
                      // Reported after the last character, with length 0: the caret goes there.
                      TFaultCase{"(1+2", "(ERROR) closing bracket excepted", "", 4},
                      // A fault of the evaluation, not of the parse.
                      TFaultCase{"1/0", "(ERROR) division by zero", "0", 3}));

TEST_F(EvaluationPageTest, NoTreeIsLeftAfterAnyPress) {
  for (const char* Term : {"1+2", "1 + foo", "sqrt(0-1)", "(", ""}) {
    SCOPED_TRACE(Term);
    Evaluate(Term);
    EXPECT_EQ(CalcParser->LastTree(), nullptr);
  }
}

TEST_F(EvaluationPageTest, ANewEntryScrollsTheLogToItsTopWhereItIs) {
  for (int I = 0; I < 60; ++I) Evaluate(QString::number(I));
  QScrollBar* Bar = Window->mres->verticalScrollBar();
  ASSERT_GT(Bar->maximum(), 0) << "the log must be longer than its box";
  const auto TopLine = [&] { return Window->mres->cursorForPosition(QPoint(2, 2)).block().text(); };
  for (const char* Term : {"6*7", "1 + foo"}) {  // a result and an error alike
    SCOPED_TRACE(Term);
    Bar->setValue(Bar->maximum());
    ASSERT_NE(TopLine(), "0 = 0");
    Evaluate(Term);
    EXPECT_EQ(Bar->value(), Bar->minimum());
    EXPECT_EQ(TopLine(), Window->mres->document()->firstBlock().text());
  }
  EXPECT_EQ(TopLine(), "(ERROR) unknown identifier");
}

TEST_F(EvaluationPageTest, ErrorLineComesWithoutResultLine) {
  Evaluate("1+2");
  Evaluate("1 + foo");
  EXPECT_EQ(Window->mres->toPlainText(), "(ERROR) unknown identifier\n\n1 + 2 = 3\n\n");
}

}  // namespace
}  // namespace demo::testing
