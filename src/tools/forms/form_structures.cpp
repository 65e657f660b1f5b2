/*
 * Builds three calculator windows, for armour stability, caisson stability and core scaling, and
 * the options dialog of the last. A start click reads the edits into an input struct, passes it to
 * a calculation function and writes the result to read-only edits and, in the two stability
 * windows, a chart. Whether the output group is hidden is the state that ties things together: it
 * decides if results go into a project. The layout of a project is written once per window, as a
 * WritePayload and ReadPayload pair that must keep the same order of values. The binary form also
 * yields the state key.
 */
#include "tools/forms/form_structures.h"

#include <qcustomplot.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>
#include <functional>

#include "analysis/shared/forms/settings_group_store.h"
#include "types/errors.h"
#include "types/input_ranges.h"
#include "types/number_text.h"
#include "ui/forms/help_host.h"
#include "ui/forms/qt_text.h"
#include "ui/forms/ui_prompt.h"

namespace {

// The project values of the two forms: binary (format 0) or one line each.
struct TBinW {
  // The four adapters have no common base; the payload templates bind to them by method name. A
  // value type used in a payload therefore needs the same method in the binary and the text
  // adapter.
  TMyFileStream& s;
  void String(const std::string& v) { s.WriteString(v); }
  void Bool(bool v) { s.WriteBoolean(v); }
  void Int(std::int32_t v) { s.WriteInteger(v); }
  void Single(float v) { s.WriteSingle(v); }
  void Real(double v) { s.WriteExtended(v); }
};
struct TTxtW {
  TTextFile& F;
  void String(const std::string& v) { TextWriteString(F, v); }
  void Bool(bool v) { TextWriteBoolean(F, v); }
  void Int(std::int32_t v) { TextWriteInteger(F, v); }
  void Single(float v) { TextWriteSingle(F, v); }
  void Real(double v) { TextWriteExtended(F, v); }
};
// The version is needed for strings and extended values only; the other reads do not take it.
struct TBinR {
  TMyFileStream& s;
  double Version;
  std::string String() {
    std::string v;
    s.ReadString(v, Version);
    return v;
  }
  bool Bool() {
    bool v = false;
    s.ReadBoolean(v);
    return v;
  }
  std::int32_t Int() {
    std::int32_t v = 0;
    s.ReadInteger(v);
    return v;
  }
  float Single() {
    float v = 0;
    s.ReadSingle(v);
    return v;
  }
  double Real() {
    double v = 0;
    s.ReadExtended(v, Version);
    return v;
  }
  // n points of two singles each must fit in what is left.
  void Points(std::int32_t n) {
    // The count comes from the file. A negative one would make the loop in ReadPoints run zero
    // times and pass unnoticed, so it is refused here.
    if (n < 0) throw EFileFormatError("Error in file format: negative point count");
    // Eight bytes are two singles of four bytes, so 100 points need 800 bytes.
    s.CheckCount(n, 8);
  }
};
// The text reads take no version, which is why the ReadProjectText overrides leave that argument
// unnamed.
struct TTxtR {
  TTextFile& F;
  std::string String() {
    std::string v;
    TextReadString(F, v);
    return v;
  }
  bool Bool() {
    bool v = false;
    TextReadBoolean(F, v);
    return v;
  }
  std::int32_t Int() {
    std::int32_t v = 0;
    TextReadInteger(F, v);
    return v;
  }
  float Single() {
    float v = 0;
    TextReadSingle(F, v);
    return v;
  }
  double Real() {
    double v = 0;
    TextReadExtended(F, v);
    return v;
  }
  void Points(std::int32_t n) {
    if (n < 0) throw EFileFormatError("Error in file format: negative point count");
    // A point takes two values, so 50 points need 100. The count is widened before it is doubled,
    // because 2 * n overflows 32 bits from n = 1073741824 on.
    F.CheckCount(2 * static_cast<std::int64_t>(n));
  }
};

// Made with AddEditRow like an input, so RowLabel and SetRowVisible work on output rows too. The
// text is a formatted result, not something typed, hence no bounds.
QLineEdit* OutputRow(TCalculatorWindow* w, QWidget* group, const char* name, const char* label,
                     const char* unit) {
  QLineEdit* e = w->AddEditRow(group, name, label, unit, "", TEditBounds::NoCheck());
  e->setReadOnly(true);
  return e;
}

// Also registers the button as the window's StartControl, so a window should call this once. The
// button has no parent until the caller puts it in a row.
QPushButton* StartButton(TCalculatorWindow* w) {
  auto* b = new QPushButton("Start Calculation");
  b->setObjectName("ButtonStartCalc");
  b->setToolTip("Click to start calculation");
  w->StartControl = b;
  return b;
}

// Returned without a parent; the caller must add it to a layout, whose widget then owns it.
QCustomPlot* Chart(const char* name) {
  auto* c = new QCustomPlot;
  c->setObjectName(name);
  c->setMinimumSize(380, 260);
  return c;
}

// The output group keeps its place while hidden, so the window opens at the size its results
// need and does not jump when they appear.
void KeepPlace(QWidget* w) {
  // sizePolicy() returns a copy, so the changed policy has to be set back on the widget.
  QSizePolicy p = w->sizePolicy();
  p.setRetainSizeWhenHidden(true);
  w->setSizePolicy(p);
}

// A hidden edit counts as 0, so text left in a row that the chosen formula does not use is never
// parsed. With Hudson chosen, for example, an old period in EditTm gives T = 0. isHidden() looks
// at the edit itself, not at whether the window is on screen. The callers run this inside a try
// block, as parsing can fail.
double Num(const QLineEdit* e) { return e->isHidden() ? 0.0 : TypedStrToFloat(S(e->text())); }

// The inputs on the left, kept at the top; the output group takes the rest of the row.
void PlaceInputBesideOutput(QBoxLayout* Row, QWidget* Input, QWidget* Output) {
  auto* left = new QVBoxLayout;
  left->addWidget(Input);
  left->addStretch();
  Row->addLayout(left);
  Row->addWidget(Output, 1);
}

// The start control and the start item of the menu run one handler.
void ConnectStart(TCalculatorWindow* W, QPushButton* Button, const std::function<void()>& Start) {
  // The window is the context object of both connections, so they end with it and a Start that
  // captured the window is not called afterwards.
  QObject::connect(Button, &QPushButton::clicked, W, Start);
  QObject::connect(W->MainMenuStartCalculation, &QAction::triggered, W, Start);
}

// Every input hides the results when it changes, so the results shown belong to the inputs.
void HideOutputOnChange(TCalculatorWindow* W, const std::vector<QLineEdit*>& Inputs) {
  // textChanged fires for setText as well as for typing. Loading a project therefore also counts
  // as a change, which is why the ReadPayload methods show the output group only after the inputs
  // are filled.
  for (QLineEdit* e : Inputs)
    QObject::connect(e, &QLineEdit::textChanged, W, [W] { W->EditChange(); });
}

// The points of a chart series in the project: x and y as singles, after their count.
template <typename W, typename Data>
void WritePoints(W& w, const Data& data) {
  // Writes no count; the caller has to write it earlier. Narrowing to single leaves about seven
  // significant digits, so a reloaded curve can differ slightly from the calculated one.
  for (auto it = data.constBegin(); it != data.constEnd(); ++it) {
    w.Single(static_cast<float>(it->key));
    w.Single(static_cast<float>(it->value));
  }
}
template <typename R, typename Series>
void ReadPoints(R& r, std::int32_t n, Series* series) {
  // The count is checked before the old points are cleared, so a refused count leaves the series
  // as it was.
  r.Points(n);
  series->data()->clear();
  for (std::int32_t i = 0; i < n; ++i) {
    // Two statements fix the order of the reads. As arguments of one addData call they could be
    // evaluated in either order, which could swap x and y.
    const float x = r.Single();
    const float y = r.Single();
    series->addData(x, y);
  }
}

// Runs the form's own binary writer into a stream in memory and hashes the bytes, so the key
// covers exactly what a project would hold. std::hash need not give the same value in another run
// of the program, so keys should be compared within one run and not stored.
template <typename Form>
std::string KeyOf(const Form* f, void (Form::*write)(TMyFileStream&)) {
  // The writers are not const members, but here they only pass the stream to a const WritePayload,
  // so casting the const away changes nothing in the form.
  TMyFileStream s;
  (const_cast<Form*>(f)->*write)(s);
  return std::to_string(std::hash<std::string>{}(s.Bytes()));
}

}  // namespace

