#include "analysis/directional/forms/form_wave_analysis_3d_dialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include "types/errors.h"
#include "types/number_text.h"
#include "ui/edit_rules.h"
#include "ui/forms/ui_prompt.h"

namespace {

QLineEdit* Edit(QWidget* parent, const char* name, const char* hint = "") {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setToolTip(hint);
  return e;
}

QComboBox* Combo(QWidget* parent, const char* name, const QStringList& items) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  c->addItems(items);
  return c;
}

std::string T(const QLineEdit* e) { return e->text().toStdString(); }
void S(QLineEdit* e, const std::string& t) { e->setText(QString::fromStdString(t)); }

}  // namespace

// ---- Advanced options ----

TFormMoreOptions3DWaveAnalysis::TFormMoreOptions3DWaveAnalysis(
    QWidget* Owner, TDirectionalOptions& Options, std::function<void()> Invalidate,
    std::function<std::unique_ptr<TReflectionOptionsStore>()> OpenStore)
    : QDialog(Owner),
      options_(Options),
      invalidate_(std::move(Invalidate)),
      openStore_(std::move(OpenStore)) {
  setObjectName("FormMoreOptions3DWaveAnalysis");
  setWindowTitle("3D Wave Analysis - More Options");
  PageControl = new QTabWidget(this);
  auto page = [this](const char* caption) {
    auto* w = new QWidget;
    PageControl->addTab(w, caption);
    return new QFormLayout(w);
  };
  QFormLayout* general = page("General");
  const char* tasks[3] = {"Bandpass Filtering", "BDM Analysis (spreading fct. assumption: Smooth)",
                          "MLM Analysis (spreading fct. assumption: Mitsuyasu type)"};
  for (int k = 0; k < 3; ++k) {
    Tasks[k] = new QCheckBox(tasks[k]);
    general->addRow(Tasks[k]);
  }
  CheckBoxDownSample = new QCheckBox("Downsample if sample frequncy is above:");
  EditDownSampleFrequency = Edit(this, "EditDownSampleFrequency");
  general->addRow(CheckBoxDownSample, EditDownSampleFrequency);
  EditDensity = Edit(this, "EditDensity");
  general->addRow("Density of water [kg/m\xC2\xB3]", EditDensity);
  QFormLayout* band = page("Bandpass Filtering");
  CheckBoxBandpassAllowPointsToBeSkipped =
      new QCheckBox("Allow few data points to be skipped in the end of the data file (faster)");
  band->addRow(CheckBoxBandpassAllowPointsToBeSkipped);
  CheckBoxHighPassfp = new QCheckBox("Spectra dependent [Hz]");
  EditCutOffLowBoundLimitFactor = Edit(this, "EditCutOffLowBoundLimitFactor");
  band->addRow(CheckBoxHighPassfp, EditCutOffLowBoundLimitFactor);
  CheckBoxHighPassGenerel = new QCheckBox("Spectra independent [Hz]");
  EditCutOffLowBoundLimit = Edit(this, "EditCutOffLowBoundLimit");
  band->addRow(CheckBoxHighPassGenerel, EditCutOffLowBoundLimit);
  const QStringList scales{"In Model Scale", "In Prototype Scale"};
  const QStringList minmax{"Minimum", "Maximum"};
  ComboBoxHighPass = Combo(this, "ComboBoxHighPass", scales);
  band->addRow("High pass scale", ComboBoxHighPass);
  ComboBoxHighpassMinMax = Combo(this, "ComboBoxHighpassMinMax", minmax);
  band->addRow("Use minimum/maximum of below given:", ComboBoxHighpassMinMax);
  CheckBoxLowPassfp = new QCheckBox("Spectra dependent [Hz]");
  EditCutOffTopBoundLimitFactor = Edit(this, "EditCutOffTopBoundLimitFactor");
  band->addRow(CheckBoxLowPassfp, EditCutOffTopBoundLimitFactor);
  CheckBoxLowPassGenerel = new QCheckBox("Spectra independent [Hz]");
  EditCutOffTopBoundLimit = Edit(this, "EditCutOffTopBoundLimit");
  band->addRow(CheckBoxLowPassGenerel, EditCutOffTopBoundLimit);
  ComboBoxLowPass = Combo(this, "ComboBoxLowPass", scales);
  band->addRow("Low pass scale", ComboBoxLowPass);
  ComboBoxLowpassMinMax = Combo(this, "ComboBoxLowpassMinMax", minmax);
  band->addRow("Use minimum/maximum of below given:", ComboBoxLowpassMinMax);
  QFormLayout* cross = page("Cross-Spectral Analysis");
  QStringList blocks{"Automatic"};
  for (std::int32_t n : DirectionalFFTBlockLengths()) blocks << QString::number(n);
  ComboBoxDataNoInFFTBlock = Combo(this, "ComboBoxDataNoInFFTBlock", blocks);
  cross->addRow("Data no. in FFT block", ComboBoxDataNoInFFTBlock);
  EditTaperWidth = Edit(this, "EditTaperWidth");
  cross->addRow("Taper width (% of subserie)", EditTaperWidth);
  EditOverlap = Edit(this, "EditOverlap");
  cross->addRow("Overlap (% of subserie)", EditOverlap);
  QFormLayout* bdm = page("BDM Analysis");
  EditDirNo = Edit(this, "EditDirNo");
  bdm->addRow("Number of discrete directions in the spreading functions", EditDirNo);
  Edituinit = Edit(this, "Edituinit");
  LabelBDM_u = new QLabel("Initial value of hyperparameter (smoothness)");
  bdm->addRow(LabelBDM_u, Edituinit);
  QFormLayout* mlm = page("MLM Analysis");
  ComboBoxMLM_NumberOfParameters =
      Combo(this, "ComboBoxMLM_NumberOfParameters",
            {"Incident waves only", "Incident and reflected waves (fixed reflection line)"});
  mlm->addRow("Calculate reflection:", ComboBoxMLM_NumberOfParameters);
  CheckBoxMLM_AutomaticRanges = new QCheckBox("Set ranges automatically");
  mlm->addRow(CheckBoxMLM_AutomaticRanges);
  EditMLM_Range_Dir_Start = Edit(this, "EditMLM_Range_Dir_Start");
  EditMLM_Range_Dir_End = Edit(this, "EditMLM_Range_Dir_End");
  EditMLM_Range_S_Start = Edit(this, "EditMLM_Range_S_Start");
  EditMLM_Range_S_End = Edit(this, "EditMLM_Range_S_End");
  EditMLM_Range_ReflCoef_Start = Edit(this, "EditMLM_Range_ReflCoef_Start");
  EditMLM_Range_ReflCoef_End = Edit(this, "EditMLM_Range_ReflCoef_End");
  auto pair = [](QLineEdit* a, QLineEdit* b) {
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(a);
    h->addWidget(new QLabel("to"));
    h->addWidget(b);
    return w;
  };
  mlm->addRow("Direction", pair(EditMLM_Range_Dir_Start, EditMLM_Range_Dir_End));
  mlm->addRow("Spreading (s-parameter)", pair(EditMLM_Range_S_Start, EditMLM_Range_S_End));
  mlm->addRow("Reflection Coefficient",
              pair(EditMLM_Range_ReflCoef_Start, EditMLM_Range_ReflCoef_End));
  EditMLM_PerturbationValue = Edit(this, "EditMLM_PerturbationValue");
  mlm->addRow("Perturbation Value", EditMLM_PerturbationValue);
  QFormLayout* post = page("Post Processing");
  ComboBoxWeight = Combo(this, "ComboBoxWeight", {"Si + Sr", "Si * Sr"});
  post->addRow("Weight", ComboBoxWeight);

  ButtonSave = new QPushButton("Save", this);
  ButtonCancel = new QPushButton("Cancel", this);
  ButtonApply = new QPushButton("Apply", this);
  ButtonDefault = new QPushButton("Defaults", this);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {ButtonSave, ButtonCancel, ButtonApply, ButtonDefault}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  auto* v = new QVBoxLayout(this);
  v->addWidget(PageControl);
  v->addLayout(buttons);
  connect(ButtonSave, &QPushButton::clicked, this,
          &TFormMoreOptions3DWaveAnalysis::ButtonSaveClick);
  connect(ButtonApply, &QPushButton::clicked, this,
          &TFormMoreOptions3DWaveAnalysis::ButtonApplyClick);
  connect(ButtonDefault, &QPushButton::clicked, this,
          &TFormMoreOptions3DWaveAnalysis::ButtonDefaultClick);
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(CheckBoxDownSample, &QCheckBox::toggled, EditDownSampleFrequency, &QWidget::setEnabled);
  connect(CheckBoxMLM_AutomaticRanges, &QCheckBox::toggled, this, [this](bool on) {
    for (QLineEdit* e :
         {EditMLM_Range_Dir_Start, EditMLM_Range_Dir_End, EditMLM_Range_S_Start,
          EditMLM_Range_S_End, EditMLM_Range_ReflCoef_Start, EditMLM_Range_ReflCoef_End})
      e->setEnabled(!on);
  });
}

