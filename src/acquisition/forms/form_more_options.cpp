/*
 * Shows the acquisition options on a tabbed dialog and turns the edited controls back into an
 * options record. SetMoreOptionsValues keeps the record in shown_ and spreads it over the
 * controls; ReadControls starts from shown_, overlays what the controls hold and checks it. Apply
 * and Save both go through ReadControls and pass the result to the OnApply and OnSave callbacks,
 * so the dialog itself stores nothing. The change handlers grey out controls that the current
 * choices make irrelevant, and DisableMoreOptionsComponentsRunningMode locks a fixed set on top of
 * that, once the values are in.
 */
#include "acquisition/forms/form_more_options.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "types/number_text.h"
#include "ui/forms/help_host.h"
#include "ui/forms/ui_prompt.h"

namespace {

// Adding the first item selects index 0, so a list made here already has a valid index before
// SetMoreOptionsValues runs.
QComboBox* Combo(QWidget* parent, const char* name, std::initializer_list<const char*> items) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  for (const char* i : items) c->addItem(QString::fromUtf8(i));
  return c;
}
QLineEdit* Edit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  return e;
}
QCheckBox* Check(QWidget* parent, const char* name, const char* caption) {
  auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
  c->setObjectName(name);
  return c;
}
QString Real(double v) { return QString::fromStdString(FloatToStrGeneral(v)); }

// A typed number of the edit ('.' or ',' as the decimal point); nullopt for anything else.
std::optional<double> Number(const QLineEdit* e) {
  return TryTypedStrToFloat(e->text().toStdString());
}
// For counts and sizes, where a fraction is no valid answer. Bad text comes back as an empty
// result, so ReadControls can name the field in its message.
std::optional<std::int32_t> Integer(const QLineEdit* e) {
  return TryStrToInt(e->text().toStdString());
}

}  // namespace

