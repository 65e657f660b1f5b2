/*
 * Lets the user describe a standard spectrum, stores it in the dialog's own UserTestPar and has
 * the owner window draw it. SetAddSpectrumParameters supplies the scale, the channel and the
 * starting texts before the user adds anything. The combo index is the spectrum type, which
 * decides which rows are shown and which values are read. Add and Clear change the stored data,
 * set changed_ and update the owner's chart; closing turns changed_ into Accepted or Rejected. The
 * chart functions at the top are the owner's side and accept a missing chart, series or text box.
 */
#include "ui/forms/add_standard_spectrum_dialog.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <filesystem>

#include "numeric/standard_spectra.h"
#include "presentation/edit_rules.h"
#include "types/main_settings.h"
#include "types/number_text.h"
#include "ui/charts/chart.h"
#include "ui/forms/edit_controls.h"
#include "ui/forms/help_host.h"
#include "ui/forms/ui_prompt.h"

// ---- the owner side on a chart -----------------------------------------------------------

double TChartTargetSpectrumOwner::TargetSpectrumMaxFrequency() const {
  const TMarelogChart* chart = TargetChart();
  // The visible end of the frequency axis also limits the curve: RedrawOwner passes this value on
  // when it has the points made.
  return chart ? chart->BottomAxis()->range().upper : 0.0;
}

QCPAxis* TChartTargetSpectrumOwner::DensityAxis() const {
  const TMarelogChart* chart = TargetChart();
  return chart ? chart->LeftAxis() : nullptr;
}

void TChartTargetSpectrumOwner::TargetChartResize() {
  // Setting a range or new data does not repaint a QCustomPlot by itself, so both spectrum methods
  // finish with this call.
  if (TMarelogChart* chart = TargetChart()) chart->replot();
}

void TChartTargetSpectrumOwner::ShowTargetSpectrum(const std::vector<TTargetSpectrumPoint>& Points,
                                                   double MaxDensity,
                                                   const std::string& Description) {
  TChartSeries* series = TargetSeries();
  if (!series) return;
  TDynamicVector x, y;
  x.reserve(Points.size());
  y.reserve(Points.size());
  for (const TTargetSpectrumPoint& p : Points) {
    x.push_back(p.Frequency);
    y.push_back(p.Density);
  }
  series->SetData(std::move(x), std::move(y));
  series->SetActive(true);
  SetTargetSpectrumTextBox(TargetTextBox(), Description);
  // Leaves 10 % of room above the peak and does not touch an axis that already has it. With a peak
  // of 2.0 an upper end of 3 stays, while 1.5 is raised to 2.2.
  if (QCPAxis* axis = DensityAxis(); axis && axis->range().upper < 1.1 * MaxDensity)
    axis->setRangeUpper(1.1 * series->MaxYValue());
  TargetChartResize();
}

void TChartTargetSpectrumOwner::ClearTargetSpectrum() {
  if (TChartSeries* series = TargetSeries()) {
    series->Clear();
    series->SetActive(false);
  }
  SetTargetSpectrumTextBox(TargetTextBox(), {});
  // The axis may have been raised for the target curve, so it is fitted again to the spectrum that
  // remains: a maximum of 2.0 gives an upper end of 2.2, even if the axis reached higher before.
  const TChartSeries* charted = ChartedSpectrumSeries();
  // An empty chart keeps its axis: a range of 0 to 0 would not show anything drawn later.
  if (QCPAxis* axis = DensityAxis(); axis && charted && charted->MaxYValue() > 0.0)
    axis->setRangeUpper(1.1 * charted->MaxYValue());
  TargetChartResize();
}

