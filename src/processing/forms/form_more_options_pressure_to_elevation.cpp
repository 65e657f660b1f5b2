/*
 * Edits one set of conversion options that belongs to the window that opened the dialog. The
 * constructor builds the controls and fills them from the options, which are held by reference;
 * from then on typed text stays in the edits until Apply, Save or Defaults. Apply reads every
 * field into a copy and commits the copy as a whole, so a refused entry leaves the window's values
 * as they were. Save first stores what it can read in the settings group and then runs Apply. The
 * change callback fires only when the new values differ from the old ones.
 */
#include "processing/forms/form_more_options_pressure_to_elevation.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "analysis/shared/forms/settings_group_store.h"
#include "datafiles/forms/data_file_host.h"
#include "presentation/edit_rules.h"
#include "types/number_text.h"
#include "ui/forms/edit_controls.h"
#include "ui/forms/help_host.h"
#include "ui/forms/ui_prompt.h"

// Options is written in place, so it must outlive the dialog. Changed may be empty: it is tested
// before each call.
TFormMoreOptionsPressureToElevation::TFormMoreOptionsPressureToElevation(
    QWidget* Owner, TPressureOptions& Options, std::function<void()> Changed)
    : QDialog(Owner), options_(Options), changed_(std::move(Changed)) {
  setObjectName("FormMoreOptionsPressureToElevation");
  setWindowTitle("Convert Pressure to Elevation - More Options");
  AddHelpKey(this, "pressure.html#options");
  auto* v = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* label = new QLabel("Density of water [kg/m³]", this);
  label->setObjectName("Label22");
  // The texts given to the edits here are placeholders; SetMoreOptionsValues at the end of the
  // constructor replaces them with the window's values.
  EditPresConvDensity = new QLineEdit("1000", this);
  EditPresConvDensity->setObjectName("EditPresConvDensity");
  top->addWidget(label);
  top->addWidget(EditPresConvDensity);
  v->addLayout(top);

  auto* group = new QGroupBox("Frequency response function", this);
  group->setObjectName("GroupBox8");
  auto* g = new QGridLayout(group);
  CheckBoxPresConvCutOffFreqResp =
      new QCheckBox("Cut-off frequency response function when: H(f) * γ >", group);
  CheckBoxPresConvCutOffFreqResp->setObjectName("CheckBoxPresConvCutOffFreqResp");
  EditPresConvCutOffHValue = new QLineEdit("10", group);
  EditPresConvCutOffHValue->setObjectName("EditPresConvCutOffHValue");
  auto* text = new QLabel(
      "For large frequencies the value of the frequency response function from dynamic pressure "
      "to surface elevation is big. Therefore it is recommended to cut-off the frequency "
      "response function.",
      group);
  text->setObjectName("StaticText1");
  text->setWordWrap(true);
  g->addWidget(CheckBoxPresConvCutOffFreqResp, 0, 0);
  g->addWidget(EditPresConvCutOffHValue, 0, 1);
  g->addWidget(text, 1, 0, 1, 2);
  v->addWidget(group);

  auto* down = new QHBoxLayout;
  CheckBoxDownSample = new QCheckBox("Downsample if sample frequency is above:", this);
  CheckBoxDownSample->setObjectName("CheckBoxDownSample");
  EditDownSampleFrequency = new QLineEdit(this);
  EditDownSampleFrequency->setObjectName("EditDownSampleFrequency");
  auto* hz = new QLabel("Hz", this);
  hz->setObjectName("Label26");
  down->addWidget(CheckBoxDownSample);
  down->addWidget(EditDownSampleFrequency);
  down->addWidget(hz);
  v->addLayout(down);

  auto* buttons = new QHBoxLayout;
  const auto button = [&](const char* name, const char* caption, const char* hint) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    b->setToolTip(hint);
    // A push button in a QDialog is auto-default and would be pressed by Enter while it has the
    // focus. Switched off, the key reaches keyPressEvent, which moves the focus on.
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  ButtonSave = button("ButtonSave", "Save", "Click to save settings.");
  ButtonCancel = button("ButtonCancel", "Cancel", "Click to cancel changes made");
  ButtonApply = button("ButtonApply", "Apply", "Click to apply settings without saving it");
  ButtonDefault = button("ButtonDefault", "Defaults", "Click to load default settings");
  v->addLayout(buttons);

  connect(CheckBoxDownSample, &QCheckBox::toggled, this, [this] { CheckBoxDownSampleClick(); });
  // editingFinished comes on Enter as well as on loss of focus, so both ways of leaving an edit
  // pass through its check.
  for (QLineEdit* e : {EditPresConvDensity, EditPresConvCutOffHValue, EditDownSampleFrequency})
    connect(e, &QLineEdit::editingFinished, this, [this, e] { EditExit(e); });
  connect(ButtonSave, &QPushButton::clicked, this, [this] { ButtonSaveClick(); });
  connect(ButtonApply, &QPushButton::clicked, this, [this] { ButtonApplyClick(); });
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ButtonDefault, &QPushButton::clicked, this, [this] { ButtonDefaultClick(); });
  SetMoreOptionsValues();
}

TFormMoreOptionsPressureToElevation::~TFormMoreOptionsPressureToElevation() {
  // The child edits are destroyed after this body, by the base class. An edit losing its focus
  // then could still emit editingFinished into a handler of this class, so the handlers go first.
  DetachEditExits(this);
}

