/*
 * Lets the user compare two recorded signals: a window gathers the inputs of both, runs the
 * comparison on a worker thread and shows the outcome as a chart, a table of time domain values
 * and a correlation result. Input texts are copied from the controls into Model by ReadEdits,
 * checked, and turned into a run that StartCompare hands to the worker. PollCompare picks up
 * progress and the finished result on the window's own thread, and the display is then filled from
 * Model, the same way as after a project is opened. Changes to inputs go through EditChange, which
 * withdraws the results shown. The options dialog edits the options held in its owner's Model and
 * can also write them to the settings.
 */
#include "processing/forms/form_compare_signals.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QSettings>
#include <QVBoxLayout>
#include <cmath>
#include <fstream>
#include <mutex>
#include <sstream>

#include "analysis/shared/options_store.h"
#include "datafiles/file_list.h"
#include "datafiles/forms/data_file_host.h"
#include "datafiles/forms/form_kvx_dtx_info.h"
#include "datafiles/forms/save_file_dialog.h"
#include "datafiles/zip_members.h"
#include "numeric/calibration_expression.h"
#include "presentation/edit_rules.h"
#include "presentation/main_window_values.h"
#include "presentation/series_text.h"
#include "processing/batch_file_arrays.h"
#include "processing/compare_options.h"
#include "processing/compare_signals_model.h"
#include "types/atomic_file.h"
#include "types/number_text.h"
#include "ui/charts/chart.h"
#include "ui/charts/chart_popup.h"
#include "ui/forms/edit_controls.h"
#include "ui/forms/help_host.h"
#include "ui/forms/options_dialog_layout.h"
#include "ui/forms/qt_text.h"
#include "ui/forms/ui_prompt.h"

namespace {

// The position in this list is the graph type number kept in Model.GraphType, given to
// CompareGraphView and stored with a project. Position 0, the time series, is also tested directly
// in SetCompareEnabled, so the order must stay as it is.
constexpr const char* kGraphTypes[] = {
    "Time Series", "Correlation Series", "Cross Spectrum - Cross Amplitude",
    "Cross Spectrum - Squared Coherency", "Cross Spectrum - Phase Shift"};
// The position is the series number used throughout: 0 to 2 are the time series, 3 to 5 the
// spectra and 6 the correlation. SetupChartSeries, ExportSeriesClick and the export menu rely on
// these numbers, as does Model.Series.
constexpr const char* kSeriesTitles[] = {"Signal 1",
                                         "Signal 2",
                                         "Signal 1 - Signal 2",
                                         "Cross Amplitude Spectrum",
                                         "Cross Coherency Spectrum",
                                         "Cross Phase Spectrum",
                                         "Correlation Function"};
// The endings of the object names of the result edits, in column order. Together with a row name
// they give, for example, "EditSignal2Max".
constexpr const char* kTimeDomainNames[] = {"Mean", "RMS", "Min", "Max", "NoWaves", "Hm", "Hs"};
// The headings the user sees, in the same column order as kTimeDomainNames. The two lists differ
// in wording only, so a column added or moved in one has to follow in the other.
constexpr const char* kTimeDomainCaptions[] = {"Mean",      "RMS", "Min", "Max",
                                               "No. Waves", "Hm",  "H1/3"};
// Captions and patterns alternate, separated by bars.
constexpr const char* kTableFilter = "Text Document|*.txt|All Files|*.*";

// The options of the settings group "CompareSignals".
class TCompareSettingsStore : public TOptionsStore {
 public:
  // Takes ownership of the settings object and enters the group for the whole life of the store,
  // so Read and Write can use bare option names. A null pointer is accepted and gives a store that
  // finds and keeps nothing.
  explicit TCompareSettingsStore(std::unique_ptr<QSettings> s) : s_(std::move(s)) {
    if (s_) s_->beginGroup(kCompareSignalsSettingsGroup);
  }
  // The destructor body runs before the members are destroyed, so the settings object is still
  // alive when its group is closed.
  ~TCompareSettingsStore() override {
    if (s_) s_->endGroup();
  }
  // A name that is not stored gives no value at all, which keeps it apart from an option stored as
  // an empty text.
  std::optional<std::string> Read(const std::string& name) override {
    if (!s_ || !s_->contains(QString::fromStdString(name))) return std::nullopt;
    return s_->value(QString::fromStdString(name)).toString().toStdString();
  }
  void Write(const std::string& name, const std::string& text) override {
    if (s_) s_->setValue(QString::fromStdString(name), QString::fromStdString(text));
  }

 private:
  std::unique_ptr<QSettings> s_;
};

// A store that keeps nothing (no settings available).
class TNoStore : public TOptionsStore {
 public:
  // No option is ever found here and writes are dropped, so callers of OpenOptionsStore can use
  // the store they get without asking whether settings exist.
  std::optional<std::string> Read(const std::string&) override { return std::nullopt; }
  void Write(const std::string&, const std::string&) override {}
};

// Makes an edit owned by the given parent. The object name matters beyond styling: FieldsAccepted
// and FocusControl find the control to focus by this name. An empty hint leaves the edit without a
// tooltip.
QLineEdit* NamedEdit(QWidget* parent, const char* name, const std::string& text,
                     const char* hint = "") {
  auto* e = new QLineEdit(Q(text), parent);
  e->setObjectName(name);
  if (*hint) e->setToolTip(hint);
  return e;
}

}  // namespace

// =============================================================================================
// Options dialog