// ==== Armour Stability
// ============================================================================

TFormArmourStability::TFormArmourStability(QWidget* parent)
    : TCalculatorWindow(kArmourStabilityType, 6800, parent) {
  setObjectName("FormArmourStability");
  auto* top = new QHBoxLayout(this);
  QGroupBox* input = AddInputGroup("GroupBoxInput", "Input");
  ComboBoxDesignFormula = AddComboRow(
      input, "ComboBoxDesignFormula",
      "Design Formula:", {"Hudson (1958)", "Van der Meer (1988)", "Oxholt and Brenlund (2019)"}, 2);
  // The items depend on the formula, so ComboBoxDesignFormulaChange refills this list. The row
  // labels given below are likewise those of formula 2 and are replaced there.
  ComboBoxCalculateParameter =
      AddComboRow(input, "ComboBoxCalculateParameter", "Calculate:", ArmourCalculateItems(2), 1);
  QGroupBox* sea = AddInputGroup("GroupBoxSeaState", "Sea State");
  QGroupBox* bw = AddInputGroup("GroupBoxBreakwater", "Breakwater");
  const auto pos = TEditBounds::GreaterThan(0);
  EditHs = AddEditRow(sea, "EditHs", "Spectral wave height (Hm0)", "m", "", pos);
  EditTm = AddEditRow(sea, "EditTm", "Energy wave period (Tm-1,0)", "s", "", pos);
  // Limited to whole numbers because the start handler parses this edit with StrToInt.
  EditNoWaves = AddEditRow(sea, "EditNoWaves", "Number of Waves (N)", "", "",
                           TEditBounds::IntegerGreaterThan(0));
  EditFrontSlope = AddEditRow(bw, "EditFrontSlope", "Front Slope (cot(a))", "", "", pos);
  EditDensity = AddEditRow(bw, "EditDensity", "Density of Material", "kg/m\u00b3", "", pos);
  EditWaterDensity =
      AddEditRow(bw, "EditWaterDensity", "Density of Water", "kg/m\u00b3", "1000", pos);
  EditD50 = AddEditRow(bw, "EditD50", "Nominal Diameter (Dn50)", "m", "", pos);
  EditKD = AddEditRow(bw, "EditKD", "KD", "", "", pos);
  EditSD = AddEditRow(bw, "EditSD", "Damage Level (Sd)", "", "", pos);
  // A copy of the bounds that also accepts the minimum itself, so P = 0 is allowed while the other
  // inputs must be above 0.
  TEditBounds nonNegative = pos;
  nonNegative.MinInclusive = true;
  EditP = AddEditRow(bw, "EditP", "Permeability Factor (P)", "", "", nonNegative);
  EditP->setToolTip("P =0.1 for impermeable core; P = 0.4-0.5 for permeable core");
  // rowCount() is asked anew for each group, so the second one lands below the first. Both span
  // the three columns of the input rows.
  RowsOf(input)->addWidget(sea, RowsOf(input)->rowCount(), 0, 1, 3);
  RowsOf(input)->addWidget(bw, RowsOf(input)->rowCount(), 0, 1, 3);
  ButtonStartCalc = StartButton(this);
  AddWidgetRow(input, "", ButtonStartCalc);

  GroupBoxOutput = AddInputGroup("GroupBoxOutput", "Output");
  EditDeltaOutput = OutputRow(this, GroupBoxOutput, "EditDeltaOutput",
                              "Relative Buoyant Density of Material", "");
  EditNsOutput = OutputRow(this, GroupBoxOutput, "EditNsOutput", "Stability Parameter (Ns)", "");
  EditW50Output = OutputRow(this, GroupBoxOutput, "EditW50Output", "Armour Unit Mass (W50)", "kg");
  EditDn50Output = OutputRow(this, GroupBoxOutput, "EditDn50Output",
                             "Nominal Diameter of Armour Unit (Dn50)", "m");
  EditHsOutput = OutputRow(this, GroupBoxOutput, "EditHsOutput", "Spectral wave height (Hm0)", "m");
  EditSdOutput = OutputRow(this, GroupBoxOutput, "EditSdOutput", "Damage Level (Sd)", "");
  EditKDOutput = OutputRow(this, GroupBoxOutput, "EditKDOutput", "Damage Parameter (KD)", "");
  EditTtrOutput =
      OutputRow(this, GroupBoxOutput, "EditTtrOutput", "Transition Wave Period (Ttr)", "s");
  EditTtrOutput->setMinimumWidth(200);
  EditTtrOutput->setMaximumWidth(240);
  Chart1 = Chart("Chart1");
  // A curve keeps its points in the order they were added, so x may turn back, whereas a QCPGraph
  // would sort them by x. The plot takes ownership of it.
  Series1 = new QCPCurve(Chart1->xAxis, Chart1->yAxis);
  Series1->setPen(QPen(Qt::red, 2));
  RowsOf(GroupBoxOutput)->addWidget(Chart1, RowsOf(GroupBoxOutput)->rowCount(), 0, 1, 3);
  PlaceInputBesideOutput(top, input, GroupBoxOutput);

  HideOutputOnChange(this, {EditHs, EditTm, EditNoWaves, EditFrontSlope, EditDensity,
                            EditWaterDensity, EditD50, EditKD, EditSD, EditP});
  // activated fires only for a choice made by the user. The handlers can therefore clear and
  // refill the lists without calling themselves, but code that sets an index must call the handler
  // itself, as ReadPayload does.
  connect(ComboBoxDesignFormula, &QComboBox::activated, this,
          [this] { ComboBoxDesignFormulaChange(); });
  connect(ComboBoxCalculateParameter, &QComboBox::activated, this,
          [this] { ComboBoxCalculateParameterChange(); });
  ConnectStart(this, ButtonStartCalc, [this] { ButtonStartCalcClick(); });
  KeepPlace(GroupBoxOutput);
  // Comes last because it touches rows made above, such as EditHsOutput. It brings the labels, the
  // parameter list and the visible rows in line with the chosen formula.
  ComboBoxDesignFormulaChange();
}

// The child edits are deleted later, by the QWidget base destructor, when this class's part is
// already gone. Their signals are cut here, while the form is still whole.
TFormArmourStability::~TFormArmourStability() { DisconnectEdits(); }