// Creates the seven tabs and the row of buttons, connects the signals and then sizes the window.
// Several lists are stored by their index, so the order of their entries is part of the stored
// options. The edits start empty: SetMoreOptionsValues has to fill them before Apply or Save can
// succeed.
TFormMoreOptionsDataAcquistition::TFormMoreOptionsDataAcquistition(QWidget* Parent)
    : QDialog(Parent) {
  setObjectName("FormMoreOptionsDataAcquistition");
  setWindowTitle("Data Acquisition - More Options");
  AddHelpKey(this, "acquisition.html#options");
  auto* top = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");
  top->addWidget(PageControl);

  // DAQ Manufacturer.
  auto* pageM = new QWidget;
  auto* fm = new QFormLayout(pageM);
  ComboBoxDAQManufacturer = Combo(
      pageM, "ComboBoxDAQManufacturer",
      {"Marelog Demo Board", "Data Translation (Open-Layers)", "National Instruments (NI-DAQmx)"});
  ComboBoxDAQManufacturer->setToolTip("Choose between different DAQ manufacturers");
  fm->addRow("DAQ Manufacturer:", ComboBoxDAQManufacturer);
  // The page was made without a parent; addTab hands it to the tab widget, which then owns it, as
  // with the other pages.
  PageControl->addTab(pageM, "DAQ Manufacturer");

  // Operation.
  auto* pageO = new QWidget;
  auto* vo = new QVBoxLayout(pageO);
  auto* gBuf = new QGroupBox("Software Data Buffer", pageO);
  auto* fBuf = new QFormLayout(gBuf);
  // ReadControls takes index 0 as automatic; the Y-axis lists and the FFT block list follow the
  // same order.
  ComboBoxSoftwareBufferSize =
      Combo(gBuf, "ComboBoxSoftwareBufferSize", {"Automatic", "User Specified"});
  ComboBoxSoftwareBufferSize->setToolTip(
      "Choose between automatic and user defined size of the databuffer used for storing in data "
      "files and updating graphics. Automatic is recommended.");
  EditSoftwareBufferSize = Edit(gBuf, "EditSoftwareBufferSize");
  EditSoftwareBufferSize->setToolTip(
      "Databuffer used for storing in data files and updating graphics");
  fBuf->addRow("Data Buffer Size", ComboBoxSoftwareBufferSize);
  fBuf->addRow("Value", EditSoftwareBufferSize);
  vo->addWidget(gBuf);
  auto* gSnd = new QGroupBox("Sounds", pageO);
  auto* fSnd = new QFormLayout(gSnd);
  // Both sound lists are stored as index 0 to 2, the range that SetMoreOptionsValues clamps to.
  ComboBoxPlaySoundWhenSuccesful = Combo(gSnd, "ComboBoxPlaySoundWhenSuccesful",
                                         {"No Sound", "Internal Speaker", "External Speakers"});
  ComboBoxPlaySoundWhenSuccesful->setToolTip(
      "Select sound to play when sampling finished successfully");
  ComboBoxPlaySoundWhenUnsuccesful = Combo(gSnd, "ComboBoxPlaySoundWhenUnsuccesful",
                                           {"No Sound", "Internal Speaker", "External Speakers"});
  ComboBoxPlaySoundWhenUnsuccesful->setToolTip("Select sound to play when sampling failed");
  fSnd->addRow("Successfully Finished Sampling", ComboBoxPlaySoundWhenSuccesful);
  fSnd->addRow("Unsuccessfully Finished Sampling", ComboBoxPlaySoundWhenUnsuccesful);
  vo->addWidget(gSnd);
  auto* gTrig = new QGroupBox("Trigger", pageO);
  auto* fTrig = new QFormLayout(gTrig);
  // Stored as text, not as index: ReadControls writes Software for index 0 and Hardware for 1. The
  // type list below is stored as MMTimer or HPCounter, so the captions shown may change freely but
  // the order may not.
  ComboBoxTriggerMode = Combo(gTrig, "ComboBoxTriggerMode", {"Software", "Hardware"});
  ComboBoxTriggerMode->setToolTip(
      "Choose between hardware and software trigger. Hardware trigger is recommended as this use "
      "less cpu-time and gives the opportunity to sample with higher frequencies.");
  ComboBoxSoftwareTriggerType =
      Combo(gTrig, "ComboBoxSoftwareTriggerType", {"Multimedia Timer", "High-performance Counter"});
  EditHardwareTriggerBufferSize = Edit(gTrig, "EditHardwareTriggerBufferSize");
  // One edit serves two options: with points selected it holds an integer number of samples per
  // buffer, with sec. a real number of seconds. This list decides how ReadControls parses it.
  ComboBoxHardwareTriggerBufferSizeUnit =
      Combo(gTrig, "ComboBoxHardwareTriggerBufferSizeUnit", {"points", "sec."});
  EditHardwareTriggerNumberOfBuffers = Edit(gTrig, "EditHardwareTriggerNumberOfBuffers");
  auto* bufRow = new QHBoxLayout;
  bufRow->addWidget(EditHardwareTriggerBufferSize);
  bufRow->addWidget(ComboBoxHardwareTriggerBufferSizeUnit);
  fTrig->addRow("Trigger Mode", ComboBoxTriggerMode);
  fTrig->addRow("Trigger Type", ComboBoxSoftwareTriggerType);
  fTrig->addRow("Buffer Size:", bufRow);
  fTrig->addRow("Number of Buffers:", EditHardwareTriggerNumberOfBuffers);
  vo->addWidget(gTrig);
  PageControl->addTab(pageO, "Operation");

  // Output - File.
  auto* pageF = new QWidget;
  auto* vf = new QVBoxLayout(pageF);
  CheckBoxFileStoring = Check(pageF, "CheckBoxFileStoring", "Enable File Storing");
  CheckBoxShowWarningOnFileOverwrite =
      Check(pageF, "CheckBoxShowWarningOnFileOverwrite", "Show Warning on File Overwrite");
  CheckBoxFilesZipCompress = Check(pageF, "CheckBoxFilesZipCompress", "Zip Compress Files");
  vf->addWidget(CheckBoxFileStoring);
  vf->addWidget(CheckBoxShowWarningOnFileOverwrite);
  vf->addWidget(CheckBoxFilesZipCompress);
  auto* gA = new QGroupBox("ASCII Format", pageF);
  auto* fA = new QFormLayout(gA);
  CheckBoxFileHeader = Check(gA, "CheckBoxFileHeader", "Header");
  CheckBoxStoreTimeInFirstColumn =
      Check(gA, "CheckBoxStoreTimeInFirstColumn", "Store Time (First Column)");
  // The order has to match the delimiters array in ReadControls and the index chain in
  // SetMoreOptionsValues.
  ComboBoxASCIIColumnDelimeter =
      Combo(gA, "ComboBoxASCIIColumnDelimeter", {"Space", "Tab", "Comma"});
  EditASCIINumberOfDecimalPlaces = Edit(gA, "EditASCIINumberOfDecimalPlaces");
  ComboBoxASCIIStoreIncludeCalibAndOffset =
      Combo(gA, "ComboBoxASCIIStoreIncludeCalibAndOffset", {"Volt", "Include Calib. and Offset"});
  fA->addRow(CheckBoxFileHeader);
  fA->addRow(CheckBoxStoreTimeInFirstColumn);
  fA->addRow("Column Delimiter", ComboBoxASCIIColumnDelimeter);
  fA->addRow("Number of Decimal Places", EditASCIINumberOfDecimalPlaces);
  fA->addRow("Store Values in:", ComboBoxASCIIStoreIncludeCalibAndOffset);
  vf->addWidget(gA);
  PageControl->addTab(pageF, "Output - File");

  // Output - Value.
  auto* pageV = new QWidget;
  auto* vv = new QVBoxLayout(pageV);
  CheckBoxTextOutput = Check(pageV, "CheckBoxTextOutput", "Enable Text Output on Screen");
  CheckBoxTextOutputCurrentValue = Check(pageV, "CheckBoxTextOutputCurrentValue", "Current Value");
  CheckBoxTextOutputMeanValue = Check(pageV, "CheckBoxTextOutputMeanValue", "Mean Value");
  CheckBoxTextOutputVariance = Check(pageV, "CheckBoxTextOutputVariance", "Variance");
  for (QWidget* w : {static_cast<QWidget*>(CheckBoxTextOutput),
                     static_cast<QWidget*>(CheckBoxTextOutputCurrentValue),
                     static_cast<QWidget*>(CheckBoxTextOutputMeanValue),
                     static_cast<QWidget*>(CheckBoxTextOutputVariance)})
    vv->addWidget(w);
  vv->addStretch();
  PageControl->addTab(pageV, "Output - Value");

  // Output - Time Series.
  auto* pageT = new QWidget;
  auto* ft = new QFormLayout(pageT);
  CheckBoxTimeSeriesOutput =
      Check(pageT, "CheckBoxTimeSeriesOutput", "Enable Time Series Output on Screen");
  EditOutputTimeSeriesLengtXAxis = Edit(pageT, "EditOutputTimeSeriesLengtXAxis");
  ComboBoxOutputTimeSeriesXAxisStyle =
      Combo(pageT, "ComboBoxOutputTimeSeriesXAxisStyle",
            {"Floating Window with Last Points", "Not Floating Window with Last Points"});
  ComboBoxYAxisMinimum = Combo(pageT, "ComboBoxYAxisMinimum", {"Automatic", "User Specified"});
  EditOutputTimeSeriesYAxisMinimum = Edit(pageT, "EditOutputTimeSeriesYAxisMinimum");
  ComboBoxYAxisMaximum = Combo(pageT, "ComboBoxYAxisMaximum", {"Automatic", "User Specified"});
  EditOutputTimeSeriesYAxisMaximum = Edit(pageT, "EditOutputTimeSeriesYAxisMaximum");
  EditTimeSeriesMaximumUpdateFreq = Edit(pageT, "EditTimeSeriesMaximumUpdateFreq");
  ft->addRow(CheckBoxTimeSeriesOutput);
  ft->addRow("Length of Axis [s]", EditOutputTimeSeriesLengtXAxis);
  ft->addRow("Update Method", ComboBoxOutputTimeSeriesXAxisStyle);
  ft->addRow("Y-Axis Minimum", ComboBoxYAxisMinimum);
  ft->addRow("Minimum [V]", EditOutputTimeSeriesYAxisMinimum);
  ft->addRow("Y-Axis Maximum", ComboBoxYAxisMaximum);
  ft->addRow("Maximum [V]", EditOutputTimeSeriesYAxisMaximum);
  ft->addRow("Maximum Update Frequency [Hz]", EditTimeSeriesMaximumUpdateFreq);
  PageControl->addTab(pageT, "Output - Time Series");

  // Output - Spectra.
  auto* pageS = new QWidget;
  auto* fs = new QFormLayout(pageS);
  CheckBoxSpectraOutput = Check(pageS, "CheckBoxSpectraOutput", "Enable Spectra Output on Screen");
  EditOutputSpectraLengthXAxis = Edit(pageS, "EditOutputSpectraLengthXAxis");
  // After Automatic the sizes are consecutive powers of two, starting at 16 for index 1.
  // ReadControls computes the size from the index, while SetMoreOptionsValues looks it up by its
  // text, so a gap or a reordering would make the two disagree.
  ComboBoxDataNoInFFTBlock = Combo(pageS, "ComboBoxDataNoInFFTBlock",
                                   {"Automatic", "16", "32", "64", "128", "256", "512", "1024",
                                    "2048", "4096", "8192", "16384", "32768", "65536"});
  ComboBoxDataNoInFFTBlock->setToolTip(
      "Number of datapoints in one FFT block.\nThis should be chosen as a compromise between "
      "resolution and reliability.");
  // This edit and the overlap show percent, but the options hold fractions; the factor 100 is
  // applied in SetMoreOptionsValues and taken out in ReadControls.
  EditTaperWidth = Edit(pageS, "EditTaperWidth");
  EditTaperWidth->setToolTip(
      "Taper width in percent of the subserie. The cosine squared data window is used.");
  EditOverlap = Edit(pageS, "EditOverlap");
  EditOverlap->setToolTip("Overlap of subseries in each end");
  EditSpectraMaximumUpdateFreq = Edit(pageS, "EditSpectraMaximumUpdateFreq");
  EditSpectraMaximumUpdateFreq->setToolTip(
      "The maximum update frequency of spectra output. Use a value higher than twice the maximum "
      "frequency you want to detect. Do not use a too large value as this can affect the sampling "
      "process.");
  fs->addRow(CheckBoxSpectraOutput);
  fs->addRow("Length [Hz]", EditOutputSpectraLengthXAxis);
  fs->addRow("Data No. in FFT Block", ComboBoxDataNoInFFTBlock);
  fs->addRow("Taper Width [% of Subserie]", EditTaperWidth);
  fs->addRow("Overlap [% of subserie]", EditOverlap);
  fs->addRow("Maximum Update Frequency [Hz]", EditSpectraMaximumUpdateFreq);
  PageControl->addTab(pageS, "Output - Spectra");

  // Continous & Batch Mode.
  auto* pageC = new QWidget;
  auto* fc = new QFormLayout(pageC);
  EditContinousLogFileName = Edit(pageC, "EditContinousLogFileName");
  CheckBoxContinousSendErrorMails =
      Check(pageC, "CheckBoxContinousSendErrorMails",
            "Send e-mail on critical errors and warnings (sent through the computer's sendmail "
            "program, which must be set up to deliver mail)");
  EditContinousEMailAddress = Edit(pageC, "EditContinousEMailAddress");
  EditContinousMinDurBetweenMails = Edit(pageC, "EditContinousMinDurBetweenMails");
  ButtonContinousTestEMail = new QPushButton("Test e-mail configuration", pageC);
  ButtonContinousTestEMail->setObjectName("ButtonContinousTestEMail");
  ButtonContinousTestEMail->setToolTip("Click to send test e-mail with above configuration");
  CheckBoxAutomaticallyStartInContiniousModeOnOpenProject =
      Check(pageC, "CheckBoxAutomaticallyStartInContiniousModeOnOpenProject",
            "Automatically start sampling upon open project when in Continuous Mode");
  fc->addRow("Log File Name", EditContinousLogFileName);
  fc->addRow(CheckBoxContinousSendErrorMails);
  fc->addRow("e-mail address", EditContinousEMailAddress);
  fc->addRow("Minimum duration between error mails [hours]", EditContinousMinDurBetweenMails);
  fc->addRow(ButtonContinousTestEMail);
  fc->addRow(CheckBoxAutomaticallyStartInContiniousModeOnOpenProject);
  // A single ampersand would mark a shortcut letter in the tab's text; doubled, it shows as one.
  PageControl->addTab(pageC, "Continuous && Batch Mode");

  auto* buttons = new QHBoxLayout;
  ButtonSave = new QPushButton("Save", this);
  ButtonCancel = new QPushButton("Cancel", this);
  ButtonApply = new QPushButton("Apply", this);
  ButtonDefault = new QPushButton("Defaults", this);
  ButtonSave->setObjectName("ButtonSave");
  ButtonCancel->setObjectName("ButtonCancel");
  ButtonApply->setObjectName("ButtonApply");
  ButtonDefault->setObjectName("ButtonDefault");
  ButtonSave->setToolTip("Click to save settings.");
  ButtonCancel->setToolTip("Click to cancel changes made");
  ButtonApply->setToolTip("Click to apply settings without saving it ");
  ButtonDefault->setToolTip("Click to load default settings");
  buttons->addWidget(ButtonDefault);
  buttons->addStretch();
  buttons->addWidget(ButtonApply);
  buttons->addWidget(ButtonSave);
  buttons->addWidget(ButtonCancel);
  top->addLayout(buttons);

  // Connected once all controls exist, because the handlers reach across several of them. The
  // callbacks are optional: with OnTestEMail unset the test button does nothing.
  connect(ButtonApply, &QPushButton::clicked, this, [this] { ButtonApplyClick(); });
  connect(ButtonSave, &QPushButton::clicked, this, [this] { ButtonSaveClick(); });
  connect(ButtonDefault, &QPushButton::clicked, this, [this] { ButtonDefaultClick(); });
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ButtonContinousTestEMail, &QPushButton::clicked, this, [this] {
    if (OnTestEMail) OnTestEMail();
  });
  connect(ComboBoxTriggerMode, &QComboBox::currentIndexChanged, this,
          [this] { ComboBoxTriggerModeChange(); });
  connect(ComboBoxDAQManufacturer, &QComboBox::currentIndexChanged, this,
          [this] { ComboBoxTriggerModeChange(); });
  connect(ComboBoxSoftwareBufferSize, &QComboBox::currentIndexChanged, this,
          [this] { ComboBoxSoftwareBufferSizeChange(); });
  connect(ComboBoxHardwareTriggerBufferSizeUnit, &QComboBox::currentIndexChanged, this,
          [this] { ComboBoxHardwareTriggerBufferSizeUnitChange(); });
  for (QCheckBox* c : {CheckBoxFileStoring, CheckBoxTextOutput, CheckBoxTimeSeriesOutput,
                       CheckBoxSpectraOutput, CheckBoxContinousSendErrorMails})
    connect(c, &QCheckBox::toggled, this, [this] { UpdateCheckBoxRules(); });
  PageControl->setCurrentIndex(0);
  // The dialog opens as wide as its row of tabs, every tab in view; made narrower, the row
  // scrolls.
  const QSize hint = sizeHint();
  // Room for the frame, 8 pixels at 96 dpi, scaled to the screen: at 144 dpi it is 12.
  const int frame = 8 * logicalDpiX() / 96;
  // How far the tab row exceeds the width the tab widget asks for. With a row of 700, a frame of 8
  // and a hint of 640 the window gets 68 pixels more; a negative result means the row fits, and
  // max turns it into 0.
  const int missing =
      PageControl->tabBar()->sizeHint().width() + frame - PageControl->sizeHint().width();
  resize(hint.width() + std::max(0, missing), hint.height());
}