void TFormMoreOptions3DWaveAnalysis::SetMoreOptionsValues() {
  SetControls(DirectionalOptionsToControls(options_, Controls()));
}

TDirectionalOptionsControls TFormMoreOptions3DWaveAnalysis::Controls() const {
  TDirectionalOptionsControls c;
  for (int k = 0; k < 3; ++k) c.Tasks[static_cast<std::size_t>(k)] = Tasks[k]->isChecked();
  c.DownSample = CheckBoxDownSample->isChecked();
  c.DownSampleFrequency = T(EditDownSampleFrequency);
  c.Density = T(EditDensity);
  c.BandpassAllowPointsToBeSkipped = CheckBoxBandpassAllowPointsToBeSkipped->isChecked();
  c.HighPassfp = CheckBoxHighPassfp->isChecked();
  c.HighPassGenerel = CheckBoxHighPassGenerel->isChecked();
  c.LowPassfp = CheckBoxLowPassfp->isChecked();
  c.LowPassGenerel = CheckBoxLowPassGenerel->isChecked();
  c.CutOffLowBoundLimitFactor = T(EditCutOffLowBoundLimitFactor);
  c.CutOffLowBoundLimit = T(EditCutOffLowBoundLimit);
  c.CutOffTopBoundLimitFactor = T(EditCutOffTopBoundLimitFactor);
  c.CutOffTopBoundLimit = T(EditCutOffTopBoundLimit);
  c.HighPassScale = ComboBoxHighPass->currentIndex();
  c.LowPassScale = ComboBoxLowPass->currentIndex();
  c.HighpassMinMax = ComboBoxHighpassMinMax->currentIndex();
  c.LowpassMinMax = ComboBoxLowpassMinMax->currentIndex();
  c.DataNoInFFTBlock = ComboBoxDataNoInFFTBlock->currentIndex();
  c.TaperWidth = T(EditTaperWidth);
  c.Overlap = T(EditOverlap);
  c.DirNo = T(EditDirNo);
  c.uinit = T(Edituinit);
  c.MLMNumberOfParameters = ComboBoxMLM_NumberOfParameters->currentIndex();
  c.PerturbationValue = T(EditMLM_PerturbationValue);
  c.AutomaticRanges = CheckBoxMLM_AutomaticRanges->isChecked();
  c.DirStart = T(EditMLM_Range_Dir_Start);
  c.DirEnd = T(EditMLM_Range_Dir_End);
  c.SStart = T(EditMLM_Range_S_Start);
  c.SEnd = T(EditMLM_Range_S_End);
  c.ReflStart = T(EditMLM_Range_ReflCoef_Start);
  c.ReflEnd = T(EditMLM_Range_ReflCoef_End);
  c.Weight = ComboBoxWeight->currentIndex();
  return c;
}