// Refills the parameter list for the new formula, renames the wave rows and then lets
// ComboBoxCalculateParameterChange choose the visible rows.
void TFormArmourStability::ComboBoxDesignFormulaChange() {
  EditChange();
  const int F = ComboBoxDesignFormula->currentIndex();
  // Taken before clear(), which resets the current index to -1.
  const int kept = ComboBoxCalculateParameter->currentIndex();
  ComboBoxCalculateParameter->clear();
  for (const auto& item : ArmourCalculateItems(F)) ComboBoxCalculateParameter->addItem(Q(item));
  // Hudson's KD values go with H1/10, not Hs: entered as Hs they give about half the mass.
  const QString height = F == 2   ? "Spectral wave height (Hm0)"
                         : F == 0 ? "Wave height (H1/10)"
                                  : "Significant wave height (Hs)";
  RowLabel(EditHs)->setText(height);
  RowLabel(EditHsOutput)->setText(height);
  RowLabel(EditTm)->setText(F == 2 ? "Energy wave period (Tm-1,0)" : "Mean Wave Period (Tm)");
  // The choice is kept by position: index 1 stays index 1 under the new formula. An index outside
  // 0 to 2, such as -1 from an empty list, becomes 0.
  ComboBoxCalculateParameter->setCurrentIndex(kept >= 0 && kept < 3 ? kept : 0);
  ComboBoxCalculateParameterChange();
}

// Hides the quantity being calculated and the inputs the formula does not use. C = 0 solves for
// damage, 1 for the diameter and 2 for the wave height. With F = 0 and C = 1, for example, the
// height, slope, densities and KD remain, while period, wave count, Dn50, Sd and P go.
void TFormArmourStability::ComboBoxCalculateParameterChange() {
  EditChange();
  const int F = ComboBoxDesignFormula->currentIndex(),
            C = ComboBoxCalculateParameter->currentIndex();
  SetRowVisible(EditHs, C != 2);
  SetRowVisible(EditTm, F >= 1);
  SetRowVisible(EditNoWaves, F >= 1);
  SetRowVisible(EditD50, C != 1);
  SetRowVisible(EditKD, C != 0 && F == 0);
  SetRowVisible(EditSD, C != 0 && F >= 1);
  SetRowVisible(EditP, F >= 1);
}

// Takes the choices as arguments, so a calculation and a loaded project use the same rule. F = 1
// with C = 2 shows the height and Ttr rows; F = 0 with C = 0 shows KD alone. The density, Ns and
// W50 rows are not touched and stay for every choice.
void TFormArmourStability::ShowOutputRows(std::int32_t F, std::int32_t C) {
  SetRowVisible(EditDn50Output, C == 1);
  SetRowVisible(EditHsOutput, C == 2);
  SetRowVisible(EditSdOutput, C == 0 && F >= 1);
  SetRowVisible(EditKDOutput, C == 0 && F == 0);
  SetRowVisible(EditTtrOutput, F >= 1);
}

void TFormArmourStability::ButtonStartCalcClick() {
  if (!FocusStartControl()) return;
  if (!RequireInputs({EditHs, EditTm, EditNoWaves, EditFrontSlope, EditDensity, EditWaterDensity,
                      EditD50, EditKD, EditSD, EditP}))
    return;
  // Lives until the handler returns by whichever path, so it also covers the messages shown below.
  TStartGuard lock(this);
  TArmourInputs in;
  TArmourResults r;
  try {
    in.F = ComboBoxDesignFormula->currentIndex();
    in.C = ComboBoxCalculateParameter->currentIndex();
    in.H = Num(EditHs);
    in.T = Num(EditTm);
    // Needs its own hidden test, because Num parses a floating-point value and N is an integer.
    in.N = EditNoWaves->isHidden() ? 0 : StrToInt(S(EditNoWaves->text()));
    in.CotAlpha = Num(EditFrontSlope);
    in.RhoS = Num(EditDensity);
    in.RhoW = Num(EditWaterDensity);
    in.Dn50 = Num(EditD50);
    in.KD = Num(EditKD);
    in.S = Num(EditSD);
    in.P = Num(EditP);
    r = CalcArmourStability(in);
  } catch (const std::exception& e) {
    // No output edit has been written at this point, so a failed calculation leaves their texts as
    // they were.
    Tell(e.what(), TPromptKind::Error);
    return;
  }
  ShowOutputRows(in.F, in.C);
  const auto show = [](QLineEdit* e, double v) { e->setText(Q(FloatToStrGeneral(v, 3))); };
  show(EditDeltaOutput, r.Delta);
  show(EditNsOutput, r.Ns);
  EditW50Output->setText(Q(FloatToStrPlain(r.W50, 3)));
  show(EditDn50Output, r.Dn50);
  show(EditHsOutput, r.H);
  show(EditSdOutput, r.S);
  show(EditKDOutput, r.KD);
  // Emptied when there is no transition period, so the value of an earlier run does not stay.
  EditTtrOutput->setText(r.HasTtr ? Q(ArmourTransitionText(r.Ttr)) : "");
  if (r.HasChart) {
    Series1->data()->clear();
    Chart1->xAxis->setLabel(Q(r.BottomTitle));
    Chart1->yAxis->setLabel(Q(r.LeftTitle));
    for (const auto& [x, y] : r.Chart) Series1->addData(x, y);
    Chart1->rescaleAxes();
    Chart1->replot();
  }
  GroupBoxOutput->show();
  // The warnings come after the results are shown, so the user can see what they refer to.
  for (const std::string& note : r.Warnings) Tell(note, TPromptKind::Warning);
}

// The order here is the file format, and ReadPayload must follow it step by step. Inputs are
// stored as the text in the edits, not as numbers, so an empty or unfinished field can be saved
// too. Hidden results end the payload right after the flag.
template <typename W>
void TFormArmourStability::WritePayload(W& w) const {
  w.Int(ComboBoxDesignFormula->currentIndex());
  w.Int(ComboBoxCalculateParameter->currentIndex());
  for (QLineEdit* e : {EditHs, EditTm, EditNoWaves, EditFrontSlope, EditDensity, EditWaterDensity,
                       EditD50, EditKD, EditSD, EditP})
    w.String(S(e->text()));
  const bool shown = !GroupBoxOutput->isHidden();
  w.Bool(shown);
  if (!shown) return;
  for (QLineEdit* e :
       {EditDeltaOutput, EditNsOutput, EditW50Output, EditDn50Output, EditHsOutput, EditSdOutput})
    w.String(S(e->text()));
  // The count goes before the two axis titles, not directly before the points, so the reader has
  // to hold it while it reads the titles.
  w.Int(static_cast<std::int32_t>(Series1->dataCount()));
  w.String(S(Chart1->xAxis->label()));
  w.String(S(Chart1->yAxis->label()));
  WritePoints(w, *Series1->data());
}