// Copies the options to shown_ first, so that what has no control here, or is skipped in
// ReadControls, survives the round trip. Setting the controls fires their handlers along the way;
// the calls at the end settle the enabled states once the values are in.
void TFormMoreOptionsDataAcquistition::SetMoreOptionsValues(const TAcquisitionOptions& O) {
  shown_ = O;
  // Indices 0 to 2 are the three entries; a value outside is drawn to the nearest one, since an
  // invalid index would leave the list without a selection.
  ComboBoxDAQManufacturer->setCurrentIndex(std::clamp(O.DAQManufacturer, 0, 2));
  // Any text but Software counts as hardware, and any trigger type but MMTimer as the counter, so
  // an unknown text is replaced by one of the known ones when the dialog is read back.
  ComboBoxTriggerMode->setCurrentIndex(O.TriggerMode == "Software" ? 0 : 1);
  ComboBoxSoftwareTriggerType->setCurrentIndex(O.SoftwareTrigger == "MMTimer" ? 0 : 1);
  EditHardwareTriggerNumberOfBuffers->setText(QString::number(O.HardwareTriggerNumberOfBuffers));
  {
    // The edit still holds the text of the options shown before, and the unit's handler would
    // judge it by the new unit and perhaps replace it with 4. The matching text is set right after
    // the block.
    const QSignalBlocker block(ComboBoxHardwareTriggerBufferSizeUnit);
    ComboBoxHardwareTriggerBufferSizeUnit->setCurrentIndex(
        O.HardwareTriggerBuffersSizeUnit != 0 ? 1 : 0);
  }
  // The text comes from the field that belongs to the unit. The other size is not shown, and
  // ReadControls carries it over from shown_ unchanged.
  EditHardwareTriggerBufferSize->setText(O.HardwareTriggerBuffersSizeUnit != 0
                                             ? Real(O.HardwareTriggerBuffersSizeSeconds)
                                             : QString::number(O.HardwareTriggerBuffersSizePoints));
  ComboBoxSoftwareBufferSize->setCurrentIndex(O.SoftwareBufferAutomaticSize ? 0 : 1);
  EditSoftwareBufferSize->setText(
      O.SoftwareBufferAutomaticSize ? QString() : QString::number(O.SoftwareBufferSize));
  ComboBoxPlaySoundWhenSuccesful->setCurrentIndex(std::clamp(O.PlaySoundOnSuccesfullyFinish, 0, 2));
  ComboBoxPlaySoundWhenUnsuccesful->setCurrentIndex(
      std::clamp(O.PlaySoundOnUnsuccesfullyFinish, 0, 2));
  CheckBoxFileStoring->setChecked(O.EnableFileStoring);
  CheckBoxShowWarningOnFileOverwrite->setChecked(O.ShowWarningOnFileOverWrite);
  CheckBoxFilesZipCompress->setChecked(O.ZipCompressFiles);
  CheckBoxStoreTimeInFirstColumn->setChecked(O.ASCIIStoreTimeAsFirstColumn);
  CheckBoxFileHeader->setChecked(O.ASCIIStoreHeader);
  if (O.ASCIIDelimiter == " ")
    ComboBoxASCIIColumnDelimeter->setCurrentIndex(0);
  else if (O.ASCIIDelimiter == "\t")
    ComboBoxASCIIColumnDelimeter->setCurrentIndex(1);
  else if (O.ASCIIDelimiter == ",")
    ComboBoxASCIIColumnDelimeter->setCurrentIndex(2);
  EditASCIINumberOfDecimalPlaces->setText(QString::number(O.ASCIINumberOfDecimalPlaces));
  ComboBoxASCIIStoreIncludeCalibAndOffset->setCurrentIndex(O.ASCIIStoreIncludeCalibAndOffset ? 1
                                                                                             : 0);
  CheckBoxTextOutput->setChecked(O.EnableTextOutputOnScreen);
  CheckBoxTextOutputCurrentValue->setChecked(O.EnableTextOutputCurrentValue);
  CheckBoxTextOutputMeanValue->setChecked(O.EnableTextOutputMeanValue);
  CheckBoxTextOutputVariance->setChecked(O.EnableTextOutputVariance);
  CheckBoxTimeSeriesOutput->setChecked(O.EnablegraphicalTimeSeriesOutput);
  EditOutputTimeSeriesLengtXAxis->setText(Real(O.TimeSeriesLengtOfXAxis));
  ComboBoxOutputTimeSeriesXAxisStyle->setCurrentIndex(std::clamp(O.TimeSeriesUpdateMethod, 0, 1));
  ComboBoxYAxisMinimum->setCurrentIndex(O.TimeSeriesYAxisAutomaticMinimum ? 0 : 1);
  ComboBoxYAxisMaximum->setCurrentIndex(O.TimeSeriesYAxisAutomaticMaximum ? 0 : 1);
  EditOutputTimeSeriesYAxisMinimum->setText(Real(O.TimeSeriesYAxisMinimum));
  EditOutputTimeSeriesYAxisMaximum->setText(Real(O.TimeSeriesYAxisMaximum));
  EditTimeSeriesMaximumUpdateFreq->setText(Real(O.TimeSeriesMaximumUpdateFreq));
  CheckBoxSpectraOutput->setChecked(O.EnablegraphicalSpectraOutput);
  EditOutputSpectraLengthXAxis->setText(Real(O.SpectraLengthOfXAxis));
  if (O.SpectraDataNoInFFTBlockAutomatic) {
    ComboBoxDataNoInFFTBlock->setCurrentIndex(0);
  } else {
    // Finds the entry by its text, 1024 at index 7 for instance. A size not in the list, such as
    // 100, gives -1 and leaves the selection alone; the test for above 0 also rules out Automatic.
    const int i = ComboBoxDataNoInFFTBlock->findText(QString::number(O.SpectraDataNoInFFTBlock));
    if (i > 0) ComboBoxDataNoInFFTBlock->setCurrentIndex(i);
  }
  EditTaperWidth->setText(Real(O.SpectraTaperWidth * 100));
  EditOverlap->setText(Real(O.SpectraOverlap * 100));
  EditSpectraMaximumUpdateFreq->setText(Real(O.SpectraMaximumUpdateFreq));
  EditContinousLogFileName->setText(QString::fromStdString(O.LogFileName));
  CheckBoxContinousSendErrorMails->setChecked(O.ContinousSendErrorEMail);
  EditContinousEMailAddress->setText(QString::fromStdString(O.ContinousEMailAddress));
  EditContinousMinDurBetweenMails->setText(Real(O.ContinousMinDurationBetweenMails));
  CheckBoxAutomaticallyStartInContiniousModeOnOpenProject->setChecked(
      O.AutomaticallyStartInContiniousModeOnOpenProject);
  // Called explicitly because the signals come only on a change: on a new dialog a box that is
  // unchecked and stays so emits no toggled, and the controls depending on it would remain
  // enabled.
  UpdateCheckBoxRules();
  ComboBoxTriggerModeChange();
  ComboBoxSoftwareBufferSizeChange();
}

