/*
 * Builds three dialogs of the 3D wave analysis: the tabbed advanced options, the table of one
 * input value per data file, and the entry of a standard spreading curve. None of them computes
 * results here: texts and indices are collected from the widgets and handed to functions that
 * check and store them, or turn them into curve points. The window is reached only through the
 * callbacks passed to the constructors, which report changed data, set the text of an edit or draw
 * a curve. A refused entry keeps its dialog open with a message, while an accepted one in the
 * first two dialogs closes it. The options dialog comes up with blank controls, so
 * SetMoreOptionsValues has to run before the user sees it.
 */
#include "analysis/directional/forms/form_wave_analysis_3d_dialogs.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

#include "analysis/directional/mlm_estimator.h"
#include "presentation/edit_rules.h"
#include "types/errors.h"
#include "types/number_text.h"
#include "ui/forms/dialog_keys.h"
#include "ui/forms/edit_controls.h"
#include "ui/forms/help_host.h"
#include "ui/forms/options_dialog_layout.h"
#include "ui/forms/ui_prompt.h"

namespace {

// The object name is more than a label: Refused finds the edit to focus by this name, so renaming
// one breaks the jump to the wrong entry without any build error.
QLineEdit* Edit(QWidget* parent, const char* name, const char* hint = "") {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  SetControlHint(e, hint);
  return e;
}

// The order of the items matters, because the callers read and set these boxes by index and not by
// text. Inserting an entry in the middle shifts the meaning of the values behind it.
QComboBox* Combo(QWidget* parent, const char* name, const QStringList& items) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  c->addItems(items);
  return c;
}

// Gives the text exactly as typed, without trimming or conversion. Turning it into a number is
// left to the code that receives it.
std::string T(const QLineEdit* e) { return e->text().toStdString(); }
// QLineEdit::setText does not emit editingFinished, so filling an edit from code does not start
// the checks connected to leaving it.
void S(QLineEdit* e, const std::string& t) { e->setText(QString::fromStdString(t)); }

}  // namespace

// ---- Advanced options ----