void TFormMoreOptionsPressureToElevation::SetMoreOptionsValues() {
  EditPresConvDensity->setText(QString::fromStdString(FloatToStrGeneral(options_.PresConvDensity)));
  EditPresConvCutOffHValue->setText(
      QString::fromStdString(FloatToStrGeneral(options_.PresConvCutOffHValue)));
  EditDownSampleFrequency->setText(
      QString::fromStdString(FloatToStrGeneral(options_.DownSamplingFrequency)));
  CheckBoxPresConvCutOffFreqResp->setChecked(options_.DoPresConvCutOff);
  CheckBoxDownSample->setChecked(options_.EnableDownSampling);
  // toggled is emitted only when the state changes. A box that already had the right state sends
  // nothing, so the edit's enabled state is set by hand.
  CheckBoxDownSampleClick();
}

void TFormMoreOptionsPressureToElevation::CheckBoxDownSampleClick() {
  EditDownSampleFrequency->setEnabled(CheckBoxDownSample->isChecked());
}

bool TFormMoreOptionsPressureToElevation::EditExit(QLineEdit* Edit) {
  const std::string text = ReplaceCommas(Edit->text().toStdString());
  // An edit that is neither the cut-off nor the density is checked as the down-sampling frequency;
  // a new edit needs its own branch here.
  const std::string message = Edit == EditPresConvCutOffHValue ? CheckCutOffText(text)
                              : Edit == EditPresConvDensity    ? CheckDensityText(text)
                                                               : CheckDownSamplingText(text);
  // The text with its commas replaced is written back even when it is refused, so the user
  // corrects the form that was checked.
  Edit->setText(QString::fromStdString(text));
  if (message.empty()) return true;
  UiPrompt().Tell(message, TPromptKind::Warning);
  Edit->setFocus();
  return false;
}

// Works on a copy and returns at the first field that fails, so the options are replaced
// completely or not at all.
bool TFormMoreOptionsPressureToElevation::ButtonApplyClick() {
  TPressureOptions o = options_;
  const auto read = [this](QLineEdit* e, double& v) {
    // EditExit has shown its own message when it refuses. The conversion below reports text that
    // passes that check but still is not a number.
    if (!EditExit(e)) return false;
    double x = 0.0;
    if (!TryEntryToFloat(e->text().toStdString(), x)) {
      UiPrompt().Tell("'" + e->text().toStdString() + "' is not a valid floating point value",
                      TPromptKind::Error);
      e->setFocus();
      return false;
    }
    v = x;
    return true;
  };
  if (!read(EditPresConvDensity, o.PresConvDensity)) return false;
  o.DoPresConvCutOff = CheckBoxPresConvCutOffFreqResp->isChecked();
  if (!read(EditPresConvCutOffHValue, o.PresConvCutOffHValue)) return false;
  o.EnableDownSampling = CheckBoxDownSample->isChecked();
  if (!read(EditDownSampleFrequency, o.DownSamplingFrequency)) return false;
  // Compared before the assignment, which overwrites the old values. The callback runs after it,
  // so the window already sees the new ones.
  const bool changed = !(o == options_);
  options_ = o;
  if (changed && changed_) changed_();
  accept();
  return true;
}

// A field that does not parse keeps the window's current value in what is stored; Apply at the end
// then reports that field and leaves the dialog open.
void TFormMoreOptionsPressureToElevation::ButtonSaveClick() {
  TPressureOptions o = options_;
  double v = 0.0;
  if (TryEntryToFloat(ReplaceCommas(EditPresConvDensity->text().toStdString()), v))
    o.PresConvDensity = v;
  if (TryEntryToFloat(ReplaceCommas(EditPresConvCutOffHValue->text().toStdString()), v))
    o.PresConvCutOffHValue = v;
  if (TryEntryToFloat(ReplaceCommas(EditDownSampleFrequency->text().toStdString()), v))
    o.DownSamplingFrequency = v;
  o.DoPresConvCutOff = CheckBoxPresConvCutOffFreqResp->isChecked();
  o.EnableDownSampling = CheckBoxDownSample->isChecked();
  // Without a settings group nothing is stored, but the values are still applied to the window.
  if (auto store = OpenSettingsGroup(kPressureSettingsGroup)) {
    WritePressureOptions(*store, o);
    store->Sync();
  }
  ButtonApplyClick();
}

// Writes to the window's options directly, so Cancel afterwards does not bring the old values
// back. Text typed but not applied is dropped, and the stored settings are not touched.
void TFormMoreOptionsPressureToElevation::ButtonDefaultClick() {
  // The window takes the defaults at once; when they differ from its values its shown results
  // (and the records a saved project keeps of them) are out of date, as after Apply.
  const bool changed = !(options_ == TPressureOptions{});
  options_ = TPressureOptions{};
  if (changed && changed_) changed_();
  SetMoreOptionsValues();
}

// Enter moves to the next control instead of closing the dialog, and leaving the edit has it
// checked. Other keys, such as Escape, keep their QDialog meaning.
void TFormMoreOptionsPressureToElevation::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    focusNextChild();
    return;
  }
  QDialog::keyPressEvent(event);
}