// Collects the controls into a copy and hands it over as the last step. On a failed check it
// returns false with the first problem in Error and leaves Out untouched. Greyed number edits are
// checked like the others, for example Number of Buffers with a software trigger; the exception is
// the data buffer size, which is skipped in automatic mode.
bool TFormMoreOptionsDataAcquistition::ReadControls(TAcquisitionOptions& Out,
                                                    std::string& Error) const {
  TAcquisitionOptions o = shown_;
  const auto positiveInt = [&](QLineEdit* e, const char* name, std::int32_t& f) {
    const auto v = Integer(e);
    if (!v || *v <= 0) {
      Error = std::string(name) + ": an integer greater than 0 is required";
      return false;
    }
    f = *v;
    return true;
  };
  // loIncl and hiIncl say whether the limits themselves are allowed. The taper width uses 0
  // inclusive to 50 exclusive: 0 and 49.9 pass, 50 does not.
  const auto real = [&](QLineEdit* e, const char* name, double& f, double lo, bool loIncl,
                        double hi, bool hiIncl) {
    const auto v = Number(e);
    if (!v || (loIncl ? *v < lo : *v <= lo) || (hiIncl ? *v > hi : *v >= hi)) {
      Error = std::string(name) + ": the value is not valid";
      return false;
    }
    f = *v;
    return true;
  };
  // Stands for no limit. The Y-axis limits use it on both sides, so a value of either sign is
  // accepted, while the axis lengths and update frequencies combine it with an exclusive 0.
  constexpr double inf = HUGE_VAL;
  o.DAQManufacturer = ComboBoxDAQManufacturer->currentIndex();
  // SetMoreOptionsValues compares with Software and MMTimer, so these texts have to stay the same
  // in both places, or a stored choice would come back as the other entry.
  o.TriggerMode = ComboBoxTriggerMode->currentIndex() == 0 ? "Software" : "Hardware";
  o.SoftwareTrigger = ComboBoxSoftwareTriggerType->currentIndex() == 0 ? "MMTimer" : "HPCounter";
  if (!positiveInt(EditHardwareTriggerNumberOfBuffers, "Number of Buffers",
                   o.HardwareTriggerNumberOfBuffers))
    return false;
  o.HardwareTriggerBuffersSizeUnit = ComboBoxHardwareTriggerBufferSizeUnit->currentIndex();
  // The unit picks the field and the check: 0.5 is refused as a number of points but accepted as
  // seconds.
  if (o.HardwareTriggerBuffersSizeUnit == 0) {
    if (!positiveInt(EditHardwareTriggerBufferSize, "Buffer Size",
                     o.HardwareTriggerBuffersSizePoints))
      return false;
  } else if (!real(EditHardwareTriggerBufferSize, "Buffer Size",
                   o.HardwareTriggerBuffersSizeSeconds, 0, false, inf, false)) {
    return false;
  }
  o.SoftwareBufferAutomaticSize = ComboBoxSoftwareBufferSize->currentIndex() == 0;
  // In automatic mode the edit may be empty, so it is not parsed at all and the size from shown_
  // stays.
  if (!o.SoftwareBufferAutomaticSize &&
      !positiveInt(EditSoftwareBufferSize, "Data Buffer Size", o.SoftwareBufferSize))
    return false;
  o.PlaySoundOnSuccesfullyFinish = ComboBoxPlaySoundWhenSuccesful->currentIndex();
  o.PlaySoundOnUnsuccesfullyFinish = ComboBoxPlaySoundWhenUnsuccesful->currentIndex();
  o.EnableFileStoring = CheckBoxFileStoring->isChecked();
  o.ShowWarningOnFileOverWrite = CheckBoxShowWarningOnFileOverwrite->isChecked();
  o.ZipCompressFiles = CheckBoxFilesZipCompress->isChecked();
  o.ASCIIStoreHeader = CheckBoxFileHeader->isChecked();
  o.ASCIIStoreTimeAsFirstColumn = CheckBoxStoreTimeInFirstColumn->isChecked();
  static const char* delimiters[] = {" ", "\t", ","};
  // The clamp matters when no entry is selected: index -1 would read in front of the array, and
  // becomes 0, a space.
  o.ASCIIDelimiter = delimiters[std::clamp(ComboBoxASCIIColumnDelimeter->currentIndex(), 0, 2)];
  {
    // Unlike the counts above, 0 is allowed here, which is why positiveInt is not used.
    const auto v = Integer(EditASCIINumberOfDecimalPlaces);
    if (!v || *v < 0) {
      Error = "Number of Decimal Places: an integer of 0 or more is required";
      return false;
    }
    o.ASCIINumberOfDecimalPlaces = *v;
  }
  o.ASCIIStoreIncludeCalibAndOffset = ComboBoxASCIIStoreIncludeCalibAndOffset->currentIndex() == 1;
  o.EnableTextOutputOnScreen = CheckBoxTextOutput->isChecked();
  o.EnableTextOutputCurrentValue = CheckBoxTextOutputCurrentValue->isChecked();
  o.EnableTextOutputMeanValue = CheckBoxTextOutputMeanValue->isChecked();
  o.EnableTextOutputVariance = CheckBoxTextOutputVariance->isChecked();
  o.EnablegraphicalTimeSeriesOutput = CheckBoxTimeSeriesOutput->isChecked();
  if (!real(EditOutputTimeSeriesLengtXAxis, "Length of Axis", o.TimeSeriesLengtOfXAxis, 0, false,
            inf, false))
    return false;
  o.TimeSeriesUpdateMethod = ComboBoxOutputTimeSeriesXAxisStyle->currentIndex();
  o.TimeSeriesYAxisAutomaticMinimum = ComboBoxYAxisMinimum->currentIndex() == 0;
  o.TimeSeriesYAxisAutomaticMaximum = ComboBoxYAxisMaximum->currentIndex() == 0;
  if (!real(EditOutputTimeSeriesYAxisMinimum, "Y-Axis Minimum", o.TimeSeriesYAxisMinimum, -inf,
            true, inf, true) ||
      !real(EditOutputTimeSeriesYAxisMaximum, "Y-Axis Maximum", o.TimeSeriesYAxisMaximum, -inf,
            true, inf, true) ||
      !real(EditTimeSeriesMaximumUpdateFreq, "Time Series Maximum Update Frequency",
            o.TimeSeriesMaximumUpdateFreq, 0, false, inf, false))
    return false;
  o.EnablegraphicalSpectraOutput = CheckBoxSpectraOutput->isChecked();
  if (!real(EditOutputSpectraLengthXAxis, "Spectra Length", o.SpectraLengthOfXAxis, 0, false, inf,
            false))
    return false;
  const int block = ComboBoxDataNoInFFTBlock->currentIndex();
  o.SpectraDataNoInFFTBlockAutomatic = block == 0;
  // Index 1 gives 1 << 4 = 16, index 7 gives 1024 and index 13 gives 65536. With Automatic the
  // last size is kept.
  if (block >= 1) o.SpectraDataNoInFFTBlock = 1 << (block + 3);
  // The percent values go to locals first, so that the limits are checked in the unit that is
  // shown; 10 percent is stored as 0.1 afterwards.
  double taper = 0, overlap = 0;
  if (!real(EditTaperWidth, "Taper Width", taper, 0, true, 50, false) ||
      !real(EditOverlap, "Overlap", overlap, 0, true, 100, false) ||
      !real(EditSpectraMaximumUpdateFreq, "Spectra Maximum Update Frequency",
            o.SpectraMaximumUpdateFreq, 0, false, inf, false) ||
      !real(EditContinousMinDurBetweenMails, "Minimum duration between error mails",
            o.ContinousMinDurationBetweenMails, 0, true, inf, false))
    return false;
  o.SpectraTaperWidth = taper / 100;
  o.SpectraOverlap = overlap / 100;
  o.LogFileName = EditContinousLogFileName->text().toStdString();
  o.ContinousSendErrorEMail = CheckBoxContinousSendErrorMails->isChecked();
  o.ContinousEMailAddress = EditContinousEMailAddress->text().toStdString();
  o.AutomaticallyStartInContiniousModeOnOpenProject =
      CheckBoxAutomaticallyStartInContiniousModeOnOpenProject->isChecked();
  Out = o;
  return true;
}