void TFormMoreOptions3DWaveAnalysis::SetControls(const TDirectionalOptionsControls& c) {
  for (int k = 0; k < 3; ++k) Tasks[k]->setChecked(c.Tasks[static_cast<std::size_t>(k)]);
  CheckBoxDownSample->setChecked(c.DownSample);
  EditDownSampleFrequency->setEnabled(c.DownSample);
  S(EditDownSampleFrequency, c.DownSampleFrequency);
  S(EditDensity, c.Density);
  CheckBoxBandpassAllowPointsToBeSkipped->setChecked(c.BandpassAllowPointsToBeSkipped);
  CheckBoxHighPassfp->setChecked(c.HighPassfp);
  CheckBoxHighPassGenerel->setChecked(c.HighPassGenerel);
  CheckBoxLowPassfp->setChecked(c.LowPassfp);
  CheckBoxLowPassGenerel->setChecked(c.LowPassGenerel);
  S(EditCutOffLowBoundLimitFactor, c.CutOffLowBoundLimitFactor);
  S(EditCutOffLowBoundLimit, c.CutOffLowBoundLimit);
  S(EditCutOffTopBoundLimitFactor, c.CutOffTopBoundLimitFactor);
  S(EditCutOffTopBoundLimit, c.CutOffTopBoundLimit);
  ComboBoxHighPass->setCurrentIndex(c.HighPassScale);
  ComboBoxLowPass->setCurrentIndex(c.LowPassScale);
  ComboBoxHighpassMinMax->setCurrentIndex(c.HighpassMinMax);
  ComboBoxLowpassMinMax->setCurrentIndex(c.LowpassMinMax);
  ComboBoxDataNoInFFTBlock->setCurrentIndex(c.DataNoInFFTBlock);
  S(EditTaperWidth, c.TaperWidth);
  S(EditOverlap, c.Overlap);
  S(EditDirNo, c.DirNo);
  S(Edituinit, c.uinit);
  ComboBoxMLM_NumberOfParameters->setCurrentIndex(c.MLMNumberOfParameters);
  S(EditMLM_PerturbationValue, c.PerturbationValue);
  CheckBoxMLM_AutomaticRanges->setChecked(c.AutomaticRanges);
  S(EditMLM_Range_Dir_Start, c.DirStart);
  S(EditMLM_Range_Dir_End, c.DirEnd);
  S(EditMLM_Range_S_Start, c.SStart);
  S(EditMLM_Range_S_End, c.SEnd);
  S(EditMLM_Range_ReflCoef_Start, c.ReflStart);
  S(EditMLM_Range_ReflCoef_End, c.ReflEnd);
  ComboBoxWeight->setCurrentIndex(c.Weight);
}