TFormMoreOptionsCompareSignals::TFormMoreOptionsCompareSignals(TFormCompareSignals* Owner)
    : QDialog(Owner), owner_(Owner) {
  // The constructor gives the fields starting texts only. The options in use are brought in by
  // SetMoreOptionsValues, which the constructor does not call.
  setObjectName("FormMoreOptionsCompareSignals");
  setWindowTitle("Compare Signals - More Options");
  AddHelpKey(this, "comparesignals.html#options");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  setProperty("HelpContext", 5720);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");

  auto* general = new QWidget;
  auto* g = new QVBoxLayout(general);
  g->addWidget(new QLabel("Tasks", general));
  CheckListBoxMoreOptionsTasks = new QListWidget(general);
  CheckListBoxMoreOptionsTasks->setObjectName("CheckListBoxMoreOptionsTasks");
  // The row of a task in this list is its index in the Tasks array of TCompareOptionsFields, both
  // when the dialog is filled and when it is read.
  for (const char* t : {"Cross-Spectral Analysis", "Cross-Correlation Analysis",
                        "Calculate Time Domain Parameters"}) {
    auto* item = new QListWidgetItem(t, CheckListBoxMoreOptionsTasks);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
  }
  g->addWidget(CheckListBoxMoreOptionsTasks);
  PageControl1->addTab(general, "General");

  auto* spectral = new QWidget;
  auto* sf = new QGridLayout(spectral);
  ComboBoxDataNoInFFTBlock = new QComboBox(spectral);
  ComboBoxDataNoInFFTBlock->setObjectName("ComboBoxDataNoInFFTBlock");
  // The block length is passed around as a position in this list (BlockItem), not as a number of
  // points, so the items are added in exactly the order FFTBlockLengthItems gives them.
  for (const std::string& item : FFTBlockLengthItems()) ComboBoxDataNoInFFTBlock->addItem(Q(item));
  ComboBoxDataNoInFFTBlock->setToolTip(
      "Number of data points in one FFT block. This should be chosen as a compromise between "
      "resolution and reliability.");
  EditTaperWidth = NamedEdit(spectral, "EditTaperWidth", "20",
                             "Taper width in percent of the subserie. The cosine squared data "
                             "window is used.");
  EditOverlap = NamedEdit(spectral, "EditOverlap", "20", "Overlap of subseries in each end");
  EditFilterLengthCoherency = NamedEdit(
      spectral, "EditFilterLengthCoherency", "Automatic",
      "Note that the magnitude of the coherency is equal to 1 unless it is averaged over some "
      "subseries or adjacent frequencies. The present setting define how many adjacent "
      "frequencies it is averaged over. The same setting is applied for the calculation of the "
      "per frequency phase shift to avoid large undulations. Setting a value of 1 deactivates "
      "averaging.");
  sf->addWidget(new QLabel("Data no. in FFT block", spectral), 0, 0);
  sf->addWidget(ComboBoxDataNoInFFTBlock, 0, 1);
  sf->addWidget(new QLabel("Taper width", spectral), 1, 0);
  sf->addWidget(EditTaperWidth, 1, 1);
  sf->addWidget(new QLabel("% of subserie", spectral), 1, 2);
  sf->addWidget(new QLabel("Overlap", spectral), 2, 0);
  sf->addWidget(EditOverlap, 2, 1);
  sf->addWidget(new QLabel("% of subserie", spectral), 2, 2);
  sf->addWidget(new QLabel("Filter Length for coherency and phase calculation", spectral), 3, 0);
  sf->addWidget(EditFilterLengthCoherency, 3, 1);
  sf->setRowStretch(4, 1);
  PageControl1->addTab(spectral, "Cross Spectral Analysis");

  auto* correlation = new QWidget;
  auto* cf = new QGridLayout(correlation);
  EditMinLag = NamedEdit(correlation, "EditMinLag", "Automatic",
                         "The minimum lag in terms of number of points for which to find the "
                         "optimal correlation (delay). Typically a negative value would be used.");
  EditMaxLag = NamedEdit(correlation, "EditMaxLag", "Automatic",
                         "The maximum lag in terms of number of points for which to find the "
                         "optimal correlation (delay). Typically a positive value would be used.");
  CheckBoxUse2OrderPolForTimeDelayAndCorCoef = new QCheckBox(
      "Use 2. order polynomia fit for deriving delay and correlation coef.", correlation);
  CheckBoxUse2OrderPolForTimeDelayAndCorCoef->setObjectName(
      "CheckBoxUse2OrderPolForTimeDelayAndCorCoef");
  CheckBoxUse2OrderPolForTimeDelayAndCorCoef->setToolTip(
      "The correlation is calculated for delays that are a multiplum of the sample interval. "
      "Enabling the present option finds the delay by fitting a 2nd order polynomia to the peak "
      "of the per point values.");
  cf->addWidget(new QLabel("Minimum Lag (No. Points)", correlation), 0, 0);
  cf->addWidget(EditMinLag, 0, 1);
  cf->addWidget(new QLabel("Maximum Lag (No. Points)", correlation), 1, 0);
  cf->addWidget(EditMaxLag, 1, 1);
  cf->addWidget(CheckBoxUse2OrderPolForTimeDelayAndCorCoef, 2, 0, 1, 2);
  cf->setRowStretch(3, 1);
  PageControl1->addTab(correlation, "Cross Correlation Analysis");

  ButtonSave = new QPushButton("Save", this);
  ButtonSave->setObjectName("ButtonSave");
  ButtonSave->setToolTip("Click to save settings.");
  ButtonCancel = new QPushButton("Cancel", this);
  ButtonCancel->setObjectName("ButtonCancel");
  ButtonCancel->setToolTip("Click to cancel changes made");
  ButtonApply = new QPushButton("Apply", this);
  ButtonApply->setObjectName("ButtonApply");
  ButtonApply->setToolTip("Click to apply settings without saving it ");
  ButtonDefault = new QPushButton("Defaults", this);
  ButtonDefault->setObjectName("ButtonDefault");
  ButtonDefault->setToolTip("Click to load default settings");
  // Push buttons in a QDialog are auto-default unless told otherwise, and Enter pressed in one of
  // the edits would then click one of them.
  for (QPushButton* b : {ButtonSave, ButtonCancel, ButtonApply, ButtonDefault})
    b->setAutoDefault(false);
  auto* v = new QVBoxLayout(this);
  v->addWidget(PageControl1, 1);
  v->addLayout(OptionsDialogButtonRow(ButtonDefault, ButtonApply, ButtonSave, ButtonCancel));
  LetTabRowsScroll(this);
  connect(ButtonApply, &QPushButton::clicked, this, [this] { ButtonApplyClick(); });
  connect(ButtonSave, &QPushButton::clicked, this, [this] { ButtonSaveClick(); });
  connect(ButtonDefault, &QPushButton::clicked, this, [this] { ButtonDefaultClick(); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { reject(); });
  PageControl1->setCurrentIndex(0);
}

// Fills the controls from the owner's options. CompareOptionsToFields does the conversion to
// texts, list positions and check states; Fields is the way back.
void TFormMoreOptionsCompareSignals::SetMoreOptionsValues() {
  const TCompareOptionsFields f = CompareOptionsToFields(owner_->Model.Options);
  for (int i = 0; i < 3; ++i)
    CheckListBoxMoreOptionsTasks->item(i)->setCheckState(f.Tasks[i] ? Qt::Checked : Qt::Unchecked);
  // A negative position means that the block length has no item in the list; the current selection
  // is then left alone.
  if (f.BlockItem >= 0) ComboBoxDataNoInFFTBlock->setCurrentIndex(f.BlockItem);
  EditTaperWidth->setText(Q(f.TaperWidth));
  EditOverlap->setText(Q(f.Overlap));
  EditFilterLengthCoherency->setText(Q(f.FilterLength));
  EditMinLag->setText(Q(f.MinLag));
  EditMaxLag->setText(Q(f.MaxLag));
  CheckBoxUse2OrderPolForTimeDelayAndCorCoef->setChecked(f.Use2OrderPol);
}

// Collects the raw contents of the controls without parsing or judging them.
// CheckCompareOptionsFields has to accept the result before CompareOptionsFromFields turns it into
// options.
TCompareOptionsFields TFormMoreOptionsCompareSignals::Fields() const {
  TCompareOptionsFields f;
  for (int i = 0; i < 3; ++i)
    f.Tasks[i] = CheckListBoxMoreOptionsTasks->item(i)->checkState() == Qt::Checked;
  f.BlockItem = ComboBoxDataNoInFFTBlock->currentIndex();
  f.TaperWidth = S(EditTaperWidth->text());
  f.Overlap = S(EditOverlap->text());
  f.FilterLength = S(EditFilterLengthCoherency->text());
  f.MinLag = S(EditMinLag->text());
  f.MaxLag = S(EditMaxLag->text());
  f.Use2OrderPol = CheckBoxUse2OrderPolForTimeDelayAndCorCoef->isChecked();
  return f;
}

// Returns true when the fields can be converted to options. Otherwise the user is told why and
// taken to the field at fault, and the dialog stays open because the callers return at once.
bool TFormMoreOptionsCompareSignals::FieldsAccepted() {
  const TCompareOptionsCheck c = CheckCompareOptionsFields(Fields());
  if (!c.Error()) return true;
  // The tab is changed before the focus is set, so that the field is on the visible page when it
  // receives the focus.
  PageControl1->setCurrentIndex(c.Page);
  UiPrompt().Tell(c.Message, TPromptKind::Information);
  if (auto* w = findChild<QWidget*>(Q(c.Focus))) w->setFocus();
  return false;
}

void TFormMoreOptionsCompareSignals::ButtonApplyClick() {
  if (!FieldsAccepted()) return;
  bool changed = false;
  // The options in use are passed in as the base to convert from and to compare with; the flag
  // reports whether the fields differ from them.
  const TCompareSignalsOptions o =
      CompareOptionsFromFields(Fields(), owner_->Model.Options, changed);
  // Results on display are withdrawn only when an option really changed. Pressing Apply on
  // untouched fields leaves the graphs in place.
  if (changed) owner_->EditChange();
  owner_->Model.Options = o;
  accept();
}

void TFormMoreOptionsCompareSignals::ButtonSaveClick() {
  // Every field is checked before anything is stored: refused values never reach the settings.
  if (!FieldsAccepted()) return;
  bool changed = false;
  const TCompareSignalsOptions o =
      CompareOptionsFromFields(Fields(), owner_->Model.Options, changed);
  // The store is opened for this one save and released when the method returns.
  std::unique_ptr<TOptionsStore> store = owner_->OpenOptionsStore();
  WriteCompareOptions(*store, o);
  // The converted options are not put into the model here. Apply converts the fields once more
  // against the old options, so it still sees the change and withdraws outdated results; storing
  // them in the model first would hide that change from it.
  ButtonApplyClick();
}

void TFormMoreOptionsCompareSignals::ButtonDefaultClick() {
  owner_->Model.Options = TCompareSignalsOptions{};
  SetMoreOptionsValues();
}

// =============================================================================================
// Window

TFormCompareSignals::TFormCompareSignals(QWidget* parent) : TAnalysisWindow(parent) {
  setObjectName("FormCompareSignals");
  setWindowTitle("Compare Signals");
  Settings = MainSettings();
  // The store and the two file choosers are held as callable members, and the rest of the window
  // goes through them. This one returns a usable store in either case: without settings it hands
  // out one that keeps nothing.
  OpenOptionsStore = []() -> std::unique_ptr<TOptionsStore> {
    std::unique_ptr<QSettings> s = HostOpenSettings();
    if (!s) return std::make_unique<TNoStore>();
    return std::make_unique<TCompareSettingsStore>(std::move(s));
  };
  // Returns the first file chosen, or an empty text when the dialog was cancelled. The folder is
  // read from Settings at the time of the call, so a folder remembered by BDataFilePathNameClick
  // is used the next time.
  ChooseDataFile = [this](const std::string& caption) {
    const std::string filter =
        DataFileOpenDialogFilter(Settings.UsedFileMask, Settings.AllFileMask);
    const QStringList files = HostChooseFiles(this, Q(caption), Q(Settings.DefaultDataFilesDir),
                                              QtFileDialogFilter(filter));
    return files.isEmpty() ? std::string() : S(files.front());
  };
  ChooseSaveFile = [this](const TSaveFileRequest& r) {
    return ChooseSaveFileWithFilterIndex(this, r).FileName;
  };
  OutputWidth = 620;
  OutputHeight = 600;
  // The order counts: BuildOutput creates GroupBoxOutput, and the layout built after it takes that
  // box's parent as the output side of the window.
  BuildInputPanel();
  BuildOutput();
  BuildWindowLayout(GroupBoxOutput->parentWidget());
  {
    // The output box is hidden until a comparison, so the window's layout does not count it:
    // the window opens wide enough for its rows of results all the same. OutputWidth is in
    // unscaled pixels.
    const int need = GroupBoxOutput->minimumSizeHint().width();
    // Asking for the scaled size of 1000 gives the scale in thousandths without floating point.
    // The lower limit of 1 keeps the division below from dividing by zero.
    const int per1000 = std::max(ScaleDimension(1000), 1);
    // Converts the needed width back to unscaled pixels, rounding up. With a scale of 1500 per
    // 1000 and a need of 1000 pixels, (1000000 + 1499) / 1500 gives 667, which scales to just over
    // 1000; rounding down would give 666, one pixel short. As 667 exceeds the preset 620, it is
    // the width used.
    OutputWidth = std::max(OutputWidth, (need * 1000 + per1000 - 1) / per1000);
  }
  LabelStatusBar1->setText("Load a data file for each signal and press Compare Signals");
  SetUpRunPoll([this] { PollCompare(); }, 100);
  // The progress number, its text and the mutex are shared with the worker, which holds its own
  // references to them. The number is atomic and needs no lock; the text may be touched only while
  // progressMutex_ is held.
  progress_ = std::make_shared<std::atomic<int>>(0);
  progressText_ = std::make_shared<std::string>();
  progressMutex_ = std::make_shared<std::mutex>();

  // The chart is still empty at this point. Series are added only when the two modes differ, so a
  // new model has to start with a mode other than that of the main window.
  SetupChartSeries(Model.SpectraPlotMode, MainSpectraPlotMode());
  // Options: the stored ones where present, the defaults written where missing.
  if (std::unique_ptr<TOptionsStore> store = OpenOptionsStore())
    ReadCompareOptions(*store, Model.Options);
  // EditChange hides the output box and switches off the recalculation commands, so it is attached
  // only after these have been built.
  EditChanged = [this] { EditChange(); };
  FitInputBox();
}

TFormCompareSignals::~TFormCompareSignals() {
  // Deleting an edit that has the focus makes it lose the focus, which would run its exit check on
  // a form that is already partly destroyed. The checks are therefore cut off before anything
  // else.
  DetachEditExits(this);
  // A comparison still running is waited for: it reads only its own copies.
  if (running_.valid()) running_.wait();
}

// Builds the input rows of one signal, k being 0 or 1, and stores the controls in Sig[k]. The
// handlers capture k, so both signals share the same methods.
void TFormCompareSignals::BuildSignalRows(int k) {
  TSignalControls& c = Sig[k];
  const std::string n = IntToStr(k + 1);
  // Object names carry the signal number counted from 1: the offset edit of signal 0 becomes
  // "EditOffset1". This keeps the two sets of controls apart when one is looked up by name.
  const auto name = [&](const char* base) { return std::string(base) + n; };
  auto* header = new QLabel(Q("<b>File No. " + n + "</b>"), ScrollPanel);
  header->setObjectName(Q(name("LabelFileNo")));
  InputRows->addRow(header);

  const std::string dataName = name("EditDataFiles");
  TInputRow files =
      AddInputRow({"Data File", "LabelDataFiles", "", "",
                   "Directory and name of data file (right click for recent files)."});
  // The row was created with a label name that has no number, so both objects get their numbered
  // names here.
  files.Edit->setObjectName(Q(dataName));
  files.Label->setObjectName(Q(name("LabelDataFiles")));
  c.EditDataFiles = files.Edit;
  c.EditDataFiles->setMinimumWidth(ScaleDimension(220));
  c.BDataFilePathName = AddRowButton(files, name("BDataFilePathName").c_str(), "Browse",
                                     "Click to choose directory and name of data file");
  c.ButtonShowFile = AddRowButton(files, name("ButtonShowFile").c_str(), "Show file");

  // The base name must begin with "Edit": the label name is formed by skipping those four letters,
  // so "EditSampleFreq" gives "LabelSampleFreq1" for the first signal.
  const auto row = [&](const char* caption, const char* base, const char* text, const char* hint) {
    TInputRow r = AddInputRow({caption, "", "", text, hint});
    r.Edit->setObjectName(Q(name(base)));
    r.Label->setObjectName(Q(name((std::string("Label") + (base + 4)).c_str())));
    return r;
  };
  TInputRow heads =
      row("Number of headlines", "EditNoHeadlines", "", "Number of headlines in text file");
  c.EditNoHeadlines = heads.Edit;
  c.LabelNumberOfHeadLines = heads.Label;
  // This label does not follow the pattern of the row helper, which named it "LabelNoHeadlines"
  // plus the number, so it is renamed.
  c.LabelNumberOfHeadLines->setObjectName(Q(name("LabelNumberOfHeadLines")));
  c.EditSampleFreq = row("Sample Freq. [Hz]", "EditSampleFreq", "", "Sample frequency in Hz").Edit;

  c.ComboBoxChannelNumber = new QComboBox(ScrollPanel);
  c.ComboBoxChannelNumber->setObjectName(Q(name("ComboBoxChannelNumber")));
  // The list shows this text as its single item while no file is loaded. EditDataFilesExit and
  // FromProject put it back when there are no channels to list.
  c.ComboBoxChannelNumber->addItem("No Data File Loaded");
  auto* channelLabel = new QLabel("Channel", ScrollPanel);
  channelLabel->setBuddy(c.ComboBoxChannelNumber);
  InputRows->addRow(channelLabel, c.ComboBoxChannelNumber);

  // Check box, caption and edit share a row: the calibration, the offset, the points to skip.
  const auto pair = [&](QWidget* labelColumn, std::initializer_list<QWidget*> fields) {
    // The first widget goes into the label column and the others are moved into one container
    // beside it. Only edits get a stretch factor, so they take up the spare width while captions
    // keep their size.
    auto* field = new QWidget(ScrollPanel);
    auto* h = new QHBoxLayout(field);
    h->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : fields) {
      w->setParent(field);
      h->addWidget(w, qobject_cast<QLineEdit*>(w) ? 1 : 0);
    }
    InputRows->addRow(labelColumn, field);
  };
  c.CheckBoxIncludeCalib = new QCheckBox("Include Calibration Function", ScrollPanel);
  c.CheckBoxIncludeCalib->setObjectName(Q(name("CheckBoxIncludeCalib")));
  c.LabelCalib = new QLabel("Calibration Function", ScrollPanel);
  c.LabelCalib->setObjectName(Q(name("LabelCalib")));
  c.EditGauge1CalibCoef = NamedEdit(ScrollPanel, name("EditGauge1CalibCoef").c_str(), "1.0*X+0.0",
                                    "Calibration function of the channel, an expression in X");
  pair(c.CheckBoxIncludeCalib, {c.LabelCalib, c.EditGauge1CalibCoef});
  c.CheckBoxCustomOffset = new QCheckBox("Use Custom Offset", ScrollPanel);
  c.CheckBoxCustomOffset->setObjectName(Q(name("CheckBoxCustomOffset")));
  c.LabelOffset = new QLabel("Offset [V]", ScrollPanel);
  c.LabelOffset->setObjectName(Q(name("LabelOffset")));
  c.EditOffset = NamedEdit(ScrollPanel, name("EditOffset").c_str(), "0", "Offset in Volt");
  pair(c.CheckBoxCustomOffset, {c.LabelOffset, c.EditOffset});
  auto* skipLabel = new QLabel("Points to skip at start", ScrollPanel);
  skipLabel->setObjectName(Q(name("LabelPointsToSkipStart")));
  auto* endLabel = new QLabel("at end", ScrollPanel);
  endLabel->setObjectName(Q(name("LabelPointsToSkipEnd")));
  c.EditPointsToSkipStart = NamedEdit(ScrollPanel, name("EditPointsToSkipStart").c_str(), "0",
                                      "Number of data points to skip at the start");
  c.EditPointsToSkipEnd = NamedEdit(ScrollPanel, name("EditPointsToSkipEnd").c_str(), "0",
                                    "Number of data points to skip at the end");
  pair(skipLabel, {c.EditPointsToSkipStart, endLabel, c.EditPointsToSkipEnd});
  // The signal textEdited comes from typing, not from setText. Code that fills these edits, such
  // as FromProject, therefore does not withdraw the results by doing so.
  for (QLineEdit* e :
       {c.EditGauge1CalibCoef, c.EditOffset, c.EditPointsToSkipStart, c.EditPointsToSkipEnd})
    connect(e, &QLineEdit::textEdited, this, [this] { EditChange(); });
  // These start disabled to match the unticked check boxes. CheckBoxIncludeCalibClick and
  // CheckBoxCustomOffsetClick switch them when the user clicks, and FromProject does it for loaded
  // values.
  for (QWidget* w :
       {static_cast<QWidget*>(c.EditGauge1CalibCoef), static_cast<QWidget*>(c.LabelCalib),
        static_cast<QWidget*>(c.EditOffset), static_cast<QWidget*>(c.LabelOffset)})
    w->setEnabled(false);

  connect(c.EditDataFiles, &QLineEdit::editingFinished, this, [this, k] { EditDataFilesExit(k); });
  connect(c.BDataFilePathName, &QPushButton::clicked, this,
          [this, k] { BDataFilePathNameClick(k); });
  connect(c.ButtonShowFile, &QPushButton::clicked, this, [this, k] { ButtonShowFileClick(k); });
  // The signal activated is sent for a choice made by the user only. Clearing and refilling the
  // list from code must not be taken for a change of channel, as that would overwrite the offset
  // and the calibration.
  connect(c.ComboBoxChannelNumber, &QComboBox::activated, this,
          [this, k] { ComboBoxChannelNumberChange(k); });
  connect(c.CheckBoxIncludeCalib, &QCheckBox::clicked, this,
          [this, k] { CheckBoxIncludeCalibClick(k); });
  connect(c.CheckBoxCustomOffset, &QCheckBox::clicked, this,
          [this, k] { CheckBoxCustomOffsetClick(k); });
  connect(c.EditNoHeadlines, &QLineEdit::editingFinished, this, [this, k] {
    ValidateIntegerEdit(Sig[k].EditNoHeadlines, false, true, false, true, false, 0, 0);
  });
  connect(c.EditSampleFreq, &QLineEdit::editingFinished, this, [this, k] {
    ValidateFloatEdit(Sig[k].EditSampleFreq, false, true, false, false, false, 0.0, 0.0);
  });
  for (QLineEdit* e : {c.EditPointsToSkipStart, c.EditPointsToSkipEnd})
    connect(e, &QLineEdit::editingFinished, this,
            [e] { ValidateIntegerEdit(e, false, true, false, true, false, 0, 0); });
  connect(c.EditOffset, &QLineEdit::editingFinished, this, [this, k] {
    ValidateFloatEdit(Sig[k].EditOffset, false, false, false, false, false, 0.0, 0.0);
  });
  connect(c.EditGauge1CalibCoef, &QLineEdit::editingFinished, this,
          [this, k] { ValidateCalibrationEdit(Sig[k].EditGauge1CalibCoef); });
  AttachRecentFiles(c.EditDataFiles, [] {});
  // The menu pointer is kept in a local variable and captured below. This method runs once for
  // each signal, so the handler must hold on to its own menu and not read the shared member later.
  QMenu* recent = PopupMenuRecentFiles;
  recent->setObjectName(Q(name("PopupMenuRecentFiles")));
  // The menu is filled each time it is about to open, so it shows the recent files of that moment.
  // Picking one sets the text from code, which does not emit editingFinished; the load is
  // therefore called directly.
  connect(recent, &QMenu::aboutToShow, this, [this, recent, k] {
    FillRecentDataFilesMenu(recent, [this, k](const std::string& f) {
      Sig[k].EditDataFiles->setText(Q(f));
      EditDataFilesExit(k);
    });
  });
}