// Hands the values to OnApply but not to OnSave, and then closes the window. If a check fails, a
// warning names the field and the dialog stays open with the typed text, so it can be corrected.
void TFormMoreOptionsDataAcquistition::ButtonApplyClick() {
  TAcquisitionOptions o;
  std::string error;
  if (!ReadControls(o, error)) {
    UiPrompt().Tell(error, TPromptKind::Warning);
    return;
  }
  if (OnApply) OnApply(o);
  accept();
}

// Goes the way of Apply and then passes the same record to OnSave, so OnApply has returned before
// saving starts. With a failed check neither callback runs.
void TFormMoreOptionsDataAcquistition::ButtonSaveClick() {
  TAcquisitionOptions o;
  std::string error;
  if (!ReadControls(o, error)) {
    UiPrompt().Tell(error, TPromptKind::Warning);
    return;
  }
  if (OnApply) OnApply(o);
  if (OnSave) OnSave(o);
  accept();
}

// Fills the controls with the defaults and applies nothing: Cancel still drops them. shown_ is
// replaced as well, so options with no control here take their default too once Apply or Save is
// pressed.
void TFormMoreOptionsDataAcquistition::ButtonDefaultClick() {
  if (OnDefaults) SetMoreOptionsValues(OnDefaults());
}

// Software mode opens the trigger type, hardware mode the number, size and unit of the buffers. It
// also runs on a change of manufacturer and at the end of SetMoreOptionsValues. Greyed edits keep
// their text, which ReadControls still checks.
void TFormMoreOptionsDataAcquistition::ComboBoxTriggerModeChange() {
  const bool software = ComboBoxTriggerMode->currentIndex() == 0;
  // The disabled list itself is the sign of the lock; going on would reopen controls that
  // DisableMoreOptionsComponentsRunningMode has closed.
  if (!ComboBoxTriggerMode->isEnabled()) return;  // locked while a test runs
  ComboBoxSoftwareTriggerType->setEnabled(software);
  EditHardwareTriggerNumberOfBuffers->setEnabled(!software);
  EditHardwareTriggerBufferSize->setEnabled(!software);
  ComboBoxHardwareTriggerBufferSizeUnit->setEnabled(!software);
}