bool TFormMoreOptions3DWaveAnalysis::Refused(const TDirectionalOptionsCheck& c) {
  if (c.Accepted()) return false;
  UiPrompt().Tell(c.Message, TPromptKind::Information);
  PageControl->setCurrentIndex(static_cast<int>(c.Page));
  if (!c.Control.empty())
    if (auto* e = findChild<QLineEdit*>(QString::fromStdString(c.Control))) e->setFocus();
  return true;
}

void TFormMoreOptions3DWaveAnalysis::ButtonApplyClick() {
  int changes = 0;
  if (Refused(ApplyDirectionalOptionsControls(Controls(), options_, changes))) return;
  if (changes > 0 && invalidate_) invalidate_();
  accept();
}

void TFormMoreOptions3DWaveAnalysis::ButtonSaveClick() {
  std::unique_ptr<TReflectionOptionsStore> store = openStore_ ? openStore_() : nullptr;
  if (!store) {
    ButtonApplyClick();
    return;
  }
  int changes = 0;
  if (Refused(SaveDirectionalOptionsControls(Controls(), *store, options_, changes))) return;
  if (changes > 0 && invalidate_) invalidate_();
  accept();
}

void TFormMoreOptions3DWaveAnalysis::ButtonDefaultClick() {
  DefaultMoreOptions(options_);
  SetMoreOptionsValues();
}

// ---- Details ----