QCPItemText* AddTargetSpectrumTextBox(TMarelogChart* Chart, int Margin) {
  QCPItemText* box = Chart->AddTextBox(1.0, 0.0, {});
  // Absolute means widget pixels, which do not follow the axes when they are zoomed; the place
  // function below has to renew them after a resize.
  box->position->setType(QCPItemPosition::ptAbsolute);
  box->setPositionAlignment(Qt::AlignRight | Qt::AlignTop);
  // Items are clipped to the axis rectangle by default, which would cut a text larger than the
  // plot area.
  box->setClipToAxisRect(false);
  box->setVisible(false);
  auto place = [Chart, box, Margin] {
    // The position is the box's top right corner: with the right edge at 400, the top at 10 and a
    // margin of 5 it lands on (395, 15), and longer text grows to the left and downwards.
    const QRect r = Chart->axisRect()->rect();
    box->position->setCoords(r.right() - Margin, r.top() + Margin);
  };
  // The box is the context: the connection ends with it.
  QObject::connect(Chart, &QCustomPlot::afterLayout, box, place);
  // The signal comes with a later replot; this call gives the box a valid place until then.
  place();
  return box;
}

void SetTargetSpectrumTextBox(QCPItemText* Box, const std::string& Description) {
  if (!Box) return;
  QString text = QString::fromStdString(Description);
  // A '\r' separates the lines of a description, but the text item breaks lines at '\n'. A "\r\n"
  // pair would leave a blank line.
  text.replace(QChar('\r'), QChar('\n'));
  Box->setText(text);
  Box->setBrush(QBrush(Qt::white));
  Box->setVisible(!Description.empty());
}

// ---- the dialog -------------------------------------------------------------------------

namespace {

constexpr int kHelpContext = 4120;

// An empty result means unreadable text and stays distinct from a typed 0. Commas are replaced
// before parsing, so callers can hand over the edit as typed.
std::optional<double> EditValue(const QLineEdit* Edit) {
  double value = 0.0;
  if (!TryEntryToFloat(ReplaceCommas(Edit->text().toStdString()), value)) return std::nullopt;
  return value;
}

// An empty text means no known value and leaves the edit alone, which preserves defaults such as
// the 3.3 of the peak enhancement factor.
void ShowText(QLineEdit* Edit, const std::string& text) {
  if (!text.empty()) Edit->setText(QString::fromStdString(text));
}

}  // namespace

