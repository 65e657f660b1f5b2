/*
 * Builds three calculator windows: surf similarity, shoaling from a point A to a point B, and wave
 * height distributions. In each, the start button and the menu item run one handler that checks
 * the edits, reads them as numbers, hands them to a calculation function and shows either the
 * result or a refusal with the focus on the field at fault. Saving collects the controls into a
 * state object by State, and loading reads such an object and puts it back through Apply, so the
 * binary and text formats share both paths. The distribution window also accumulates results: its
 * chart graphs, ArrayHm and ArrayWaveHeight run in parallel by index, while table rows are tied to
 * graphs by the number in their first column. Code that adds or removes a distribution has to keep
 * all four in step.
 */
#include "tools/forms/form_wave_transformation.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "types/errors.h"
#include "types/number_text.h"
#include "ui/forms/column_units.h"
#include "ui/forms/qt_text.h"
#include "ui/forms/sort_list_view.h"

namespace {
// Besides returning the button, this stores it as the window's StartControl, so it must be called
// with the window that will own the button. The button has no parent yet; it gets one when its row
// is added to a layout.
QPushButton* StartButton(TCalculatorWindow* w, const char* Caption, const char* Hint) {
  auto* b = new QPushButton(Caption);
  b->setObjectName("ButtonStartCalc");
  if (Hint) b->setToolTip(Hint);
  w->StartControl = b;
  return b;
}

// Setting the checked state here, before a caller makes its connections, means the initial choice
// runs no handler.
QRadioButton* Radio(const char* Name, const char* Caption, const char* Hint, bool Checked) {
  auto* r = new QRadioButton(Caption);
  r->setObjectName(Name);
  r->setToolTip(Hint);
  r->setChecked(Checked);
  return r;
}

// Result fields are read-only edits rather than labels, so their text can still be selected and
// copied. State reads them back as plain text.
QLineEdit* ReadOnly(const char* Name, const char* Hint = nullptr) {
  auto* e = new QLineEdit;
  e->setObjectName(Name);
  e->setReadOnly(true);
  e->setMaximumWidth(120);
  if (Hint) e->setToolTip(Hint);
  return e;
}

// The output group keeps its place while hidden, so the window opens at the size its results
// need and does not jump when they appear.
void KeepPlace(QWidget* w) {
  // sizePolicy returns a copy, so the changed policy has to be set on the widget again to take
  // effect.
  QSizePolicy p = w->sizePolicy();
  p.setRetainSizeWhenHidden(true);
  w->setSizePolicy(p);
}

// Input on the left (top aligned), output beside it.
void PlaceSideBySide(QWidget* Window, QWidget* Input, QWidget* Output, int OutputStretch) {
  // The stretch below the input takes up the spare height, which holds the input group at the top
  // when the output is taller.
  auto* top = new QHBoxLayout(Window);
  top->setContentsMargins(4, 4, 4, 4);
  auto* left = new QVBoxLayout;
  left->addWidget(Input);
  left->addStretch();
  top->addLayout(left);
  top->addWidget(Output, OutputStretch, Qt::AlignTop);
}

// The handlers call this after RequireInputs has passed the edits, and inside RunGuarded.
double Num(const QLineEdit* e) { return TypedStrToFloat(S(e->text())); }

// Zero itself is outside these bounds. A field that may be zero needs a copy with MinInclusive
// switched on, as the distribution window does for its slope.
const TEditBounds kPositive = TEditBounds::GreaterThan(0);

// The hourglass while a distribution is computed and drawn, back to the default on every path.
struct TBusyCursor {
  // Qt keeps override cursors on a stack, so these objects may nest. Adding a distribution holds
  // one while the redraw in ComboBoxBottomAxisChange pushes a second; each destructor pops one
  // entry, and the default cursor returns with the outermost.
  TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// ==== Surf Similarity ===========================================================================

TFormSurfSimilarity::TFormSurfSimilarity(QWidget* parent)
    : TCalculatorWindow(kSurfSimilarityType, 6100, parent) {
  setObjectName("FormSurfSimilarity");
  QGroupBox* input = AddInputGroup("GroupBoxInput", "Input");
  auto* waveType = new QGroupBox("Wave Type");
  waveType->setObjectName("GroupBoxWaveType");
  waveType->setToolTip("Choose wave type");
  auto* wl = new QVBoxLayout(waveType);
  RadioButtonNotDeep =
      Radio("RadioButtonNotDeep", "Not Deep Water", "Click to choose not deep water waves", true);
  RadioButtonDeep =
      Radio("RadioButtonDeep", "Deep Water", "Click to choose deep water waves", false);
  wl->addWidget(RadioButtonNotDeep);
  wl->addWidget(RadioButtonDeep);
  RowsOf(input)->addWidget(waveType, 0, 0, 1, 3);
  EditWaveHeight = AddEditRow(input, "EditWaveHeight", "Wave height H [m]", "", "", kPositive);
  EditWaveHeight->setToolTip("Wave height in meters");
  EditWavePeriod = AddEditRow(input, "EditWavePeriod", "Wave Period T [s]", "", "", kPositive);
  EditWavePeriod->setToolTip("Wave period in seconds");
  EditWaterDepth = AddEditRow(input, "EditWaterDepth", "Water Depth h [m]", "", "", kPositive);
  EditWaterDepth->setToolTip("Water depth in meters");
  RowLabel(EditWaterDepth)->setObjectName("LabelWaterDepth");
  EditSlope = AddEditRow(input, "EditSlope", "Slope - cot(\u03b2)", "", "", kPositive);
  EditSlope->setToolTip("Slope in cot(\u03b2)");
  ButtonStartCalc = StartButton(this, "Start Calculation", nullptr);
  AddWidgetRow(input, "", ButtonStartCalc);

  GroupBoxOutput = AddInputGroup("GroupBoxOutput", "Output");
  EditSurfSimilarity = ReadOnly(
      "EditSurfSimilarity",
      "Surf similarity parameter.\nThe plunging breaker occur for small values of the surf "
      "similarity parameter (xi < 2). Plunging breakers generally produce large acceleration due "
      "to abrupt wave form change when the crest impinges onto the wave through.\nThe collapsing "
      "breaker occur for 2<xi<3. Collapsing breaker is identified as the situation when "
      "simultaneous high velocities and accelerations occur. In the collapsing breaker being the "
      "transition between  plunging and surging breakers similarities to the flow under the two "
      "extremes are present. \nSurging breakers occurs for large values of the surf similarity "
      "parameter (xi > 4). Surging breakers generally feature large uprush accompanied by minor "
      "velocities during the up- and downrush and somewhat weaker accelerations under the front "
      "of the advancing wave crest than for collapsing breakers. The amount of inflow and outflow "
      "through the surface of the structure slope is strong under the surging breaker.");
  AddWidgetRow(GroupBoxOutput, "Surf similarity ", EditSurfSimilarity);
  PlaceSideBySide(this, input, GroupBoxOutput, 0);
  KeepPlace(GroupBoxOutput);
  GroupBoxOutput->hide();

  for (QLineEdit* e : {EditWaveHeight, EditWavePeriod, EditWaterDepth, EditSlope})
    connect(e, &QLineEdit::textChanged, this, [this] { EditChange(); });
  // The clicked signal comes from the user's action and not from setChecked. Apply can therefore
  // set the radio buttons without running these handlers, but has to set the state of the depth
  // row itself.
  connect(RadioButtonNotDeep, &QRadioButton::clicked, this, [this] { RadioButtonNotDeepClick(); });
  connect(RadioButtonDeep, &QRadioButton::clicked, this, [this] { RadioButtonDeepClick(); });
  connect(ButtonStartCalc, &QPushButton::clicked, this, [this] { ButtonStartCalcClick(); });
  connect(MainMenuStartCalculation, &QAction::triggered, this, [this] { ButtonStartCalcClick(); });
}

// The edits are child widgets and are deleted later, by the QWidget base destructor, when this
// class's part of the object is already gone. Their connections call into this class, so they are
// cut here while it is still whole.
TFormSurfSimilarity::~TFormSurfSimilarity() { DisconnectEdits(); }

// A radio button sends no textChanged, so the handler calls EditChange itself to treat a new wave
// type like an edited number.
void TFormSurfSimilarity::RadioButtonNotDeepClick() {
  SetRowEnabled(EditWaterDepth, true);
  EditChange();
}

void TFormSurfSimilarity::RadioButtonDeepClick() {
  SetRowEnabled(EditWaterDepth, false);
  EditChange();
}

// Works in three stages: the input checks, then the refusal from CheckSurfSimilarity, then the
// computed value. A return inside the lambda ends only the calculation, and every such return
// before the result is set hides the output first, so no earlier number stays on screen beside a
// message.
void TFormSurfSimilarity::ButtonStartCalcClick() {
  if (!FocusStartControl()) return;
  // The depth edit is disabled in deep water, so the check passes it by.
  if (!RequireInputs({EditWaveHeight, EditWavePeriod, EditWaterDepth, EditSlope})) return;
  RunGuarded([this] {
    const bool deep = RadioButtonDeep->isChecked();
    const double H = Num(EditWaveHeight), T = Num(EditWavePeriod);
    // In deep water the depth text is not parsed at all, so whatever is left in the disabled edit,
    // even nothing, has no effect. The zero is a filler that travels together with the deep flag.
    const double h = deep ? 0.0 : Num(EditWaterDepth), cot = Num(EditSlope);
    const TInputRefusal refusal = CheckSurfSimilarity(H, T, deep, h, cot);
    if (refusal.Refused()) {
      // The order must match the numbering of refusal.Field: 0 puts the focus on the wave height,
      // 2 on the water depth and 3 on the slope.
      QLineEdit* const fields[4] = {EditWaveHeight, EditWavePeriod, EditWaterDepth, EditSlope};
      GroupBoxOutput->hide();
      fields[refusal.Field]->setFocus();
      Tell(refusal.Text, TPromptKind::Warning);
      return;
    }
    const double xi = SurfSimilarity(H, T, deep, h, cot);
    // isfinite turns away NaN and infinity, and the second test turns away zero and negative
    // values, so only a positive finite number is formatted as a result.
    if (!std::isfinite(xi) || !(xi > 0)) {
      GroupBoxOutput->hide();
      Tell("No surf similarity parameter for these inputs", TPromptKind::Warning);
      return;
    }
    EditSurfSimilarity->setText(Q(SurfSimilarityText(xi)));
    GroupBoxOutput->show();
    // The warning comes after the result is shown, because it accompanies a valid number and does
    // not replace it.
    const std::string warning = SurfSimilarityWarning(H, T, deep, h);
    if (!warning.empty()) Tell(warning, TPromptKind::Warning);
  });
}

// The edits are stored as typed text and not as numbers, so empty or half-finished input survives
// saving and loading unchanged.
TSurfSimilarityState TFormSurfSimilarity::State() const {
  TSurfSimilarityState s;
  s.NotDeepWater = RadioButtonNotDeep->isChecked();
  s.WaveHeight = S(EditWaveHeight->text());
  s.WavePeriod = S(EditWavePeriod->text());
  s.WaterDepth = S(EditWaterDepth->text());
  s.Slope = S(EditSlope->text());
  // isHidden reports the group's own flag. isVisible would also be false while the window itself
  // is not on screen, and a project saved then would lose its output.
  s.OutputShown = !GroupBoxOutput->isHidden();
  s.Result = S(EditSurfSimilarity->text());
  return s;
}

// The edits are filled before the output's visibility is set. Each setText that changes a text
// fires textChanged and so EditChange; restoring the visibility afterwards makes the stored value
// the one that stands.
void TFormSurfSimilarity::Apply(const TSurfSimilarityState& St) {
  RadioButtonNotDeep->setChecked(St.NotDeepWater);
  RadioButtonDeep->setChecked(!St.NotDeepWater);
  SetRowEnabled(EditWaterDepth, St.NotDeepWater);
  EditWaveHeight->setText(Q(St.WaveHeight));
  EditWavePeriod->setText(Q(St.WavePeriod));
  EditWaterDepth->setText(Q(St.WaterDepth));
  EditSlope->setText(Q(St.Slope));
  GroupBoxOutput->setVisible(St.OutputShown);
  // With the output hidden, the stored result is not put into the edit.
  if (St.OutputShown) EditSurfSimilarity->setText(Q(St.Result));
}

void TFormSurfSimilarity::WriteProjectBinary(TMyFileStream& s) {
  WriteSurfSimilarityPayload(s, State());
}
void TFormSurfSimilarity::WriteProjectText(TTextFile& F) {
  TextWriteSurfSimilarityPayload(F, State());
}
// The payload is read into a local state and applied only once the read has returned. If the read
// throws, Apply is not reached and the controls keep what they had. The other readers in these
// windows follow the same pattern.
void TFormSurfSimilarity::ReadProjectBinary(TMyFileStream& s, double Version) {
  TSurfSimilarityState st;
  ReadSurfSimilarityPayload(s, st, Version);
  Apply(st);
}
void TFormSurfSimilarity::ReadProjectText(TTextFile& F, double Version) {
  TSurfSimilarityState st;
  TextReadSurfSimilarityPayload(F, st, Version);
  Apply(st);
}

// ==== Shoaling ==================================================================================

TFormShoaling::TFormShoaling(QWidget* parent) : TCalculatorWindow(kShoalingType, 6200, parent) {
  setObjectName("FormShoaling");
  QGroupBox* input = AddInputGroup("GroupBoxInput", "Input");
  QGroupBox* pointA = AddInputGroup("GroupBoxPointA", "Measurement Location - Point A ");
  auto* waveType = new QGroupBox("Wave Type");
  waveType->setObjectName("GroupBoxWaveType");
  waveType->setToolTip("Choose wave type");
  auto* wl = new QHBoxLayout(waveType);
  // Each pair on a panel of its own, so each pair is exclusive on its own.
  const auto panel = [&](QRadioButton* a, QRadioButton* b) {
    // Qt makes radio buttons exclusive among those with the same parent. With all four directly in
    // the group box, choosing deep water would clear the choice between linear and nonlinear
    // shoaling.
    auto* p = new QWidget;
    auto* l = new QVBoxLayout(p);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(a);
    l->addWidget(b);
    wl->addWidget(p);
  };
  RadioButtonNonlinear = Radio("RadioButtonNonlinear", "Nonlinear shoaling",
                               "Click to choose nonlinear wave shoaling", false);
  RadioButtonLinear =
      Radio("RadioButtonLinear", "Linear shoaling", "Click to choose linear wave shoaling", true);
  RadioButtonDeep =
      Radio("RadioButtonDeep", "Deep Water", "Click to choose deep water waves", false);
  RadioButtonNotDeep =
      Radio("RadioButtonNotDeep", "Not Deep Water", "Click to choose not deep water waves", true);
  panel(RadioButtonNonlinear, RadioButtonLinear);
  panel(RadioButtonDeep, RadioButtonNotDeep);
  RowsOf(pointA)->addWidget(waveType, 0, 0, 1, 3);
  EWaveHeight1 = AddEditRow(pointA, "EWaveHeight1", "Wave Height  H  [m]", "", "", kPositive);
  EWaveHeight1->setToolTip("Wave height at point A");
  EWavePeriod1 = AddEditRow(pointA, "EWavePeriod1", "Wave period  T  [s]", "", "", kPositive);
  EWavePeriod1->setToolTip("Wave period at point A");
  EWaterDepth1 = AddEditRow(pointA, "EWaterDepth1", "Water depth  h  [m]", "", "", kPositive);
  EWaterDepth1->setToolTip("Water depth at point A");
  RowLabel(EWaterDepth1)->setObjectName("LabelWaterDepth1");
  TEditBounds direction = TEditBounds::Between(-90, 90);
  // Both ends are open: 89.9 is accepted, while 90 and -90 are not.
  direction.MinInclusive = direction.MaxInclusive = false;
  EWaveAngle1 = AddEditRow(pointA, "EWaveAngle1", "Wave direction [deg]", "", "", direction);
  EWaveAngle1->setToolTip("Wave direction at point A");
  QGroupBox* pointB = AddInputGroup("GroupBoxPointB", "Project Location - Point B ");
  EWaterDepth2 = AddEditRow(pointB, "EWaterDepth2", "Water depth  h  [m]", "", "", kPositive);
  EWaterDepth2->setToolTip("Water depth at point B");
  RowLabel(EWaterDepth2)->setObjectName("LabelWaterDepth2");
  RowsOf(input)->addWidget(pointA, 0, 0, 1, 3);
  RowsOf(input)->addWidget(pointB, 1, 0, 1, 3);
  ButtonStartCalc = StartButton(this, "Start Calculation", "Click to start calculation");
  AddWidgetRow(input, "", ButtonStartCalc);

  GroupBoxOutput = new QGroupBox("Output");
  GroupBoxOutput->setObjectName("GroupBoxOutput");
  auto* grid = new QGridLayout(GroupBoxOutput);
  grid->addWidget(new QLabel("Point A"), 0, 1, Qt::AlignCenter);
  grid->addWidget(new QLabel("Point B"), 0, 2, Qt::AlignCenter);
  EditShoalingCoef = ReadOnly("EditShoalingCoef",
                              "Shoaling and refraction coefficient (wave height at point B divided "
                              "by waveheight at point A)");
  EditWaveHeight1 = ReadOnly("EditWaveHeight1");
  EditWaveHeight2 = ReadOnly("EditWaveHeight2");
  EditWaveLength1 = ReadOnly("EditWaveLength1");
  EditWaveLength2 = ReadOnly("EditWaveLength2");
  EditSteepness1 = ReadOnly("EditSteepness1");
  EditSteepness2 = ReadOnly("EditSteepness2");
  EditWaveAngle1 = ReadOnly("EditWaveAngle1");
  EditWaveAngle2 = ReadOnly("EditWaveAngle2");
  // rowCount is read before anything is added, so it gives the next free row. The two headings
  // occupy row 0, which puts the first call in row 1. A null second edit leaves the point B column
  // empty, as for the coefficient, which belongs to both points together.
  const auto row = [&](const char* label, QLineEdit* a, QLineEdit* b) {
    const int r = grid->rowCount();
    grid->addWidget(new QLabel(label), r, 0);
    grid->addWidget(a, r, 1);
    if (b) grid->addWidget(b, r, 2);
  };
  row("Shoaling and Refraction Coef.", EditShoalingCoef, nullptr);
  row("Wave height [m]", EditWaveHeight1, EditWaveHeight2);
  row("Wavelength [m]", EditWaveLength1, EditWaveLength2);
  row("Wave steepness", EditSteepness1, EditSteepness2);
  row("Wave direction (deg)", EditWaveAngle1, EditWaveAngle2);
  LWaveBreaking = new QLabel("Will wave break");
  LWaveBreaking->setObjectName("LWaveBreaking");
  LWaveBreaking->setWordWrap(true);
  // The note spans all three columns and wraps, so a long text grows downward instead of widening
  // the columns.
  grid->addWidget(LWaveBreaking, grid->rowCount(), 0, 1, 3);
  PlaceSideBySide(this, input, GroupBoxOutput, 0);
  KeepPlace(GroupBoxOutput);
  GroupBoxOutput->hide();

  for (QLineEdit* e : {EWaveHeight1, EWavePeriod1, EWaterDepth1, EWaveAngle1, EWaterDepth2})
    connect(e, &QLineEdit::textChanged, this, [this] { EditChange(); });
  connect(RadioButtonDeep, &QRadioButton::clicked, this, [this] { RadioButtonDeepClick(); });
  connect(RadioButtonNotDeep, &QRadioButton::clicked, this, [this] { RadioButtonNotDeepClick(); });
  connect(ButtonStartCalc, &QPushButton::clicked, this, [this] { ButtonStartCalcClick(); });
  connect(MainMenuStartCalculation, &QAction::triggered, this, [this] { ButtonStartCalcClick(); });
}

TFormShoaling::~TFormShoaling() { DisconnectEdits(); }

// Fixes the order in which the nine result fields are filled, saved and restored. The
// calculation's Texts and the state's Outputs are matched to it purely by position, so moving an
// entry here would put values into the wrong fields, also when an existing project is loaded.
std::array<QLineEdit*, 9> TFormShoaling::Outputs() const {
  return {EditShoalingCoef, EditWaveHeight1, EditWaveHeight2, EditWaveLength1, EditWaveLength2,
          EditSteepness1,   EditSteepness2,  EditWaveAngle1,  EditWaveAngle2};
}

void TFormShoaling::RadioButtonDeepClick() { SetRowEnabled(EWaterDepth1, false); }
void TFormShoaling::RadioButtonNotDeepClick() { SetRowEnabled(EWaterDepth1, true); }

// Collects the inputs into one structure, and ComputeShoaling answers in one of three ways: a
// refusal naming a field, a failure to converge, or ready-made texts. The texts are copied to the
// edits unformatted, so the number format is settled in the calculation and not here.
void TFormShoaling::ButtonStartCalcClick() {
  if (!FocusStartControl()) return;
  if (!RequireInputs({EWaveHeight1, EWavePeriod1, EWaveAngle1, EWaterDepth1, EWaterDepth2})) return;
  RunGuarded([this] {
    TShoalingInputs in;
    in.Nonlinear = RadioButtonNonlinear->isChecked();
    in.DeepWater = RadioButtonDeep->isChecked();
    in.H1 = Num(EWaveHeight1);
    in.T = Num(EWavePeriod1);
    // As the depth at point A has no bearing on a deep water input, its text is skipped and zero
    // is passed with the flag. The depth at point B is read in either case.
    in.h1 = in.DeepWater ? 0.0 : Num(EWaterDepth1);
    in.AngleDeg = Num(EWaveAngle1);
    in.h2 = Num(EWaterDepth2);
    in.H1Text = S(EWaveHeight1->text());
    const TShoalingOutputs r = ComputeShoaling(in);
    if (r.Refusal.Refused()) {
      // This order is that of Refusal.Field and differs from the order on screen: the direction is
      // 2, the depth at A is 3 and the depth at B is 4.
      QLineEdit* const fields[5] = {EWaveHeight1, EWavePeriod1, EWaveAngle1, EWaterDepth1,
                                    EWaterDepth2};
      GroupBoxOutput->hide();
      // The clamp keeps the index inside the array: a field number of -1 would focus the wave
      // height, and 7 the depth at point B.
      fields[std::clamp(r.Refusal.Field, 0, 4)]->setFocus();
      Tell(r.Refusal.Text, TPromptKind::Warning);
      return;
    }
    // Tested before the output loop, so that no text from a run without convergence reaches the
    // result fields.
    if (r.Failed) {
      Tell("Stream function did not converge", TPromptKind::Information);
      return;
    }
    const auto outs = Outputs();
    for (std::size_t i = 0; i < outs.size(); ++i) outs[i]->setText(Q(r.Texts[i]));
    LWaveBreaking->setText(Q(r.BreakingNote));
    GroupBoxOutput->show();
  });
}

TShoalingState TFormShoaling::State() const {
  TShoalingState s;
  s.NotDeepWater = RadioButtonNotDeep->isChecked();
  s.Nonlinear = RadioButtonNonlinear->isChecked();
  s.WaveHeight1 = S(EWaveHeight1->text());
  s.WavePeriod1 = S(EWavePeriod1->text());
  s.WaterDepth1 = S(EWaterDepth1->text());
  s.WaveAngle1 = S(EWaveAngle1->text());
  s.WaterDepth2 = S(EWaterDepth2->text());
  s.OutputShown = !GroupBoxOutput->isHidden();
  const auto outs = Outputs();
  // The result texts are collected whether or not the output is shown; OutputShown tells Apply
  // whether to use them.
  for (std::size_t i = 0; i < outs.size(); ++i) s.Outputs[i] = S(outs[i]->text());
  s.BreakingCaption = S(LWaveBreaking->text());
  s.BreakingVisible = !LWaveBreaking->isHidden();
  return s;
}

// As in the surf similarity window, the edits come first and the output's visibility after them.
// The checked state is set on both buttons of each pair, and the depth row is switched by hand
// because setChecked does not emit clicked.
void TFormShoaling::Apply(const TShoalingState& St) {
  RadioButtonNotDeep->setChecked(St.NotDeepWater);
  RadioButtonDeep->setChecked(!St.NotDeepWater);
  SetRowEnabled(EWaterDepth1, St.NotDeepWater);
  RadioButtonNonlinear->setChecked(St.Nonlinear);
  RadioButtonLinear->setChecked(!St.Nonlinear);
  EWaveHeight1->setText(Q(St.WaveHeight1));
  EWavePeriod1->setText(Q(St.WavePeriod1));
  EWaterDepth1->setText(Q(St.WaterDepth1));
  EWaveAngle1->setText(Q(St.WaveAngle1));
  EWaterDepth2->setText(Q(St.WaterDepth2));
  GroupBoxOutput->setVisible(St.OutputShown);
  // Nothing below matters for a hidden output, so the stored result texts and the breaking note
  // are left unapplied.
  if (!St.OutputShown) return;
  const auto outs = Outputs();
  for (std::size_t i = 0; i < outs.size(); ++i) outs[i]->setText(Q(St.Outputs[i]));
  LWaveBreaking->setText(Q(St.BreakingCaption));
  LWaveBreaking->setVisible(St.BreakingVisible);
}

void TFormShoaling::WriteProjectBinary(TMyFileStream& s) { WriteShoalingPayload(s, State()); }
void TFormShoaling::WriteProjectText(TTextFile& F) { TextWriteShoalingPayload(F, State()); }
void TFormShoaling::ReadProjectBinary(TMyFileStream& s, double Version) {
  TShoalingState st;
  ReadShoalingPayload(s, st, Version);
  Apply(st);
}
void TFormShoaling::ReadProjectText(TTextFile& F, double Version) {
  TShoalingState st;
  TextReadShoalingPayload(F, st, Version);
  Apply(st);
}

// ==== Wave Height Distribution ==================================================================

TFormWaveHeightDistribution::TFormWaveHeightDistribution(QWidget* parent)
    : TCalculatorWindow(kWaveHeightDistributionType, 6300, parent) {
  setObjectName("FormWaveHeightDistribution");
  ChooseSaveFile = [this](const TSaveFileRequest& r) { return ChooseSaveFileByDialog(this, r); };
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 4, 4, 2);
  auto* top = new QHBoxLayout;
  outer->addLayout(top, 1);