TFormShowDetails3DWaveAnalysis::TFormShowDetails3DWaveAnalysis(
    QWidget* Owner, TDirectionalInputs& Inputs, TDirectionalDetail Detail, const std::string& Title,
    std::function<void(const std::string&)> SetEdit, std::function<void()> EditChange)
    : QDialog(Owner),
      inputs_(Inputs),
      detail_(Detail),
      setEdit_(std::move(SetEdit)),
      editChange_(std::move(EditChange)) {
  setObjectName("FormShowDetails3DWaveAnalysis");
  setWindowTitle("Show Details");
  Label1 = new QLabel(QString::fromStdString(Title), this);
  StringGridViewDetails = new TVelmarStringGrid(this);
  StringGridViewDetails->setObjectName("StringGridViewDetails");
  StringGridViewDetails->AllowStrings = true;
  StringGridViewDetails->SetColCount(2);
  StringGridViewDetails->SetFixedCols(1);
  StringGridViewDetails->SetFixedRows(0);
  PopupMenu1 = AddPastePopupMenu(StringGridViewDetails);
  Button1 = new QPushButton("Apply && Close", this);
  Button1->setToolTip("Click to apply changes");
  Button2 = new QPushButton("Cancel", this);
  Button2->setToolTip("Click to cancel (discharge changes)");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  auto* v = new QVBoxLayout(this);
  v->addWidget(Label1);
  v->addWidget(StringGridViewDetails);
  v->addLayout(buttons);
  const std::vector<std::string> cells = DirectionalDetailCells(inputs_, detail_);
  StringGridViewDetails->SetRowCount(static_cast<int>(cells.size()));
  for (std::size_t r = 0; r < cells.size(); ++r) {
    StringGridViewDetails->SetCells(
        0, static_cast<int>(r),
        FileNameWithoutFolder(r < inputs_.FileNames.size() ? inputs_.FileNames[r]
                                                           : inputs_.EditDataFiles));
    StringGridViewDetails->SetCells(1, static_cast<int>(r), cells[r]);
  }
  connect(Button1, &QPushButton::clicked, this, &TFormShowDetails3DWaveAnalysis::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormShowDetails3DWaveAnalysis::Button1Click() {
  std::vector<std::string> cells;
  for (int r = 0; r < StringGridViewDetails->rowCount(); ++r)
    cells.push_back(StringGridViewDetails->Cells(1, r));
  const TDirectionalDetailsApply a = ApplyDirectionalDetailCells(inputs_, detail_, cells);
  // Any value stored makes the shown results invalid, also when a later cell is refused.
  if (a.Changed && editChange_) editChange_();
  if (a.BadRow >= 0) {
    ShowErrorMessage(a.Message);
    const std::vector<std::string> stored = DirectionalDetailCells(inputs_, detail_);
    StringGridViewDetails->SetCells(1, a.BadRow, stored[static_cast<std::size_t>(a.BadRow)]);
    return;
  }
  if (setEdit_) setEdit_(a.EditText);
  accept();
}

// ---- Spreading distribution ----

TFormAddStandardSpreadingDistribution::TFormAddStandardSpreadingDistribution(
    QWidget* Owner, std::function<void(const TSeriesPoints&)> Draw)
    : QDialog(Owner), draw_(std::move(Draw)) {
  setObjectName("FormAddStandardSpreadingDistribution");
  setWindowTitle("Add Standard Spreading Function");
  ComboBoxDistributionType =
      Combo(this, "ComboBoxDistributionType",
            {"Gaussian", "Longuet-Higgins - Spreading Parameter s:",
             "Longuet-Higgins - Spreading Parameter s1:", "Normal Circular Distribution"});
  ComboBoxDistributionType->setCurrentIndex(1);
  EditMainDir = Edit(this, "EditMainDir", "Input main direction");
  EditSpreadingPar = Edit(this, "EditSpreadingPar", "Input spreading parameter");
  LabelSpreadingPar = new QLabel("Spreading Parameter", this);
  ButtonAddStandardSpreadingDistribution = new QPushButton("Add", this);
  Button1 = new QPushButton("Remove", this);
  ButtonCancel = new QPushButton("Close", this);
  auto* form = new QFormLayout;
  form->addRow(ComboBoxDistributionType);
  form->addRow("Main Direction [Deg.]", EditMainDir);
  form->addRow(LabelSpreadingPar, EditSpreadingPar);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {ButtonAddStandardSpreadingDistribution, Button1, ButtonCancel}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  auto* v = new QVBoxLayout(this);
  v->addLayout(form);
  v->addLayout(buttons);
  connect(ComboBoxDistributionType, &QComboBox::currentIndexChanged, this,
          &TFormAddStandardSpreadingDistribution::ComboBoxDistributionTypeChange);
  connect(ButtonAddStandardSpreadingDistribution, &QPushButton::clicked, this,
          &TFormAddStandardSpreadingDistribution::ButtonAddStandardSpreadingDistributionClick);
  connect(Button1, &QPushButton::clicked, this, [this] {
    if (draw_) draw_({});
  });
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
  ComboBoxDistributionTypeChange();
}

void TFormAddStandardSpreadingDistribution::ComboBoxDistributionTypeChange() {
  LabelSpreadingPar->setText(
      QString::fromStdString(SpreadingParameterLabel(ComboBoxDistributionType->currentIndex())));
}

void TFormAddStandardSpreadingDistribution::ButtonAddStandardSpreadingDistributionClick() {
  double theta0 = 0.0, p = 0.0;
  if (!TryEntryToFloat(ReplaceCommas(T(EditMainDir)), theta0) || theta0 < 0.0 || theta0 > 360.0) {
    ShowWarningMessage(kNotValidFloat);
    EditMainDir->setFocus();
    return;
  }
  if (!TryEntryToFloat(ReplaceCommas(T(EditSpreadingPar)), p) || !(p > 0.0)) {
    ShowWarningMessage("Must be greater than 0");
    EditSpreadingPar->setFocus();
    return;
  }
  try {
    const TSeriesPoints s =
        StandardSpreadingPoints(ComboBoxDistributionType->currentIndex(), theta0, p);
    if (draw_) draw_(s);
  } catch (const EMarelogError& e) {
    ShowErrorMessage(e.what());
  }
}