void TFormMoreOptionsDataAcquistition::ComboBoxSoftwareBufferSizeChange() {
  // Same sign of the lock as for the trigger mode: a disabled list leaves its edit closed.
  if (!ComboBoxSoftwareBufferSize->isEnabled()) return;
  EditSoftwareBufferSize->setEnabled(ComboBoxSoftwareBufferSize->currentIndex() != 0);
}

// Switches the hint of the buffer size edit to the new unit. The number itself is not converted: 2
// seconds turns into 2 points.
void TFormMoreOptionsDataAcquistition::ComboBoxHardwareTriggerBufferSizeUnitChange() {
  const bool points = ComboBoxHardwareTriggerBufferSizeUnit->currentIndex() == 0;
  EditHardwareTriggerBufferSize->setToolTip(
      points
          ? "Number of samples per buffer. Larger buffers reduces the overhead with the processing "
            "of the data. When using output rules only small buffers are recommended."
          : "Seconds of sample per buffer. Larger buffers reduces the overhead with the processing "
            "of the data. When using output rules only small buffers are recommended.");
  // Seconds may be a fraction but points may not, so 0.5 is replaced by 4 on a switch to points.
  // No such step is needed the other way, as an integer is also a real number.
  if (points && !Integer(EditHardwareTriggerBufferSize))
    EditHardwareTriggerBufferSize->setText("4");
}