TFormAddStandardSpectrum::TFormAddStandardSpectrum(QWidget* Owner) : QDialog(Owner) {
  setObjectName("FormAddStandardSpectrum");
  setWindowTitle("Add Standard Spectrum");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  setModal(true);
  setProperty("HelpContext", kHelpContext);
  AddHelpKey(this, "standardspectra.html#GroupBoxInput");

  auto* layout = new QVBoxLayout(this);
  // Ties the window to its size hint, so it shrinks and grows as the type hides and shows rows.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  ComboBoxSpecType = new QComboBox(this);
  ComboBoxSpecType->setObjectName("ComboBoxSpecType");
  // The position in this list is the type number used throughout the dialog, so the captions must
  // keep that order.
  for (const char* caption : kSpectrumTypeCaptions) ComboBoxSpecType->addItem(caption);
  ComboBoxSpecType->setCurrentIndex(0);
  SetControlHint(ComboBoxSpecType, "Choose type of spectra");
  layout->addWidget(ComboBoxSpecType);

  auto* grid = new QGridLayout();
  layout->addLayout(grid);
  // Appends one line to the grid and registers it in rows_, the table behind visibility, field
  // lookup and exit checks. The order of the calls is the order on screen. An empty hint or unit
  // means none, and a row without a unit gets no Unit label.
  auto addRow = [&](TSpecField field, const char* name, const char* label, const char* unit,
                    const char* hint, const char* text) {
    TRow row;
    row.Label = new QLabel(label, this);
    row.Edit = new QLineEdit(text, this);
    row.Edit->setObjectName(name);
    row.Label->setBuddy(row.Edit);
    if (hint[0] != '\0') SetControlHint(row.Edit, hint);
    const int r = grid->rowCount();
    grid->addWidget(row.Label, r, 0);
    grid->addWidget(row.Edit, r, 1);
    if (unit[0] != '\0') {
      row.Unit = new QLabel(unit, this);
      grid->addWidget(row.Unit, r, 2);
    }
    rows_.emplace_back(field, row);
    return row;
  };
  EditU = addRow(TSpecField::WindSpeed, "EditU", "Wind speed", "m/s", "Input wind speed", "").Edit;
  TRow hm0 = addRow(TSpecField::Hm0, "EditHm0", "Sig. wave height (Hm0)", "m",
                    "Input a significant wave height", "");
  EditHm0 = hm0.Edit;
  LabelHm0 = hm0.Label;
  EditFetch = addRow(TSpecField::Fetch, "EditFetch", "Fetch", "km", "Input Fetch", "").Edit;
  TRow tp = addRow(TSpecField::Tp, "EditTp", "Peak wave period (Tp)", "s",
                   "Input a peak wave period", "");
  EditTp = tp.Edit;
  LabelTp = tp.Label;
  TRow gamma = addRow(TSpecField::Gamma, "EditPeakEnhancement", "Peak Enh. Factor (\xCE\xB3)", "",
                      "", "3.3");
  EditPeakEnhancement = gamma.Edit;
  LabelPeakEnhancement = gamma.Label;
  EditSwellSigma =
      addRow(TSpecField::Sigma, "EditSwellSigma", "Standard deviation", "Hz", "", "").Edit;
  EditTopHatBandwidth =
      addRow(TSpecField::Bandwidth, "EditTopHatBandwidth", "Bandwidth", "Hz", "", "").Edit;
  EditDepth = addRow(TSpecField::Depth, "EditDepth", "Water depth (h)", "m",
                     "Input a scaling factor on the wave height relative to data in file", "")
                  .Edit;
  EditN = addRow(TSpecField::N, "EditN", "Exponent for tail (N)", "", "", "").Edit;
  EditM = addRow(TSpecField::M, "EditM", "Exp. for spectral width (M)", "", "", "").Edit;
  TRow file =
      addRow(TSpecField::FileName, "EditFileName", "Load from file:", "", "Input file name", "");
  EditFileName = file.Edit;
  ButtonBrowseFiles = new QPushButton("Browse", this);
  ButtonBrowseFiles->setObjectName("ButtonBrowseFiles");
  SetControlHint(ButtonBrowseFiles, "Browse for file");
  // rowCount() - 1 is the row just added for the file name, so this must directly follow that
  // addRow call. The row has no unit, which leaves column 2 free.
  grid->addWidget(ButtonBrowseFiles, grid->rowCount() - 1, 2);
  LabelFileExplanation = new QLabel(
      "First column in file should be frequency and second column spectral density. "
      "Interpolation between points in file will be used. No header lines allowed.",
      this);
  LabelFileExplanation->setWordWrap(true);
  // A wrapped label needs a given width; otherwise this long text would help decide how wide the
  // fixed-size dialog becomes.
  LabelFileExplanation->setFixedWidth(320);
  grid->addWidget(LabelFileExplanation, grid->rowCount(), 0, 1, 3);
  EditScalingUserDefSpec =
      addRow(TSpecField::Scaling, "EditScalingUserDefSpec", "Wave height scaling factor", "",
             "Input a scaling factor on the wave height relative to data in file", "1.00")
          .Edit;

  auto* buttons = new QHBoxLayout();
  layout->addLayout(buttons);
  auto button = [&](const char* name, const char* caption, const char* hint) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    SetControlHint(b, hint);
    buttons->addWidget(b);
    return b;
  };
  BSetStandardSpectrum = button("BSetStandardSpectrum", "Set", "Click to set standard spectrum");
  BAddStandardSpectrum = button("BAddStandardSpectrum", "Add",
                                "Click to add as a combined sea state with exisiting spectra");
  BClearStandardSpectra =
      button("BClearStandardSpectra", "Clear", "Click to clear standard spectra");
  BCancel = button("BCancel", "Close", "Click to close");
  ButtonBrowseFiles->setAutoDefault(false);

  // activated reports a choice by the user and not a setCurrentIndex call. Code that sets the type
  // must therefore call ComboBoxSpecTypeChange itself, as SetAddSpectrumParameters and the end of
  // this constructor do.
  connect(ComboBoxSpecType, qOverload<int>(&QComboBox::activated), this,
          [this] { ComboBoxSpecTypeChange(); });
  for (auto& [field, row] : rows_) {
    // A file name is free text and would fail the number check in EditExit.
    if (field == TSpecField::FileName) continue;
    QLineEdit* e = row.Edit;
    connect(e, &QLineEdit::editingFinished, this, [this, e] { EditExit(e); });
  }
  connect(BSetStandardSpectrum, &QPushButton::clicked, this,
          [this] { BSetStandardSpectrumClick(); });
  connect(BAddStandardSpectrum, &QPushButton::clicked, this,
          [this] { BAddStandardSpectrumClick(); });
  connect(BClearStandardSpectra, &QPushButton::clicked, this,
          [this] { BClearStandardSpectraClick(); });
  connect(BCancel, &QPushButton::clicked, this, [this] { BCancelClick(); });
  connect(ButtonBrowseFiles, &QPushButton::clicked, this, [this] { ButtonBrowseFilesClick(); });

  // Kept as a callable so the file choice can be replaced; an empty string means that the user
  // cancelled.
  ChooseSpectrumFile = [this](const std::string& folder) {
    // Several files may be marked; the first is taken.
    const QStringList files = QFileDialog::getOpenFileNames(
        this, QString(), QString::fromStdString(folder),
        "All Files (*.*);;Dat-Filer (*.dat);;txt-Filer (*.txt);;Binaer (GWK) (*.kvx)");
    return files.isEmpty() ? std::string() : files.first().toStdString();
  };
  ComboBoxSpecTypeChange();
}