  QGroupBox* input = AddInputGroup("GroupBoxInput", "Input");
  // The position in this list serves as the model number. It is compared with kRayleigh and
  // kBattjesGroenendijk, passed to ComputeDistribution and used to index the progress weights and
  // status texts, so a new or moved model must be changed in all of these places.
  ComboBoxDistribution =
      AddComboRow(input, "ComboBoxDistribution",
                  "Model:", {std::begin(kDistributionModels), std::end(kDistributionModels)}, 0);
  EditHm = AddEditRow(input, "EditHm", "Hm [m]", "", "", kPositive);
  RowLabel(EditHm)->setObjectName("LabelHm");
  EditHm0 = AddEditRow(input, "EditHm0", "Hm0 [m]", "", "", kPositive);
  RowLabel(EditHm0)->setObjectName("LabelHm0");
  EditWaterDepth = AddEditRow(input, "EditWaterDepth", "Water Depth [m]", "", "", kPositive);
  RowLabel(EditWaterDepth)->setObjectName("LabelWaterDepth");
  TEditBounds nonNegative = kPositive;
  // Starts from the positive bounds and lets zero in as well, so here a slope of 0 is accepted and
  // -1 is not.
  nonNegative.MinInclusive = true;
  EditSlope = AddEditRow(input, "EditSlope", "cot(\u03b2)", "", "", nonNegative);
  RowLabel(EditSlope)->setObjectName("LabelSlope");
  ButtonStartCalc = StartButton(this, "Add Distribution", "Click to add distribution");
  AddWidgetRow(input, "", ButtonStartCalc);
  ButtonRemoveSelected = new QPushButton("Remove Selected");
  ButtonRemoveSelected->setObjectName("ButtonRemoveSelected");
  ButtonRemoveSelected->setToolTip("Click to remove selected distribution");
  ButtonRemoveAll = new QPushButton("Remove All");
  ButtonRemoveAll->setObjectName("ButtonRemoveAll");
  ButtonRemoveAll->setToolTip("Click to remove all distributions");
  ButtonRemoveSelected->setEnabled(false);
  ButtonRemoveAll->setEnabled(false);
  AddWidgetRow(input, "", ButtonRemoveSelected);
  AddWidgetRow(input, "", ButtonRemoveAll);