// Enables the controls that depend on a main checkbox, one group after another. Values and check
// marks stay as they are, so they are back in use when the box is checked again. It does not ask
// whether a control is locked, so DisableMoreOptionsComponentsRunningMode has to be called after
// SetMoreOptionsValues, not before.
void TFormMoreOptionsDataAcquistition::UpdateCheckBoxRules() {
  const bool store = CheckBoxFileStoring->isChecked();
  // The casts give the braced list a single element type; pointers to a checkbox, a list and an
  // edit together would not be deduced.
  for (QWidget* w : {static_cast<QWidget*>(CheckBoxShowWarningOnFileOverwrite),
                     static_cast<QWidget*>(CheckBoxFilesZipCompress),
                     static_cast<QWidget*>(CheckBoxStoreTimeInFirstColumn),
                     static_cast<QWidget*>(CheckBoxFileHeader),
                     static_cast<QWidget*>(ComboBoxASCIIColumnDelimeter),
                     static_cast<QWidget*>(EditASCIINumberOfDecimalPlaces),
                     static_cast<QWidget*>(ComboBoxASCIIStoreIncludeCalibAndOffset)})
    w->setEnabled(store);
  const bool text = CheckBoxTextOutput->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(CheckBoxTextOutputCurrentValue),
                     static_cast<QWidget*>(CheckBoxTextOutputMeanValue),
                     static_cast<QWidget*>(CheckBoxTextOutputVariance)})
    w->setEnabled(text);
  const bool ts = CheckBoxTimeSeriesOutput->isChecked();
  // The limit edits follow the main checkbox alone, not the choice between Automatic and User
  // Specified.
  for (QWidget* w :
       {static_cast<QWidget*>(EditOutputTimeSeriesLengtXAxis),
        static_cast<QWidget*>(ComboBoxOutputTimeSeriesXAxisStyle),
        static_cast<QWidget*>(ComboBoxYAxisMinimum), static_cast<QWidget*>(ComboBoxYAxisMaximum),
        static_cast<QWidget*>(EditOutputTimeSeriesYAxisMinimum),
        static_cast<QWidget*>(EditOutputTimeSeriesYAxisMaximum),
        static_cast<QWidget*>(EditTimeSeriesMaximumUpdateFreq)})
    w->setEnabled(ts);
  const bool sp = CheckBoxSpectraOutput->isChecked();
  for (QWidget* w :
       {static_cast<QWidget*>(EditOutputSpectraLengthXAxis),
        static_cast<QWidget*>(ComboBoxDataNoInFFTBlock), static_cast<QWidget*>(EditTaperWidth),
        static_cast<QWidget*>(EditOverlap), static_cast<QWidget*>(EditSpectraMaximumUpdateFreq)})
    w->setEnabled(sp);
  const bool mail = CheckBoxContinousSendErrorMails->isChecked();
  // The log file name and the automatic start are left out, as they do not depend on the mails.
  for (QWidget* w : {static_cast<QWidget*>(EditContinousEMailAddress),
                     static_cast<QWidget*>(EditContinousMinDurBetweenMails),
                     static_cast<QWidget*>(ButtonContinousTestEMail)})
    w->setEnabled(mail);
}