// Mirrors WritePayload. The choices come first because they decide the labels and rows; the output
// group is shown last because filling the inputs hides it.
template <typename R>
void TFormArmourStability::ReadPayload(R& r) {
  const std::int32_t F = r.Int();
  std::int32_t C = r.Int();
  if (C == 3) C = 0;  // projects of the list with a fourth item, "Damage Level (Sd)"
  // Checked before any widget is changed, so a project with, say, F = 3 is refused with the window
  // still as it was.
  if (F < 0 || F > 2 || C < 0 || C > 2)
    throw EFileFormatError("Error in file format: a choice of the project is out of its range");
  ComboBoxDesignFormula->setCurrentIndex(F);
  // Set before the handler runs, since ComboBoxDesignFormulaChange carries the current index over
  // when it refills the list.
  ComboBoxCalculateParameter->setCurrentIndex(C);
  ComboBoxDesignFormulaChange();
  for (QLineEdit* e : {EditHs, EditTm, EditNoWaves, EditFrontSlope, EditDensity, EditWaterDensity,
                       EditD50, EditKD, EditSD, EditP})
    e->setText(Q(r.String()));
  const bool shown = r.Bool();
  if (!shown) {
    GroupBoxOutput->hide();
    return;
  }
  for (QLineEdit* e :
       {EditDeltaOutput, EditNsOutput, EditW50Output, EditDn50Output, EditHsOutput, EditSdOutput})
    e->setText(Q(r.String()));
  // The project holds no text for these two, so they are emptied instead of keeping values from an
  // earlier run.
  EditKDOutput->clear();
  EditTtrOutput->clear();
  ShowOutputRows(F, C);
  const std::int32_t n = r.Int();
  // Hudson projects saved before the axis named H1/10 carry "Hs [m]" for the same height.
  const std::string bottom = r.String();
  // Only Hudson is relabelled: with F = 0 "Hs [m]" becomes "H1/10 [m]", while with F = 1 it stays
  // as read.
  Chart1->xAxis->setLabel(Q(F == 0 && bottom == "Hs [m]" ? std::string("H1/10 [m]") : bottom));
  Chart1->yAxis->setLabel(Q(r.String()));
  ReadPoints(r, n, Series1);
  Chart1->rescaleAxes();
  Chart1->replot();
  GroupBoxOutput->show();
}

// The adapter is a named local because WritePayload takes it by non-const reference.
void TFormArmourStability::WriteProjectBinary(TMyFileStream& s) {
  TBinW w{s};
  WritePayload(w);
}
void TFormArmourStability::WriteProjectText(TTextFile& F) {
  TTxtW w{F};
  WritePayload(w);
}
void TFormArmourStability::ReadProjectBinary(TMyFileStream& s, double Version) {
  TBinR r{s, Version};
  ReadPayload(r);
}
void TFormArmourStability::ReadProjectText(TTextFile& F, double) {
  TTxtR r{F};
  ReadPayload(r);
}
// Covers the choices and inputs and, while the output is shown, the results and curve as well.
// Hiding the results therefore changes the key too.
std::string TFormArmourStability::StateKey() const {
  return KeyOf(this, &TFormArmourStability::WriteProjectBinary);
}

// ==== Caisson Stability
// ===========================================================================

TFormCaissonStability::TFormCaissonStability(QWidget* parent)
    : TCalculatorWindow(kCaissonStabilityType, 6900, parent) {
  setObjectName("FormCaissonStability");
  auto* outer = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  // The stretch gives spare height to the inputs and results, so the status line added below keeps
  // its own height.
  outer->addLayout(top, 1);
  QGroupBox* input = AddInputGroup("GroupBoxInput", "Input");
  QGroupBox* sea = AddInputGroup("GroupBoxSeaState", "Sea State");
  QGroupBox* bw = AddInputGroup("GroupBoxBreakwater", "Breakwater");
  const auto pos = TEditBounds::GreaterThan(0);
  EditHdesign = AddEditRow(sea, "EditHdesign", "Maximum Wave Height (Hdesign)", "m", "", pos);
  EditTs = AddEditRow(sea, "EditTs", "Significant Wave Period (Ts)", "s", "", pos);
  EditBeta = AddEditRow(sea, "EditBeta", "Wave Obliquity", "deg.", "", TEditBounds::Between(0, 90));
  EditWaterDensity =
      AddEditRow(sea, "EditWaterDensity", "Density of Water", "kg/m\u00b3", "1000", pos);
  Ediths = AddEditRow(sea, "Ediths", "Water depth at toe (hs)", "m", "", pos);
  Edithb = AddEditRow(sea, "Edithb", "Water depth 5Hs from front wall (hb)", "m", "", pos);
  Editd = AddEditRow(sea, "Editd", "Water depth above berm (d)", "m", "", pos);
  EditCaissonMass = AddEditRow(bw, "EditCaissonMass", "Caisson Mass (M)", "kg/m", "", pos);
  Edithc = AddEditRow(bw, "Edithc", "Freeboard front wall (hc)", "m", "", pos);
  Edithw = AddEditRow(bw, "Edithw", "Caisson front wall height (hw)", "m", "", pos);
  EditB = AddEditRow(bw, "EditB", "Caisson width (B)", "m", "", pos);
  EditFrictionCoef =
      AddEditRow(bw, "EditFrictionCoef", "Caisson-Rubble Friction Coef. (my)", "", "0.6", pos);
  EditBm = AddEditRow(bw, "EditBm", "Berm width (Bm)", "m", "", pos);
  RowsOf(input)->addWidget(sea, 0, 0, 1, 3);
  RowsOf(input)->addWidget(bw, 1, 0, 1, 3);
  ButtonStartCalc = StartButton(this);
  AddWidgetRow(input, "", ButtonStartCalc);
  GroupBoxOutput = AddInputGroup("GroupBoxOutput", "Output");
  Editp1 = OutputRow(this, GroupBoxOutput, "Editp1", "Pressure at SWL, p1", "Pa");
  Editp2 = OutputRow(this, GroupBoxOutput, "Editp2", "Pressure at crest, p2", "Pa");
  Editp3 = OutputRow(this, GroupBoxOutput, "Editp3", "Pressure at toe, p3", "Pa");
  Editpu = OutputRow(this, GroupBoxOutput, "Editpu", "Uplift pressure at toe, pu", "Pa");
  EditFH = OutputRow(this, GroupBoxOutput, "EditFH", "Horizontal force, FH", "N/m");
  EditFU = OutputRow(this, GroupBoxOutput, "EditFU", "Uplift force, FU", "N/m");
  EditMHMU = OutputRow(this, GroupBoxOutput, "EditMHMU", "Heel Moment, MH + MU", "Nm/m");
  EditSF_Sliding = OutputRow(this, GroupBoxOutput, "EditSF_Sliding", "Safety factor sliding:", "");
  EditSF_Tiltning =
      OutputRow(this, GroupBoxOutput, "EditSF_Tiltning", "Safety factor tilting:", "");
  Chart1 = Chart("Chart1");
  Chart1->xAxis->setLabel("Design Wave Height (Hmax) [m]");
  Chart1->yAxis->setLabel("Loads");
  Chart1->yAxis->grid()->setVisible(false);
  Chart1->yAxis2->setVisible(true);
  Chart1->yAxis2->setLabel("Safety factor");
  // The range is fixed, so safety factors above 4 run off the top instead of squeezing the part
  // near 1 that matters.
  Chart1->yAxis2->setRange(0, 4);
  Chart1->legend->setVisible(true);
  // The axis passed here has a second use: the legend handler compares it with yAxis to decide
  // whether the loads axis must be fitted again.
  const auto series = [&](const char* title, QCPAxis* axis, QColor colour, Qt::PenStyle style) {
    QCPGraph* g = Chart1->addGraph(Chart1->xAxis, axis);
    g->setName(title);
    g->setPen(QPen(colour, 2, style));
    return g;
  };
  SeriesFH = series("FH [N/m]", Chart1->yAxis, Qt::red, Qt::SolidLine);
  SeriesFU = series("FU [N/m]", Chart1->yAxis, Qt::red, Qt::DotLine);
  SeriesMHMU = series("MH+MU  [Nm/m]", Chart1->yAxis, QColor(0, 160, 0), Qt::SolidLine);
  SeriesSFSliding = series("SF Sliding", Chart1->yAxis2, Qt::blue, Qt::SolidLine);
  SeriesSFTilting = series("SF Tilting", Chart1->yAxis2, Qt::blue, Qt::DotLine);
  // The legend sits in a row of its own below the axes, so it never covers a curve.
  auto* legendRow = new QCPLayoutGrid;
  Chart1->plotLayout()->addElement(1, 0, legendRow);
  legendRow->setMargins(QMargins(5, 0, 5, 5));
  // Adding the legend here takes it out of the inset layout of the axis rect, where QCustomPlot
  // puts it by default.
  legendRow->addElement(0, 0, Chart1->legend);
  Chart1->legend->setFillOrder(QCPLegend::foColumnsFirst);
  // Three entries to a row, so the five series fill one row of three and one of two.
  Chart1->legend->setWrap(3);
  // A stretch factor must be above 0, so a tiny one keeps the legend row at its smallest height
  // and leaves the rest to the axes.
  Chart1->plotLayout()->setRowStretchFactor(1, 0.001);
  // A click on a legend item shows or hides its series.
  connect(Chart1, &QCustomPlot::legendClick, this,
          [this](QCPLegend*, QCPAbstractLegendItem* item, QMouseEvent*) {
            // The item is null for a click on the legend beside its entries; the cast then gives
            // null and the click does nothing.
            if (auto* pi = qobject_cast<QCPPlottableLegendItem*>(item)) {
              pi->plottable()->setVisible(!pi->plottable()->visible());
              pi->setTextColor(pi->plottable()->visible() ? Qt::black : Qt::gray);
              // Only the loads axis follows what is visible; the safety factor axis keeps its
              // range. rescale(true) skips hidden series and sets the lower end at the smallest
              // load, so that end is put back to 0.
              if (pi->plottable()->valueAxis() == Chart1->yAxis) {
                Chart1->yAxis->rescale(true);
                Chart1->yAxis->setRangeLower(0);
              }
              Chart1->replot();
            }
          });
  RowsOf(GroupBoxOutput)->addWidget(Chart1, RowsOf(GroupBoxOutput)->rowCount(), 0, 1, 3);
  PlaceInputBesideOutput(top, input, GroupBoxOutput);
  StatusBar =
      new QLabel("Goda pressures on a vertical caisson; forces, heel moment and safety factors");
  StatusBar->setObjectName("StatusBar");
  outer->addWidget(StatusBar);
  // Inputs() copies the pointers as they are now, so this has to come after all the edits are
  // made.
  HideOutputOnChange(this, Inputs());
  ConnectStart(this, ButtonStartCalc, [this] { ButtonStartCalcClick(); });
  KeepPlace(GroupBoxOutput);
  GroupBoxOutput->hide();
}