  GroupBoxOutput = new QGroupBox("Output");
  GroupBoxOutput->setObjectName("GroupBoxOutput");
  auto* ov = new QVBoxLayout(GroupBoxOutput);
  auto* split = new QSplitter(Qt::Vertical);
  auto* Panel1 = new QWidget;
  Panel1->setObjectName("Panel1");
  auto* pl = new QVBoxLayout(Panel1);
  pl->setContentsMargins(0, 0, 0, 0);
  ListViewOutput = new TSortListView;
  ListViewOutput->setObjectName("ListViewOutput");
  ListViewOutput->setMinimumSize(460, 110);
  ListViewOutput->Sorted = true;
  ListViewOutput->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListViewOutput->SetColumns({std::begin(kDistributionColumns), std::end(kDistributionColumns)});
  ShowColumnUnits(ListViewOutput, DistributionColumnUnit);
  AttachResultTablePopup(ListViewOutput);
  pl->addWidget(ListViewOutput);
  split->addWidget(Panel1);
  auto* chartPanel = new QWidget;
  auto* cl = new QVBoxLayout(chartPanel);
  cl->setContentsMargins(0, 0, 0, 0);
  auto* axisRow = new QHBoxLayout;
  axisRow->addWidget(new QLabel("Bottom Axis:"));
  ComboBoxBottomAxis = new QComboBox;
  ComboBoxBottomAxis->setObjectName("ComboBoxBottomAxis");
  for (const char* item : kDistributionBottomAxes) ComboBoxBottomAxis->addItem(item);
  axisRow->addWidget(ComboBoxBottomAxis);
  axisRow->addStretch();
  cl->addLayout(axisRow);
  ChartWaveHeightDistribution = new QCustomPlot;
  ChartWaveHeightDistribution->setObjectName("ChartWaveHeightDistribution");
  ChartWaveHeightDistribution->setMinimumSize(460, 300);
  // A new plot already has its axis rectangle in the first cell. Inserting a row moves that down
  // and frees row 0 for the title.
  ChartWaveHeightDistribution->plotLayout()->insertRow(0);
  ChartWaveHeightDistribution->plotLayout()->addElement(
      0, 0, new QCPTextElement(ChartWaveHeightDistribution, "Wave Height Distribution"));
  QCPAxis* left = ChartWaveHeightDistribution->yAxis;
  left->setLabel("Exceedance Prob. [%]");
  // A logarithmic axis cannot show zero, so the range starts at 0.1 percent instead.
  left->setScaleType(QCPAxis::stLogarithmic);
  left->setRange(0.1, 100);
  {
    // The fixed labels of the probability axis.
    auto ticker = QSharedPointer<QCPAxisTickerText>::create();
    for (double v : ProbabilityAxisLabels(100)) ticker->addTick(v, Q(FloatToStrGeneral(v)));
    // The text ticker puts marks only where they were added, and without sub-ticks nothing is
    // drawn between the chosen probabilities.
    ticker->setSubTickCount(0);
    left->setTicker(ticker);
  }
  ChartWaveHeightDistribution->xAxis->setLabel(kDistributionBottomTitles[0]);
  ChartWaveHeightDistribution->legend->setVisible(false);
  ChartWaveHeightDistribution->setInteraction(QCP::iSelectLegend, true);
  // A click on a legend item shows or hides its series.
  connect(ChartWaveHeightDistribution, &QCustomPlot::legendClick, this,
          [this](QCPLegend*, QCPAbstractLegendItem* item, QMouseEvent*) {
            // A click on the legend box beside the items arrives with a null item; the cast then
            // gives null and nothing happens.
            if (auto* pi = qobject_cast<QCPPlottableLegendItem*>(item)) {
              pi->plottable()->setVisible(!pi->plottable()->visible());
              // A hidden series keeps its legend entry, greyed, so a second click can bring it
              // back. Apply sets the same colours after loading.
              pi->setTextColor(pi->plottable()->visible() ? Qt::black : Qt::gray);
              ChartWaveHeightDistribution->replot();
            }
          });
  // The popup receives the address of ChooseSaveFile, so a function assigned to that member later
  // is the one used. The export items come from a callback instead of a fixed list, because series
  // are added and removed while the window is open; each call lists those present at that moment.
  // The items hold raw graph pointers and must not be kept beyond the removal of a graph.
  AttachWaveChartPopup(ChartWaveHeightDistribution, this, &ChooseSaveFile, [this] {
    TExportItems items;
    for (int i = 0; i < SeriesCount(); ++i) {
      QCPGraph* g = Series(i);
      items.emplace_back(S(g->name()), [this, g] {
        const std::string name = ChooseSaveFile(TableSaveRequest());
        // An empty name means that no file was chosen; neither the remembered folder nor a file is
        // touched.
        if (name.empty()) return;
        RememberTableFolder(name);
        std::vector<double> x, y;
        // The exported points are those of the plot, so x is in the quantity currently chosen for
        // the bottom axis. QCPGraph holds its data sorted by key, which makes x ascend in the
        // file.
        for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it) {
          x.push_back(it->key);
          y.push_back(it->value);
        }
        ExportSeriesPoints(x, y, name);
      });
    }
    return items;
  });
  cl->addWidget(ChartWaveHeightDistribution, 1);
  split->addWidget(chartPanel);
  // The chart, at index 1, takes the extra height when the window grows, and the table keeps its
  // own.
  split->setStretchFactor(1, 1);
  ov->addWidget(split);
  auto* leftColumn = new QVBoxLayout;
  leftColumn->addWidget(input);
  leftColumn->addStretch();
  top->addLayout(leftColumn);
  top->addWidget(GroupBoxOutput, 1);
  KeepPlace(GroupBoxOutput);
  GroupBoxOutput->hide();