// Closes a fixed set of controls for the time a test runs. Defaults is among them, since it would
// overwrite locked controls through SetMoreOptionsValues. Apply and Save stay open, as do, for
// example, the sounds and the axis lengths and limits. Once the trigger mode and buffer size lists
// are disabled, their handlers return early and leave the locked controls alone. Nothing in this
// method opens the controls again.
void TFormMoreOptionsDataAcquistition::DisableMoreOptionsComponentsRunningMode() {
  // Naming the element type lets the different pointers convert to QWidget* without casts.
  for (QWidget* w : std::initializer_list<QWidget*>{ComboBoxTriggerMode,
                                                    ComboBoxSoftwareTriggerType,
                                                    EditHardwareTriggerNumberOfBuffers,
                                                    EditHardwareTriggerBufferSize,
                                                    ComboBoxHardwareTriggerBufferSizeUnit,
                                                    ComboBoxSoftwareBufferSize,
                                                    EditSoftwareBufferSize,
                                                    CheckBoxStoreTimeInFirstColumn,
                                                    CheckBoxFileHeader,
                                                    ComboBoxASCIIColumnDelimeter,
                                                    EditASCIINumberOfDecimalPlaces,
                                                    ComboBoxASCIIStoreIncludeCalibAndOffset,
                                                    CheckBoxTextOutput,
                                                    CheckBoxTextOutputCurrentValue,
                                                    CheckBoxTextOutputMeanValue,
                                                    CheckBoxTextOutputVariance,
                                                    CheckBoxTimeSeriesOutput,
                                                    EditTimeSeriesMaximumUpdateFreq,
                                                    CheckBoxSpectraOutput,
                                                    ComboBoxDataNoInFFTBlock,
                                                    EditTaperWidth,
                                                    EditOverlap,
                                                    EditSpectraMaximumUpdateFreq,
                                                    EditContinousLogFileName,
                                                    CheckBoxContinousSendErrorMails,
                                                    EditContinousEMailAddress,
                                                    EditContinousMinDurBetweenMails,
                                                    ButtonDefault})
    w->setEnabled(false);
}