TFormCaissonStability::~TFormCaissonStability() { DisconnectEdits(); }

// The order is used in three places: it is the order of the texts in a project, the order given to
// RequireInputs, and the index that a refusal names. Field 3, for example, puts the focus in
// Ediths. Moving an entry changes the meaning of saved projects.
std::vector<QLineEdit*> TFormCaissonStability::Inputs() const {
  return {EditHdesign, EditTs, EditBeta, Ediths,          Edithb,           Editd, EditWaterDensity,
          Edithc,      Edithw, EditB,    EditCaissonMass, EditFrictionCoef, EditBm};
}
// The order must match the values array in ButtonStartCalcClick and is also the order in a
// project. The two safety factors have to stay last, as they are formatted differently.
std::vector<QLineEdit*> TFormCaissonStability::Outputs() const {
  return {Editp1, Editp2,   Editp3,         Editpu,         EditFH,
          EditFU, EditMHMU, EditSF_Sliding, EditSF_Tiltning};
}
// Projects store the series in this order without names, so a reordered list would load points
// into the wrong curves.
std::vector<QCPGraph*> TFormCaissonStability::Series() const {
  return {SeriesFH, SeriesFU, SeriesMHMU, SeriesSFSliding, SeriesSFTilting};
}

// Works in stages: parse the edits, check them together, calculate the single result and the
// chart, then fill the widgets. A failure at any stage returns before new results are shown.
void TFormCaissonStability::ButtonStartCalcClick() {
  if (!FocusStartControl()) return;
  if (!RequireInputs(Inputs())) return;
  TStartGuard lock(this);
  TCaissonInputs in;
  try {
    in.H = Num(EditHdesign);
    in.Ts = Num(EditTs);
    in.Beta = Num(EditBeta);
    in.hs = Num(Ediths);
    in.hb = Num(Edithb);
    in.d = Num(Editd);
    in.RhoW = Num(EditWaterDensity);
    in.hc = Num(Edithc);
    in.hw = Num(Edithw);
    in.B = Num(EditB);
    in.M = Num(EditCaissonMass);
    in.Mu = Num(EditFrictionCoef);
    in.Bm = Num(EditBm);
  } catch (const std::exception& e) {
    Tell(e.what(), TPromptKind::Error);
    return;
  }
  // Looks at values that each passed their own bounds but may not be accepted together. The
  // refusal names one field by its index in Inputs(), and that edit gets the focus before the
  // message appears.
  if (const TInputRefusal refusal = CheckCaissonInputs(in); refusal.Refused()) {
    GroupBoxOutput->hide();
    Inputs()[static_cast<std::size_t>(refusal.Field)]->setFocus();
    Tell(refusal.Text, TPromptKind::Warning);
    return;
  }
  for (QCPGraph* g : Series()) g->data()->clear();
  // The heel moment starts hidden on every run, even if it was visible before; a click on its
  // legend entry brings it back.
  SeriesMHMU->setVisible(false);
  TCaissonResults r;
  std::vector<TCaissonChartPoint> chart;
  try {
    CalcCaissonStability(in, r);
    chart = CaissonChart(in);
  } catch (const std::exception& e) {
    Tell(e.what(), TPromptKind::Error);
    return;
  }
  // Paired with Outputs() by index: nine values for nine edits, in the same order.
  const double values[] = {r.p1, r.p2, r.p3, r.pu, r.FH, r.FU, r.MHMU(), r.SFSliding, r.SFTilting};
  const auto outputs = Outputs();
  // Indexes 0 to 6 are the pressures, forces and moment in plain notation; 7 and 8 are the safety
  // factors.
  for (std::size_t i = 0; i < outputs.size(); ++i)
    outputs[i]->setText(Q(i < 7 ? FloatToStrPlain(values[i], 4) : FloatToStrGeneral(values[i], 4)));
  // A chart point holds a complete result for its own wave height, so one pass fills all five
  // curves.
  for (const auto& p : chart) {
    SeriesFH->addData(p.H, p.R.FH);
    SeriesFU->addData(p.H, p.R.FU);
    SeriesMHMU->addData(p.H, p.R.MHMU());
    SeriesSFSliding->addData(p.H, p.R.SFSliding);
    SeriesSFTilting->addData(p.H, p.R.SFTilting);
  }
  Chart1->xAxis->rescale();
  // The loads axis fits the series shown (the hidden moment would flatten the forces).
  Chart1->yAxis->rescale(true);
  Chart1->yAxis->setRangeLower(0);
  Chart1->yAxis2->setRange(0, 4);
  Chart1->replot();
  GroupBoxOutput->show();
  for (const std::string& note : CaissonWarnings(r)) Tell(note, TPromptKind::Warning);
}