void TFormCompareSignals::BuildInputPanel() {
  // Rows appear in the order they are added, so the input box has to exist first, followed by
  // signal 1, signal 2 and the settings common to both.
  BuildInputBox();
  BuildSignalRows(0);
  BuildSignalRows(1);
  auto* general = new QLabel("<b>Comparison</b>", ScrollPanel);
  InputRows->addRow(general);
  TInputRow delay = AddInputRow(
      {"Time Delay [s]", "LabelTimeDelayInput", "EditTimeDelayInput", "0",
       "Time shift signal 2. Negative value delay signal 2, positive value advance signal 2."});
  EditTimeDelayInput = delay.Edit;
  connect(EditTimeDelayInput, &QLineEdit::editingFinished, this, [this] {
    ValidateFloatEdit(EditTimeDelayInput, false, false, false, false, false, 0.0, 0.0);
  });
  ButtonRecalculateSelectedTimeWindow =
      MakePanelButton("ButtonRecalculateSelectedTimeWindow", "Recalculate Selected Time Window",
                      "Compare the time window shown in the time series graph only");
  ButtonRecalculateSelectedTimeWindow->setEnabled(false);
  AddRunButtons(ButtonRecalculateSelectedTimeWindow);
  // ButtonCompare is a second pointer to the start button of the base window, not a button of its
  // own. Enabling or renaming one does the same to the other, and AddRunButtons must have run
  // before it is taken.
  ButtonCompare = ButtonStartCalc;
  ButtonCompare->setObjectName("ButtonCompare");
  ButtonCompare->setText("Compare Signals");
  ButtonCompare->setToolTip("Click to compare the two signals");
  // A comparison cannot be stopped; it runs until it returns.
  ButtonStopCalc->hide();
  ButtonAdvancedOptions->setText("Advanced Options");
  connect(ButtonRecalculateSelectedTimeWindow, &QPushButton::clicked, this,
          [this] { ButtonRecalculateSelectedTimeWindowClick(); });

  MainMenuRecalculateSelectedTimeWindow = new QAction("Recalculate Selected Time Window", this);
  MainMenuRecalculateSelectedTimeWindow->setObjectName("MainMenuRecalculateSelectedTimeWindow");
  MainMenuRecalculateSelectedTimeWindow->setEnabled(false);
  BuildCalculationMenu({MainMenuRecalculateSelectedTimeWindow});
  // As with the button, this is the start action of the base window under another name, available
  // once BuildCalculationMenu has run.
  MainMenuCompare = MainMenuStartCalculation;
  MainMenuCompare->setObjectName("MainMenuCompare");
  MainMenuCompare->setText("Compare Signals");
  MainMenuStopCalculation->setVisible(false);
  connect(MainMenuRecalculateSelectedTimeWindow, &QAction::triggered, this,
          [this] { ButtonRecalculateSelectedTimeWindowClick(); });
}