  auto* status = new QHBoxLayout;
  LabelStatusBar1 = new QLabel(Q(IdleStatusText()));
  LabelStatusBar1->setObjectName("LabelStatusBar1");
  ProgressBarFile = new QProgressBar;
  ProgressBarFile->setObjectName("ProgressBarFile");
  LabelStatusBar3 = new QLabel("Total Progress");
  LabelStatusBar3->setObjectName("LabelStatusBar3");
  ProgressBarTotal = new QProgressBar;
  ProgressBarTotal->setObjectName("ProgressBarTotal");
  ProgressBarTotal->setRange(0, 100);
  status->addWidget(LabelStatusBar1, 1);
  status->addWidget(ProgressBarFile);
  status->addWidget(LabelStatusBar3);
  status->addWidget(ProgressBarTotal);
  for (QWidget* w : {static_cast<QWidget*>(ProgressBarFile), static_cast<QWidget*>(LabelStatusBar3),
                     static_cast<QWidget*>(ProgressBarTotal)})
    w->hide();
  outer->addLayout(status);

  MainMenuStartCalculation->setText("&Add Distribution");
  connect(ComboBoxDistribution, &QComboBox::currentIndexChanged, this,
          [this] { ComboBoxDistributionChange(); });
  connect(ComboBoxBottomAxis, &QComboBox::currentIndexChanged, this,
          [this] { ComboBoxBottomAxisChange(); });
  connect(ButtonStartCalc, &QPushButton::clicked, this, [this] { ButtonStartCalcClick(); });
  connect(MainMenuStartCalculation, &QAction::triggered, this, [this] { ButtonStartCalcClick(); });
  connect(ButtonRemoveSelected, &QPushButton::clicked, this,
          [this] { ButtonRemoveSelectedClick(); });
  connect(ButtonRemoveAll, &QPushButton::clicked, this, [this] { ButtonRemoveAllClick(); });
  // The model was selected before the signal was connected, so the matching rows are set up by
  // calling the handler once.
  ComboBoxDistributionChange();
}

