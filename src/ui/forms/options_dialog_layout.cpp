/*
 * Gives the options dialogs their common look and moves single values between widgets and
 * variables. The look helpers search the finished widget tree, so they must run after the tabs,
 * check boxes and edits exist and have their object names. The overloads at the end are what the
 * header's band-pass templates call for each field.
 */
#include "ui/forms/options_dialog_layout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

QHBoxLayout* OptionsDialogButtonRow(QPushButton* Defaults, QPushButton* Apply, QPushButton* Save,
                                    QPushButton* Cancel) {
  auto* row = new QHBoxLayout;
  row->addWidget(Defaults);
  // The stretch takes all spare width, which keeps Defaults at the left edge and the other three
  // together at the right.
  row->addStretch(1);
  for (QPushButton* b : {Apply, Save, Cancel}) row->addWidget(b);
  return row;
}

void LetTabRowsScroll(QWidget* Dialog) {
  for (QTabWidget* tabs : Dialog->findChildren<QTabWidget*>()) {
    tabs->setElideMode(Qt::ElideNone);
    tabs->setUsesScrollButtons(true);
    // Tabs keep their natural width instead of being stretched to fill the bar.
    tabs->tabBar()->setExpanding(false);
  }
}

namespace {
void AddHint(QWidget* w, const QString& hint) {
  const QString old = w->toolTip();
  // A second call leaves the tool tip as it is; an earlier, different tip is kept and the hint
  // goes on a new line below it.
  if (old.contains(hint)) return;
  w->setToolTip(old.isEmpty() ? hint : old + "\n" + hint);
}
}  // namespace

void ExplainSpectraDependentCutOffs(QWidget* Dialog) {
  const QString high =
      "The value is a factor of the spectral peak frequency fp, not a frequency: the high pass "
      "cut-off is the value times fp (0.3333 gives fp/3).";
  const QString low =
      "The value is a factor of the spectral peak frequency fp, not a frequency: the low pass "
      "cut-off is the value times fp (3 gives 3 fp).";
  // Only the start of the name is compared, so controls with a suffix after it get the hint too.
  for (QCheckBox* c : Dialog->findChildren<QCheckBox*>()) {
    if (c->objectName().startsWith("CheckBoxHighPassfp")) AddHint(c, high);
    if (c->objectName().startsWith("CheckBoxLowPassfp")) AddHint(c, low);
  }
  for (QLineEdit* e : Dialog->findChildren<QLineEdit*>()) {
    if (e->objectName().startsWith("EditCutOffLowBoundLimitFactor")) AddHint(e, high);
    if (e->objectName().startsWith("EditCutOffTopBoundLimitFactor")) AddHint(e, low);
  }
}

void ReadWidget(const QCheckBox* Widget, bool& Value) { Value = Widget->isChecked(); }
void ReadWidget(const QLineEdit* Widget, std::string& Value) {
  Value = Widget->text().toStdString();
}
void ReadWidget(const QComboBox* Widget, int& Value) { Value = Widget->currentIndex(); }
void ShowInWidget(QCheckBox* Widget, bool Value) { Widget->setChecked(Value); }
void ShowInWidget(QLineEdit* Widget, const std::string& Value) {
  Widget->setText(QString::fromStdString(Value));
}
void ShowInWidget(QComboBox* Widget, int Value) { Widget->setCurrentIndex(Value); }