// Builds the result side once, hidden. ShowModelResults fills and shows it, while EditChange and
// the start of a comparison hide it again.
void TFormCompareSignals::BuildOutput() {
  auto* side = new QWidget(this);
  side->setObjectName("PanelOutput");
  auto* sideLayout = new QVBoxLayout(side);
  sideLayout->setContentsMargins(0, 0, 0, 0);
  GroupBoxOutput = new QGroupBox("Output", side);
  GroupBoxOutput->setObjectName("GroupBoxOutput");
  sideLayout->addWidget(GroupBoxOutput);
  auto* v = new QVBoxLayout(GroupBoxOutput);

  auto* corr = new QHBoxLayout;
  EditCrossCorrelation = NamedEdit(GroupBoxOutput, "EditCrossCorrelation", "");
  EditTimeDelayForMaxr = NamedEdit(GroupBoxOutput, "EditTimeDelayForMaxr", "");
  // These two show results and cannot be typed in. ButtonApplyTimeDelayClick reads the delay back
  // from the second one.
  for (QLineEdit* e : {EditCrossCorrelation, EditTimeDelayForMaxr}) {
    e->setReadOnly(true);
    e->setMaximumWidth(ScaleDimension(110));
  }
  ButtonApplyTimeDelay = new QPushButton("Apply", GroupBoxOutput);
  ButtonApplyTimeDelay->setObjectName("ButtonApplyTimeDelay");
  ButtonApplyTimeDelay->setToolTip("Add the delay found to the time delay of signal 2");
  corr->addWidget(new QLabel("Unbiased Sample Cross-Correlation Coef. (R²)", GroupBoxOutput));
  corr->addWidget(EditCrossCorrelation);
  corr->addSpacing(ScaleDimension(12));
  corr->addWidget(new QLabel("Time Delay [s]", GroupBoxOutput));
  corr->addWidget(EditTimeDelayForMaxr);
  corr->addWidget(ButtonApplyTimeDelay);
  corr->addStretch(1);
  v->addLayout(corr);

  auto* grid = new QGridLayout;
  const char* rows[] = {"Signal 1", "Signal 2", "Signal 1 - Signal 2"};
  const char* rowNames[] = {"Signal1", "Signal2", "SignalDiff"};
  const char* labelNames[] = {"LabelTimeDomainParSignal1", "LabelTimeDomainParSignal2",
                              "LabelTimeDomainParSignalDiff"};
  const char* captionNames[] = {"LabelMean",    "LabelRMS", "LabelMin", "LabelMax",
                                "LabelNoWaves", "LabelHm",  "LabelHs"};
  for (int c = 0; c < 7; ++c) {
    auto* l = new QLabel(kTimeDomainCaptions[c], GroupBoxOutput);
    l->setObjectName(captionNames[c]);
    // Column 0 is kept for the row captions and row 0 for the headings, hence the offsets of one
    // here and in the rows below.
    grid->addWidget(l, 0, c + 1);
    TimeDomainLabels.push_back(l);
  }
  for (int r = 0; r < 3; ++r) {
    auto* l = new QLabel(rows[r], GroupBoxOutput);
    l->setObjectName(labelNames[r]);
    // The row captions are never cut ("Signal 1 - Signal 2" is the longest).
    l->setMinimumWidth(l->sizeHint().width());
    grid->addWidget(l, r + 1, 0);
    // Row captions join the column headings in this list, so that ShowTimeDomainControls can hide
    // the table together with its captions.
    TimeDomainLabels.push_back(l);
    for (int c = 0; c < 7; ++c) {
      const std::string name = std::string("Edit") + rowNames[r] + kTimeDomainNames[c];
      QLineEdit* e = NamedEdit(GroupBoxOutput, name.c_str(), "");
      e->setReadOnly(true);
      e->setMinimumWidth(ScaleDimension(68));
      grid->addWidget(e, r + 1, c + 1);
      // Cells are numbered row by row: the maximum of signal 2 is row 1, column 3, and so has
      // index 1 * 7 + 3 = 10. ShowModelResults copies the model's texts by the same index, so the
      // model must use this order too.
      TimeDomainEdits[r * 7 + c] = e;
    }
  }
  v->addLayout(grid);

  auto* type = new QHBoxLayout;
  ComboBoxGraphType = new QComboBox(GroupBoxOutput);
  ComboBoxGraphType->setObjectName("ComboBoxGraphType");
  // The items are added before the change handler is connected. Adding the first item to an empty
  // list selects it, which would otherwise call ComboBoxGraphTypeChange while the output is still
  // being built.
  for (const char* t : kGraphTypes) ComboBoxGraphType->addItem(t);
  type->addWidget(new QLabel("Select Graph Type:", GroupBoxOutput));
  type->addWidget(ComboBoxGraphType);
  type->addStretch(1);
  v->addLayout(type);
  // The phase graph's sign convention on a line of its own under the graph type, so that it is
  // never cut beside the list.
  LabelPhaseConvention = new QLabel(kComparePhaseConvention, GroupBoxOutput);
  LabelPhaseConvention->setObjectName("LabelPhaseConvention");
  v->addWidget(LabelPhaseConvention);

  Chart1 = new TMarelogChart(GroupBoxOutput);
  Chart1->setObjectName("Chart1");
  Chart1->setMinimumHeight(ScaleDimension(260));
  TMarelogChart::SetAxisTitle(Chart1->LeftAxis(), "Volt");
  TMarelogChart::SetAxisTitle(Chart1->BottomAxis(), "Time [s]");
  Chart1->SetZoomPan(true);
  Chart1->legend->setVisible(true);
  v->addWidget(Chart1, 1);

  PopupMenuChart = new QMenu(this);
  PopupMenuChart->setObjectName("PopupMenuChart");
  // The standard items are added in two calls so that "Save As..." lands between the copy item and
  // the print and properties items.
  AddChartMenuItems(PopupMenuChart, Chart1, this, {.Items = cmiCopy, .NamePrefix = "PopUp"});
  PopupMenuChart->addAction("Save As...", this, [this] { PopUpSaveAsClick(); });
  AddChartMenuItems(PopupMenuChart, Chart1, this,
                    {.Items = cmiPrint | cmiProperties, .NamePrefix = "PopUp"});
  QMenu* exportMenu = PopupMenuChart->addMenu("Export Data");
  // Menu captions in series order; the position is passed on to ExportSeriesClick as the series
  // number.
  const char* exports[] = {"Signal 1",
                           "Signal 2",
                           "Signal 1 - Signal 2",
                           "Cross Amplitude Spectrum",
                           "Cross Coherency Spectrum",
                           "Cross Phase Shift Spectrum",
                           "Correlation Function"};
  for (int s = 0; s < 7; ++s)
    exportMenu->addAction(exports[s], this, [this, s] { ExportSeriesClick(s); });
  Chart1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Chart1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PopupMenuChart->popup(Chart1->mapToGlobal(p)); });

  connect(ComboBoxGraphType, &QComboBox::currentIndexChanged, this,
          [this] { ComboBoxGraphTypeChange(); });
  connect(ButtonApplyTimeDelay, &QPushButton::clicked, this,
          [this] { ButtonApplyTimeDelayClick(); });
  GroupBoxOutput->hide();
}