TFormWaveHeightDistribution::~TFormWaveHeightDistribution() { DisconnectEdits(); }

// A series is a graph of the chart, so this count is also the number of distributions drawn, and
// an index valid here selects the same distribution in ArrayHm and ArrayWaveHeight.
int TFormWaveHeightDistribution::SeriesCount() const {
  return ChartWaveHeightDistribution->graphCount();
}
QCPGraph* TFormWaveHeightDistribution::Series(int Index) const {
  return ChartWaveHeightDistribution->graph(Index);
}

void TFormWaveHeightDistribution::SetLegendVisible(bool Visible) {
  ChartWaveHeightDistribution->legend->setVisible(Visible);
}

// Shows the inputs that the chosen model takes: Hm alone for Rayleigh, Hm and depth for
// Glukhovsky, and Hm0, depth and slope for Battjes & Groenendijk. ButtonStartCalcClick passes zero
// for a hidden edit, so these conditions also decide which values enter the calculation.
void TFormWaveHeightDistribution::ComboBoxDistributionChange() {
  const int m = ComboBoxDistribution->currentIndex();
  SetRowVisible(EditHm, m != kBattjesGroenendijk);
  SetRowVisible(EditHm0, m == kBattjesGroenendijk);
  SetRowVisible(EditWaterDepth, m != kRayleigh);
  SetRowVisible(EditSlope, m == kBattjesGroenendijk);
}

