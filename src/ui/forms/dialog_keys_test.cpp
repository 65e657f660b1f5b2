/*
 * Drives a shown dialog with simulated keys to check where Enter sends the focus and that Escape
 * still cancels. Each test builds its own dialog with two line edits, a text box and a default
 * button, and two flags record how it was closed.
 */
#include "ui/forms/dialog_keys.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "testing/test_support.h"

namespace {

struct TKeysDialog {
  QDialog dialog;
  // Tab follows the order of creation, so these members are declared in the order the focus should
  // move. The dialog stands first because they take it as their parent.
  QLineEdit* first = new QLineEdit(&dialog);
  QLineEdit* second = new QLineEdit(&dialog);
  QPlainTextEdit* memo = new QPlainTextEdit(&dialog);
  QPushButton* ok = new QPushButton("OK", &dialog);
  bool accepted = false, rejected = false;

  TKeysDialog() {
    auto* l = new QVBoxLayout(&dialog);
    for (QWidget* w : {static_cast<QWidget*>(first), static_cast<QWidget*>(second),
                       static_cast<QWidget*>(memo), static_cast<QWidget*>(ok)})
      l->addWidget(w);
    // This is the button a plain Enter would press if the filter let the key through.
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(&dialog, &QDialog::accepted, [this] { accepted = true; });
    QObject::connect(&dialog, &QDialog::rejected, [this] { rejected = true; });
    MoveFocusOnEnter(&dialog);
    dialog.show();
    dialog.activateWindow();
    first->setFocus();
    QApplication::processEvents();
  }
};

TEST(DialogKeys, EnterMovesOnInsteadOfPressingTheDefaultButton) {
  TKeysDialog d;
  ASSERT_EQ(d.dialog.focusWidget(), d.first);
  QTest::keyClick(d.first, Qt::Key_Return);
  EXPECT_EQ(d.dialog.focusWidget(), d.second);
  // The keypad's Enter arrives with a modifier of its own, which must not count as a held key.
  QTest::keyClick(d.second, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(d.dialog.focusWidget(), d.memo);
  EXPECT_FALSE(d.accepted);
  EXPECT_TRUE(d.dialog.isVisible());
}

TEST(DialogKeys, AMultiLineTextKeepsEnterAndEscStillCancels) {
  TKeysDialog d;
  d.memo->setFocus();
  QTest::keyClicks(d.memo, "a");
  QTest::keyClick(d.memo, Qt::Key_Return);
  QTest::keyClicks(d.memo, "b");
  EXPECT_EQ(d.memo->toPlainText().toStdString(), "a\nb");
  EXPECT_EQ(d.dialog.focusWidget(), d.memo);
  QTest::keyClick(d.memo, Qt::Key_Escape);
  EXPECT_TRUE(d.rejected);
  EXPECT_FALSE(d.accepted);
}

}  // namespace