// The edits' editingFinished connections lead to EditExit, so they are dealt with before the base
// class deletes the edits.
TFormAddStandardSpectrum::~TFormAddStandardSpectrum() { DetachEditExits(this); }

QLineEdit* TFormAddStandardSpectrum::FieldEdit(TSpecField Field) const {
  for (const auto& [field, row] : rows_)
    if (field == Field) return row.Edit;
  return nullptr;
}

// Reverse of FieldEdit. An edit without a row yields FileName, which EditExit treats like an
// ordinary number field without the special bound of N and M.
TSpecField TFormAddStandardSpectrum::EditField(const QLineEdit* Edit) const {
  for (const auto& [field, row] : rows_)
    if (row.Edit == Edit) return field;
  return TSpecField::FileName;
}

// Hidden rows keep their texts, so returning to an earlier type brings its values back. Height,
// period and gamma change their captions because the types share these edits.
void TFormAddStandardSpectrum::ComboBoxSpecTypeChange() {
  const std::int32_t t = ComboBoxSpecType->currentIndex();
  for (auto& [field, row] : rows_) {
    const bool shown = SpecFieldShown(t, field);
    row.Label->setVisible(shown);
    row.Edit->setVisible(shown);
    if (row.Unit) row.Unit->setVisible(shown);
  }
  ButtonBrowseFiles->setVisible(SpecFieldShown(t, TSpecField::FileName));
  LabelFileExplanation->setVisible(SpecFieldShown(t, TSpecField::FileName));
  LabelPeakEnhancement->setText(QString::fromStdString(SpecGammaCaption(t)));
  LabelHm0->setText(QString::fromStdString(SpecHeightCaption(t)));
  LabelTp->setText(QString::fromStdString(SpecPeriodCaption(t)));
}

void TFormAddStandardSpectrum::SetAddSpectrumParameters(
    double ModelScale, const TDataFileTestParameters& TestParameters, std::int32_t Ch,
    std::int32_t SpecNo, bool& AllSet) {
  UserTestPar = TestParameters;
  UserModelScale = ModelScale;
  UserCh = Ch < 0 ? 0 : Ch;
  const TSpecPrefill p = SpecPrefill(ModelScale, TestParameters, UserCh, SpecNo);
  // A negative type means that none is known, and the combo stays as it is.
  if (p.Type >= 0) {
    ComboBoxSpecType->setCurrentIndex(p.Type);
    ComboBoxSpecTypeChange();
  }
  // setText emits no editingFinished, so these values do not trigger the Pm calculations, which
  // could overwrite one another's prefilled fields.
  ShowText(EditHm0, p.Hm0);
  ShowText(EditTp, p.Tp);
  ShowText(EditSwellSigma, p.Sigma);
  ShowText(EditTopHatBandwidth, p.Bandwidth);
  ShowText(EditPeakEnhancement, p.Gamma);
  ShowText(EditDepth, p.Depth);
  // The flag is lowered here and not raised, so a caller can gather the result of several calls
  // after setting it to true once.
  if (!p.AllSet) AllSet = false;
}