TFormMoreOptions3DWaveAnalysis::TFormMoreOptions3DWaveAnalysis(
    QWidget* Owner, TDirectionalOptions& Options, std::function<void()> Invalidate,
    std::function<std::unique_ptr<TOptionsStore>()> OpenStore)
    : QDialog(Owner),
      options_(Options),
      invalidate_(std::move(Invalidate)),
      openStore_(std::move(OpenStore)) {
  // The order of building matters in places: the edits must exist before they are put in the
  // ranges table or connected, and the size is worked out last, when the tabs have their content.
  setObjectName("FormMoreOptions3DWaveAnalysis");
  setWindowTitle("3D Wave Analysis - More Options");
  AddHelpKey(this, "wave3d.html#options");
  PageControl = new QTabWidget(this);
  // The order of the page calls fixes the tab indices, starting with 0 for General. Refused casts
  // the page of a failed check to such an index, so moving a tab here needs the same change in the
  // page numbering of the check.
  auto page = [this](const char* caption) {
    auto* w = new QWidget;
    PageControl->addTab(w, caption);
    auto* v = new QVBoxLayout(w);
    return v;
  };
  // The page's layout is already installed on its widget, so addWidget also makes the group box a
  // child of that page. The grid returned is the group's own layout.
  auto group = [](const char* title, QVBoxLayout* into) {
    auto* g = new QGroupBox(title);
    g->setObjectName(title);
    into->addWidget(g);
    return new QGridLayout(g);
  };
  auto unit = [](const char* text) { return new QLabel(text); };

  // General
  QVBoxLayout* general = page("General");
  auto* tasksBox = new QGroupBox("Tasks");
  tasksBox->setObjectName("CheckListBoxMoreOptionsTasks");
  SetControlHint(tasksBox,
                 "Choose the operations to be done.\rMinimum one of the 3D analysis "
                 "should be chosen");
  auto* tasksLayout = new QVBoxLayout(tasksBox);
  // The position in this array is the task number in Controls and SetControls: 0 filtering, 1 BDM,
  // 2 MLM. A new order here would tick the wrong tasks for stored options.
  const char* tasks[3] = {"Bandpass Filtering", "BDM Analysis (spreading fct. assumption: Smooth)",
                          "MLM Analysis (spreading fct. assumption: Mitsuyasu type)"};
  for (int k = 0; k < 3; ++k) {
    Tasks[k] = new QCheckBox(tasks[k]);
    SetControlHint(Tasks[k], tasksBox->toolTip().toStdString());
    tasksLayout->addWidget(Tasks[k]);
  }
  general->addWidget(tasksBox);
  auto* generalGrid = new QGridLayout;
  CheckBoxDownSample = new QCheckBox("Downsample if sample frequency is above:");
  // Created as a child of the dialog and moved to the tab page when the grid joins the page's
  // layout. The search by name in Refused still finds it, since findChild looks through nested
  // children too.
  EditDownSampleFrequency = Edit(this, "EditDownSampleFrequency");
  generalGrid->addWidget(CheckBoxDownSample, 0, 0);
  generalGrid->addWidget(EditDownSampleFrequency, 0, 1);
  generalGrid->addWidget(unit("Hz"), 0, 2);
  EditDensity = Edit(this, "EditDensity");
  generalGrid->addWidget(new QLabel("Density of water [kg/m\xC2\xB3]"), 1, 0);
  generalGrid->addWidget(EditDensity, 1, 1);
  general->addLayout(generalGrid);
  general->addStretch(1);

  // Bandpass filtering: the high pass and the low pass group alike.
  QVBoxLayout* band = page("Bandpass Filtering");
  CheckBoxBandpassAllowPointsToBeSkipped =
      new QCheckBox("Allow few data points to be skipped in the end of the data file (faster)");
  SetControlHint(CheckBoxBandpassAllowPointsToBeSkipped,
                 "Enable this to allow up to 0.5% of the datapoints to be removed for faster "
                 "filtering (recommended)");
  band->addWidget(CheckBoxBandpassAllowPointsToBeSkipped);
  const QStringList scales{"In Model Scale", "In Prototype Scale"};
  const QStringList minmax{"Minimum", "Maximum"};
  // Fills the dialog's own pointers through the reference parameters, so one body serves both the
  // high pass and the low pass group. In each, one row takes a factor on fp and the next a fixed
  // frequency with the scale it is given in. The object names are passed separately because an
  // edit has to be found by name later.
  auto passGroup = [&](const char* title, QCheckBox*& dependent, QLineEdit*& factor,
                       QCheckBox*& independent, QLineEdit*& frequency, QComboBox*& scale,
                       QComboBox*& minMax, const char* factorName, const char* frequencyName,
                       const char* scaleName, const char* minMaxName) {
    QGridLayout* g = group(title, band);
    minMax = Combo(this, minMaxName, minmax);
    g->addWidget(new QLabel("Use minimum/maximum of below given:"), 0, 0);
    g->addWidget(minMax, 0, 1, 1, 2);
    dependent = new QCheckBox("Spectra dependent [Hz]");
    SetControlHint(dependent, "Check to enable spectra dependent high pass filtering");
    factor = Edit(this, factorName, "High pass cut-off limit factor (Spectra dependent)");
    g->addWidget(dependent, 1, 0);
    g->addWidget(factor, 1, 1);
    g->addWidget(unit("fp"), 1, 2);
    independent = new QCheckBox("Spectra independent [Hz]");
    SetControlHint(independent, "Check to enable spectra independent high pass filtering");
    frequency =
        Edit(this, frequencyName, "High pass cut-off frequency in Hz (spectra independent)");
    scale = Combo(this, scaleName, scales);
    SetControlHint(scale,
                   "Select wheater the cut-off frequency is in model scale or in prototype scale");
    g->addWidget(independent, 2, 0);
    g->addWidget(frequency, 2, 1);
    g->addWidget(scale, 2, 2);
  };
  passGroup("High pass frequency", CheckBoxHighPassfp, EditCutOffLowBoundLimitFactor,
            CheckBoxHighPassGenerel, EditCutOffLowBoundLimit, ComboBoxHighPass,
            ComboBoxHighpassMinMax, "EditCutOffLowBoundLimitFactor", "EditCutOffLowBoundLimit",
            "ComboBoxHighPass", "ComboBoxHighpassMinMax");
  passGroup("Low pass frequency", CheckBoxLowPassfp, EditCutOffTopBoundLimitFactor,
            CheckBoxLowPassGenerel, EditCutOffTopBoundLimit, ComboBoxLowPass, ComboBoxLowpassMinMax,
            "EditCutOffTopBoundLimitFactor", "EditCutOffTopBoundLimit", "ComboBoxLowPass",
            "ComboBoxLowpassMinMax");
  band->addStretch(1);

  // Cross-spectral analysis
  QVBoxLayout* crossPage = page("Cross-Spectral Analysis");
  auto* cross = new QGridLayout;
  // Index 0 means automatic and the block lengths follow, so the index is one more than the
  // position in the list: index 3 selects element 2 of DirectionalFFTBlockLengths. The options
  // carry this index, not the length, which ties them to the order of that list.
  QStringList blocks{"Automatic"};
  for (std::int32_t n : DirectionalFFTBlockLengths()) blocks << QString::number(n);
  ComboBoxDataNoInFFTBlock = Combo(this, "ComboBoxDataNoInFFTBlock", blocks);
  SetControlHint(ComboBoxDataNoInFFTBlock,
                 "Number of data points in one FFT block. This should be chosen as a compromise "
                 "between resolution and reliability.");
  cross->addWidget(new QLabel("Data no. in FFT block"), 0, 0);
  cross->addWidget(ComboBoxDataNoInFFTBlock, 0, 1);
  EditTaperWidth = Edit(this, "EditTaperWidth",
                        "Taper width in percent of the subseries. The cosine squared data window "
                        "is used.");
  cross->addWidget(new QLabel("Taper width"), 1, 0);
  cross->addWidget(EditTaperWidth, 1, 1);
  cross->addWidget(unit("% of subseries"), 1, 2);
  EditOverlap = Edit(this, "EditOverlap", "Overlap of subseries in each end");
  cross->addWidget(new QLabel("Overlap"), 2, 0);
  cross->addWidget(EditOverlap, 2, 1);
  cross->addWidget(unit("% of subseries"), 2, 2);
  crossPage->addLayout(cross);
  crossPage->addStretch(1);

  // BDM analysis
  QVBoxLayout* bdmPage = page("BDM Analysis");
  auto* bdm = new QGridLayout;
  EditDirNo = Edit(this, "EditDirNo",
                   "Number of directions in the spreading functions. Typical values will be in "
                   "the range from 36 to 72, corresponding to 10 and 5 degrees interval");
  auto* dirNoLabel = new QLabel("Number of discrete directions in the spreading functions");
  SetControlHint(dirNoLabel, "Typical values will be in the range 36 to 72.");
  bdm->addWidget(dirNoLabel, 0, 0);
  bdm->addWidget(EditDirNo, 0, 1);
  Edituinit = Edit(this, "Edituinit");
  SetControlHint(
      Edituinit,
      std::string("Specifies the initial value of the hyperparameter (u) to be used in the BDM "
                  "analysis.") +
          "\r" +
          "The parameter is a measure of the influence of the smoothness criteria, a low value "
          "indicating little influence. During processing the value will be decreased until the "
          "best fit, having the lowest ABIC value, has been obtained." +
          "Thus the initial value of u should exceed the u value giving the best fit, but it "
          "should not be too high, since this will increase processing time unnecessarily. " +
          "For numerical data an initial value of 2.0 to 4.0 seems appropiate, wheras larger "
          "values should be used for laboratory or field measurements, due to noise on "
          "measurements.");
  LabelBDM_u = new QLabel("Initial value of hyperparameter (smoothness)");
  bdm->addWidget(LabelBDM_u, 1, 0);
  bdm->addWidget(Edituinit, 1, 1);
  bdmPage->addLayout(bdm);
  bdmPage->addStretch(1);

  // MLM analysis
  QVBoxLayout* mlmPage = page("MLM Analysis");
  auto* mlmTop = new QGridLayout;
  // Despite the name, what is read from this box is the index and not a number of parameters: 0
  // for incident waves only, 1 when reflection is calculated as well.
  ComboBoxMLM_NumberOfParameters =
      Combo(this, "ComboBoxMLM_NumberOfParameters",
            {"Incident waves only", "Incident and reflected waves (fixed reflection line)"});
  SetControlHint(ComboBoxMLM_NumberOfParameters,
                 "If reflection enabled then note gauge array has to be positioned close to "
                 "reflective structure and gauge array coordinates specified in accordance with "
                 "the wall");
  mlmTop->addWidget(new QLabel("Calculate reflection:"), 0, 0);
  mlmTop->addWidget(ComboBoxMLM_NumberOfParameters, 0, 1);
  mlmPage->addLayout(mlmTop);
  QGridLayout* range = group("Range", mlmPage);
  CheckBoxMLM_AutomaticRanges = new QCheckBox("Set ranges automatically");
  range->addWidget(CheckBoxMLM_AutomaticRanges, 0, 0, 1, 4);
  EditMLM_Range_Dir_Start = Edit(this, "EditMLM_Range_Dir_Start", "Direction range in degrees");
  EditMLM_Range_Dir_End = Edit(this, "EditMLM_Range_Dir_End", "Direction range in degrees");
  EditMLM_Range_S_Start = Edit(this, "EditMLM_Range_S_Start", "Range of spreading (s-parameter)");
  EditMLM_Range_S_End = Edit(this, "EditMLM_Range_S_End", "Range of spreading (s-parameter)");
  EditMLM_Range_ReflCoef_Start =
      Edit(this, "EditMLM_Range_ReflCoef_Start", "Range of reflection coefficient");
  EditMLM_Range_ReflCoef_End =
      Edit(this, "EditMLM_Range_ReflCoef_End", "Range of reflection coefficient");
  // The table copies the pointer values, so it can only be built after the six edits have been
  // created. Each entry becomes one row with the caption, the start, "to" and the end.
  const std::pair<const char*, std::pair<QLineEdit*, QLineEdit*>> ranges[] = {
      {"Direction", {EditMLM_Range_Dir_Start, EditMLM_Range_Dir_End}},
      {"Spreading (s-parameter)", {EditMLM_Range_S_Start, EditMLM_Range_S_End}},
      {"Reflection Coefficient", {EditMLM_Range_ReflCoef_Start, EditMLM_Range_ReflCoef_End}}};
  // Row 0 of the grid is taken by the check box for automatic ranges, which spans all four
  // columns.
  int row = 1;
  for (const auto& [caption, edits] : ranges) {
    range->addWidget(new QLabel(caption), row, 0);
    range->addWidget(edits.first, row, 1);
    range->addWidget(new QLabel("to"), row, 2);
    range->addWidget(edits.second, row, 3);
    ++row;
  }
  QGridLayout* model = group("Model Parameters", mlmPage);
  EditMLM_PerturbationValue =
      Edit(this, "EditMLM_PerturbationValue",
           "The perturbation value should take a value around 1.001, but this may depend on the "
           "actual data. The purpose of the value is to avoid singularity of the covariance "
           "matrix.");
  model->addWidget(new QLabel("Perturbation Value"), 0, 0);
  model->addWidget(EditMLM_PerturbationValue, 0, 1);
  mlmPage->addStretch(1);

  // Post processing
  QVBoxLayout* postPage = page("Post Processing");
  auto* post = new QGridLayout;
  ComboBoxWeight = Combo(this, "ComboBoxWeight", {"Si + Sr", "Si * Sr"});
  SetControlHint(ComboBoxWeight,
                 "Chose from weighting by the total spectral density or weighting by the product "
                 "of incident and reflected energy.");
  post->addWidget(new QLabel("Weight"), 0, 0);
  post->addWidget(ComboBoxWeight, 0, 1);
  postPage->addLayout(post);
  postPage->addStretch(1);

  ButtonSave = new QPushButton("Save", this);
  ButtonSave->setToolTip("Click to save settings.");
  ButtonCancel = new QPushButton("Cancel", this);
  ButtonCancel->setToolTip("Click to cancel changes made");
  ButtonApply = new QPushButton("Apply", this);
  ButtonApply->setToolTip("Click to apply settings without saving it ");
  ButtonDefault = new QPushButton("Defaults", this);
  ButtonDefault->setToolTip("Click to load default settings");
  // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in an edit would
  // then click one of them. Switching that off leaves Enter free to move the focus.
  for (QPushButton* b : {ButtonSave, ButtonCancel, ButtonApply, ButtonDefault})
    b->setAutoDefault(false);
  auto* v = new QVBoxLayout(this);
  v->addWidget(PageControl);
  v->addLayout(OptionsDialogButtonRow(ButtonDefault, ButtonApply, ButtonSave, ButtonCancel));
  // The factor edits carry their "fp" unit beside them; their hints stay as they are.
  LetTabRowsScroll(this);
  connect(ButtonSave, &QPushButton::clicked, this,
          &TFormMoreOptions3DWaveAnalysis::ButtonSaveClick);
  connect(ButtonApply, &QPushButton::clicked, this,
          &TFormMoreOptions3DWaveAnalysis::ButtonApplyClick);
  connect(ButtonDefault, &QPushButton::clicked, this,
          &TFormMoreOptions3DWaveAnalysis::ButtonDefaultClick);
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(CheckBoxDownSample, &QCheckBox::toggled, EditDownSampleFrequency, &QWidget::setEnabled);
  // The link is inverted: ticking automatic ranges locks the range edits. The signal comes only
  // when the state changes, so SetControls also sets the enabled state itself.
  connect(CheckBoxMLM_AutomaticRanges, &QCheckBox::toggled, this,
          [this](bool on) { SetRangeEditsEnabled(!on); });

  // The checks on leaving an edit (a comma is taken as the decimal point).
  auto onExit = [this](QLineEdit* e, std::function<void(QLineEdit*)> check) {
    // Qt emits editingFinished on Enter as well as on loss of focus, so both run the check. The
    // lambda holds its own copy of the check, because the local one is gone once the constructor
    // returns.
    connect(e, &QLineEdit::editingFinished, this, [e, check] { check(e); });
  };
  const auto floatAboveZero = [](QLineEdit* e) {  // EditFloatAboveZero
    ValidateFloatEdit(e, false, true, false, false, false, 0, 0);
  };
  // These quantities have no meaning at zero or below: frequencies, the water density, factors on
  // fp, the hyperparameter and the spreading parameter s. They share one check without an upper
  // limit.
  for (QLineEdit* e :
       {EditDownSampleFrequency, EditDensity, EditCutOffLowBoundLimitFactor,
        EditCutOffLowBoundLimit, EditCutOffTopBoundLimitFactor, EditCutOffTopBoundLimit, Edituinit,
        EditMLM_Range_S_Start, EditMLM_Range_S_End})
    onExit(e, floatAboveZero);
  onExit(EditTaperWidth,  // EditTaperWidthExit: 0 % up to below 50 %
         [](QLineEdit* e) { ValidateFloatEdit(e, false, true, true, true, false, 0, 50); });
  onExit(EditOverlap,  // EditOverlapExit: 0 % up to below 100 %
         [](QLineEdit* e) { ValidateFloatEdit(e, false, true, true, true, false, 0, 100); });
  onExit(EditDirNo,  // EditDirNoExit
         [](QLineEdit* e) { ValidateIntegerEdit(e, false, true, false, false, false, 0, 0); });
  onExit(EditMLM_PerturbationValue,  // EditMLM_PerturbationValueExit: a meaningful perturbation
         [](QLineEdit* e) {
           // The limits are named constants rather than numbers typed here, so a change of the
           // accepted perturbation range reaches this check without an edit to the dialog.
           ValidateFloatEdit(e, false, true, true, true, true, MLMPerturbationMin,
                             MLMPerturbationMax);
         });
  for (QLineEdit* e : {EditMLM_Range_Dir_Start, EditMLM_Range_Dir_End})
    onExit(e, [](QLineEdit* x) { ValidateFloatEdit(x, false, false, false, false, false, 0, 0); });
  for (QLineEdit* e : {EditMLM_Range_ReflCoef_Start, EditMLM_Range_ReflCoef_End})
    onExit(e, [](QLineEdit* x) { ValidateFloatEdit(x, false, true, true, true, true, 0, 1); });
  // Enter moves on to the next control as Tab does; Esc closes as Cancel does.
  MoveFocusOnEnter(this);
  PageControl->setCurrentIndex(0);
  // The dialog opens as wide as its row of tabs, every tab in view; made narrower, the row
  // scrolls.
  const QSize hint = sizeHint();
  // A margin of 8 pixels at 96 dpi, scaled with the screen: 12 at 144 dpi and 16 at 192. The
  // multiplication comes first because 144 / 96 in integers is 1 and would lose the scaling.
  const int frame = 8 * logicalDpiX() / 96;
  // The extra width the row of tabs needs beyond what the tab widget asks for. With a row of 620,
  // a margin of 8 and a hint of 500 it is 128, which is added to the dialog's width. With a row of
  // 400 it is -92, and the limit at zero keeps the dialog from becoming narrower than its hint.
  const int missing =
      PageControl->tabBar()->sizeHint().width() + frame - PageControl->sizeHint().width();
  resize(hint.width() + std::max(0, missing), hint.height());
}

