/*
 * Provides a calculator window that estimates wave height and period from wind, fetch and depth,
 * and a helper dialog that converts a wind speed from one averaging duration to another. The
 * calculator checks its edits, converts them to SI units, runs one of three hindcast functions and
 * shows the rounded results. The dialog is created with the calculator, lives as long as it does,
 * and hands its result back by writing the wind velocity edit. For project files, State gathers
 * both windows into one struct and Apply puts it back; Apply depends on its order, because setting
 * texts and methods triggers handlers that change what is visible.
 */
#include "tools/forms/form_spm_hindcast.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>

#include "presentation/edit_rules.h"
#include "types/number_text.h"
#include "ui/forms/edit_controls.h"
#include "ui/forms/qt_text.h"
#include "ui/forms/ui_prompt.h"

namespace {
QLineEdit* ReadOnly(const char* Name, const char* Hint) {
  auto* e = new QLineEdit;
  e->setObjectName(Name);
  e->setReadOnly(true);
  e->setMaximumWidth(140);
  e->setToolTip(Hint);
  return e;
}

// Strictly greater than zero; every input row of the hindcast window uses this bound.
const TEditBounds kPositive = TEditBounds::GreaterThan(0);
}  // namespace

// ==== Duration Averaged Wind Speed ==============================================================