// Step and Graphics are fractions from 0 to 1. The calculation weighs 1, 3 or 8 by model and the
// drawing always 2. After the calculation with the third model, 100 * (8 * 1 + 2 * 0) / 10 gives
// 80 percent; with the first, 100 * 1 / 3 rounds to 33.
void TFormWaveHeightDistribution::ShowDistributionProgress(double Step, double Graphics,
                                                           const std::string& Text) {
  static const int weights[3] = {1, 3, 8};
  const int w = weights[std::clamp(ComboBoxDistribution->currentIndex(), 0, 2)];
  ProgressBarTotal->setValue(
      static_cast<int>(std::lround(100.0 * (w * Step + 2 * Graphics) / (w + 2))));
  ProgressBarFile->hide();
  ProgressBarTotal->show();
  LabelStatusBar3->show();
  LabelStatusBar1->setText(Q(Text));
  // The work runs in the window's own thread without returning to the event loop, so a scheduled
  // update would appear only at the end. repaint draws the new values at once.
  for (QWidget* w2 :
       {static_cast<QWidget*>(LabelStatusBar1), static_cast<QWidget*>(ProgressBarFile),
        static_cast<QWidget*>(LabelStatusBar3), static_cast<QWidget*>(ProgressBarTotal)})
    w2->repaint();
}

// The graph is added first, so the count already includes it: the first series gets colour 0 and
// the name "No. 1". With nine colours, the tenth series has index 9 % 9 = 0 and starts again with
// red. The graph is still empty on return; its points come from ComboBoxBottomAxisChange.
QCPGraph* TFormWaveHeightDistribution::AddSeries() {
  static const QColor palette[] = {QColor(255, 0, 0),   QColor(0, 128, 0),   QColor(0, 0, 255),
                                   QColor(255, 128, 0), QColor(128, 0, 128), QColor(0, 128, 128),
                                   QColor(128, 128, 0), QColor(0, 0, 0),     QColor(255, 0, 255)};
  QCPGraph* g = ChartWaveHeightDistribution->addGraph();
  g->setPen(QPen(palette[(SeriesCount() - 1) % std::size(palette)], 1.5));
  g->setName(Q("No. " + std::to_string(SeriesCount())));
  return g;
}