// Has to happen here, while the dialog is still complete. The child edits are deleted later, in
// the QWidget destructor, and an edit that loses the focus at that point could still emit
// editingFinished into a dialog whose own part is already destroyed.
TFormMoreOptions3DWaveAnalysis::~TFormMoreOptions3DWaveAnalysis() { DetachEditExits(this); }

// Disabling does not clear the edits. Their texts stay visible and Controls reads them all the
// same, so switching automatic ranges on and off again brings back the numbers typed before.
void TFormMoreOptions3DWaveAnalysis::SetRangeEditsEnabled(bool Enabled) {
  for (QLineEdit* e :
       {EditMLM_Range_Dir_Start, EditMLM_Range_Dir_End, EditMLM_Range_S_Start, EditMLM_Range_S_End,
        EditMLM_Range_ReflCoef_Start, EditMLM_Range_ReflCoef_End})
    e->setEnabled(Enabled);
}

// Converts the options to widget values and shows them. The present state of the widgets goes into
// the conversion as well, and its result is then written over all controls. The constructor does
// not call this, so the owner must do so before showing the dialog; ButtonDefaultClick uses it to
// refresh the view.
void TFormMoreOptions3DWaveAnalysis::SetMoreOptionsValues() {
  SetControls(DirectionalOptionsToControls(options_, Controls()));
}