TFormDurationConvertU::TFormDurationConvertU(TFormSPMHindcast* Owner)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint |
                           Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      FOwner(Owner) {
  // The dialog has no Qt parent, so nothing deletes it automatically; the owning hindcast window
  // does so in its destructor.
  setObjectName("FormDurationConvertU");
  setWindowTitle("Duration Averaged Wind Speed");
  auto* layout = new QVBoxLayout(this);
  auto* input = new QGroupBox("Input");
  input->setObjectName("GroupBoxInput");
  auto* il = new QVBoxLayout(input);
  const auto row = [](QGridLayout* g, const char* label, QLineEdit* e, const char* unit) {
    // An empty QGridLayout already reports one row, so the first line lands in row 1 and each
    // later one below the last.
    const int r = g->rowCount();
    g->addWidget(new QLabel(label), r, 0);
    g->addWidget(e, r, 1);
    g->addWidget(new QLabel(unit), r, 2);
  };
  const auto edit = [](const char* name) {
    auto* e = new QLineEdit;
    e->setObjectName(name);
    e->setMaximumWidth(120);
    return e;
  };
  auto* given = new QGroupBox("Given");
  auto* gg = new QGridLayout(given);
  EditGivenU = edit("EditGivenU");
  EditGivenT = edit("EditGivenT");
  row(gg, "Duration averaged wind speed (U)", EditGivenU, "m/s");
  row(gg, "Duration:", EditGivenT, "s");
  auto* wanted = new QGroupBox("Wanted");
  auto* wg = new QGridLayout(wanted);
  EditWantedT = edit("EditWantedT");
  row(wg, "Duration:", EditWantedT, "s");
  il->addWidget(given);
  il->addWidget(wanted);
  layout->addWidget(input);
  GroupBoxOutput = new QGroupBox("Output");
  GroupBoxOutput->setObjectName("GroupBoxOutput");
  auto* og = new QGridLayout(GroupBoxOutput);
  EditCalculatedU = edit("EditCalculatedU");
  EditCalculatedU->setReadOnly(true);
  row(og, "Duration adjusted wind speed", EditCalculatedU, "m/s");
  // Keeps the space of the output group reserved while it is hidden. Without it the fixed-size
  // dialog would shrink and grow each time an edit hides the result and a calculation shows it
  // again.
  QSizePolicy keep = GroupBoxOutput->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  GroupBoxOutput->setSizePolicy(keep);
  layout->addWidget(GroupBoxOutput);
  GroupBoxOutput->hide();
  auto* buttons = new QHBoxLayout;
  ButtonStartCalc = new QPushButton("Calculate");
  ButtonStartCalc->setObjectName("ButtonStartCalc");
  Button1 = new QPushButton("OK (Set Value)");
  Button1->setObjectName("Button1");
  Button2 = new QPushButton("Cancel");
  Button2->setObjectName("Button2");
  // Without this a QDialog lets Enter press one of the buttons, whereas keyPressEvent uses Enter
  // to move the focus.
  for (QPushButton* b : {ButtonStartCalc, Button1, Button2}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // textChanged fires for setText as well as for typing, so restoring a project also runs
  // EditChange; Apply allows for that by setting the visibility last.
  for (QLineEdit* e : {EditGivenU, EditGivenT, EditWantedT}) {
    connect(e, &QLineEdit::textChanged, this, [this] { EditChange(); });
    // The three edits share one lambda body and so one flag: while one edit is being checked,
    // another losing the focus is not checked as well.
    connect(e, &QLineEdit::editingFinished, this, [this, e] {
      static bool checking = false;  // the warning box takes the focus; no second check then
      if (checking) return;
      checking = true;
      EditExit(e);
      checking = false;
    });
  }
  connect(ButtonStartCalc, &QPushButton::clicked, this, [this] { ButtonStartCalcClick(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

TFormDurationConvertU::~TFormDurationConvertU() { DetachEditExits(this); }

// ValidateFloatEdit does the check for the user, and CheckFloatEditText then repeats it on the
// text left in the edit to learn the outcome. Both calls must get the same arguments, or the two
// verdicts could differ. A refused text takes the focus back.
bool TFormDurationConvertU::EditExit(QLineEdit* Edit) {
  ValidateFloatEdit(Edit, false, true, false, false, false, 0, 0);
  if (CheckFloatEditText(S(Edit->text()), false, true, false, false, false, 0, 0).Accepted())
    return true;
  Edit->setFocus();
  return false;
}

// A result belongs to the inputs it was computed from, so any change to them hides it until the
// next calculation.
void TFormDurationConvertU::EditChange() { GroupBoxOutput->hide(); }

// All three texts are parsed before any range is tested, so an unreadable number is reported
// through the catch ahead of a range message. Both durations may run from 1 s to 36000 s (10
// hours), ends included, and the first one outside gets the focus.
void TFormDurationConvertU::ButtonStartCalcClick() {
  try {
    const double Tg = TypedStrToFloat(S(EditGivenT->text()));
    const double Tw = TypedStrToFloat(S(EditWantedT->text()));
    const double Ug = TypedStrToFloat(S(EditGivenU->text()));
    if (Tg < 1 || Tg > 36000) {
      EditGivenT->setFocus();
      UiPrompt().Tell("Given duration must be between 1s and 36000s", TPromptKind::Error);
      return;
    }
    if (Tw < 1 || Tw > 36000) {
      EditWantedT->setFocus();
      UiPrompt().Tell("Wanted duration must be between 1s and 36000s", TPromptKind::Error);
      return;
    }
    // The arguments are the given speed, the given duration and the wanted duration, in that
    // order; swapping the durations would convert the wrong way.
    EditCalculatedU->setText(Q(FloatToStrGeneral(ConvertWindDuration(Ug, Tg, Tw), 4)));
    GroupBoxOutput->show();
  } catch (const std::exception& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
  }
}

// Passes on the displayed text and not the full-precision number, so the hindcast uses the rounded
// speed the user saw. The setText also fires textChanged in the owner, which calls its EditChange
// just as typing would.
void TFormDurationConvertU::Button1Click() {
  if (FOwner) FOwner->EWindVelocity->setText(EditCalculatedU->text());
  done(QDialog::Accepted);
  hide();
}

void TFormDurationConvertU::Button2Click() {
  done(QDialog::Rejected);
  hide();
}

// Enter moves to the next control unless a multi-line editor has the focus, where it has to insert
// a line. With no focused widget both casts give null, which counts as single-line.
void TFormDurationConvertU::keyPressEvent(QKeyEvent* event) {
  const QWidget* focus = QApplication::focusWidget();
  const bool multiLine =
      qobject_cast<const QPlainTextEdit*>(focus) || qobject_cast<const QTextEdit*>(focus);
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !multiLine) {
    focusNextChild();
    event->accept();
    return;
  }
  // Goes through Button2Click so that Escape and Cancel end with the same Rejected result.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    Button2Click();
    return;
  }
  QDialog::keyPressEvent(event);
}

// ==== SPM Hindcast ==============================================================================

TFormSPMHindcast::TFormSPMHindcast(QWidget* parent)
    : TCalculatorWindow(kSPMHindcastType, 6500, parent) {
  setObjectName("FormSPMHindcast");
  // The call that opens the dialog is held in a member, so it can be replaced by one that does not
  // block; exec() returns only when the dialog is closed.
  ExecDialog = [](TFormDurationConvertU* d) { d->exec(); };
  QGroupBox* input = AddInputGroup("GroupBoxInput", "Input");
  QGroupBox* wind = AddInputGroup("GroupBoxWind", "Wind");
  EElevation = AddEditRow(wind, "EElevation", "Elevation z [m]", "", "10", kPositive);
  EElevation->setToolTip("Elevation of wind measurements in meters");
  EWindVelocity = AddEditRow(wind, "EWindVelocity", "Wind velocity U(z) [m/s]", "", "", kPositive);
  EWindVelocity->setToolTip("Wind velocity in meters per second");
  Button1 = new QPushButton("Calc");
  Button1->setObjectName("Button1");
  Button1->setToolTip("Click to duration correct wind speed");
  // Puts the button beside the row that is last at this moment, the wind velocity. It must stay
  // before the duration row is added, or rowCount() - 1 would point to a different line.
  RowsOf(wind)->addWidget(Button1, RowsOf(wind)->rowCount() - 1, 3);
  EDuration = AddEditRow(wind, "EDuration", "Duration t [hours]", "", "", kPositive);
  EDuration->setToolTip("Duration of storm in hours");
  EditRL = AddEditRow(wind, "EditRL", "RL", "", "1", kPositive);
  EditRL->setToolTip("Ratio of windspeed over water to wind speed over land");
  EditRT = AddEditRow(wind, "EditRT", "RT", "", "1.1", kPositive);
  EditRT->setToolTip(
      "Amplification factor accounting for the effect of air-sea temperature difference.");
  QGroupBox* area = AddInputGroup("GroupBoxArea", "Area");
  EFetch = AddEditRow(area, "EFetch", "Fetch F (km)", "", "", kPositive);
  EWaterDepth = AddEditRow(area, "EWaterDepth", "Water depth h [m]", "", "", kPositive);
  EWaterDepth->setToolTip("Water depth in meters");
  RowLabel(EWaterDepth)->setObjectName("LabelwaterDepth");
  // Nests the wind group at the top of the input group. The wave type and area groups are later
  // placed at rowCount(), below everything added up to then.
  RowsOf(input)->addWidget(wind, 0, 0, 1, 3);
  ComboBoxHindcastMethod = AddComboRow(input, "ComboBoxHindcastMethod", "Hindcast method",
                                       {"SPM 1984", "Hurdle & Stive Modified SPM 1984"}, 1);
  ComboBoxHindcastMethod->setToolTip(
      "Choose hindcast method.\nThe modified SPM version by Hurdle & Stive is recommended because "
      "the SPM equations do not match at the transition points between shallow and deep water. "
      "Further in very shallow water the relationship between critical duration and fetch is "
      "also questionable.");
  RadioGroupWaveType = new QGroupBox("Wave Type");
  RadioGroupWaveType->setObjectName("RadioGroupWaveType");
  auto* wl = new QVBoxLayout(RadioGroupWaveType);
  // The button ids 0 and 1 are the wave type values used by WaveType() and saved in the state, so
  // 0 has to stay "Not Deep Water".
  WaveTypeButtons = new QButtonGroup(this);
  const char* types[2] = {"Not Deep Water", "Deep Water"};
  for (int i = 0; i < 2; ++i) {
    auto* b = new QRadioButton(types[i]);
    b->setObjectName(QString("RadioGroupWaveType%1").arg(i));
    WaveTypeButtons->addButton(b, i);
    wl->addWidget(b);
  }
  WaveTypeButtons->button(0)->setChecked(true);
  RowsOf(input)->addWidget(RadioGroupWaveType, RowsOf(input)->rowCount(), 0, 1, 3);
  RowsOf(input)->addWidget(area, RowsOf(input)->rowCount(), 0, 1, 3);
  ButtonStartCalc = new QPushButton("Start Calculation");
  ButtonStartCalc->setObjectName("ButtonStartCalc");
  StartControl = ButtonStartCalc;
  AddWidgetRow(input, "", ButtonStartCalc);

  GroupBoxOutput = AddInputGroup("GroupBoxOutput", "Output");
  // Takes the member pointer by reference, so one call both creates the edit and stores it in its
  // member.
  const auto output = [&](QLineEdit*& e, const char* name, const char* label, const char* hint) {
    e = ReadOnly(name, hint);
    AddWidgetRow(GroupBoxOutput, label, e);
  };
  output(EditFetchOrDurationLimited, "EditFetchOrDurationLimited", "Fetch or Duration Limited",
         "The fetch limited case is the situation where the wind has blown constantly long "
         "enough for wave heights at the end of the fetch to reach equilibrium.\nThe duration "
         "limited situation is where the wind duration is shorter than the minimum necessary "
         "duration for waves to be fetch limited.");
  output(EditMinDuration, "EditMinDuration", "Min. t (hours)",
         "The minimum necessary duration for waves to be fetch limited");
  output(EditEffectiveFetch, "EditEffectiveFetch", "Effective Fetch (km)",
         "If the waves are duration limited an effective fetch is introduced in the calculations.");
  output(EditWindStressFactor, "EditWindStressFactor", "Wind stress factor (Ua)  [m/s]",
         "Wind stress factor in meters per second.\nThe wind stress factor is implemented in "
         "order to take the nonlinear relationship between wind stress and wind speed.\nWind "
         "stress is most directly related to wave growth. The accurate estimation of vertical "
         "profile of wind speed, and hence wind stress, involves the air-sea temperature "
         "difference, sea surface roughness and friction velocity. In the SPM all these factors "
         "are accounted for by using Ua");
  output(EditHm0, "EditHm0", "Hm0 [m]", "Hm0 wave height in meters");
  output(EditTp, "EditTp", "Tp [s]", "Peak wave period in seconds");
  auto* top = new QHBoxLayout(this);
  top->setContentsMargins(4, 4, 4, 4);
  auto* left = new QVBoxLayout;
  left->addWidget(input);
  left->addStretch();
  top->addLayout(left);
  top->addWidget(GroupBoxOutput, 0, Qt::AlignTop);
  // Reserves the space of the hidden results so the window layout does not jump when they appear.
  QSizePolicy keep = GroupBoxOutput->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  GroupBoxOutput->setSizePolicy(keep);
  GroupBoxOutput->hide();

  // Made once and kept, so its entries survive between openings and State can read them even if
  // the dialog was never opened.
  FormDurationConvertU = new TFormDurationConvertU(this);

  for (QLineEdit* e : {EElevation, EWindVelocity, EDuration, EditRL, EditRT, EFetch, EWaterDepth})
    connect(e, &QLineEdit::textChanged, this, [this] { EditChange(); });
  connect(ComboBoxHindcastMethod, &QComboBox::currentIndexChanged, this,
          [this] { ComboBoxHindcastMethodChange(); });
  // idClicked is sent for user clicks but not for setChecked, so SetWaveType does not run this
  // handler; code that uses it must update the depth row itself, as Apply does.
  connect(WaveTypeButtons, &QButtonGroup::idClicked, this, [this] { RadioGroupWaveTypeClick(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(ButtonStartCalc, &QPushButton::clicked, this, [this] { ButtonStartCalcClick(); });
  connect(MainMenuStartCalculation, &QAction::triggered, this, [this] { ButtonStartCalcClick(); });
  // The method's starting index was set before the connection was made, so the handler is called
  // once by hand to bring the wave type group and the depth row into line with it.
  ComboBoxHindcastMethodChange();
}

// The edits are disconnected first, while the window's own members still exist, and the parentless
// dialog is deleted by hand.
TFormSPMHindcast::~TFormSPMHindcast() {
  DisconnectEdits();
  delete FormDurationConvertU;
}

// checkedId() is -1 when no button is checked; that is read as 0, "Not Deep Water".
int TFormSPMHindcast::WaveType() const { return std::max(0, WaveTypeButtons->checkedId()); }

// An index without a button gives null and leaves the present choice as it is.
void TFormSPMHindcast::SetWaveType(int Index) {
  if (auto* b = WaveTypeButtons->button(Index)) b->setChecked(true);
}

// Index 1, the modified method, always uses the depth, so it hides the wave type choice and
// enables the depth row. Index 0 shows the choice and enables the depth only for wave type 0.
// ButtonStartCalcClick applies the same rule when it sets UsesDepth, so keep the two in step.
void TFormSPMHindcast::ComboBoxHindcastMethodChange() {
  if (ComboBoxHindcastMethod->currentIndex() == 1) {
    RadioGroupWaveType->hide();
    SetRowEnabled(EWaterDepth, true);
  } else {
    RadioGroupWaveType->show();
    SetRowEnabled(EWaterDepth, WaveType() == 0);
    GrowToShowInputs();
  }
}

// The choice can be clicked only while its group is shown, that is with the SPM 1984 method, so
// the method needs no test here.
void TFormSPMHindcast::RadioGroupWaveTypeClick() { SetRowEnabled(EWaterDepth, WaveType() == 0); }

void TFormSPMHindcast::Button1Click() {
  if (ExecDialog) ExecDialog(FormDurationConvertU);
}

// Each stage can end the run: focus, required inputs, the physical checks and a finite result. The
// last two also hide the output group, so results of an earlier run do not stay beside refused
// inputs.
void TFormSPMHindcast::ButtonStartCalcClick() {
  if (!FocusStartControl()) return;
  // The depth edit is disabled where the method does not use it, so the check passes it by.
  if (!RequireInputs({EElevation, EWindVelocity, EDuration, EditRL, EditRT, EFetch, EWaterDepth}))
    return;
  RunGuarded([this] {
    const bool hurdleStive = ComboBoxHindcastMethod->currentIndex() == 1;
    THindcastInputs in;
    in.z = TypedStrToFloat(S(EElevation->text()));
    in.Uz = TypedStrToFloat(S(EWindVelocity->text()));
    in.RL = TypedStrToFloat(S(EditRL->text()));
    in.RT = TypedStrToFloat(S(EditRT->text()));
    in.tHours = TypedStrToFloat(S(EDuration->text()));
    in.FetchKm = TypedStrToFloat(S(EFetch->text()));
    in.UsesDepth = hurdleStive || WaveType() == 0;
    // For deep water the depth text is not parsed at all, so whatever the disabled edit holds
    // cannot stop the calculation.
    in.h = in.UsesDepth ? TypedStrToFloat(S(EWaterDepth->text())) : 0.0;
    if (const TInputRefusal refusal = CheckHindcastInputs(in); refusal.Refused()) {
      // The refusal's field number indexes this array, so its order must match the numbering used
      // by CheckHindcastInputs. Note that duration comes before RL and RT here, unlike in the
      // assignments above.
      QLineEdit* const fields[7] = {EElevation, EWindVelocity, EDuration,  EditRL,
                                    EditRT,     EFetch,        EWaterDepth};
      GroupBoxOutput->hide();
      fields[refusal.Field]->setFocus();
      Tell(refusal.Text, TPromptKind::Warning);
      return;
    }
    // Converts to m/s, seconds and metres, applying both wind factors: 10 m/s with RL 1 and RT 1.1
    // gives U = 11 m/s, 6 hours become 21600 s and 50 km become 50000 m.
    const double z = in.z, U = in.Uz * in.RL * in.RT, t = in.tHours * 3600.0;
    const double F = in.FetchKm * 1000.0, h = in.h;
    // The modified method takes precedence whatever the hidden wave type says. The deep water
    // function is the only one that gets no depth.
    const THindcastResult r = hurdleStive       ? HurdleStiveHindcast(U, z, t, F, h)
                              : WaveType() == 0 ? SPMHindcastShallowWater(U, z, t, F, h)
                                                : SPMHindcastDeepWater(U, z, t, F);
    if (!HindcastResultFinite(r)) {
      GroupBoxOutput->hide();
      Tell("The hindcast has no finite result for these inputs", TPromptKind::Warning);
      return;
    }
    // Results come back in SI units, so time and fetch are turned back into the units of their
    // labels: a tmin of 7200 s shows as 2 hours.
    const auto g3 = [](double v) { return Q(FloatToStrGeneral(v, 3)); };
    EditFetchOrDurationLimited->setText(Q(r.LimitText));
    EditMinDuration->setText(g3(r.tmin / 3600.0));
    EditEffectiveFetch->setText(g3(r.Feff / 1000.0));
    EditWindStressFactor->setText(g3(r.Ua));
    EditHm0->setText(g3(r.Hm0));
    EditTp->setText(g3(r.Tp));
    GroupBoxOutput->show();
  });
}

// Inputs are kept as text, not numbers, so empty or half-typed entries can be restored as they
// stood.
TSPMHindcastState TFormSPMHindcast::State() const {
  TSPMHindcastState s;
  s.Method = ComboBoxHindcastMethod->currentIndex();
  s.WaveType = WaveType();
  s.Elevation = S(EElevation->text());
  s.WindVelocity = S(EWindVelocity->text());
  s.Duration = S(EDuration->text());
  s.RL = S(EditRL->text());
  s.RT = S(EditRT->text());
  s.Fetch = S(EFetch->text());
  s.WaterDepth = S(EWaterDepth->text());
  const TFormDurationConvertU* d = FormDurationConvertU;
  s.GivenT = S(d->EditGivenT->text());
  s.GivenU = S(d->EditGivenU->text());
  s.WantedT = S(d->EditWantedT->text());
  s.CalculatedU = S(d->EditCalculatedU->text());
  s.DialogOutputShown = d->OutputShown();
  // isHidden() tells whether the group itself was hidden. isVisible() would also be false whenever
  // the window around it is not on screen, and a shown result would be recorded as missing.
  s.OutputShown = !GroupBoxOutput->isHidden();
  // This order starts with the wind stress factor and differs from the order on screen; the array
  // in Apply must list the edits in the same order.
  s.Outputs = {S(EditWindStressFactor->text()),
               S(EditFetchOrDurationLimited->text()),
               S(EditMinDuration->text()),
               S(EditEffectiveFetch->text()),
               S(EditHm0->text()),
               S(EditTp->text())};
  return s;
}

// Restores the method and wave type first, then the texts, then the visibility; each step would
// otherwise be disturbed by handlers of the one before.
void TFormSPMHindcast::Apply(const TSPMHindcastState& St) {
  {
    // Blocked so the change handler does not run while the old wave type is still set. It is
    // called directly below, once both values are in place.
    const QSignalBlocker block(ComboBoxHindcastMethod);
    ComboBoxHindcastMethod->setCurrentIndex(St.Method);
  }
  SetWaveType(St.WaveType);
  ComboBoxHindcastMethodChange();
  EElevation->setText(Q(St.Elevation));
  EWindVelocity->setText(Q(St.WindVelocity));
  EDuration->setText(Q(St.Duration));
  EditRL->setText(Q(St.RL));
  EditRT->setText(Q(St.RT));
  EFetch->setText(Q(St.Fetch));
  EWaterDepth->setText(Q(St.WaterDepth));
  TFormDurationConvertU* d = FormDurationConvertU;
  d->EditGivenT->setText(Q(St.GivenT));
  d->EditGivenU->setText(Q(St.GivenU));
  d->EditWantedT->setText(Q(St.WantedT));
  d->EditCalculatedU->setText(Q(St.CalculatedU));
  // Must follow the setText calls above: each one that changes a text runs the dialog's
  // EditChange, which hides this group.
  d->GroupBoxOutput->setVisible(St.DialogOutputShown);
  GroupBoxOutput->setVisible(St.OutputShown);
  // With the output hidden the stored result texts are not copied, and the edits keep what they
  // had.
  if (!St.OutputShown) return;
  QLineEdit* outs[6] = {EditWindStressFactor,
                        EditFetchOrDurationLimited,
                        EditMinDuration,
                        EditEffectiveFetch,
                        EditHm0,
                        EditTp};
  for (int i = 0; i < 6; ++i) outs[i]->setText(Q(St.Outputs[static_cast<std::size_t>(i)]));
}

// The binary and the text writer both take their data from State(), so a new field has to be added
// there and in Apply as well as in both payload formats.
void TFormSPMHindcast::WriteProjectBinary(TMyFileStream& s) { WriteSPMHindcastPayload(s, State()); }
void TFormSPMHindcast::WriteProjectText(TTextFile& F) { TextWriteSPMHindcastPayload(F, State()); }
// The payload is read completely into a fresh state before Apply touches a control, so an
// exception during reading would leave the window as it was.
void TFormSPMHindcast::ReadProjectBinary(TMyFileStream& s, double Version) {
  TSPMHindcastState st;
  ReadSPMHindcastPayload(s, st, Version);
  Apply(st);
}
void TFormSPMHindcast::ReadProjectText(TTextFile& F, double Version) {
  TSPMHindcastState st;
  TextReadSPMHindcastPayload(F, st, Version);
  Apply(st);
}