void TFormWaveHeightDistribution::ButtonStartCalcClick() {
  LabelStatusBar1->setText(Q(IdleStatusText()));
  if (!FocusStartControl()) return;
  // Counted before the new series exists, so the first distribution is drawn without a legend and
  // adding the second brings it up.
  SetLegendVisible(SeriesCount() >= 1);
  if (!RequireInputs({EditHm, EditHm0, EditWaterDepth, EditSlope})) return;
  TBusyCursor busy;
  // The menu item keeps its F5 while a distribution is added.
  RunGuarded(
      [this] {
        // Hidden rows may still hold text from another model. They count as zero, so leftover text
        // is neither parsed nor used.
        const auto visible = [](const QLineEdit* e) {
          return e->isHidden() ? 0.0 : TypedStrToFloat(S(e->text()));
        };
        TDistributionInputs in;
        in.Model = ComboBoxDistribution->currentIndex();
        in.Hm = visible(EditHm);
        in.Hm0 = visible(EditHm0);
        in.Depth = visible(EditWaterDepth);
        in.CotSlope = visible(EditSlope);
        static const char* texts[3] = {"Calculating Rayleigh Distribution",
                                       "Calculating Glukhovsky Distribution",
                                       "Calculating Battjes & Groenendijk Distribution"};
        const std::string text = texts[std::clamp(in.Model, 0, 2)];
        // Computed before anything is added: a refusal leaves table, series and arrays as they
        // were.
        TDistributionResult r = ComputeDistribution(in, ListViewOutput->topLevelItemCount() + 1);
        if (!r.Refusal.empty()) {
          // Listed in the order of RefusalField, with the number clamped to the four entries
          // below.
          QLineEdit* const fields[4] = {EditHm, EditHm0, EditWaterDepth, EditSlope};
          fields[std::clamp(r.RefusalField, 0, 3)]->setFocus();
          Tell(r.Refusal, TPromptKind::Warning);
          return;
        }
        ShowDistributionProgress(0, 0, text);
        AddSeries();
        // Graph, Hm and heights are appended together, which keeps the three indexes equal. Hm is
        // taken from the result and not from the input, because for Battjes & Groenendijk the Hm
        // row is hidden and in.Hm is zero. The heights are moved, so r.Heights must not be read
        // after this.
        ArrayHm.push_back(r.Hm);
        ArrayWaveHeight.push_back(std::move(r.Heights));
        // RemoveDistribution later finds the graph through the number in the row's first cell,
        // which has to agree with the name given by AddSeries.
        QTreeWidgetItem* item = ListViewOutput->AddRow(r.Row);
        for (int c = 1; c < ListViewOutput->columnCount(); ++c)
          item->setTextAlignment(c, Qt::AlignCenter);
        ShowDistributionProgress(1, 0, text);
        ListViewOutput->AdjustColumnWidthOfListView();
        ShowDistributionProgress(1, 0, "Updating Graphics");
        // This call gives the new graph its points, so it has to follow the filling of the arrays.
        // It redraws the other series too, since the new one may change the range of the bottom
        // axis.
        ComboBoxBottomAxisChange();
        ShowDistributionProgress(1, 1, "Updating Graphics");
        GroupBoxOutput->show();
        ButtonRemoveSelected->setEnabled(true);
        ButtonRemoveAll->setEnabled(true);
        LabelStatusBar1->setText(QString::fromStdString(
            r.Note.empty() ? "Calculation Finished" : "Calculation Finished. " + r.Note));
        if (!r.Warning.empty()) Tell(r.Warning, TPromptKind::Warning);
      },
      true);
  // Placed after the guarded block, so the progress display is also cleared when a refusal leaves
  // the lambda early.
  ProgressBarFile->hide();
  ProgressBarTotal->hide();
  LabelStatusBar3->hide();
}

// Recomputes every curve from the stored heights, so changing the axis back and forth loses no
// precision. It serves a new axis choice, an added distribution and a loaded project alike, and
// finds the common range of all curves along the way. Series hidden through the legend count in
// that range, so the axis stays put when they are shown again.
void TFormWaveHeightDistribution::ComboBoxBottomAxisChange() {
  TBusyCursor busy;
  // A combo box without a selection reports -1, which is taken as the first axis.
  const int axis = std::max(0, ComboBoxBottomAxis->currentIndex());
  QCPAxis* bottom = ChartWaveHeightDistribution->xAxis;
  bottom->setLabel(kDistributionBottomTitles[axis]);
  QVector<double> x, y;
  double lo = 0, hi = 0;
  bool any = false;
  const int n = std::min<int>(SeriesCount(), static_cast<int>(ArrayWaveHeight.size()));
  for (int j = 0; j < n; ++j) {
    const TDynamicVectorSingle& heights = ArrayWaveHeight[static_cast<std::size_t>(j)];
    const double hm = ArrayHm[static_cast<std::size_t>(j)];
    x.resize(static_cast<int>(heights.size()));
    y.resize(static_cast<int>(heights.size()));
    for (std::size_t k = 0; k < heights.size(); ++k) {
      const double v = DistributionAxisValue(axis, heights[k], hm);
      x[static_cast<int>(k)] = v;
      // The position in the array gives the exceedance probability: with N for
      // kDistributionPoints, the first height stands at 100 / N percent and the N-th at 100. The
      // values are above zero, as the logarithmic axis requires.
      y[static_cast<int>(k)] = 100.0 * static_cast<double>(k + 1) / kDistributionPoints;
      // Values that are not finite are kept out of the range. The first finite one sets both
      // limits, so the initial zeros do not pull the axis towards 0.
      if (std::isfinite(v)) {
        lo = any ? std::min(lo, v) : v;
        hi = any ? std::max(hi, v) : v;
        any = true;
      }
    }
    Series(j)->setData(x, y);
  }
  if (any) {
    const double step = DistributionLabelStep(hi - lo);
    auto ticker = QSharedPointer<QCPAxisTickerFixed>::create();
    // A step of zero or less is replaced by 1. The strategy ssNone then makes the ticker use
    // exactly this step instead of adjusting it to the number of labels.
    ticker->setTickStep(step > 0 ? step : 1);
    ticker->setScaleStrategy(QCPAxisTickerFixed::ssNone);
    bottom->setTicker(ticker);
    // When all values are equal the range would be empty; with lo and hi both 2 the axis runs from
    // 2 to 3.
    bottom->setRange(lo, hi > lo ? hi : lo + 1);
  }
  ChartWaveHeightDistribution->yAxis->setRange(0.1, 100);
  ChartWaveHeightDistribution->replot();
}

// Removes one table row with its graph and data, then closes the gap in the numbering. Index is a
// row position, and since the table can be sorted, the graph is found by its number instead.
// Removing number 2 of three leaves graphs "No. 1" and "No. 2", and the row that read 3 now reads
// 2, whatever the order of the rows.
void TFormWaveHeightDistribution::RemoveDistribution(int Index) {
  QTreeWidgetItem* item = ListViewOutput->topLevelItem(Index);
  // topLevelItem returns null for an index outside the table, and then nothing is changed.
  if (!item) return;
  const std::string caption = S(item->text(0));
  const int number = TryStrToInt(caption).value_or(0);
  for (int j = 0; j < SeriesCount(); ++j) {
    if (S(Series(j)->name()) != "No. " + caption) continue;
    // The array entries go at the same index as the graph, so the distributions behind it move
    // down by one in all three places.
    if (j < static_cast<int>(ArrayHm.size())) ArrayHm.erase(ArrayHm.begin() + j);
    if (j < static_cast<int>(ArrayWaveHeight.size()))
      ArrayWaveHeight.erase(ArrayWaveHeight.begin() + j);
    ChartWaveHeightDistribution->removeGraph(j);
    // Removing the graph has shifted the indexes, and the numbers are unique, so the search ends
    // here.
    break;
  }
  SetLegendVisible(SeriesCount() >= 1);
  for (int j = 0; j < SeriesCount(); ++j) Series(j)->setName(Q("No. " + std::to_string(j + 1)));
  for (int i = 0; i < ListViewOutput->topLevelItemCount(); ++i) {
    QTreeWidgetItem* it = ListViewOutput->topLevelItem(i);
    // Only rows with a higher number move down. The row being deleted equals the number and is
    // left alone, and a text that is not a number is skipped.
    const auto n = TryStrToInt(S(it->text(0)));
    if (n && *n > number) it->setText(0, Q(std::to_string(*n - 1)));
  }
  // Taking the item out of the tree passes its ownership to the caller, so it has to be deleted
  // here.
  delete ListViewOutput->takeTopLevelItem(Index);
  if (ListViewOutput->topLevelItemCount() == 0) {
    GroupBoxOutput->hide();
    ButtonRemoveSelected->setEnabled(false);
    ButtonRemoveAll->setEnabled(false);
  }
  ChartWaveHeightDistribution->replot();
}