// Takes a snapshot of the widgets without checking it: numbers stay as typed text, and choices are
// indices or flags. Apply and Save pass the snapshot on for checking. SetControls is the
// counterpart, so a new option needs a line in both, or it will be shown and not stored, or the
// other way round.
TDirectionalOptionsControls TFormMoreOptions3DWaveAnalysis::Controls() const {
  TDirectionalOptionsControls c;
  for (int k = 0; k < 3; ++k) c.Tasks[static_cast<std::size_t>(k)] = Tasks[k]->isChecked();
  c.DownSample = CheckBoxDownSample->isChecked();
  c.DownSampleFrequency = T(EditDownSampleFrequency);
  c.Density = T(EditDensity);
  c.BandpassAllowPointsToBeSkipped = CheckBoxBandpassAllowPointsToBeSkipped->isChecked();
  // The widgets of the two pass groups are handled by a helper instead of line by line.
  // ShowBandPassWidgets is its partner in SetControls.
  ReadBandPassWidgets(*this, c);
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

// Writes a complete set of values into the widgets. No exit check runs on them, since the texts
// are set from code.
void TFormMoreOptions3DWaveAnalysis::SetControls(const TDirectionalOptionsControls& c) {
  for (int k = 0; k < 3; ++k) Tasks[k]->setChecked(c.Tasks[static_cast<std::size_t>(k)]);
  CheckBoxDownSample->setChecked(c.DownSample);
  // The toggled signal is not enough here. In a new dialog the box is unticked, so
  // setChecked(false) changes nothing and emits nothing, and the frequency edit would stay enabled
  // beside an unticked box.
  EditDownSampleFrequency->setEnabled(c.DownSample);
  S(EditDownSampleFrequency, c.DownSampleFrequency);
  S(EditDensity, c.Density);
  CheckBoxBandpassAllowPointsToBeSkipped->setChecked(c.BandpassAllowPointsToBeSkipped);
  ShowBandPassWidgets(*this, c);
  ComboBoxDataNoInFFTBlock->setCurrentIndex(c.DataNoInFFTBlock);
  S(EditTaperWidth, c.TaperWidth);
  S(EditOverlap, c.Overlap);
  S(EditDirNo, c.DirNo);
  S(Edituinit, c.uinit);
  ComboBoxMLM_NumberOfParameters->setCurrentIndex(c.MLMNumberOfParameters);
  S(EditMLM_PerturbationValue, c.PerturbationValue);
  CheckBoxMLM_AutomaticRanges->setChecked(c.AutomaticRanges);
  // Set directly for the same reason as the downsampling edit: when the box already has the wanted
  // state, no signal arrives to update the range edits.
  SetRangeEditsEnabled(!c.AutomaticRanges);
  S(EditMLM_Range_Dir_Start, c.DirStart);
  S(EditMLM_Range_Dir_End, c.DirEnd);
  S(EditMLM_Range_S_Start, c.SStart);
  S(EditMLM_Range_S_End, c.SEnd);
  S(EditMLM_Range_ReflCoef_Start, c.ReflStart);
  S(EditMLM_Range_ReflCoef_End, c.ReflEnd);
  ComboBoxWeight->setCurrentIndex(c.Weight);
}

// Turns the outcome of a check into what the user sees, and returns true when the caller must stop
// and leave the dialog open. The tab is changed before the focus is set, so that the edit is in
// view when it receives it. If no control is named, or the name is not that of a line edit, only
// the message and the tab change happen.
bool TFormMoreOptions3DWaveAnalysis::Refused(const TDirectionalOptionsCheck& c) {
  if (c.Accepted()) return false;
  UiPrompt().Tell(c.Message, TPromptKind::Information);
  PageControl->setCurrentIndex(static_cast<int>(c.Page));
  if (!c.Control.empty())
    if (auto* e = findChild<QLineEdit*>(QString::fromStdString(c.Control))) e->setFocus();
  return true;
}

// Checks and stores the snapshot in the options for this session, without a store. The count of
// changes decides about the results: with 0 changes the dialog closes and the existing results
// stay, with 1 or more the owner is told to drop them. The callback is tested first because
// calling an empty std::function throws.
void TFormMoreOptions3DWaveAnalysis::ButtonApplyClick() {
  int changes = 0;
  if (Refused(ApplyDirectionalOptionsControls(Controls(), options_, changes))) return;
  if (changes > 0 && invalidate_) invalidate_();
  accept();
}

// Like Apply, but the settings also go to the options store, which is opened only for this click
// and released when the method returns.
void TFormMoreOptions3DWaveAnalysis::ButtonSaveClick() {
  std::unique_ptr<TOptionsStore> store = openStore_ ? openStore_() : nullptr;
  // With no way to open a store, or when opening gives none, Save falls back to Apply, so the
  // settings still take effect. ButtonApplyClick does its own checking and closing, hence the
  // return straight after it.
  if (!store) {
    ButtonApplyClick();
    return;
  }
  int changes = 0;
  if (Refused(SaveDirectionalOptionsControls(Controls(), *store, options_, changes))) return;
  if (changes > 0 && invalidate_) invalidate_();
  accept();
}

// The options are reset first because the display is filled from them. The dialog stays open so
// that the defaults can be looked at and edited.
void TFormMoreOptions3DWaveAnalysis::ButtonDefaultClick() {
  DefaultMoreOptions(options_);
  SetMoreOptionsValues();
}

// ---- Details ----

TFormShowDetails3DWaveAnalysis::TFormShowDetails3DWaveAnalysis(
    QWidget* Owner, TDirectionalInputs& Inputs, TDirectionalDetail Detail, const std::string& Title,
    std::function<void(const std::string&)> SetEdit, std::function<void()> EditChange)
    : TShowDetailsDialog(Owner, "FormShowDetails3DWaveAnalysis", Title, std::move(SetEdit),
                         std::move(EditChange)),
      inputs_(Inputs),
      detail_(Detail) {
  // The grid has one row per value, with the file name in column 0 and the value in column 1. The
  // constructor stores references and callbacks first, since the cells are read through inputs_
  // and detail_.
  const std::vector<std::string> cells = DirectionalDetailCells(inputs_, detail_);
  StringGridViewDetails->SetRowCount(static_cast<int>(cells.size()));
  // A row beyond the list of file names takes the text of the data file edit instead. With an
  // empty list this already holds for row 0, as 0 < 0 is false, and it keeps FileNames from being
  // read out of range.
  for (std::size_t r = 0; r < cells.size(); ++r)
    SetDetailsRow(static_cast<int>(r),
                  r < inputs_.FileNames.size() ? inputs_.FileNames[r] : inputs_.EditDataFiles,
                  cells[r]);
  connect(Button1, &QPushButton::clicked, this, &TFormShowDetails3DWaveAnalysis::Button1Click);
}

// Hands the whole value column to the inputs in row order, which is the file order. Depths of 0.6,
// 0.7 and 0.8 in three rows thus go to files 0, 1 and 2. The outcome tells whether something was
// stored, which row was refused and which text the window's edit should show.
void TFormShowDetails3DWaveAnalysis::Button1Click() {
  std::vector<std::string> cells;
  for (int r = 0; r < StringGridViewDetails->rowCount(); ++r)
    cells.push_back(StringGridViewDetails->Cells(1, r));
  const TDirectionalDetailsApply a = ApplyDirectionalDetailCells(inputs_, detail_, cells);
  // Any value stored makes the shown results invalid, also when a later cell is refused.
  if (a.Changed && editChange_) editChange_();
  // A negative row means that nothing was refused; 0 is a real row, so the test must include it.
  if (a.BadRow >= 0) {
    ShowErrorMessage(a.Message);
    // The values are read again after the attempt, and only the refused cell is put back. If 0.5
    // is stored for each file and the user enters 0.6, x and 0.8, the middle cell returns to 0.5
    // while the 0.8 below stays as typed, ready for another try.
    const std::vector<std::string> stored = DirectionalDetailCells(inputs_, detail_);
    StringGridViewDetails->SetCells(1, a.BadRow, stored[static_cast<std::size_t>(a.BadRow)]);
    return;
  }
  // Reached only when no row was refused, so the edit in the window never shows a summary of a
  // half-accepted column.
  if (setEdit_) setEdit_(a.EditText);
  accept();
}

// ---- Spreading distribution ----

namespace {

// The four distributions' formulas; theta0(f) is the main direction of each frequency.
const char* const kSpreadingFormulas[4] = {
    ("D(f,&theta;) = 1 / (&radic;(2&pi;)&middot;&sigma;<sub>&theta;</sub>) &middot; "
     "exp(&minus;(&theta; &minus; &theta;<sub>0</sub>(f))<sup>2</sup> / "
     "(2&middot;&sigma;<sub>&theta;</sub><sup>2</sup>))"),
    ("D(f,&theta;) = 2<sup>2s&minus;1</sup> / &pi; &middot; "
     "&Gamma;<sup>2</sup>(s+1) / &Gamma;(2s+1) &middot; "
     "cos<sup>2s</sup>((&theta; &minus; &theta;<sub>0</sub>(f)) / 2)"),
    ("D(f,&theta;) = 1 / &radic;&pi; &middot; &Gamma;(s1+1) / &Gamma;(s1+&frac12;) &middot; "
     "cos<sup>2&middot;s1</sup>(&theta; &minus; &theta;<sub>0</sub>(f))"),
    "D(f,&theta;) = c &middot; exp(A &middot; cos(&theta; &minus; &theta;<sub>0</sub>(f)))"};

}  // namespace

// Draw receives the points of a curve, or an empty set for Remove. Prefill may suggest entries for
// a distribution type. Both can be empty functions, and each is tested before it is called.
TFormAddStandardSpreadingDistribution::TFormAddStandardSpreadingDistribution(
    QWidget* Owner, std::function<void(const TSeriesPoints&)> Draw, TPrefill Prefill)
    : QDialog(Owner), draw_(std::move(Draw)), prefill_(std::move(Prefill)) {
  setObjectName("FormAddStandardSpreadingDistribution");
  setWindowTitle("Add Standard Spreading Function");
  // The parentheses are needed because & binds tighter than | in C++; without them the mask would
  // apply to the last flag alone. Changing window flags hides a visible window, so this belongs in
  // the constructor, before the dialog is shown.
  setWindowFlags((windowFlags() | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint) &
                 ~Qt::WindowContextHelpButtonHint);
  // The index in this list is the distribution type everywhere in the dialog: it selects the
  // formula and its caption, the label of the parameter, the suggested entries and the curve that
  // is calculated. The order must match kSpreadingFormulas and the functions that take the type.
  const QStringList types{
      "Gaussian", "Longuet-Higgins - Spreading Parameter s:",
      "Longuet-Higgins - Spreading Parameter s1:", "Normal Circular Distribution"};
  ComboBoxDistributionType = Combo(this, "ComboBoxDistributionType", types);
  SetControlHint(ComboBoxDistributionType, "Choose type of spectra");
  // Done before the signal is connected, because the change handler writes to a label and edits
  // that do not exist yet. The handler is called once by hand at the end of the constructor
  // instead.
  ComboBoxDistributionType->setCurrentIndex(1);
  EditMainDir = Edit(this, "EditMainDir", "Input main direction");
  EditSpreadingPar = Edit(this, "EditSpreadingPar", "Input spreading parameter");
  LabelMainDir = new QLabel("Main Direction [Deg.]", this);
  LabelMainDir->setObjectName("LabelMainDir");
  LabelSpreadingPar = new QLabel("Spreading Parameter", this);
  LabelSpreadingPar->setObjectName("LabelSpreadingPar");
  ButtonAddStandardSpreadingDistribution = new QPushButton("Add", this);
  ButtonAddStandardSpreadingDistribution->setObjectName("ButtonAddStandardSpreadingDistribution");
  ButtonAddStandardSpreadingDistribution->setToolTip("Click to add standard spectrum");
  Button1 = new QPushButton("Remove", this);
  Button1->setObjectName("Button1");
  Button1->setToolTip("Click to remove standard spectra");
  ButtonCancel = new QPushButton("Close", this);
  ButtonCancel->setObjectName("ButtonCancel");
  ButtonCancel->setToolTip("Click to close");
  auto* form = new QFormLayout;
  form->addRow(ComboBoxDistributionType);
  form->addRow(LabelMainDir, EditMainDir);
  form->addRow(LabelSpreadingPar, EditSpreadingPar);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {ButtonAddStandardSpreadingDistribution, Button1, ButtonCancel}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  // One underlined caption and the formula of each type.
  auto* formulas = new QVBoxLayout;
  // The numbers in these names do not follow the type index; type 0, for instance, has Label8 and
  // Image3. Go by the position in the arrays.
  const char* captionNames[4] = {"Label8", "Label4", "Label7", "Label10"};
  const char* formulaNames[4] = {"Image3", "Image1", "Image2", "Image4"};
  for (int k = 0; k < 4; ++k) {
    auto* caption = new QLabel(types[k], this);
    caption->setObjectName(captionNames[k]);
    QFont underlined = caption->font();
    underlined.setUnderline(true);
    caption->setFont(underlined);
    auto* formula = new QLabel(this);
    formula->setObjectName(formulaNames[k]);
    formula->setTextFormat(Qt::RichText);
    formula->setText(QString("<i>") + kSpreadingFormulas[k] + "</i>");
    formula->setContentsMargins(12, 0, 0, 6);
    formulas->addWidget(caption);
    formulas->addWidget(formula);
    FormulaCaptions[static_cast<std::size_t>(k)] = caption;
    Formulas[static_cast<std::size_t>(k)] = formula;
  }
  auto* left = new QVBoxLayout;
  left->addLayout(form);
  left->addStretch(1);
  left->addLayout(buttons);
  auto* all = new QHBoxLayout(this);
  all->addLayout(left);
  all->addSpacing(12);
  all->addLayout(formulas);
  // The calls run from the first control to the last, since each one places its second widget
  // right after its first. Enter follows the same path as Tab.
  setTabOrder(ComboBoxDistributionType, EditMainDir);
  setTabOrder(EditMainDir, EditSpreadingPar);
  setTabOrder(EditSpreadingPar, ButtonAddStandardSpreadingDistribution);
  setTabOrder(ButtonAddStandardSpreadingDistribution, Button1);
  setTabOrder(Button1, ButtonCancel);
  MoveFocusOnEnter(this);
  connect(ComboBoxDistributionType, &QComboBox::currentIndexChanged, this,
          &TFormAddStandardSpreadingDistribution::ComboBoxDistributionTypeChange);
  connect(ButtonAddStandardSpreadingDistribution, &QPushButton::clicked, this,
          &TFormAddStandardSpreadingDistribution::ButtonAddStandardSpreadingDistributionClick);
  // An empty set of points asks the receiver to take the curve away. The dialog stays open, so
  // another one can be added afterwards.
  connect(Button1, &QPushButton::clicked, this, [this] {
    if (draw_) draw_({});
  });
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(EditMainDir, &QLineEdit::editingFinished, this,
          &TFormAddStandardSpreadingDistribution::EditMainDirExit);
  connect(EditSpreadingPar, &QLineEdit::editingFinished, this,
          &TFormAddStandardSpreadingDistribution::EditSpreadingParExit);
  // Sets the label and the suggested entries for the type chosen above, which sent no signal to
  // the handler.
  ComboBoxDistributionTypeChange();
}

// The exit handlers are methods of this class, so they must not be called once its own part is
// destroyed, while the base class is still deleting the edits.
TFormAddStandardSpreadingDistribution::~TFormAddStandardSpreadingDistribution() {
  DetachEditExits(this);
}

// Both ends of 0 to 360 degrees are accepted, the same range that the Add button checks again.
void TFormAddStandardSpreadingDistribution::EditMainDirExit() {
  ValidateFloatEdit(EditMainDir, false, true, true, true, true, 0.0, 360.0);
}

void TFormAddStandardSpreadingDistribution::EditSpreadingParExit() {
  ValidateFloatEdit(EditSpreadingPar, false, true, false, false, false, 0.0, 0.0);
}

// Adapts the label to the type and then asks for suggestions. Without a callback, or without a
// suggestion for this type, the entries of the user remain. A suggestion replaces the direction in
// any case, but the spreading parameter only when it has one: a direction of 90 with an empty
// parameter leaves a typed 10 in place.
void TFormAddStandardSpreadingDistribution::ComboBoxDistributionTypeChange() {
  const std::int32_t type = ComboBoxDistributionType->currentIndex();
  LabelSpreadingPar->setText(QString::fromStdString(SpreadingParameterLabel(type)));
  if (!prefill_) return;
  const std::optional<TSpreadingPrefill> f = prefill_(type);
  if (!f) return;
  S(EditMainDir, f->MainDir);
  if (!f->SpreadingPar.empty()) S(EditSpreadingPar, f->SpreadingPar);
}

// Checks both entries again instead of relying on the exit checks, which do not cover an edit that
// was never visited. A decimal comma is accepted, so 12,5 is read as 12.5. The first entry that
// fails gets the focus and nothing is drawn.
void TFormAddStandardSpreadingDistribution::ButtonAddStandardSpreadingDistributionClick() {
  double theta0 = 0.0, p = 0.0;
  if (!TryEntryToFloat(ReplaceCommas(T(EditMainDir)), theta0) || theta0 < 0.0 || theta0 > 360.0) {
    ShowWarningMessage(kNotValidFloat);
    EditMainDir->setFocus();
    return;
  }
  // Written as a negated comparison so that NaN, for which p > 0 is false, would be refused
  // together with zero and negative values.
  if (!TryEntryToFloat(ReplaceCommas(T(EditSpreadingPar)), p) || !(p > 0.0)) {
    ShowWarningMessage("Must be greater than 0");
    EditSpreadingPar->setFocus();
    return;
  }
  // Covers both the calculation and the drawing. An EMarelogError from either becomes a message
  // here, because an exception must not escape from a slot into Qt's event handling. After a
  // success the dialog stays open for further curves.
  try {
    const TSeriesPoints s =
        StandardSpreadingPoints(ComboBoxDistributionType->currentIndex(), theta0, p);
    if (draw_) draw_(s);
  } catch (const EMarelogError& e) {
    ShowErrorMessage(e.what());
  }
}