void TFormCompareSignals::SetupChartSeries(std::int32_t& OldMode, std::int32_t Mode) {
  // The kind of a series is fixed when it is added, so a new plot mode means replacing the whole
  // set. The data goes with the old series, and callers have to fill the chart afterwards. With an
  // unchanged mode the series are kept and only their style is set again.
  if (Mode != OldMode) {
    while (Chart1->SeriesCount() > 0) Chart1->RemoveSeries(Chart1->SeriesCount() - 1);
    for (int s = 0; s < 7; ++s) {
      TSeriesKind kind = TSeriesKind::Line;
      // Only the three spectra depend on the mode: 0 and 1 give areas, 2 gives lines and other
      // values give points. The time series and the correlation stay lines.
      if (s >= 3 && s <= 5)
        kind = Mode <= 1 ? TSeriesKind::Area : Mode == 2 ? TSeriesKind::Line : TSeriesKind::Points;
      Chart1->AddSeries(kind, kSeriesTitles[s]);
    }
  }
  const QColor colours[] = {Qt::red,           Qt::blue,          Qt::black, QColor(0, 128, 0),
                            QColor(0, 128, 0), QColor(0, 128, 0), Qt::black};
  for (int s = 0; s < 7; ++s) {
    TChartSeries* series = Chart1->Series(s);
    series->SetColor(colours[s]);
    // Only the two signals and their difference, which share a graph, are named in the legend.
    series->SetShowInLegend(s < 3);
    // A series may come without a graph of its own, in which case there is nothing here to style.
    if (QCPGraph* g = series->Graph()) {
      QPen pen = g->pen();
      pen.setColor(colours[s]);
      pen.setWidth(2);
      // Spectra drawn as areas show only their filling, without an outline.
      if (s >= 3 && s <= 5 && Mode <= 1) pen.setStyle(Qt::NoPen);
      g->setPen(pen);
      if (s >= 3 && s <= 5) {
        // Mode 0 draws steps centred on the data points, mode 1 joins the points with straight
        // lines.
        if (Mode <= 1) g->setLineStyle(Mode == 0 ? QCPGraph::lsStepCenter : QCPGraph::lsLine);
        if (Mode == 3) g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCross, colours[s], 4));
      }
    }
  }
  // OldMode is the caller's record of what the chart holds, here Model.SpectraPlotMode. It is
  // updated last, so the next call compares with the mode now in use.
  OldMode = Mode;
}

// ---- loading a data file ----------------------------------------------------------------------

