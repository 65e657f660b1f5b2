/*
 * Builds the dialog's controls, checks what the user typed and writes the resulting gauge into the
 * owner's WaveGaugeSetup. Leaving an edit runs that edit's check, and leaving the channel edit
 * also looks the channel up in the chosen files to fill in position and calibration. The Add
 * button checks again in stages: empty inputs, unreadable numbers, then CheckGaugeEntry against
 * the existing set-up. A failed stage is reported and leaves the set-up unchanged. After the last
 * stage the gauge is appended (add mode) or written over existing ones (edit mode), and the
 * owner's views are refreshed.
 */
#include "analysis/directional/forms/gauge_dialog.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>

#include "analysis/directional/forms/gauge_setup_window.h"
#include "analysis/directional/gauge_setup.h"
#include "presentation/edit_rules.h"
#include "types/number_text.h"
#include "ui/forms/edit_controls.h"
#include "ui/forms/help_host.h"
#include "ui/forms/invalid_input.h"
#include "ui/forms/ui_prompt.h"

namespace {

// Begins with a hyphen because the constructor puts "x" or "y" in front of it.
const char* const kCoordHint =
    "-coordinate of gauge position in meters. If a reflective structure is present the MLM method "
    "requires that the geometry is defined with the x-axis identical to the reflection line. "
    "Otherwise reflective terms will not be included properly";

// A caption tied to its edit (a refused Add names the edit by it).
QLabel* Buddy(QLabel* Label, QWidget* Edit) {
  Label->setBuddy(Edit);
  return Label;
}

}  // namespace