// Checks the edit being left and, when its value is accepted, updates the fields that depend on
// it. N and M must be at least 1, with 1 itself allowed; the other fields must be greater than 0,
// so 0 is refused.
bool TFormAddStandardSpectrum::EditExit(QLineEdit* Edit) {
  const TSpecField field = EditField(Edit);
  const bool integerBound = field == TSpecField::N || field == TSpecField::M;
  const std::string before = Edit->text().toStdString();
  // The verdict is taken from the text as typed, before ValidateFloatEdit gets the edit. Both
  // calls must keep the same limits, or the message and the result would disagree.
  const TEditCheck check =
      CheckFloatEditText(before, false, true, false, integerBound, false, integerBound ? 1 : 0, 0);
  ValidateFloatEdit(Edit, false, true, false, integerBound, false, integerBound ? 1 : 0, 0);
  // Remembered for keyPressEvent: on Return a QLineEdit emits editingFinished first, and the key
  // reaches the dialog afterwards.
  lastExitRefused_ = !check.Accepted();
  if (lastExitRefused_) return false;
  if (Edit == EditU) PmWindSpeedChange();
  if (Edit == EditHm0) PmSignWaveHeightChange();
  if (Edit == EditTp) PmPeakWavePeriodChange();
  return true;
}

void TFormAddStandardSpectrum::PmWindSpeedChange() {
  const std::optional<double> u = EditValue(EditU);
  // Speed, height and period depend on one another for types 0 and 1; from type 2 on they stay as
  // typed. InternalUpdate turns away a nested call while the other two fields are being written.
  if (ComboBoxSpecType->currentIndex() > 1 || EditU->text().isEmpty() || InternalUpdate || !u)
    return;
  InternalUpdate = true;
  double hm0 = 0.0, tp = 0.0;
  PmFromWindSpeed(*u, GravityAcc.load(), hm0, tp);
  // Three decimals are shown, so 2.13849 becomes 2.138, and later calculations start from that
  // shown text.
  EditHm0->setText(QString::fromStdString(FormatFloat("##0.000", hm0)));
  EditTp->setText(QString::fromStdString(FormatFloat("##0.000", tp)));
  InternalUpdate = false;
}

// The same link starting from the height: speed and period are rewritten while the typed height
// keeps its text.
void TFormAddStandardSpectrum::PmSignWaveHeightChange() {
  const std::optional<double> hm0 = EditValue(EditHm0);
  if (ComboBoxSpecType->currentIndex() > 1 || EditHm0->text().isEmpty() || InternalUpdate || !hm0)
    return;
  InternalUpdate = true;
  double u = 0.0, tp = 0.0;
  PmFromHm0(*hm0, GravityAcc.load(), u, tp);
  EditU->setText(QString::fromStdString(FormatFloat("##0.000", u)));
  EditTp->setText(QString::fromStdString(FormatFloat("##0.000", tp)));
  InternalUpdate = false;
}

void TFormAddStandardSpectrum::PmPeakWavePeriodChange() {
  const std::optional<double> tp = EditValue(EditTp);
  if (ComboBoxSpecType->currentIndex() > 1 || EditTp->text().isEmpty() || InternalUpdate || !tp)
    return;
  InternalUpdate = true;
  double u = 0.0, hm0 = 0.0;
  PmFromTp(*tp, GravityAcc.load(), u, hm0);
  EditU->setText(QString::fromStdString(FormatFloat("##0.000", u)));
  EditHm0->setText(QString::fromStdString(FormatFloat("##0.000", hm0)));
  InternalUpdate = false;
}