// Writes the inputs and the flag, then for a shown output its texts and the five series. The
// number of series is not stored, so adding one changes the format.
template <typename W>
void TFormCaissonStability::WritePayload(W& w) const {
  for (QLineEdit* e : Inputs()) w.String(S(e->text()));
  const bool shown = !GroupBoxOutput->isHidden();
  w.Bool(shown);
  if (!shown) return;
  for (QLineEdit* e : Outputs()) w.String(S(e->text()));
  for (QCPGraph* g : Series()) {
    // The visibility is saved with the points, so curves switched on or off in the legend come
    // back the same way.
    w.Bool(g->visible());
    w.Int(g->dataCount());
    WritePoints(w, *g->data());
  }
}

// The group is hidden before the flag is acted on, so a project without results leaves none on
// screen.
template <typename R>
void TFormCaissonStability::ReadPayload(R& r) {
  for (QLineEdit* e : Inputs()) e->setText(Q(r.String()));
  const bool shown = r.Bool();
  GroupBoxOutput->setVisible(false);
  if (!shown) return;
  for (QLineEdit* e : Outputs()) e->setText(Q(r.String()));
  for (QCPGraph* g : Series()) {
    g->setVisible(r.Bool());
    // The count is read while the arguments are evaluated, so it is consumed before ReadPoints
    // starts on the points that follow it.
    ReadPoints(r, r.Int(), g);
  }
  Chart1->xAxis->rescale();
  Chart1->yAxis->rescale();
  Chart1->replot();
  GroupBoxOutput->show();
}

void TFormCaissonStability::WriteProjectBinary(TMyFileStream& s) {
  TBinW w{s};
  WritePayload(w);
}
void TFormCaissonStability::WriteProjectText(TTextFile& F) {
  TTxtW w{F};
  WritePayload(w);
}
void TFormCaissonStability::ReadProjectBinary(TMyFileStream& s, double Version) {
  TBinR r{s, Version};
  ReadPayload(r);
}
void TFormCaissonStability::ReadProjectText(TTextFile& F, double) {
  TTxtR r{F};
  ReadPayload(r);
}
// The visibility of the curves is part of the payload, so a legend click changes the key while
// results are shown.
std::string TFormCaissonStability::StateKey() const {
  return KeyOf(this, &TFormCaissonStability::WriteProjectBinary);
}

// ==== Core Scaling
// ================================================================================

TFormCoreScaling::TFormCoreScaling(QWidget* parent)
    : TCalculatorWindow(kCoreScalingType, 7000, parent) {
  setObjectName("FormCoreScaling");
  auto* top = new QHBoxLayout(this);
  QGroupBox* input = AddInputGroup("GroupBoxInput", "Input");
  QGroupBox* sea = AddInputGroup("GroupBoxSeaState", "Prototype Sea State ");
  QGroupBox* proto = AddInputGroup("GroupBoxPrototypeCore", "Prototype Core");
  QGroupBox* model = AddInputGroup("GroupBoxModelCore", "Model Core");
  const auto pos = TEditBounds::GreaterThan(0);
  // Used for the Alfa and Beta coefficients, which may be 0; the porosity bounds below stay above
  // 0 and add an upper limit of 1.
  TEditBounds nonNegative = pos;
  nonNegative.MinInclusive = true;
  TEditBounds porosity = pos;
  porosity.CheckMax = true;
  porosity.Max = 1;
  EditTp = AddEditRow(sea, "EditTp", "Peak Period [s]", "", "", pos);
  EditHs = AddEditRow(sea, "EditHs", "Significant Wave Height [m]", "", "", pos);
  EditWaterDepth = AddEditRow(sea, "EditWaterDepth", "Water Depth [m]", "", "", pos);
  EditPorosity = AddEditRow(proto, "EditPorosity", "Porosity (n)", "", "", porosity);
  EditD50 = AddEditRow(proto, "EditD50", "D50 [m]", "", "", pos);
  EditCoreWidtAtBottom =
      AddEditRow(proto, "EditCoreWidtAtBottom", "Core Width at Sea Bottom [m]", "", "", pos);
  EditFrontSlope = AddEditRow(proto, "EditFrontSlope", "Front Slope (cot(a))", "", "", pos);
  EditRearSlope = AddEditRow(proto, "EditRearSlope", "Rear Slope (cot(b))", "", "", pos);
  EditAlfa_ProtoType = AddEditRow(proto, "EditAlfa_ProtoType", "Alfa", "", "", nonNegative);
  EditBeta_ProtoType = AddEditRow(proto, "EditBeta_ProtoType", "Beta", "", "", nonNegative);
  EditAlfa_Model = AddEditRow(model, "EditAlfa_Model", "Alfa", "", "", nonNegative);
  EditBeta_Model = AddEditRow(model, "EditBeta_Model", "Beta", "", "", nonNegative);
  EditLengthScale = AddEditRow(model, "EditLengthScale", "Length Scale", "", "", pos);
  for (QGroupBox* g : {sea, proto, model})
    RowsOf(input)->addWidget(g, RowsOf(input)->rowCount(), 0, 1, 3);
  ButtonStartCalc = StartButton(this);
  ButtonAdvancedOptions = new QPushButton("Advanced Options");
  ButtonAdvancedOptions->setObjectName("ButtonAdvancedOptions");
  ButtonAdvancedOptions->setToolTip("Click to edit advanced options");
  AddWidgetRow(input, "", ButtonStartCalc);
  AddWidgetRow(input, "", ButtonAdvancedOptions);

  // Laid out by hand as a grid, because several prototype results have two values, one at y = 0
  // and one at the height shown in Labely2.
  GroupBoxOutput = new QGroupBox("Output");
  GroupBoxOutput->setObjectName("GroupBoxOutput");
  auto* out = new QGridLayout(GroupBoxOutput);
  const auto cell = [](const char* name) {
    auto* e = new QLineEdit;
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setMaximumWidth(140);
    return e;
  };
  Labely1 = new QLabel("y = 0 m");
  Labely2 = new QLabel("y = ");
  Labely2->setObjectName("Labely2");
  out->addWidget(new QLabel("Prototype Core"), 0, 0);
  out->addWidget(Labely1, 0, 1);
  out->addWidget(Labely2, 0, 2);
  // The edit pointers are passed by reference, so the lambda sets the form's own members. With a
  // null bn the second column stays empty and b is left alone, which is why none can serve for
  // every single-value row.
  const auto pair = [&](int row, const char* label, QLineEdit*& a, const char* an, QLineEdit*& b,
                        const char* bn) {
    out->addWidget(new QLabel(label), row, 0);
    a = cell(an);
    out->addWidget(a, row, 1);
    if (bn) {
      b = cell(bn);
      out->addWidget(b, row, 2);
    }
  };
  QLineEdit* none = nullptr;
  pair(1, "Width B [m]", EditB1, "EditB1", EditB2, "EditB2");
  pair(2, "Characteristic Reference Pressure p0max [Pa]", Editp0max1, "Editp0max1", Editp0max2,
       "Editp0max2");
  pair(3, "Damping Coefficient", EditDampningCoef1, "EditDampningCoef1", EditDampningCoef2,
       "EditDampningCoef2");
  pair(4, "Um [m/s]", EditUm_P, "EditUm_P", none, nullptr);
  pair(5, "Reynolds Number", EditRe_P, "EditRe_P", none, nullptr);
  out->addWidget(new QLabel("Model Core"), 6, 0);
  pair(7, "D50 [m]", EditD50_M, "EditD50_M", none, nullptr);
  pair(8, "Reynolds Number", EditRe_M, "EditRe_M", none, nullptr);
  pair(9, "Length Scale for Core Material", EditLengtScaleCore, "EditLengtScaleCore", none,
       nullptr);
  // The empty row 10 takes the spare height, so the rows above stay close together.
  out->setRowStretch(10, 1);
  PlaceInputBesideOutput(top, input, GroupBoxOutput);
  KeepPlace(GroupBoxOutput);
  GroupBoxOutput->hide();

  AdvancedOptions1 = Run1->addAction("Advanced Options");
  AdvancedOptions1->setObjectName("AdvancedOptions1");
  AdvancedOptions1->setShortcut(QKeySequence("Ctrl+F5"));
  // Added to the window as well as the menu, so the shortcut belongs to the window itself.
  addAction(AdvancedOptions1);
  HideOutputOnChange(this, Inputs());
  ConnectStart(this, ButtonStartCalc, [this] { ButtonStartCalcClick(); });
  connect(ButtonAdvancedOptions, &QPushButton::clicked, this,
          [this] { ButtonAdvancedOptionsClick(); });
  connect(AdvancedOptions1, &QAction::triggered, this, [this] { ButtonAdvancedOptionsClick(); });
  // The defaults go in first, so Options is filled even if the settings group cannot be opened.
  DefaultMoreOptions();
  if (auto store = OpenSettingsGroup(kCoreScalingSettingsGroup))
    LoadCoreScalingOptions(*store, Options);
}