bool TFormCompareSignals::EditDataFilesExit(int k) {
  // Takes the file named in the edit of signal k: the file is described, its values go into the
  // model and from there into the controls. True means that the caller may go on, which includes
  // an empty edit and a file already taken; StartCompare gives up on false.
  TSignalControls& c = Sig[k];
  TCompareSignalArrays& arrays = Model.Arrays;
  const auto u = static_cast<std::size_t>(k);
  const std::string text = S(c.EditDataFiles->text());
  if (text.empty()) {
    arrays.FileName[u].clear();
    c.ComboBoxChannelNumber->clear();
    c.ComboBoxChannelNumber->addItem("No Data File Loaded");
    if (Settings.ShowDTXKVXWarning) ShowKVXDTXInfoIfNeeded({arrays.FormatDataFile[u]}, this);
    return true;
  }
  // Leaving the edit without changing it ends here. Describing the file again would replace an
  // offset or calibration the user has typed since it was loaded.
  if (text == arrays.FileName[u]) return true;
  arrays.FileName[u] = text;
  if (!FileOrZipMemberExists(text)) return RefuseEdit(c.EditDataFiles, "The file must exist");
  TDataFileTestParameters p;
  ClearDataFileTestParameters(p);
  std::int32_t gamma = -1;
  try {
    HostDescribeFile(text, p, gamma);
  } catch (const std::exception& e) {
    // Forgetting the name lets the same text be tried again; otherwise the comparison above would
    // treat the file as already taken.
    arrays.FileName[u].clear();
    UiPrompt().Tell(e.what(), TPromptKind::Error);
    c.EditDataFiles->setFocus();
    return false;
  }
  const std::string& f = p.FormatDataFile;
  // The format is known only after the file has been described. An unsupported file is removed
  // from the edit as well as from the model, and does not reach the list of recent files.
  if (!CompareFormatSupported(f)) {
    UiPrompt().Tell("File format not supported", TPromptKind::Error);
    c.EditDataFiles->clear();
    arrays.FileName[u].clear();
    c.EditDataFiles->setFocus();
    return false;
  }
  HostAddRecentFile(text);
  // The other inputs of the signal stay as the user typed them.
  Model.Signal[k] = SignalEdits(k);
  // The values read from the file are merged into the signal's inputs in the model, which were
  // refreshed from the controls just before. The lines below copy the outcome back to the
  // controls.
  TakeDescribedFile(Model, k, text, p);
  const TCompareSignalEdits& e = Model.Signal[k];
  // The number of headlines can be edited for text files only. The other test compares the first
  // 14 characters, so it accepts each format whose name begins with "BinaerGWK16Bit", whatever
  // follows.
  const bool ascii = f == "ASCII", kvx = f.compare(0, 14, "BinaerGWK16Bit") == 0;
  c.LabelNumberOfHeadLines->setEnabled(!kvx);
  c.EditNoHeadlines->setEnabled(ascii);
  c.ButtonShowFile->setEnabled(!kvx);
  c.EditNoHeadlines->setText(Q(e.EditNoHeadlines));
  c.EditSampleFreq->setText(Q(e.EditSampleFreq));
  c.ComboBoxChannelNumber->clear();
  for (const std::string& item : e.ChannelItems) c.ComboBoxChannelNumber->addItem(Q(item));
  c.ComboBoxChannelNumber->setCurrentIndex(e.ChannelIndex);
  c.EditOffset->setText(Q(e.EditOffset));
  c.EditGauge1CalibCoef->setText(Q(e.EditGauge1CalibCoef));
  // Results from the previous file no longer belong to the inputs shown.
  EditChange();
  if (Settings.ShowDTXKVXWarning) ShowKVXDTXInfoIfNeeded({f}, this);
  return true;
}

void TFormCompareSignals::BDataFilePathNameClick(int k) {
  std::string file = ChooseDataFile("Open Data File " + IntToStr(k + 1));
  if (file.empty()) return;
  // The folder is kept twice: in this window's settings, where the next file dialog reads it, and
  // with the host.
  Settings.DefaultDataFilesDir = FolderWithSeparator(file);
  HostSetDefaultDataFilesDir(Settings.DefaultDataFilesDir);
  if (IsZipArchive(file)) {
    TDynamicVectorString members;
    ListDataFilesInZip(file, Settings.UsedFileMask, members, Settings);
    if (members.empty()) {
      UiPrompt().Tell(
          "No file with extension registered as datafile in Marelog found in zip "
          "archive. Add file extension in Options->File Formats before it can be used "
          "inside zip",
          TPromptKind::Information);
      return;
    }
    // A file inside an archive is written as the archive's path, a backslash and the member's name
    // without its folder, such as "run.zip\a.dat". The first member listed is taken, even when the
    // archive holds several data files.
    file += "\\" + FilePartOfName(members.front());
  }
  // Setting the text from code does not emit editingFinished, so the file is loaded by a direct
  // call.
  Sig[k].EditDataFiles->setText(Q(file));
  EditDataFilesExit(k);
}

void TFormCompareSignals::ButtonShowFileClick(int k) {
  ShowDataFileOnDesktop(S(Sig[k].EditDataFiles->text()));
}

void TFormCompareSignals::ComboBoxChannelNumberChange(int k) {
  TSignalControls& c = Sig[k];
  // A refused channel leaves the edits and the results untouched. Otherwise the model now holds
  // the offset and calibration of the chosen channel, and these replace the texts in the edits.
  if (!TakeChannel(Model, k, c.ComboBoxChannelNumber->currentIndex())) return;
  c.EditOffset->setText(Q(Model.Signal[k].EditOffset));
  c.EditGauge1CalibCoef->setText(Q(Model.Signal[k].EditGauge1CalibCoef));
  EditChange();
}

void TFormCompareSignals::CheckBoxIncludeCalibClick(int k) {
  TSignalControls& c = Sig[k];
  const bool on = c.CheckBoxIncludeCalib->isChecked();
  c.LabelCalib->setEnabled(on);
  c.EditGauge1CalibCoef->setEnabled(on);
  // The text may have come from a file or a project and not through the edit's own exit check, so
  // it is checked as soon as it starts to count.
  if (on) ValidateCalibrationEdit(c.EditGauge1CalibCoef);
}

void TFormCompareSignals::CheckBoxCustomOffsetClick(int k) {
  TSignalControls& c = Sig[k];
  const bool on = c.CheckBoxCustomOffset->isChecked();
  c.LabelOffset->setEnabled(on);
  c.EditOffset->setEnabled(on);
  // Checked on switching on for the same reason as the calibration function.
  if (on) ValidateFloatEdit(c.EditOffset, false, false, false, false, false, 0.0, 0.0);
}

// The common way to withdraw results after an input has changed. The series stay in the model and
// the chart, but the box is hidden, and the recalculation commands go off because they depend on
// the time window of a graph the user can see.
void TFormCompareSignals::EditChange() {
  Model.ResultsShown = false;
  GroupBoxOutput->hide();
  ButtonRecalculateSelectedTimeWindow->setEnabled(false);
  MainMenuRecalculateSelectedTimeWindow->setEnabled(false);
}

void TFormCompareSignals::TakeQueuedDataFiles(const std::vector<std::string>& Files) {
  // File 0 goes to signal 1 and file 1 to signal 2. Further files are ignored, and a single file
  // leaves signal 2 as it is.
  for (int k = 0; k < 2 && static_cast<std::size_t>(k) < Files.size(); ++k) {
    Sig[k].EditDataFiles->setText(Q(Files[static_cast<std::size_t>(k)]));
    EditDataFilesExit(k);
  }
}

// ---- graphs -----------------------------------------------------------------------------------

void TFormCompareSignals::ComboBoxGraphTypeChange() {
  // Applies the selected graph type to the chart that already holds the data; nothing is
  // calculated. A position that CompareGraphView does not know, such as -1 for no selection,
  // changes nothing.
  const int i = ComboBoxGraphType->currentIndex();
  const std::optional<TCompareGraphView> view = CompareGraphView(i);
  if (!view) return;
  Model.GraphType = i;
  // All series stay in the chart and are merely switched on or off. A type is shown by activating
  // exactly the series its view lists.
  for (int s = 0; s < Chart1->SeriesCount(); ++s) {
    const auto& a = view->ActiveSeries;
    Chart1->Series(s)->SetActive(std::find(a.begin(), a.end(), s) != a.end());
  }
  TMarelogChart::SetAxisTitle(Chart1->LeftAxis(), view->LeftTitle);
  TMarelogChart::SetAxisTitle(Chart1->BottomAxis(), view->BottomTitle);
  // The axes are first fitted to the active series, and the fixed ranges follow. In the reverse
  // order the fit would undo them.
  Chart1->RescaleToSeries();
  // A maximum of zero means that no spectrum range is known, and the fitted axis is kept.
  if (view->SpectrumRange && Model.MaxXSpectrum > 0.0)
    Chart1->BottomAxis()->setRange(0.0, Model.MaxXSpectrum);
  if (view->LeftRange)
    Chart1->LeftAxis()->setRange(view->LeftRange->first, view->LeftRange->second);
  Chart1->legend->setVisible(view->Legend);
  LabelPhaseConvention->setVisible(view->PhaseConvention);
  ButtonRecalculateSelectedTimeWindow->setEnabled(view->Recalculate && !Running());
  MainMenuRecalculateSelectedTimeWindow->setEnabled(view->Recalculate && !Running());
  Chart1->Refresh();
}