TFormWaveGaugeSetupAddGauge::TFormWaveGaugeSetupAddGauge(TFormWaveGaugeSetUp* Owner)
    : QDialog(Owner), owner_(Owner) {
  setWindowTitle("Add Gauge");
  AddHelpKey(this, "wave3d.html#AddGauge");
  setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
  setModal(true);
  auto* grid = new QGridLayout(this);
  // Left empty here. Whoever fills it must put the all-files entry first, because ChosenFiles
  // reads entry 0 as all files and entry n as file n - 1.
  ComboBoxFile = new QComboBox(this);
  EditChannelNo = new QLineEdit(this);
  EditChannelNo->setToolTip("Channel number of gauge");
  ComboBoxGaugeType = new QComboBox(this);
  ComboBoxGaugeType->setToolTip("Measurement quantity");
  ComboBoxGaugeType->addItems({"Surface elevation, eta [m]", "Wave induced pressure, pd [mH2O]",
                               "x-velocity, u [m/s]", "y-velocity, v[m/s]"});
  ComboBoxGaugeType->setCurrentIndex(0);
  EditXCoord = new QLineEdit(this);
  EditXCoord->setToolTip(QString("x") + kCoordHint);
  EditYCoord = new QLineEdit(this);
  EditYCoord->setToolTip(QString("y") + kCoordHint);
  EditZCoord = new QLineEdit(this);
  EditZCoord->setToolTip(
      "Distance above sea bed for the measurement point (z+h, when z-coordinate is referring to "
      "SWL)");
  LabelZCoord = new QLabel("Distance above bottom (z+h):", this);
  LabelZCoordUnit = new QLabel("m", this);
  EditCalibCoef = new QLineEdit(this);
  EditCalibCoef->setToolTip(
      "Calibration function of transducer from volt to meter. Use X for signal in volt (e.g. "
      "2.0*X+1.0)");
  ButtonAddGauge = new QPushButton("Add Gauge", this);
  ButtonAddGauge->setToolTip("Click to add gauge");
  // A push button in a dialog is auto-default unless told otherwise and would take Enter as a
  // click. Enter is meant for keyPressEvent, which moves the focus on.
  ButtonAddGauge->setAutoDefault(false);
  ButtonCancel = new QPushButton("Cancel", this);
  ButtonCancel->setToolTip("Click to cancel");
  ButtonCancel->setAutoDefault(false);

  // The post-increment sits on the last widget of each row, so caption, edit and unit share one
  // row number.
  int row = 0;
  grid->addWidget(new QLabel("Data File:"), row, 0);
  grid->addWidget(ComboBoxFile, row++, 1, 1, 2);
  grid->addWidget(Buddy(new QLabel("Channel Number:"), EditChannelNo), row, 0);
  grid->addWidget(EditChannelNo, row++, 1);
  grid->addWidget(new QLabel("Gauge type:"), row, 0);
  grid->addWidget(ComboBoxGaugeType, row++, 1, 1, 2);
  grid->addWidget(Buddy(new QLabel("X-Coordinate:"), EditXCoord), row, 0);
  grid->addWidget(EditXCoord, row, 1);
  grid->addWidget(new QLabel("m"), row++, 2);
  grid->addWidget(Buddy(new QLabel("Y-Coordinate:"), EditYCoord), row, 0);
  grid->addWidget(EditYCoord, row, 1);
  grid->addWidget(new QLabel("m"), row++, 2);
  grid->addWidget(Buddy(LabelZCoord, EditZCoord), row, 0);
  grid->addWidget(EditZCoord, row, 1);
  grid->addWidget(LabelZCoordUnit, row++, 2);
  grid->addWidget(Buddy(new QLabel("Calibration Function (use X for signal)"), EditCalibCoef),
                  row++, 0, 1, 3);
  grid->addWidget(EditCalibCoef, row++, 0, 1, 3);
  grid->addWidget(ButtonAddGauge, row, 1);
  grid->addWidget(ButtonCancel, row, 2);

  connect(ComboBoxGaugeType, &QComboBox::currentIndexChanged, this,
          [this] { ComboBoxGaugeTypeChange(); });
  connect(EditChannelNo, &QLineEdit::editingFinished, this, [this] { EditChannelNoExit(); });
  connect(EditXCoord, &QLineEdit::editingFinished, this, [this] { EditXCoordExit(); });
  connect(EditYCoord, &QLineEdit::editingFinished, this, [this] { EditYCoordExit(); });
  // Same check and arguments as the x and y edits.
  connect(EditZCoord, &QLineEdit::editingFinished, this,
          [this] { ValidateFloatEdit(EditZCoord, false, false, false, false, false, 0, 0); });
  connect(EditCalibCoef, &QLineEdit::editingFinished, this, [this] { EditCalibCoefExit(); });
  connect(ButtonAddGauge, &QPushButton::clicked, this, [this] { ButtonAddGaugeClick(); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { reject(); });
  // The index was set before the signal was connected, so the z row is brought in line by hand:
  // index 0 hides it.
  ComboBoxGaugeTypeChange();
}

// The body runs before the QWidget base deletes the child edits, so the call still finds them
// alive.
TFormWaveGaugeSetupAddGauge::~TFormWaveGaugeSetupAddGauge() { DetachEditExits(this); }

void TFormWaveGaugeSetupAddGauge::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TFormWaveGaugeSetupAddGauge::FormShow() { ComboBoxGaugeTypeChange(); }

void TFormWaveGaugeSetupAddGauge::ComboBoxGaugeTypeChange() {
  // Index 0, surface elevation, takes no height; pressure and the two velocities (1 to 3) do.
  // Hiding keeps the typed text, so ButtonAddGaugeClick has to test the type itself and not the
  // edit's content.
  const bool shown = ComboBoxGaugeType->currentIndex() > 0;
  // Hidden while the dialog itself is not shown yet, so the state is kept in the flag too.
  LabelZCoord->setVisible(shown);
  LabelZCoordUnit->setVisible(shown);
  EditZCoord->setVisible(shown);
}

// No selection (-1) counts as all files, like entry 0. With four entries, entry 0 gives files 0, 1
// and 2, and entry 3 gives file 2 alone.
std::vector<std::size_t> TFormWaveGaugeSetupAddGauge::ChosenFiles() const {
  std::vector<std::size_t> out;
  const int entry = ComboBoxFile->currentIndex();
  if (entry <= 0) {
    // f + 1 discounts the leading all-files entry; a choice with no entries or just that one gives
    // an empty list.
    for (int f = 0; f + 1 < ComboBoxFile->count(); ++f) out.push_back(static_cast<std::size_t>(f));
  } else {
    out.push_back(static_cast<std::size_t>(entry - 1));
  }
  return out;
}

void TFormWaveGaugeSetupAddGauge::EditChannelNoExit() {
  const std::string text = EditText(EditChannelNo);
  // An empty channel is accepted on leaving the edit; ButtonAddGaugeClick is where it gets
  // refused.
  if (text.empty()) return;
  // Decides whether the look-up may run. Keep the flags and limits equal to those of the
  // ValidateIntegerEdit call below, which handles the edit once the text is refused.
  const TEditCheck check = CheckIntegerEditText(text, false, true, false, false, false, 0, 0);
  if (!check.Accepted()) {
    ValidateIntegerEdit(EditChannelNo, false, true, false, false, false, 0, 0);
    return;
  }
  std::int32_t channel = 0;
  TryEntryToInt(check.Text, channel);
  const TChannelLookUp look =
      LookUpGaugeChannel(owner_->Host().FilesTestParameters, ChosenFiles(), channel);
  // Each value is taken over by itself: with XAgrees true and CalibAgrees false, x is overwritten
  // while the calibration text stays. setText does not emit editingFinished, so filling the edits
  // does not start their exit checks.
  if (look.FirstHasChannel) {
    if (look.CalibAgrees) EditCalibCoef->setText(QString::fromStdString(look.CalibFunction));
    if (look.XAgrees) EditXCoord->setText(QString::fromStdString(FloatToStrGeneral(look.XCoord)));
    if (look.YAgrees) EditYCoord->setText(QString::fromStdString(FloatToStrGeneral(look.YCoord)));
    if (look.ZAgrees) EditZCoord->setText(QString::fromStdString(FloatToStrGeneral(look.ZCoord)));
  }
  // Of the four values just the calibration is reported when the files differ; a differing
  // position silently leaves its edit as it was.
  if (!look.CalibAgrees) {
    UiPrompt().Tell(
        "Calibration functions for this channel in the various files are not identical. "
        "Recommended procedure is to use a setup file instead and choose to take calibration "
        "functions from data files.",
        TPromptKind::Information);
  }
}

void TFormWaveGaugeSetupAddGauge::EditXCoordExit() {
  ValidateFloatEdit(EditXCoord, false, false, false, false, false, 0, 0);
}

void TFormWaveGaugeSetupAddGauge::EditYCoordExit() {
  ValidateFloatEdit(EditYCoord, false, false, false, false, false, 0, 0);
}

void TFormWaveGaugeSetupAddGauge::EditCalibCoefExit() { ValidateCalibrationEdit(EditCalibCoef); }

void TFormWaveGaugeSetupAddGauge::ButtonAddGaugeClick() {
  const bool zShown = ComboBoxGaugeType->currentIndex() > 0;
  // Listed in the order of the dialog's rows, so the topmost empty edit gets the focus. A hidden z
  // edit must stay out, as the user could not fill it.
  std::vector<QLineEdit*> required = {EditChannelNo, EditXCoord, EditYCoord};
  if (zShown) required.push_back(EditZCoord);
  required.push_back(EditCalibCoef);
  for (QLineEdit* e : required) {
    if (EditText(e).empty()) {
      e->setFocus();
      UiPrompt().Tell(NameInvalidInput("One or more of the inputs are not valid", e),
                      TPromptKind::Information);
      return;
    }
  }
  // Numbers that do not read are reported like an empty input: the exit checks normally catch
  // them first, but a click can come before the edit is left.
  WaveGaugeRecord gauge;
  // A channel of 0 or below reads as a number but is refused here too.
  const bool numbers = TryEntryToInt(EditText(EditChannelNo), gauge.ChannelNo) &&
                       gauge.ChannelNo > 0 && TryEntryToFloat(EditText(EditXCoord), gauge.XCoord) &&
                       TryEntryToFloat(EditText(EditYCoord), gauge.YCoord) &&
                       (!zShown || TryEntryToFloat(EditText(EditZCoord), gauge.ZCoord));
  if (!numbers) {
    // The first edit whose number does not read.
    QLineEdit* bad = EditChannelNo;
    std::int32_t channel = 0;
    double value = 0.0;
    // Repeats the tests above in the same order. Channel 2, x "1.5" and y "abc" end at EditYCoord;
    // if channel, x and y all read, z is the one left.
    if (TryEntryToInt(EditText(EditChannelNo), channel) && channel > 0)
      bad = !TryEntryToFloat(EditText(EditXCoord), value)   ? EditXCoord
            : !TryEntryToFloat(EditText(EditYCoord), value) ? EditYCoord
                                                            : EditZCoord;
    bad->setFocus();
    UiPrompt().Tell(NameInvalidInput("One or more of the inputs are not valid", bad),
                    TPromptKind::Information);
    return;
  }
  // The combo index itself is stored as the type, so the order of the items in the constructor
  // must not change.
  gauge.GaugeType = ComboBoxGaugeType->currentIndex();
  if (!zShown) gauge.ZCoord = 0.0;
  gauge.CalibFunction = EditText(EditCalibCoef);

  std::string calibError;  // empty: valid
  // Not reported at once but passed to CheckGaugeEntry, so that one result decides both message
  // and focus.
  calibError = CheckCalibFunction(gauge.CalibFunction);
  const std::vector<std::size_t> chosen = ChosenFiles();
  const std::vector<std::int32_t> editNo =
      EditMode() ? std::vector<std::int32_t>(EditGaugeNo.begin(), EditGaugeNo.end())
                 : std::vector<std::int32_t>{};
  const TGaugeEntryCheck check =
      CheckGaugeEntry(owner_->Host().FilesTestParameters, owner_->WaveGaugeSetup, chosen, editNo,
                      gauge, zShown, calibError);
  if (!check.Message.empty()) {
    switch (check.Focus) {
      case TGaugeEntryField::Channel:
        EditChannelNo->setFocus();
        break;
      case TGaugeEntryField::X:
        EditXCoord->setFocus();
        break;
      case TGaugeEntryField::Calibration:
        EditCalibCoef->setFocus();
        break;
      case TGaugeEntryField::None:
        break;
    }
    UiPrompt().Tell(check.Message, check.Kind);
    return;
  }
  WaveGaugeArray& setup = owner_->WaveGaugeSetup;
  if (!EditMode()) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A file index beyond the set-up is skipped.
    for (std::size_t f : chosen)
      if (f < setup.size()) setup[f].push_back(gauge);
    owner_->UpdateListViews();
    const bool oneFile = chosen.size() == 1;
    // Page 0 is used unless exactly one file was chosen; file 2 opens page 3.
    owner_->ShowPage(oneFile ? static_cast<int>(chosen.front()) + 1 : 0);
    owner_->AdjustAllColumnWidths();
    QApplication::restoreOverrideCursor();
  } else {
    // With EditGaugeNo {2, -1} and both files chosen, gauge 2 of file 0 is replaced and file 1
    // stays as it is. Indexes past the end are skipped as well.
    for (std::size_t f : chosen) {
      if (f < setup.size() && f < EditGaugeNo.size() && EditGaugeNo[f] >= 0 &&
          static_cast<std::size_t>(EditGaugeNo[f]) < setup[f].size())
        setup[f][EditGaugeNo[f]] = gauge;
    }
  }
  owner_->UpdateListViews();
  owner_->AdjustAllColumnWidths();
  owner_->UpdateGraph();
  accept();
}

void TFormWaveGaugeSetupAddGauge::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    reject();
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // A QLineEdit passes Enter on to its parent, so here Enter steps through the controls like
    // Tab.
    focusNextChild();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}