// MoreOptions is null when no dialog is open, and deleting null does nothing.
TFormCoreScaling::~TFormCoreScaling() {
  // An open options dialog goes first: its end clears MoreOptions, which the window's base
  // destructor would otherwise see done on a half-destroyed window.
  delete MoreOptions;
  DisconnectEdits();
}

// Resets only the values in memory. The stored settings stay, and an open dialog has to be
// refreshed with SetMoreOptionsValues.
void TFormCoreScaling::DefaultMoreOptions() { Options = TCoreScalingOptions{}; }

// Fills the dialog from Options and does nothing without a dialog. Fifteen digits let a value
// typed with up to that many come back as the same number, so Apply can tell that nothing was
// changed.
void TFormCoreScaling::SetMoreOptionsValues() {
  if (!MoreOptions) return;
  MoreOptions->EditViscosity_P->setText(Q(FloatToStrGeneral(Options.ny_P, 15)));
  MoreOptions->EditViscosity_M->setText(Q(FloatToStrGeneral(Options.ny_M, 15)));
  MoreOptions->EditDensity_P->setText(Q(FloatToStrGeneral(Options.rho_w_P, 15)));
  MoreOptions->EditDensity_M->setText(Q(FloatToStrGeneral(Options.rho_w_M, 15)));
}

// This is the order of the texts in a project, not the order on screen, so it must not be
// rearranged to match the rows.
std::vector<QLineEdit*> TFormCoreScaling::Inputs() const {
  return {EditWaterDepth,
          EditHs,
          EditTp,
          EditD50,
          EditPorosity,
          EditAlfa_ProtoType,
          EditBeta_ProtoType,
          EditCoreWidtAtBottom,
          EditFrontSlope,
          EditRearSlope,
          EditLengthScale,
          EditAlfa_Model,
          EditBeta_Model};
}
// Also the order in a project: the pairs for the two heights first, then the single values.
std::vector<QLineEdit*> TFormCoreScaling::Outputs() const {
  return {EditB1,   EditB2,   Editp0max1, Editp0max2, EditDampningCoef1, EditDampningCoef2,
          EditUm_P, EditRe_P, EditD50_M,  EditRe_M,   EditLengtScaleCore};
}

// Parsing and calculation share one try block, and a failure in either hides the output before the
// message. The calculation also takes Options, which come from the dialog, the settings or a
// project rather than from the edits here.
void TFormCoreScaling::ButtonStartCalcClick() {
  if (!FocusStartControl()) return;
  if (!RequireInputs(Inputs())) return;
  TStartGuard lock(this);
  TCoreScalingInputs in;
  TCoreScalingResults r;
  try {
    in.h = Num(EditWaterDepth);
    in.Hs = Num(EditHs);
    in.Tp = Num(EditTp);
    in.D50 = Num(EditD50);
    in.n = Num(EditPorosity);
    in.B0 = Num(EditCoreWidtAtBottom);
    in.CotA = Num(EditFrontSlope);
    in.CotB = Num(EditRearSlope);
    in.AlphaP = Num(EditAlfa_ProtoType);
    in.BetaP = Num(EditBeta_ProtoType);
    in.Lambda = Num(EditLengthScale);
    in.AlphaM = Num(EditAlfa_Model);
    in.BetaM = Num(EditBeta_Model);
    r = CalcCoreScaling(in, Options);
  } catch (const std::exception& e) {
    GroupBoxOutput->hide();
    Tell(e.what(), TPromptKind::Error);
    return;
  }
  // The second column applies at the height y = Hs, so Hs = 3 gives "y = 3 m". The label depends
  // on the run and is therefore saved with the results.
  Labely2->setText(Q("y = " + FloatToStrGeneral(in.Hs, 15) + " m"));
  const auto show = [](QLineEdit* e, double v, int digits) {
    e->setText(Q(FloatToStrGeneral(v, digits)));
  };
  show(EditB1, r.B1, 4);
  show(EditB2, r.B2, 4);
  Editp0max1->setText(Q(FloatToStrPlain(r.p0max, 3)));
  // The reference pressure is one value for both heights, so both columns show it.
  Editp0max2->setText(Q(FloatToStrPlain(r.p0max, 3)));
  show(EditDampningCoef1, r.delta1, 3);
  show(EditDampningCoef2, r.delta2, 3);
  show(EditUm_P, r.UmP, 3);
  show(EditRe_P, r.ReP, 3);
  show(EditD50_M, r.D50M, 3);
  show(EditRe_M, r.ReM, 3);
  show(EditLengtScaleCore, r.CoreScale, 3);
  GroupBoxOutput->show();
}

// Only one dialog exists at a time, and a second request is ignored while it is open. show()
// returns at once, so the modality, not this call, keeps the user out of the main window
// meanwhile.
void TFormCoreScaling::ButtonAdvancedOptionsClick() {
  if (MoreOptions) return;
  MoreOptions = new TFormMoreOptionsCoreScaling(this);
  MoreOptions->setWindowModality(Qt::ApplicationModal);
  // The dialog deletes itself when closed. Without this reset the pointer would dangle, and the
  // check at the top would block the dialog from opening again.
  connect(MoreOptions, &QObject::destroyed, this, [this] { MoreOptions = nullptr; });
  SetMoreOptionsValues();
  MoreOptions->show();
}