// Runs from the last row to the first, because a removal shifts only the rows below it. Counting
// upward would skip the row that slides into the freed place.
void TFormWaveHeightDistribution::ButtonRemoveSelectedClick() {
  for (int i = ListViewOutput->topLevelItemCount() - 1; i >= 0; --i)
    if (ListViewOutput->topLevelItem(i)->isSelected()) RemoveDistribution(i);
}

// Uses the single removal repeatedly, so the arrays, legend and buttons end up as they would after
// removing the rows one by one. The loop stops as soon as either the series or the rows run out.
void TFormWaveHeightDistribution::ButtonRemoveAllClick() {
  while (SeriesCount() > 0 && ListViewOutput->topLevelItemCount() > 0) RemoveDistribution(0);
}

// Takes the computed heights along with the inputs and the table texts, so a project can be opened
// and redrawn without calculating the distributions again.
TDistributionState TFormWaveHeightDistribution::State() const {
  TDistributionState s;
  s.Model = ComboBoxDistribution->currentIndex();
  s.Hm = S(EditHm->text());
  s.Hm0 = S(EditHm0->text());
  s.WaterDepth = S(EditWaterDepth->text());
  s.Slope = S(EditSlope->text());
  s.OutputShown = !GroupBoxOutput->isHidden();
  s.BottomAxis = ComboBoxBottomAxis->currentIndex();
  for (int j = 0; j < SeriesCount(); ++j) s.SeriesShown.push_back(Series(j)->visible());
  const QTreeWidgetItem* header = ListViewOutput->headerItem();
  // The project keeps the captions without the units the header shows.
  for (int c = 0; c < ListViewOutput->columnCount(); ++c) {
    // A column without a stored bare caption falls back to its header text.
    const QVariant bare = header->data(c, Qt::UserRole);
    s.Columns.push_back(S(bare.isValid() ? bare.toString() : header->text(c)));
  }
  for (int r = 0; r < ListViewOutput->topLevelItemCount(); ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < ListViewOutput->columnCount(); ++c)
      row.push_back(S(ListViewOutput->topLevelItem(r)->text(c)));
    s.Rows.push_back(std::move(row));
  }
  s.SortColumn = ListViewOutput->SortColumn;
  s.SortDirection = ListViewOutput->SortColumnAscDesc;
  s.ArrayHm = ArrayHm;
  s.ArrayWaveHeight = ArrayWaveHeight;
  return s;
}

// Rebuilds the window from nothing: the graphs, the table and both arrays are emptied first, so
// nothing of an earlier content mixes with the loaded one. The series, rows and arrays are filled
// next, and the curves are drawn last, when all of them are in place.
void TFormWaveHeightDistribution::Apply(const TDistributionState& St) {
  ComboBoxDistribution->setCurrentIndex(St.Model);
  // Setting the index emits a signal only if it changes, so the rows are updated by a direct call
  // as well.
  ComboBoxDistributionChange();
  EditHm->setText(Q(St.Hm));
  EditHm0->setText(Q(St.Hm0));
  EditWaterDepth->setText(Q(St.WaterDepth));
  EditSlope->setText(Q(St.Slope));
  GroupBoxOutput->setVisible(St.OutputShown);
  ChartWaveHeightDistribution->clearGraphs();
  ListViewOutput->clear();
  ArrayHm.clear();
  ArrayWaveHeight.clear();
  if (St.OutputShown) {
    {
      // Blocks the change signal, which would otherwise start a redraw before the series and
      // arrays exist. The one call at the end of this branch draws with the new axis.
      const QSignalBlocker block(ComboBoxBottomAxis);
      ComboBoxBottomAxis->setCurrentIndex(St.BottomAxis);
    }
    // Adding the series in stored order gives them their names and colours by position, while the
    // flag restores which ones had been switched off in the legend.
    for (bool shown : St.SeriesShown) AddSeries()->setVisible(shown);
    SetLegendVisible(St.SeriesShown.size() > 1);
    for (int j = 0; j < SeriesCount(); ++j)
      if (auto* li = ChartWaveHeightDistribution->legend->itemWithPlottable(Series(j)))
        li->setTextColor(Series(j)->visible() ? Qt::black : Qt::gray);
    ListViewOutput->SetColumns(St.Columns);
    // The stored captions carry no units, so these are added again after the columns have been
    // set.
    ShowColumnUnits(ListViewOutput, DistributionColumnUnit);
    ListViewOutput->SortColumn = St.SortColumn;
    ListViewOutput->SortColumnAscDesc = St.SortDirection;
    for (const auto& row : St.Rows) {
      QTreeWidgetItem* item = ListViewOutput->AddRow(row);
      item->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
      for (int c = 1; c < ListViewOutput->columnCount(); ++c)
        item->setTextAlignment(c, Qt::AlignCenter);
    }
    ListViewOutput->AdjustColumnWidthOfListView();
    ArrayHm = St.ArrayHm;
    ArrayWaveHeight = St.ArrayWaveHeight;
    ComboBoxBottomAxisChange();
  }
  // The table was emptied above, so a project without shown output leaves both buttons disabled.
  const bool rows = ListViewOutput->topLevelItemCount() > 0;
  ButtonRemoveSelected->setEnabled(rows);
  ButtonRemoveAll->setEnabled(rows);
}

void TFormWaveHeightDistribution::WriteProjectBinary(TMyFileStream& s) {
  WriteDistributionPayload(s, State());
}
void TFormWaveHeightDistribution::WriteProjectText(TTextFile& F) {
  TextWriteDistributionPayload(F, State());
}
// Model, table and arrays are read completely before the window is touched, since Apply begins by
// clearing what is on display.
void TFormWaveHeightDistribution::ReadProjectBinary(TMyFileStream& s, double Version) {
  TDistributionState st;
  ReadDistributionPayload(s, st, Version);
  Apply(st);
}
void TFormWaveHeightDistribution::ReadProjectText(TTextFile& F, double Version) {
  TDistributionState st;
  TextReadDistributionPayload(F, st, Version);
  Apply(st);
}