// ---- the comparison ---------------------------------------------------------------------------

TCompareSignalEdits TFormCompareSignals::SignalEdits(int k) const {
  // A snapshot of the controls of one signal as plain texts and states. Nothing is parsed here, so
  // unfinished or invalid texts pass through and are left to CheckCompareInputs.
  const TSignalControls& c = Sig[k];
  TCompareSignalEdits e;
  e.EditDataFiles = S(c.EditDataFiles->text());
  e.EditNoHeadlines = S(c.EditNoHeadlines->text());
  for (int i = 0; i < c.ComboBoxChannelNumber->count(); ++i)
    e.ChannelItems.push_back(S(c.ComboBoxChannelNumber->itemText(i)));
  e.ChannelIndex = c.ComboBoxChannelNumber->currentIndex();
  e.EditSampleFreq = S(c.EditSampleFreq->text());
  e.CheckBoxIncludeCalib = c.CheckBoxIncludeCalib->isChecked();
  e.CheckBoxCustomOffset = c.CheckBoxCustomOffset->isChecked();
  e.EditOffset = S(c.EditOffset->text());
  e.EditGauge1CalibCoef = S(c.EditGauge1CalibCoef->text());
  e.EditPointsToSkipStart = S(c.EditPointsToSkipStart->text());
  e.EditPointsToSkipEnd = S(c.EditPointsToSkipEnd->text());
  return e;
}

void TFormCompareSignals::FocusControl(const std::string& Name) {
  // The name is an object name with the signal number included. A name that no control has is
  // ignored.
  if (QWidget* w = findChild<QWidget*>(Q(Name))) w->setFocus();
}

void TFormCompareSignals::SetCompareEnabled(bool Enabled) {
  ButtonCompare->setEnabled(Enabled);
  MainMenuCompare->setEnabled(Enabled);
  // Recalculation needs the time series graph on display, as its visible range is the window to
  // compare. isHidden asks whether the box itself was hidden, so the answer does not depend on the
  // window being on screen.
  const bool recalc =
      Enabled && !GroupBoxOutput->isHidden() && ComboBoxGraphType->currentIndex() == 0;
  ButtonRecalculateSelectedTimeWindow->setEnabled(recalc);
  MainMenuRecalculateSelectedTimeWindow->setEnabled(recalc);
}

void TFormCompareSignals::ButtonCompareClick() { StartCompare(false); }

void TFormCompareSignals::ButtonRecalculateSelectedTimeWindowClick() { StartCompare(true); }

void TFormCompareSignals::StartCompare(bool SelectedTimeWindowOnly) {
  // One comparison at a time: the progress state and running_ serve a single run.
  if (Running()) return;
  // A file typed but not yet taken is loaded first (as leaving its edit would).
  for (int k = 0; k < 2; ++k)
    if (S(Sig[k].EditDataFiles->text()) != Model.Arrays.FileName[static_cast<std::size_t>(k)] &&
        !EditDataFilesExit(k))
      return;
  ReadEdits();
  // The check gets its file test and its expression test as functions. The second returns the
  // error text, which stays empty when the calibration function is valid.
  const TCompareCheck check = CheckCompareInputs(
      Model.Signal, Model.Arrays, Model.EditTimeDelayInput,
      [](const std::string& f) { return FileOrZipMemberExists(f); },
      [](const std::string& f) {
        std::string error;
        ValidateCalibFunction(RemoveBlanks(ReplaceCommas(f)), error);
        return error;
      });
  if (check.Error()) {
    UiPrompt().Tell(check.Message, TPromptKind::Information);
    FocusControl(check.Focus);
    return;
  }
  // The visible time range is read before the chart is altered. It is passed with both kinds of
  // run, together with the flag that says whether only this window is wanted.
  const QCPRange shown = Chart1->BottomAxis()->range();
  SetupChartSeries(Model.SpectraPlotMode, MainSpectraPlotMode());
  // The run is assembled while the model still holds its data; the results are cleared only
  // afterwards.
  TCompareRun run = CompareRunOf(Model, SelectedTimeWindowOnly, shown.lower, shown.upper);
  ClearCompareResults(Model);
  for (int s = 0; s < Chart1->SeriesCount(); ++s) Chart1->Series(s)->Clear();
  GroupBoxOutput->hide();
  // The output box is hidden before this call, and both compare and recalculate stay off until
  // PollCompare sees the end of the run.
  SetCompareEnabled(false);
  LabelStatusBar1->hide();
  LabelStatusBar3->show();
  ProgressBarTotal->show();
  ProgressBarTotal->setValue(0);
  // The worker must not touch the window, its model or its controls. What it needs is copied into
  // locals and captured by value, and the window itself is not captured.
  const TMainSettings settings = Settings;
  auto progress = progress_;
  auto text = progressText_;
  auto mutex = progressMutex_;
  const TCompareSignalsOptions options = Model.Options;
  // The async policy forces a separate thread; the default policy could put the work off until the
  // result is asked for and then run it on the window's thread. The lambda is mutable because the
  // run is moved out of its capture.
  running_ = std::async(std::launch::async, [run = std::move(run), settings, progress, text, mutex,
                                             options]() mutable {
    return RunCompare(std::move(run), settings, [&](const TCompareProgress& p) {
      // Called on the worker thread. The number goes through the atomic, while the text needs the
      // lock because PollCompare may be reading it.
      progress->store(CompareTotalProgress(p, options));
      const std::lock_guard<std::mutex> lock(*mutex);
      *text = p.Text;
    });
  });
  RunTimer.start();
}