// The options are written even when no results are shown, because they are inputs of the
// calculation just like the edits.
template <typename W>
void TFormCoreScaling::WritePayload(W& w) const {
  for (QLineEdit* e : Inputs()) w.String(S(e->text()));
  w.Real(Options.rho_w_M);
  w.Real(Options.rho_w_P);
  w.Real(Options.ny_M);
  w.Real(Options.ny_P);
  const bool shown = !GroupBoxOutput->isHidden();
  w.Bool(shown);
  if (!shown) return;
  w.String(S(Labely2->text()));
  for (QLineEdit* e : Outputs()) w.String(S(e->text()));
}

template <typename R>
void TFormCoreScaling::ReadPayload(R& r) {
  for (QLineEdit* e : Inputs()) e->setText(Q(r.String()));
  // Replaces the options of this window only; the stored settings are not written. The order,
  // densities before viscosities and model before prototype, must match WritePayload.
  Options.rho_w_M = r.Real();
  Options.rho_w_P = r.Real();
  Options.ny_M = r.Real();
  Options.ny_P = r.Real();
  const bool shown = r.Bool();
  GroupBoxOutput->setVisible(false);
  if (!shown) return;
  Labely2->setText(Q(r.String()));
  for (QLineEdit* e : Outputs()) e->setText(Q(r.String()));
  GroupBoxOutput->show();
}

void TFormCoreScaling::WriteProjectBinary(TMyFileStream& s) {
  TBinW w{s};
  WritePayload(w);
}
void TFormCoreScaling::WriteProjectText(TTextFile& F) {
  TTxtW w{F};
  WritePayload(w);
}
void TFormCoreScaling::ReadProjectBinary(TMyFileStream& s, double Version) {
  TBinR r{s, Version};
  ReadPayload(r);
}
void TFormCoreScaling::ReadProjectText(TTextFile& F, double) {
  TTxtR r{F};
  ReadPayload(r);
}
// The options are in the payload, so applying another viscosity changes the key even if no edit
// was touched.
std::string TFormCoreScaling::StateKey() const {
  return KeyOf(this, &TFormCoreScaling::WriteProjectBinary);
}

TFormMoreOptionsCoreScaling::TFormMoreOptionsCoreScaling(TFormCoreScaling* Owner)
    : QDialog(Owner), owner_(Owner) {
  setObjectName("FormMoreOptionsCoreScaling");
  setWindowTitle("Core Scaling - More Options");
  AddHelpKey(this, "corescaling.html#options");
  // Closing destroys the dialog, which in turn clears the owner's MoreOptions. The next opening
  // builds a new dialog filled from Options.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* v = new QVBoxLayout(this);
  const auto group = [&](const char* title, QLineEdit*& ny, const char* nyName, QLineEdit*& rho,
                         const char* rhoName) {
    auto* g = new QGroupBox(title);
    auto* grid = new QGridLayout(g);
    ny = new QLineEdit;
    ny->setObjectName(nyName);
    rho = new QLineEdit;
    rho->setObjectName(rhoName);
    grid->addWidget(new QLabel("Kinematic Viscosity of Water [m\u00b2/s]"), 0, 0);
    grid->addWidget(ny, 0, 1);
    grid->addWidget(new QLabel("Density of Water [kg/m\u00b3]"), 1, 0);
    grid->addWidget(rho, 1, 1);
    v->addWidget(g);
  };
  group("Prototype", EditViscosity_P, "EditViscosity_P", EditDensity_P, "EditDensity_P");
  group("Model", EditViscosity_M, "EditViscosity_M", EditDensity_M, "EditDensity_M");
  auto* buttons = new QHBoxLayout;
  const auto button = [&](QPushButton*& b, const char* name, const char* text, const char* hint) {
    b = new QPushButton(text);
    b->setObjectName(name);
    b->setToolTip(hint);
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter in an edit would
    // press one of them.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  };
  button(ButtonSave, "ButtonSave", "Save", "Click to save settings.");
  button(ButtonApply, "ButtonApply", "Apply", "Click to apply settings without saving it ");
  button(ButtonDefault, "ButtonDefault", "Defaults", "Click to load default settings");
  button(ButtonCancel, "ButtonCancel", "Cancel", "Click to cancel changes made");
  v->addLayout(buttons);
  connect(ButtonSave, &QPushButton::clicked, this, [this] { ButtonSaveClick(); });
  connect(ButtonApply, &QPushButton::clicked, this, [this] { ButtonApplyClick(); });
  connect(ButtonDefault, &QPushButton::clicked, this, [this] { ButtonDefaultClick(); });
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::close);
}

// Parses the four edits in turn and stops at the first bad one, with the focus on it. By then o
// may be partly filled, so callers pass a local copy and drop it on false.
bool TFormMoreOptionsCoreScaling::Values(TCoreScalingOptions& o) {
  const std::pair<QLineEdit*, double*> fields[] = {{EditViscosity_P, &o.ny_P},
                                                   {EditViscosity_M, &o.ny_M},
                                                   {EditDensity_P, &o.rho_w_P},
                                                   {EditDensity_M, &o.rho_w_M}};
  for (const auto& [edit, field] : fields) {
    const auto v = TryTypedStrToFloat(S(edit->text()));
    // The text must parse to a finite number above 0: "0", "-1" or an infinite value is refused,
    // 0.000001 is accepted. Not-a-number fails the test as well.
    if (!v || !(std::isfinite(*v) && *v > 0)) {
      edit->setFocus();
      TCalculatorWindow::Tell("'" + S(edit->text()) + "' is not a valid positive number",
                              TPromptKind::Error);
      return false;
    }
    *field = *v;
  }
  return true;
}

// Hands the values over only after all four are valid, then closes; with a bad value the dialog
// stays open.
void TFormMoreOptionsCoreScaling::ButtonApplyClick() {
  TCoreScalingOptions o;
  if (!Values(o)) return;
  // The results are hidden only if a value really differs, since with equal options they still
  // belong to the inputs.
  if (!(o.ny_P == owner_->Options.ny_P && o.ny_M == owner_->Options.ny_M &&
        o.rho_w_P == owner_->Options.rho_w_P && o.rho_w_M == owner_->Options.rho_w_M))
    owner_->EditChange();
  owner_->Options = o;
  close();
}

// Stores the values and then follows the Apply path, which reads the edits again, updates the
// owner and closes. If the settings group cannot be opened, the values are still applied.
void TFormMoreOptionsCoreScaling::ButtonSaveClick() {
  TCoreScalingOptions o;
  if (!Values(o)) return;
  if (auto store = OpenSettingsGroup(kCoreScalingSettingsGroup)) SaveCoreScalingOptions(*store, o);
  ButtonApplyClick();
}

// The defaults go into the owner's Options first, because SetMoreOptionsValues fills the edits
// from there. The dialog stays open and the stored settings are not changed.
void TFormMoreOptionsCoreScaling::ButtonDefaultClick() {
  owner_->EditChange();
  owner_->DefaultMoreOptions();
  owner_->SetMoreOptionsValues();
}
