// The calibration function dialog, offscreen.
#include "acquisition/forms/form_calib_function.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "ui/charts/chart.h"
#include "ui/forms/recording_prompt_test_support.h"

namespace {

struct TClockedDialog {
  double now = 100.0;
  TFormDefineAndViewNonLinearSensor d;
  TClockedDialog() {
    d.Now = [this] { return now; };
  }
};

TEST(CalibFunctionDialog, OKCleansChecksAndAccepts) {
  const struct {
    const char* typed;
    const char* accepted;  // null: refused with the message
    const char* error;
  } cases[] = {
      {"1.0*X+0.0", "1.0*X+0.0", nullptr},
      {"1/X", "1/X", nullptr},
      {"2,5*X", "2.5*X", nullptr},
      {"X + 1", "X+1", nullptr},
      {" 2 * sin( X ) + 1 ", "2*sin(X)+1", nullptr},
      {"5", nullptr, "Function does not depend on X"},
      {"X +", nullptr, ""},
  };
  for (const auto& c : cases) {
    TRecordingPrompt prompt;
    TClockedDialog t;
    t.d.SetFunction(c.typed);
    t.d.show();
    QTest::mouseClick(t.d.ButtonOK, Qt::LeftButton);
    if (c.accepted) {
      EXPECT_TRUE(prompt.Messages.empty()) << c.typed << ": " << prompt.Messages.front();
      EXPECT_TRUE(t.d.Accepted()) << c.typed;
      EXPECT_EQ(t.d.result(), QDialog::Accepted);
      EXPECT_EQ(t.d.Function(), c.accepted);
    } else {
      ASSERT_EQ(prompt.Messages.size(), 1u) << c.typed;
      const std::string m = prompt.Messages[0];
      EXPECT_EQ(m.rfind("Error in entered expression.\r\r", 0), 0u) << m;
      if (*c.error) {
        EXPECT_EQ(m, std::string("Error in entered expression.\r\r") + c.error);
      } else
        EXPECT_GT(m.size(), std::string("Error in entered expression.\r\r").size());
      EXPECT_FALSE(t.d.Accepted());
      EXPECT_TRUE(t.d.isVisible()) << "the dialog stays open";
    }
  }
}

TEST(CalibFunctionDialog, CancelAndEscKeepTheFunction) {
  for (bool esc : {false, true}) {
    TClockedDialog t;
    t.d.SetFunction("2*X");
    t.d.show();
    t.d.ExpressionEdit->setText("3*X");
    // Enter moves on from the expression instead of taking it.
    t.d.ExpressionEdit->setFocus();
    ASSERT_EQ(t.d.focusWidget(), t.d.ExpressionEdit);
    QTest::keyClick(t.d.ExpressionEdit, Qt::Key_Return);
    EXPECT_NE(t.d.focusWidget(), t.d.ExpressionEdit);
    EXPECT_NE(t.d.focusWidget(), nullptr);
    EXPECT_TRUE(t.d.isVisible());
    EXPECT_FALSE(t.d.Accepted());
    if (esc)
      QTest::keyClick(&t.d, Qt::Key_Escape);
    else
      QTest::mouseClick(t.d.ButtonCancel, Qt::LeftButton);
    EXPECT_FALSE(t.d.Accepted());
    EXPECT_EQ(t.d.result(), QDialog::Rejected);
    EXPECT_FALSE(t.d.isVisible());
  }
}

TEST(CalibFunctionDialog, FunctionsAndKeypadInsertAtTheCaret) {
  TClockedDialog t;
  QLineEdit* e = t.d.ExpressionEdit;
  // The list: "()" and the parser's functions, sorted, the first selected.
  QComboBox* list = t.d.FunctionsCombo;
  ASSERT_GT(list->count(), 10);
  EXPECT_EQ(list->itemText(0), "()");
  EXPECT_EQ(list->currentIndex(), 0);
  for (int i = 1; i < list->count(); ++i)
    EXPECT_LE(QString::compare(list->itemText(i - 1), list->itemText(i), Qt::CaseInsensitive), 0);
  const int sin = list->findText("sin()", Qt::MatchFixedString);
  ASSERT_GE(sin, 0);
  list->setCurrentIndex(sin);
  const QString name = list->currentText();

  // Nothing selected: sin() at the caret, the caret between the brackets.
  t.d.SetFunction("2*");
  e->setCursorPosition(2);
  QTest::mouseClick(t.d.ButtonAddFunction, Qt::LeftButton);
  EXPECT_EQ(e->text(), "2*" + name);
  EXPECT_EQ(e->cursorPosition(), 2 + name.length() - 1);
  // X selected: sin(X), the caret before the closing bracket.
  t.d.SetFunction("1+X*2");
  e->setSelection(2, 1);
  QTest::mouseClick(t.d.ButtonAddFunction, Qt::LeftButton);
  EXPECT_EQ(e->text(), "1+" + name.left(name.length() - 1) + "X)*2");
  EXPECT_EQ(e->cursorPosition(), 2 + name.length());
  // The keypad inserts its caption with the blanks; a selection is replaced.
  t.d.SetFunction("X");
  e->setCursorPosition(1);
  QPushButton* andButton = t.d.findChild<QPushButton*>("andButton");
  ASSERT_NE(andButton, nullptr);
  EXPECT_EQ(andButton->toolTip(), "logical and");
  QTest::mouseClick(andButton, Qt::LeftButton);
  EXPECT_EQ(e->text(), "X and ");
  e->setSelection(0, 1);
  QTest::mouseClick(t.d.findChild<QPushButton*>("Button24"), Qt::LeftButton);
  EXPECT_EQ(e->text(), "7 and ");
  // The bracket key is a text with "(": the caret goes back one place.
  e->setText("");
  QTest::mouseClick(t.d.findChild<QPushButton*>("Button34"), Qt::LeftButton);
  EXPECT_EQ(e->text(), "(");
  EXPECT_EQ(e->cursorPosition(), 0);
  EXPECT_EQ(t.d.KeyPadButtons.size(), 35u);
}

// The chart follows one second after the last change: typing quickly keeps it empty.
TEST(CalibFunctionDialog, ThePlotWaitsForAPauseInTyping) {
  TClockedDialog t;
  t.d.SetFunction("2*X+1");
  EXPECT_TRUE(t.d.Timer1->isActive());
  EXPECT_EQ(t.d.Series1->Count(), 0u);
  t.now += 0.5;
  t.d.Timer1Timer();
  EXPECT_EQ(t.d.Series1->Count(), 0u);
  t.d.ExpressionEdit->setText("2*X+2");  // a key stroke
  t.now += 0.9;
  t.d.Timer1Timer();
  EXPECT_EQ(t.d.Series1->Count(), 0u) << "0.9 s after the last change";
  t.now += 0.2;
  t.d.Timer1Timer();
  ASSERT_EQ(t.d.Series1->Count(), 500u);
  EXPECT_FALSE(t.d.Timer1->isActive());
  EXPECT_DOUBLE_EQ(t.d.Series1->XValues().front(), -10.0);
  EXPECT_DOUBLE_EQ(t.d.Series1->XValues().back(), 10.0);
  EXPECT_DOUBLE_EQ(t.d.Series1->YValues().front(), -18.0);
  EXPECT_DOUBLE_EQ(t.d.Series1->YValues().back(), 22.0);

  // An invalid expression leaves the chart empty, without a message.
  TRecordingPrompt prompt;
  t.d.ExpressionEdit->setText("5");
  t.now += 2.0;
  t.d.Timer1Timer();
  EXPECT_EQ(t.d.Series1->Count(), 0u);
  t.d.ExpressionEdit->setText("1/X");
  t.now += 2.0;
  t.d.Timer1Timer();
  ASSERT_EQ(t.d.Series1->Count(), 500u);
  // The points nearest to 0 V lie about ±0.02 V from it.
  EXPECT_NEAR(t.d.Series1->XValues()[249], -0.02, 0.001);
  EXPECT_NEAR(t.d.Series1->XValues()[250], 0.02, 0.001);
  EXPECT_TRUE(prompt.Messages.empty());
}

}  // namespace