void TFormCompareSignals::PollCompare() {
  // With no run to wait for, the timer has nothing more to do.
  if (!running_.valid()) {
    RunTimer.stop();
    return;
  }
  {
    // The lock is held only while the text is copied to the label, so the worker is not kept
    // waiting by the rest of this method.
    const std::lock_guard<std::mutex> lock(*progressMutex_);
    LabelStatusBar3->setText(Q(*progressText_));
  }
  ProgressBarTotal->setValue(progress_->load());
  // A wait of zero seconds only asks whether the run has ended. The window stays responsive, and a
  // later tick asks again.
  if (running_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
  RunTimer.stop();
  std::string error;
  TCompareResult result;
  try {
    // An exception thrown on the worker is stored in the future and thrown again here, on the
    // window's thread, where a message can be shown.
    result = running_.get();
  } catch (const std::exception& e) {
    error = e.what();
  }
  running_ = {};
  LabelStatusBar3->setText("Total Progress");
  LabelStatusBar3->hide();
  ProgressBarTotal->hide();
  LabelStatusBar1->show();
  // The compare commands come back on every path.
  SetCompareEnabled(true);
  if (!error.empty()) {
    // After a failed run the model's results are already cleared, so the output box stays hidden.
    Model.ResultsShown = false;
    GroupBoxOutput->hide();
    UiPrompt().Tell(error, TPromptKind::Information);
  } else {
    ShowResult(result);
  }
  // Sent last, after success and failure alike, so that receivers find the display and the
  // commands in their final state.
  emit CompareFinished();
}

void TFormCompareSignals::ShowTimeDomainControls(bool Visible) {
  for (QLabel* l : TimeDomainLabels) l->setVisible(Visible);
  for (QLineEdit* e : TimeDomainEdits) e->setVisible(Visible);
}

void TFormCompareSignals::ShowResult(const TCompareResult& R) {
  // The result goes into the model first and is shown from there. FromProject uses
  // ShowModelResults too, so fresh and stored results look the same.
  TakeCompareResult(Model, R);
  ShowModelResults();
  // With the signal blocked, the graph is set up exactly once by the direct call below. Relying on
  // the signal would miss the case in which the index is already the right one, since no change is
  // then reported.
  const QSignalBlocker block(ComboBoxGraphType);
  ComboBoxGraphType->setCurrentIndex(Model.GraphType);
  ComboBoxGraphTypeChange();
  LabelStatusBar1->setText("Signals compared at " + Q(FloatToStrGeneral(R.SampleFreq)) + " Hz");
}

void TFormCompareSignals::ShowModelResults() {
  // The chart must already hold a series for each index, which SetupChartSeries sees to. The model
  // keeps points as pairs, while the chart wants separate x and y vectors.
  for (int s = 0; s < kCompareSeriesCount; ++s) {
    TDynamicVector x, y;
    x.reserve(Model.Series[s].size());
    y.reserve(Model.Series[s].size());
    for (const auto& [px, py] : Model.Series[s]) {
      x.push_back(px);
      y.push_back(py);
    }
    Chart1->Series(s)->SetData(std::move(x), std::move(y));
  }
  EditCrossCorrelation->setText(Q(Model.EditCrossCorrelation));
  EditTimeDelayForMaxr->setText(Q(Model.EditTimeDelayForMaxr));
  ShowTimeDomainControls(Model.TimeDomainShown);
  for (int i = 0; i < kCompareTimeDomainTexts; ++i)
    TimeDomainEdits[i]->setText(Q(Model.TimeDomainEdits[static_cast<std::size_t>(i)]));
  // Visibility follows the model, so a project saved without valid results opens with the box
  // hidden.
  GroupBoxOutput->setVisible(Model.ResultsShown);
}

void TFormCompareSignals::ButtonApplyTimeDelayClick() {
  // Works on the texts of both edits; without a usable delay nothing is changed.
  const std::optional<std::string> delay =
      AppliedTimeDelay(S(EditTimeDelayInput->text()), S(EditTimeDelayForMaxr->text()));
  if (!delay) return;
  // The new delay takes effect at the next comparison. Setting the text from code does not emit
  // textEdited, so the old results are withdrawn by a direct call.
  EditTimeDelayInput->setText(Q(*delay));
  EditChange();
}

void TFormCompareSignals::MainMenuAdvancedOptionsClick() {
  ShowOptionsDialog(new TFormMoreOptionsCompareSignals(this));
}

void TFormCompareSignals::ExportSeriesClick(int Series) {
  // Series numbers outside the model's range are ignored.
  if (Series < 0 || Series >= kCompareSeriesCount) return;
  const TSeriesPoints points = CompareExportPoints(Model, Series);
  // A spectrum is written only with more than one point.
  if (Series >= 3 && Series <= 5 && points.empty()) return;
  const std::string file =
      ChooseRememberedFile("Export Data", kTableFilter, "txt", TRememberedFolderKind::Table);
  if (file.empty()) return;
  TDynamicVector x, y;
  for (const auto& [px, py] : points) {
    x.push_back(px);
    y.push_back(py);
  }
  // A failed write is reported to the user and goes no further; the model and the chart are not
  // affected.
  try {
    WriteSeriesPointsToFile(x, y, file);
  } catch (const std::exception& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
  }
}

std::string TFormCompareSignals::ChooseRememberedFile(const std::string& Caption,
                                                      const std::string& Filter,
                                                      const std::string& DefaultExt,
                                                      TRememberedFolderKind Folder) {
  // Each kind of folder is remembered separately, so tables and pictures can go to different
  // places. Cancelling returns an empty name and leaves the remembered folder alone.
  TRememberedFolder folder(Folder);
  const std::string file = ChooseSaveFile({Caption, folder.str(), Filter, DefaultExt});
  if (!file.empty()) folder = FolderWithSeparator(file);
  return file;
}

void TFormCompareSignals::PopUpSaveAsClick() {
  // The picture type follows the chosen filter when the name has no extension of its own.
  const std::string file = ChooseRememberedFile(
      "Save Graph", "PNG Picture|*.png|PDF Document|*.pdf|SVG vector picture|*.svg", "",
      TRememberedFolderKind::Graph);
  if (file.empty()) return;
  try {
    SaveChartToFile(Chart1, file);
  } catch (const std::exception& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
  }
}

// ---- project ----------------------------------------------------------------------------------

void TFormCompareSignals::ReadEdits() {
  // The controls hold the current inputs, and the model gets them here. Whatever works on the
  // inputs as a whole, such as a comparison or a save, has to call this first.
  Model.Signal[0] = SignalEdits(0);
  Model.Signal[1] = SignalEdits(1);
  Model.EditTimeDelayInput = S(EditTimeDelayInput->text());
}

TCompareSignalsProject TFormCompareSignals::ToProject() {
  // An offset typed just now is still only in its edit; without this step the project would be
  // saved with the older value from the model.
  ReadEdits();
  return CompareProjectOf(Model);
}

void TFormCompareSignals::FromProject(const TCompareSignalsProject& P) {
  // The project goes into the model first and from there to the controls, so the display code is
  // the same as for a fresh comparison.
  TakeCompareProject(Model, P);
  for (int k = 0; k < 2; ++k) {
    const TCompareSignalEdits& e = Model.Signal[k];
    TSignalControls& c = Sig[k];
    // Setting the text does not start EditDataFilesExit, so the data file is not read again and
    // the values stored in the project stand.
    c.EditDataFiles->setText(Q(e.EditDataFiles));
    c.EditNoHeadlines->setText(Q(e.EditNoHeadlines));
    c.ComboBoxChannelNumber->clear();
    for (const std::string& item : e.ChannelItems) c.ComboBoxChannelNumber->addItem(Q(item));
    if (e.ChannelItems.empty()) c.ComboBoxChannelNumber->addItem("No Data File Loaded");
    // The selection comes after the items, because an index can be set only once its item is in
    // the list.
    c.ComboBoxChannelNumber->setCurrentIndex(e.ChannelIndex);
    c.EditSampleFreq->setText(Q(e.EditSampleFreq));
    c.CheckBoxIncludeCalib->setChecked(e.CheckBoxIncludeCalib);
    c.CheckBoxCustomOffset->setChecked(e.CheckBoxCustomOffset);
    c.EditOffset->setText(Q(e.EditOffset));
    c.EditGauge1CalibCoef->setText(Q(e.EditGauge1CalibCoef));
    // setChecked does not emit clicked, so the handlers that enable these controls do not run and
    // the states are set here.
    c.LabelCalib->setEnabled(e.CheckBoxIncludeCalib);
    c.EditGauge1CalibCoef->setEnabled(e.CheckBoxIncludeCalib);
    c.LabelOffset->setEnabled(e.CheckBoxCustomOffset);
    c.EditOffset->setEnabled(e.CheckBoxCustomOffset);
    c.EditPointsToSkipStart->setText(Q(e.EditPointsToSkipStart));
    c.EditPointsToSkipEnd->setText(Q(e.EditPointsToSkipEnd));
  }
  EditTimeDelayInput->setText(Q(Model.EditTimeDelayInput));
  // This has to come before the results are shown, since a change of plot mode replaces the series
  // and drops their data.
  SetupChartSeries(Model.SpectraPlotMode, MainSpectraPlotMode());
  ShowModelResults();
  {
    const QSignalBlocker block(ComboBoxGraphType);
    ComboBoxGraphType->setCurrentIndex(Model.GraphType);
    // A type the list does not hold is no type.
    Model.GraphType = ComboBoxGraphType->currentIndex();
  }
  ComboBoxGraphTypeChange();
  // Setting up the graph may just have enabled recalculation. Without results to show it is
  // switched off again here.
  if (!Model.ResultsShown) EditChange();
}

bool TFormCompareSignals::SaveProject(const std::string& FileName, std::int32_t Format) {
  // Nothing is saved during a run, when the model's results have been cleared and the new ones
  // have not arrived.
  if (Running()) return false;
  if (!ConfirmOverwriteOfOlderProject(FileName, ProjectState, UiPrompt())) return false;
  // The whole project is put together in memory before the file is touched, so a failure while
  // building it leaves an existing file as it was.
  const std::string bytes = CompareProjectBytes(ToProject(), Format, FileName);
  WriteFileAtomically(FileName, bytes);
  // Reached only when the write did not throw. From here on the project counts as one of this
  // program version, and in the chosen format.
  ProjectState.ProjectVersion = MarelogVersion;
  ProjectState.ProjectFormat = Format;
  return true;
}

bool TFormCompareSignals::OpenProject(const std::string& FileName, std::int32_t Format) {
  std::string bytes;
  {
    // The file is read in one go as raw bytes, and the inner block closes it before the contents
    // are interpreted.
    std::ifstream in(FileName, std::ios::binary);
    if (!in) {
      UiPrompt().Tell("Cannot open file " + FileName, TPromptKind::Error);
      ProjectState.CloseWithoutSave = true;
      return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    bytes = ss.str();
  }
  TCompareSignalsProject P;
  TCompareProjectOpen open;
  try {
    ReadCompareProject(bytes, Format, P, open, RebaseFileName);
  } catch (const std::exception&) {
    // A version number above that of this program marks a file from a newer one, which lets the
    // message fit the cause. When the outcome is to open partly, the method goes on with whatever
    // had been read into P before the exception.
    const TOpenProjectResult r =
        ProjectReadFailed(open.Version > MarelogVersion, ProjectState, UiPrompt());
    if (r != TOpenProjectResult::OpenedPartly) return false;
  }
  // The version and format recorded are those of the file, not of this program. SaveProject passes
  // this state to the question about overwriting an older project.
  ProjectState.ProjectVersion = open.Version;
  ProjectState.ProjectFormat = open.Format;
  // The window and its model change only here, so a file that was refused leaves the current
  // inputs and results in place.
  FromProject(P);
  return true;
}