// Every check comes before FillSpecEntry, so a refused input leaves the stored data and changed_
// as they were. An owner is not needed: without one the entry is stored but not drawn.
bool TFormAddStandardSpectrum::BAddStandardSpectrumClick() {
  const std::int32_t t = ComboBoxSpecType->currentIndex();
  if (t < 0 || t >= kSpectrumTypeCount) return false;
  // The reader asks for values by field, and the callback finds the edit through rows_. A field it
  // asks for must have a row, because EditValue uses the pointer without a null check.
  const TSpecReadResult r =
      ReadSpecEntryFields(t, [this](TSpecField f) { return EditValue(FieldEdit(f)); });
  if (!r.Ok()) {
    if (QLineEdit* e = FieldEdit(r.Focus)) e->setFocus();
    UiPrompt().Tell(r.Message, TPromptKind::Information);
    return false;
  }
  // Typed values are converted back to the file's scale: without a usable scale nothing can be
  // stored.
  if (!std::isfinite(UserModelScale) || !(UserModelScale > 0.0)) {
    UiPrompt().Tell("The length scale of the file is not valid", TPromptKind::Information);
    return false;
  }
  TDynamicMatrix table;
  // Type 15 takes its densities from a file; for the other types the table is passed on empty.
  if (t == 15) {
    const std::string name = EditFileName->text().toStdString();
    std::error_code ec;
    // The overloads with an error code do not throw: a path that cannot be examined counts as
    // missing and gives the same warning as an empty name or a folder.
    if (name.empty() || !std::filesystem::exists(name, ec) ||
        std::filesystem::is_directory(name, ec)) {
      ShowWarningMessage(kSpecFileDoesNotExist);
      return false;
    }
    std::string error;
    LoadSpectrumFromFile(name, table, error);
    if (!error.empty()) {
      ShowWarningMessage(error);
      return false;
    }
  }
  FillSpecEntry(t, r.Values, UserModelScale, table, SpecEntryForAdd(UserTestPar, UserCh));
  changed_ = true;
  RedrawOwner();
  return true;
}

// Rebuilds the curve from UserTestPar for the channel and not from the edits, so the chart shows
// what has been stored.
void TFormAddStandardSpectrum::RedrawOwner() {
  if (!FormToAddSpectrum) return;
  double maxDensity = 0.0;
  std::vector<TTargetSpectrumPoint> points;
  std::string description;
  bool shown = false;
  MakeTargetSpectrumSeries(UserModelScale, UserTestPar, UserCh,
                           FormToAddSpectrum->TargetSpectrumMaxFrequency(), 4096, maxDensity,
                           points, description, shown);
  FormToAddSpectrum->ShowTargetSpectrum(points, maxDensity, description);
}

void TFormAddStandardSpectrum::BClearStandardSpectraClick() {
  ClearSpecRow(UserTestPar, UserCh);
  // Counts as a change even if the row held nothing, so closing afterwards returns Accepted.
  changed_ = true;
  if (FormToAddSpectrum) FormToAddSpectrum->ClearTargetSpectrum();
}

// Add joins the entries already there, so Set clears them first; the reverse order would erase the
// new spectrum.
void TFormAddStandardSpectrum::BSetStandardSpectrumClick() {
  BClearStandardSpectraClick();
  BAddStandardSpectrumClick();
}

void TFormAddStandardSpectrum::BCancelClick() { reject(); }

// The Close button, Escape and the window's own close button all end here, since QDialog's close
// event calls reject. What was added or cleared is kept, and Accepted tells the caller to take it
// over.
void TFormAddStandardSpectrum::reject() { done(changed_ ? Accepted : Rejected); }

void TFormAddStandardSpectrum::ButtonBrowseFilesClick() {
  // Calling an empty std::function would throw. A cancelled choice keeps the present file name.
  if (!ChooseSpectrumFile) return;
  const std::string file = ChooseSpectrumFile(MainSettings().DefaultDataFilesDir);
  if (!file.empty()) EditFileName->setText(QString::fromStdString(file));
}

void TFormAddStandardSpectrum::keyPressEvent(QKeyEvent* Event) {
  if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
    // A refused entry keeps the focus in its edit.
    if (!lastExitRefused_) focusNextChild();
    // One refusal holds back one Return. Left set, it would also block Return on controls that
    // have no exit check, such as the buttons.
    lastExitRefused_ = false;
    Event->accept();
    return;
  }
  if (Event->key() == Qt::Key_Escape) {
    Event->accept();
    reject();
    return;
  }
  QDialog::keyPressEvent(Event);
}
