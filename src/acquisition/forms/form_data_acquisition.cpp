/*
 * Runs the data acquisition window: it builds the controls, keeps the set-up (options, boards,
 * channels, batch list) and gives each start a configuration made from it for a TAcquisitionRun,
 * which does the measuring. A timer calls the run's Tick, feeds the scans to the online display
 * and redraws list and charts until the run is idle; the end handler then unlocks the inputs. The
 * run's state drives the window, not the buttons. Options applied or a close asked for during a
 * test wait in members until it ends. Saving and opening a project move the set-up out of and into
 * the edits.
 */
#include "acquisition/forms/form_data_acquisition.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSettings>
#include <QSplitter>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "acquisition/acquisition_project.h"
#include "acquisition/board_detection.h"
#include "acquisition/boards/dx_data_translation.h"
#include "acquisition/boards/nidaqmx_binding.h"
#include "acquisition/forms/form_configure_boards_channels.h"
#include "acquisition/forms/form_edit_batch.h"
#include "acquisition/forms/form_edit_test_description.h"
#include "acquisition/forms/form_more_options.h"
#include "acquisition/forms/form_wait_for_trigger.h"
#include "acquisition/forms/queued_dispatcher.h"
#include "analysis/shared/open_in.h"
#include "datafiles/forms/data_file_host.h"
#include "types/atomic_file.h"
#include "types/errors.h"
#include "types/main_settings.h"
#include "types/number_text.h"
#include "types/termination_signals.h"
#include "ui/charts/chart.h"
#include "ui/charts/chart_popup.h"
#include "ui/forms/add_standard_spectrum_dialog.h"
#include "ui/forms/edit_controls.h"
#include "ui/forms/sort_list_view.h"
#include "ui/forms/special_folders.h"
#include "ui/forms/ui_prompt.h"

namespace fs = std::filesystem;

namespace {

// The remembered Yes answers of the automatic start, in the program's settings file (group
// "AcquisitionAutomaticStart", one value per approved project fingerprint), beside the
// remembered post-analysis program answers. Nothing is remembered without a settings file.
class TSettingsAutomaticStartApprovals : public TAutomaticStartApprovals {
 public:
  bool IsApproved(const std::string& Fingerprint) override {
    return HostSettingsApproved(kGroup, Fingerprint);
  }
  std::string Approve(const std::string& Fingerprint) override {
    return HostSettingsApprove(kGroup, Fingerprint);
  }
  std::string WhyNotRemembered() override { return HostSettingsWriteProblem(); }

 private:
  // Reading and writing share this group name; with another name, answers remembered earlier would
  // no longer be found.
  static constexpr const char* kGroup = "AcquisitionAutomaticStart";
};

// The program's settings under the acquisition's keys; in memory when no settings file opens.
class TQtAcquisitionSettings : public TAcquisitionSettingsStore {
 public:
  // settings_ stays null when no settings file opens, and memory_ takes its place. That memory
  // lives as long as this object, so a second instance does not see values written through the
  // first.
  TQtAcquisitionSettings() : settings_(HostOpenSettings()) {}
  std::optional<std::string> Read(const std::string& K) override {
    if (!settings_) {
      auto it = memory_.find(K);
      if (it == memory_.end()) return std::nullopt;
      return it->second;
    }
    const QString key = QString::fromStdString(K);
    // A missing key must stay apart from a key with an empty text, so it is tested before the
    // value is read.
    if (!settings_->contains(key)) return std::nullopt;
    const QVariant v = settings_->value(key);
    // QSettings can return a value with commas as a list, and toString() gives an empty text for a
    // list of several entries. The one-character text returned instead keeps such a value apart
    // from both an empty and a missing one.
    if (v.typeId() == QMetaType::QStringList || v.typeId() == QMetaType::QVariantList)
      return std::string("\x01");
    return v.toString().toStdString();
  }
  void Write(const std::string& K, const std::string& T) override {
    if (!settings_) {
      memory_[K] = T;
      return;
    }
    settings_->setValue(QString::fromStdString(K), QString::fromStdString(T));
  }

 private:
  std::unique_ptr<QSettings> settings_;
  std::map<std::string, std::string> memory_;
};

// A TColor has red in its lowest byte, then green, then blue: 0x123456 becomes red 0x56, green
// 0x34, blue 0x12. The cast to unsigned keeps the shifts free of a sign.
QColor ToQColor(TColor c) {
  const auto u = static_cast<std::uint32_t>(c);
  return QColor(static_cast<int>(u & 0xFF), static_cast<int>((u >> 8) & 0xFF),
                static_cast<int>((u >> 16) & 0xFF));
}

// A text that is not a number gives nullopt, so callers can tell it from a typed 0.
std::optional<double> ParseNumber(const QLineEdit* e) {
  return TryTypedStrToFloat(e->text().toStdString());
}

// Replaces the last extension or adds one: "test.dat" with ".kvx" becomes "test.kvx", and "test"
// does too. An empty name stays empty; without that check it would turn into a bare ".kvx".
std::string WithExtension(const std::string& file, const char* ext) {
  if (file.empty()) return file;
  fs::path p(file);
  p.replace_extension(ext);
  return p.string();
}

// Serves as text and as mark: ComboBoxDataFileFormatChange recognises by comparing with it that
// the edit holds no real file name and puts one back.
constexpr const char* kPlaceholder = "SET FILE NAMES IN \"CONF. BOARD AND CHANNELS\"";

// The "Standard Spectrum" series of the spectra chart as the dialog's target.
class TSpectraTarget : public TChartTargetSpectrumOwner {
 public:
  // The pointers are borrowed from the window's chart. Charted is null while no channel spectrum
  // exists. An object of this class must not outlive a rebuild of the chart's series.
  TSpectraTarget(TMarelogChart* Chart, TChartSeries* Target, const TChartSeries* Charted)
      : chart_(Chart), target_(Target), charted_(Charted) {}

 protected:
  TMarelogChart* TargetChart() const override { return chart_; }
  TChartSeries* TargetSeries() override { return target_; }
  const TChartSeries* ChartedSpectrumSeries() const override { return charted_; }

 private:
  TMarelogChart* chart_;
  TChartSeries* target_;
  const TChartSeries* charted_;
};

}  // namespace

// The controls must exist before FormCreate runs, since it fills the edits and switches the
// mode-dependent controls. The timers get their handlers last and, apart from the one that retries
// the log, are started when a run needs them.
TFormDataAcquisition::TFormDataAcquisition(QWidget* Parent) : TWindowBase(Parent) {
  setObjectName("FormDataAcquisition");
  BuildControls();
  FormCreate();
  TimerUpdateGraphics.setInterval(100);
  connect(&TimerUpdateGraphics, &QTimer::timeout, this, [this] {
    // While the trigger is awaited, its own 10 ms timer polls it.
    if (!run_ || run_->Phase() != TRunPhase::DelayedWait) TimerUpdateGraphicsTimer();
  });
  // One round of the trigger wait every 10 ms.
  TimerDelayedStart.setInterval(10);
  connect(&TimerDelayedStart, &QTimer::timeout, this, [this] { TimerUpdateGraphicsTimer(); });
  // The post analyses of the series are followed while files wait, also after the series.
  TimerPostAnalyses.setInterval(250);
  connect(&TimerPostAnalyses, &QTimer::timeout, this, [this] { UpdatePostAnalysesStatus(); });
  // The lines the log could not take are tried again while the window is open, between series
  // and while a box of the run waits too: once the log's folder is back they are in it.
  TimerLogRetry.setInterval(static_cast<int>(TAcquisitionRun::kLogRetry.count()));
  connect(&TimerLogRetry, &QTimer::timeout, this, [this] {
    if (run_ && run_->TryLogAgain()) ShowStatusText();
  });
  TimerLogRetry.start();
  // The chooser is a member that can be replaced. The arguments are the parent, the start folder
  // and whether a folder is wanted; an empty result means that nothing was chosen. The save dialog
  // fits because the data file need not exist yet.
  ChooseDataFile = [](QWidget* parent, const QString& folder, bool chooseFolder) {
    if (chooseFolder) return QFileDialog::getExistingDirectory(parent, "Data Folder", folder);
    return QFileDialog::getSaveFileName(
        parent, "Data File", folder,
        "Dat-Files (*.dat);;txt-Files (*.txt);;Kvx-Files (*.kvx *.dtx);;All Files (*)");
  };
}

TFormDataAcquisition::~TFormDataAcquisition() {
  DetachEditExits(this);
  // The timers' handlers use run_, so they are stopped before the run goes.
  TimerUpdateGraphics.stop();
  TimerPostAnalyses.stop();
  TimerDelayedStart.stop();
  TimerLogRetry.stop();
  // The callback is taken away first, so that deleting the dialog cannot send an answer to a run
  // that is about to end.
  if (FormWaitForTriggerBeforeSampling) {
    FormWaitForTriggerBeforeSampling->OnAnswer = nullptr;
    delete FormWaitForTriggerBeforeSampling.data();
  }
  run_.reset();  // ends a running test with code 6, outputs off, threads joined
  // The driver library goes after the run, because ending a test switches the outputs off and may
  // need it for that.
  if (NIDAQmxLoadCount > 0) UnloadNIDAQmx();
}

// Creates the widgets, lays them out and connects them; no board or setting is read here. The
// panes for the results are built hidden and stay so until PrepareDisplay shows the ones that the
// options ask for.
void TFormDataAcquisition::BuildControls() {
  // The inputs and the outputs side by side; the status bar below both, across the window, so
  // that a status naming a long data folder has the window's width.
  auto* root = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  root->addLayout(top, 1);
  // Inputs.
  GroupBoxInput = new QGroupBox("Input", this);
  GroupBoxInput->setObjectName("GroupBoxInput");
  auto* in = new QVBoxLayout(GroupBoxInput);
  // The tab order is the mode number used throughout and stored in Setup.Mode: 0 normal, 1 batch,
  // 2 continuous. Moving a tab would change the meaning of saved projects.
  PageControlNormal_Batch_Mode = new QTabBar(GroupBoxInput);
  PageControlNormal_Batch_Mode->setObjectName("PageControlNormal_Batch_Mode");
  PageControlNormal_Batch_Mode->addTab("Normal Mode");
  PageControlNormal_Batch_Mode->addTab("Batch Mode");
  PageControlNormal_Batch_Mode->addTab("Continuous Mode");
  in->addWidget(PageControlNormal_Batch_Mode);
  auto* form = new QGridLayout;
  in->addLayout(form);
  // row is raised in the last addWidget of each line, so that label, edit and button land in the
  // same grid row.
  int row = 0;
  const auto edit = [this](const char* name, const char* text) {
    auto* e = new QLineEdit(text, GroupBoxInput);
    e->setObjectName(name);
    return e;
  };
  const auto button = [this](const char* name, const char* caption) {
    auto* b = new QPushButton(caption, GroupBoxInput);
    b->setObjectName(name);
    return b;
  };
  ComboBoxDataFileFormat = new QComboBox(GroupBoxInput);
  ComboBoxDataFileFormat->setObjectName("ComboBoxDataFileFormat");
  // The position in this list is the data file format stored in the set-up: 0 one ASCII file, 1
  // several ASCII files, 2 KVX. The handlers compare with these numbers, so entries must keep
  // their places.
  ComboBoxDataFileFormat->addItems(
      {"ASCII (One File)", "ASCII (Multiple Files)", "KVX Data File (Binaer)"});
  form->addWidget(new QLabel("Data File Format:", GroupBoxInput), row, 0);
  form->addWidget(ComboBoxDataFileFormat, row++, 1, 1, 2);
  LabelDataFile = new QLabel("Data File Name", GroupBoxInput);
  EditDataFile = edit("EditDataFile", "c:\\test.dat");
  ButtonBrowseFile = button("ButtonBrowseFile", "Browse");
  form->addWidget(LabelDataFile, row, 0);
  form->addWidget(EditDataFile, row, 1);
  form->addWidget(ButtonBrowseFile, row++, 2);
  EditSampleFreq = edit("EditSampleFreq", "100");
  form->addWidget(new QLabel("Sample Frequency [Hz]:", GroupBoxInput), row, 0);
  form->addWidget(EditSampleFreq, row++, 1);
  LabelSampleDuration = new QLabel("Sample Duration [s]:", GroupBoxInput);
  EditSampleDuration = edit("EditSampleDuration", "10");
  form->addWidget(LabelSampleDuration, row, 0);
  form->addWidget(EditSampleDuration, row++, 1);
  LabelAfterTestBreak = new QLabel("Break After Test [s]:", GroupBoxInput);
  EditAfterTestPause = edit("EditAfterTestPause", "0");
  form->addWidget(LabelAfterTestBreak, row, 0);
  form->addWidget(EditAfterTestPause, row++, 1);
  EditNumberOfChannels = edit("EditNumberOfChannels", "1");
  form->addWidget(new QLabel("Number of Channels:", GroupBoxInput), row, 0);
  form->addWidget(EditNumberOfChannels, row++, 1);
  ButtonTestDescription = button("ButtonTestDescription", "Set Description:");
  MemoTestDescription = new QPlainTextEdit(GroupBoxInput);
  MemoTestDescription->setObjectName("MemoTestDescription");
  MemoTestDescription->setReadOnly(true);
  MemoTestDescription->setMaximumHeight(70);
  form->addWidget(ButtonTestDescription, row, 0);
  form->addWidget(MemoTestDescription, row++, 1, 1, 2);
  EditPostAnalysesProject = edit("EditPostAnalysesProject", "");
  ButtonBrowsePostAnalysesProject = button("ButtonBrowsePostAnalysesProject", "Browse");
  form->addWidget(new QLabel("Post Analyses Project:", GroupBoxInput), row, 0);
  form->addWidget(EditPostAnalysesProject, row, 1);
  form->addWidget(ButtonBrowsePostAnalysesProject, row++, 2);
  ButtonConfigureBoardsAndChannels =
      button("ButtonConfigureBoardsAndChannels", "Configure Boards && Channels");
  ButtonAdvancedOptions = button("ButtonAdvancedOptions", "Advanced Options");
  ButtonPostProcessData = button("ButtonPostProcessData", "Post\nProcess\nData");
  // Enabled by TestEnded once a test has left a data file, and disabled again when an input
  // changes.
  ButtonPostProcessData->setEnabled(false);
  ButtonAddToBatch = button("ButtonAddToBatch", "Add to Batch");
  ButtonEditBatch = button("ButtonEditBatch", "Edit Batch");
  ButtonStartSample = button("ButtonStartSample", "Start Sampling");
  ButtonStopSample = button("ButtonStopSample", "Stop Sampling");
  ButtonStopSample->setEnabled(false);
  auto* cmd = new QGridLayout;
  cmd->addWidget(ButtonConfigureBoardsAndChannels, 0, 0);
  cmd->addWidget(ButtonAdvancedOptions, 1, 0);
  cmd->addWidget(ButtonPostProcessData, 0, 1, 2, 1);
  cmd->addWidget(ButtonAddToBatch, 2, 0);
  cmd->addWidget(ButtonEditBatch, 2, 1);
  cmd->addWidget(ButtonStartSample, 3, 0);
  cmd->addWidget(ButtonStopSample, 3, 1);
  in->addLayout(cmd);
  in->addStretch();
  GroupBoxInput->setMinimumWidth(420);
  top->addWidget(GroupBoxInput);

  // Outputs.
  auto* out = new QVBoxLayout;
  top->addLayout(out, 1);
  auto* split = new QSplitter(Qt::Vertical, this);
  out->addWidget(split, 1);
  GroupBoxValue = new QGroupBox("Output - Text", split);
  GroupBoxValue->setObjectName("GroupBoxValue");
  auto* vl = new QVBoxLayout(GroupBoxValue);
  ListViewOutput = new TSortListView(GroupBoxValue);
  ListViewOutput->setObjectName("ListViewOutput");
  // Rows are addressed by number: row i belongs to shown channel i and the output rules follow
  // behind the channels. Sorting would put values into the wrong rows.
  ListViewOutput->Sorted = false;
  ListViewOutput->setFont(QFont("Courier New"));
  {
    // Lime and orange-red rows on black, as a lab display reads best from afar.
    QPalette pal = ListViewOutput->palette();
    pal.setColor(QPalette::Base, Qt::black);
    pal.setColor(QPalette::Text, QColor(0, 255, 0));
    ListViewOutput->setPalette(pal);
  }
  ListViewOutput->setToolTip("Click right mouse button for more options.");
  // With this policy the actions added to the widget form its context menu, so no separate menu
  // object is needed.
  ListViewOutput->setContextMenuPolicy(Qt::ActionsContextMenu);
  IncludeCalibrationCoefficientValueOutput = new QAction("Include Calibration Coefficient", this);
  IncludeCalibrationCoefficientValueOutput->setCheckable(true);
  ListViewOutput->addAction(IncludeCalibrationCoefficientValueOutput);
  vl->addWidget(ListViewOutput);
  GroupBoxTimeSeries = new QGroupBox("Output - Time Series", split);
  GroupBoxTimeSeries->setObjectName("GroupBoxTimeSeries");
  auto* tl = new QVBoxLayout(GroupBoxTimeSeries);
  ChartTimeSeries = new TMarelogChart(GroupBoxTimeSeries);
  ChartTimeSeries->setObjectName("ChartTimeSeries");
  ChartTimeSeries->setMinimumHeight(160);
  TMarelogChart::SetAxisTitle(ChartTimeSeries->LeftAxis(), "Signal (Raw)");
  TMarelogChart::SetAxisTitle(ChartTimeSeries->BottomAxis(), "Time [s]");
  ChartTimeSeries->setContextMenuPolicy(Qt::ActionsContextMenu);
  IncludeCalibrationCoefficientTimeSeriesOutput =
      new QAction("Include Calibration Coefficient", this);
  IncludeCalibrationCoefficientTimeSeriesOutput->setCheckable(true);
  ChartTimeSeries->addAction(IncludeCalibrationCoefficientTimeSeriesOutput);
  ChartTimeSeries->addAction(ChartPropertiesAction(ChartTimeSeries, this, "Properties2"));
  tl->addWidget(ChartTimeSeries);
  GroupBoxSpectra = new QGroupBox("Output - Spectra", split);
  GroupBoxSpectra->setObjectName("GroupBoxSpectra");
  auto* sl = new QHBoxLayout(GroupBoxSpectra);
  PanelActive = new QWidget(GroupBoxSpectra);
  PanelActive->setObjectName("PanelActive");
  {
    // The channel switches scroll when the pane is lower than their column.
    auto* pl = new QVBoxLayout(PanelActive);
    pl->setContentsMargins(0, 0, 0, 0);
    ScrollBox1 = new QScrollArea(PanelActive);
    ScrollBox1->setObjectName("ScrollBox1");
    ScrollBox1->setWidgetResizable(true);
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* boxes = new QWidget(ScrollBox1);
    boxes->setObjectName("ScrollBox1Contents");
    auto* bl = new QVBoxLayout(boxes);
    bl->setSpacing(4);
    // The stretch stays the last item of the layout and pushes the boxes to the top.
    // PrepareDisplay inserts each channel box in front of it.
    bl->addStretch(1);
    ScrollBox1->setWidget(boxes);
    pl->addWidget(ScrollBox1);
  }
  PanelActive->setMinimumWidth(110);
  sl->addWidget(PanelActive);
  auto* spectraBox = new QVBoxLayout;
  sl->addLayout(spectraBox, 1);
  // The notice and its progress bar, centred in the pane beside the channel switches until the
  // first spectrum replaces them (FormResize sizes them).
  auto* notice = new QWidget(GroupBoxSpectra);
  notice->setObjectName("PanelSpectraNotice");
  auto* nl = new QVBoxLayout(notice);
  LabelSpectraNotEnoughData = new QLabel("Waiting for Data to Calculate Spectra...", notice);
  LabelSpectraNotEnoughData->setObjectName("LabelSpectraNotEnoughData");
  LabelSpectraNotEnoughData->setAlignment(Qt::AlignCenter);
  ProgressBarSpectraData = new QProgressBar(notice);
  ProgressBarSpectraData->setObjectName("ProgressBarSpectraData");
  ProgressBarSpectraData->setTextVisible(false);
  nl->addStretch(1);
  nl->addWidget(LabelSpectraNotEnoughData, 0, Qt::AlignHCenter);
  nl->addSpacing(8);
  nl->addWidget(ProgressBarSpectraData, 0, Qt::AlignHCenter);
  nl->addStretch(1);
  // Moving the splitter resizes this pane without resizing the window, so resizeEvent alone would
  // miss it. The filter runs FormResize in that case as well.
  GroupBoxSpectra->installEventFilter(this);
  ChartSpektra = new TMarelogChart(GroupBoxSpectra);
  ChartSpektra->setObjectName("ChartSpektra");
  ChartSpektra->setMinimumHeight(160);
  TMarelogChart::SetAxisTitle(ChartSpektra->BottomAxis(), "Frequency [Hz]");
  TMarelogChart::SetAxisTitle(ChartSpektra->LeftAxis(), "Spectral Density [V\xC2\xB2\xC2\xB7s]");
  ChartSpektra->setContextMenuPolicy(Qt::ActionsContextMenu);
  IncludeCalibrationCoefficientSpectraOutput = new QAction("Include Calibration Coefficient", this);
  IncludeCalibrationCoefficientSpectraOutput->setCheckable(true);
  AddStandardSpectra = new QAction("Add Standard Spectrum", this);
  ChartSpektra->addAction(IncludeCalibrationCoefficientSpectraOutput);
  ChartSpektra->addAction(AddStandardSpectra);
  ChartSpektra->addAction(ChartPropertiesAction(ChartSpektra, this, "Properties1"));
  spectraBox->addWidget(notice, 1);
  spectraBox->addWidget(ChartSpektra, 1);
  // The chart and the notice share the pane; the chart is shown with the first spectrum and the
  // notice then goes.
  ChartSpektra->hide();
  GroupBoxValue->hide();
  GroupBoxTimeSeries->hide();
  GroupBoxSpectra->hide();
  auto* status = new QHBoxLayout;
  LabelStatusBar1 = new TElidedLabel(this);
  LabelStatusBar1->setObjectName("LabelStatusBar1");
  LabelStatusBar2 = new TElidedLabel(this);
  LabelStatusBar2->setObjectName("LabelStatusBar2");
  LabelStatusBar3 = new TElidedLabel(this);
  LabelStatusBar3->setObjectName("LabelStatusBar3");
  ProgressBarTotal = new QProgressBar(this);
  ProgressBarTotal->setObjectName("ProgressBarTotal");
  ProgressBarTotal->setRange(0, 100);
  // The series' status takes the room; the elapsed time needs only its own text's.
  status->addWidget(LabelStatusBar1, 1);
  status->addWidget(LabelStatusBar2);
  status->addWidget(LabelStatusBar3);
  status->addWidget(ProgressBarTotal, 1);
  LabelPostAnalyses = new TElidedLabel(this);
  LabelPostAnalyses->setObjectName("LabelPostAnalyses");
  status->addWidget(LabelPostAnalyses, 1);
  LabelPostAnalyses->hide();
  LabelStatusBar2->hide();
  ProgressBarTotal->hide();
  root->addLayout(status);

  // Menus.
  Run1 = new QMenu("&Sampling", this);
  MainMenuStartCalculation = Run1->addAction("&Start Sampling");
  MainMenuStartCalculation->setShortcut(QKeySequence(Qt::Key_F5));
  MainMenuStopCalculation = Run1->addAction("S&top Sampling");
  MainMenuStopCalculation->setEnabled(false);
  ConfigureBoardsChannels1 = Run1->addAction("Configure Boards && Channels...");
  MainMenuAdvancedOptions = Run1->addAction("Advanced &Options...");
  PopupMenuChannels = new QMenu(this);
  PopupMenuChannels->setObjectName("PopupMenuChannels");
  {
    // Makes one menu entry. following chooses the direction from the clicked channel, and op is
    // the action as ChannelsPopupClick reads it: 0 activates, 1 deactivates, 2 inverts.
    const auto item = [this](QMenu* m, const char* name, const char* caption, bool following,
                             int op) {
      QAction* a = m->addAction(caption);
      a->setObjectName(name);
      connect(a, &QAction::triggered, this,
              [this, following, op] { ChannelsPopupClick(following, op); });
      return a;
    };
    QMenu* following = PopupMenuChannels->addMenu("This and following channels");
    ActivateThisAndFollowingChannels =
        item(following, "ActivateThisAndFollowingChannels", "Activate", true, 0);
    DeactivateThisAndFollowingChannels =
        item(following, "DeactivateThisAndFollowingChannels", "Deactivate", true, 1);
    InvertThisAndFollowingChannels =
        item(following, "InvertThisAndFollowingChannels", "Invert selection", true, 2);
    QMenu* above = PopupMenuChannels->addMenu("This and above channels");
    ActivateThisAndAboveChannels =
        item(above, "ActivateThisAndAboveChannels", "Activate", false, 0);
    DeactivateThisAndAboveChannels =
        item(above, "DeactivateThisAndAboveChannels", "Deactivate", false, 1);
    InvertThisAndAboveChannels =
        item(above, "InvertThisAndAboveChannels", "Invert selection", false, 2);
  }
  PopupMenuPostProcessData = new QMenu(this);
  PopupMenuPostProcessData->setObjectName("PopupMenuPostProcessData");
  // These captions are also the keys by which UpdatePostProcessItems and OpenLastFileIn find the
  // target. A changed caption must be changed in both of them too, or the entry stays disabled.
  for (const char* item :
       {"Show Signal", "Wave Gauge Calibration", "Filtering", "Pressure to Elevation",
        "Time Series Analysis", "Reflection Analysis", "3D Wave Analysis"}) {
    QAction* a = PopupMenuPostProcessData->addAction(item);
    const std::string target = item;
    connect(a, &QAction::triggered, this, [this, target] { OpenLastFileIn(target); });
  }

  connect(ButtonStartSample, &QPushButton::clicked, this, [this] { ButtonStartSampleClick(); });
  connect(ButtonStopSample, &QPushButton::clicked, this, [this] { ButtonStopSampleClick(); });
  // The menu entry and its F5 shortcut follow the button, so they start nothing while the button
  // is locked.
  connect(MainMenuStartCalculation, &QAction::triggered, this, [this] {
    if (ButtonStartSample->isEnabled()) ButtonStartSampleClick();
  });
  connect(MainMenuStopCalculation, &QAction::triggered, this, [this] { ButtonStopSampleClick(); });
  connect(MainMenuAdvancedOptions, &QAction::triggered, this,
          [this] { MainMenuAdvancedOptionsClick(); });
  connect(ConfigureBoardsChannels1, &QAction::triggered, this,
          [this] { ButtonConfigureBoardsAndChannelsClick(); });
  connect(ButtonConfigureBoardsAndChannels, &QPushButton::clicked, this,
          [this] { ButtonConfigureBoardsAndChannelsClick(); });
  connect(ButtonAdvancedOptions, &QPushButton::clicked, this,
          [this] { MainMenuAdvancedOptionsClick(); });
  connect(ButtonTestDescription, &QPushButton::clicked, this,
          [this] { ButtonTestDescriptionClick(); });
  connect(ButtonAddToBatch, &QPushButton::clicked, this, [this] { ButtonAddToBatchClick(); });
  connect(ButtonEditBatch, &QPushButton::clicked, this, [this] { ButtonEditBatchClick(); });
  // The entries are brought up to date just before the menu opens, because targets may be
  // registered after this window was built.
  connect(ButtonPostProcessData, &QPushButton::clicked, this, [this] {
    UpdatePostProcessItems();
    PopupMenuPostProcessData->popup(QCursor::pos());
  });
  // activated is emitted for a choice by the user, not for setCurrentIndex() from code. So the
  // message about a refused format appears for user choices only, and the method can set the index
  // itself without calling itself again.
  connect(ComboBoxDataFileFormat, &QComboBox::activated, this,
          [this] { ComboBoxDataFileFormatChange(true); });
  // currentChanged also comes when code changes the tab. OpenProject blocks it for that reason.
  connect(PageControlNormal_Batch_Mode, &QTabBar::currentChanged, this,
          [this] { PageControlNormal_Batch_ModeChange(); });
  // textEdited reports typing but not setText(), so filling the edits from code does not hide the
  // results on display.
  for (QLineEdit* e : {EditSampleFreq, EditSampleDuration, EditDataFile, EditNumberOfChannels,
                       EditAfterTestPause, EditPostAnalysesProject})
    connect(e, &QLineEdit::textEdited, this, [this] { EditChange(); });
  // When the user leaves the edit, the name is given the form its mode needs: a folder gets a
  // closing separator ("D:/data" becomes "D:/data/"), and in the KVX format the file gets the
  // extension .kvx.
  connect(EditDataFile, &QLineEdit::editingFinished, this, [this] {
    std::string t = EditDataFile->text().toStdString();
    if (PageControlNormal_Batch_Mode->currentIndex() == 2) {
      if (!t.empty() && t.back() != '/' && t.back() != '\\')
        EditDataFile->setText(QString::fromStdString(t + "/"));
    } else if (ComboBoxDataFileFormat->currentIndex() == 2) {
      EditDataFile->setText(QString::fromStdString(WithExtension(t, ".kvx")));
    }
  });
  connect(ButtonBrowseFile, &QPushButton::clicked, this, [this] { ButtonBrowseFileClick(); });
  // The test's numbers are checked when the user leaves their edits.
  connect(EditSampleFreq, &QLineEdit::editingFinished, this, [this] { EditSampleFreqExit(); });
  connect(EditSampleDuration, &QLineEdit::editingFinished, this,
          [this] { EditSampleDurationExit(); });
  connect(EditAfterTestPause, &QLineEdit::editingFinished, this,
          [this] { EditAfterTestPauseExit(); });
  connect(EditNumberOfChannels, &QLineEdit::editingFinished, this,
          [this] { EditNumberOfChannelsExit(); });
  MemoTestDescription->installEventFilter(this);
  connect(ButtonBrowsePostAnalysesProject, &QPushButton::clicked, this, [this] {
    const QString f = QFileDialog::getOpenFileName(this, "Post Analyses Project", QString(),
                                                   "Marelog3 Files (*.MGP);;All Files (*)");
    if (!f.isEmpty()) EditPostAnalysesProject->setText(f);
  });
  // timeSeries_ holds two curves for each channel: the raw ones at 0 to n-1 and the calibrated
  // ones at n to 2n-1. With 3 channels, channel index 1 has its raw curve at 1 and its calibrated
  // one at 4. Switching moves the visible state from one half to the other, in the chart and in
  // the legend.
  connect(IncludeCalibrationCoefficientTimeSeriesOutput, &QAction::toggled, this, [this](bool on) {
    TMarelogChart::SetAxisTitle(ChartTimeSeries->LeftAxis(),
                                on ? "Signal (Physical Units)" : "Signal (Raw)");
    const std::size_t n = shownChannels_.size();
    for (std::size_t i = 0; i < n && 2 * n <= timeSeries_.size(); ++i) {
      // At most one curve of the pair is shown, so either of them being active means that the
      // channel is switched on.
      const bool active = timeSeries_[i]->Active() || timeSeries_[n + i]->Active();
      timeSeries_[on ? n + i : i]->SetActive(active);
      timeSeries_[on ? i : n + i]->SetActive(false);
      timeSeries_[n + i]->SetShowInLegend(on);
      timeSeries_[i]->SetShowInLegend(!on);
    }
    ChartTimeSeries->replot();
  });
  connect(IncludeCalibrationCoefficientSpectraOutput, &QAction::toggled, this, [this](bool on) {
    TMarelogChart::SetAxisTitle(ChartSpektra->LeftAxis(), on ? "Spectral Density (Physical Units)"
                                                             : "Spectral Density (Raw)");
    DrawSpectra();
  });
  connect(AddStandardSpectra, &QAction::triggered, this, [this] {
    // The series for the standard spectrum is made by PrepareDisplay; before that there is nothing
    // to draw into.
    if (!standardSpectrum_) return;
    // The target lives on the stack, which is enough because exec() returns only after the dialog
    // has closed.
    TSpectraTarget target(ChartSpektra, standardSpectrum_,
                          spectraSeries_.empty() ? nullptr : spectraSeries_[0]);
    TFormAddStandardSpectrum dialog(this);
    dialog.UserModelScale = 1.0;
    dialog.FormToAddSpectrum = &target;
    dialog.exec();
    // A standard spectrum can be higher than the measured ones, so the axis is fitted again.
    RescaleSpectra();
  });
}

// Sets up a new window. The order matters: options first, then the boards, then the manufacturer
// chosen from what was found, and last the channels, which are made from that manufacturer's
// boards.
void TFormDataAcquisition::FormCreate() {
  ProjectState = TProjectFileState{};
  TQtAcquisitionSettings settings;
  // No board has been detected yet, hence the zero counts. The defaults are set first and the
  // stored options are read over them.
  Setup.Options = DefaultAcquisitionOptions(0, 0, GetSpecialFolderPath(CSIDL_LOCAL_APPDATA));
  ReadAcquisitionOptions(settings, Setup.Options);
  Setup.ASCIIHeader = AcquisitionASCIIHeaderTemplate();
  std::string docs = GetSpecialFolderPath(CSIDL_PERSONAL);
  if (!docs.empty() && docs.back() != '/') docs += '/';
  Setup.DataFile = docs + "test.dat";
  EditDataFile->setText(QString::fromStdString(Setup.DataFile));
  Setup.Description = TAcquisitionTestDescription{};
  DetectDemoBoards(Setup.DemoBoards, settings);
  // A failing detection of Data Translation boards is told to the user, and the window still opens
  // with the other boards.
  try {
    DetectDTBoards(Setup.DTBoards, settings, UiPrompt(), DefaultOpenLayersBackend());
  } catch (const std::exception& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
  }
  // The library setting has to be read before LoadNIDAQmx, and the detection of National
  // Instruments boards comes after the load.
  if (std::unique_ptr<QSettings> s = HostOpenSettings()) ReadNIDAQmxLibrarySetting(*s);
  LoadNIDAQmx();
  DetectNIBoards(Setup.NIBoards, settings, UiPrompt());
  // The stored choice is weighed against the boards found. The result may differ from what was
  // stored and is used from here on; a message explains it when there is something to tell.
  const TManufacturerChoice c = ChooseManufacturer(Setup.DTBoards, Setup.NIBoards,
                                                   Setup.Options.DAQManufacturer, NIDAQmxLoaded);
  Setup.Options.DAQManufacturer = c.DAQManufacturer;
  LabelStatusBar3->setText(QString::fromStdString(
      ManufacturerStatus(c.DAQManufacturer, Setup.DemoBoards, Setup.DTBoards, Setup.NIBoards)));
  if (!c.Message.empty()) UiPrompt().Tell(c.Message, TPromptKind::Information);
  DefaultChannelsConfig(Setup.Channels, Setup.BoardsOf(Setup.Options.DAQManufacturer),
                        AcquisitionDefaultSeriesColors());
  DefaultDelayedStartConfig(Setup.BoardsOf(Setup.Options.DAQManufacturer),
                            Setup.DelayedStartConfig);
  // Sets the texts and the visibility for the mode the tab shows, so that the first view matches
  // later changes.
  PageControlNormal_Batch_ModeChange();
}

// Measurement type 1 is a current and shows "A"; other types show "V". A channel number outside
// the shown channels also gives "V" instead of reading past the list.
std::string TFormDataAcquisition::Unit(std::int32_t Channel) const {
  if (Channel < 0 || static_cast<std::size_t>(Channel) >= shownChannels_.size()) return "V";
  return shownChannels_[static_cast<std::size_t>(Channel)].MeasType == 1 ? "A" : "V";
}

// header_ holds the description lines that go into the run configuration, and the memo only
// mirrors them. When there are none the memo shows a prompt to click, and that prompt does not get
// into header_. The flag passed on is true for KVX, the only format with an index above 1.
void TFormDataAcquisition::RebuildHeader() {
  header_ = TestDescriptionLines(Setup.Description, ComboBoxDataFileFormat->currentIndex() > 1);
  if (header_.empty()) {
    MemoTestDescription->setPlainText("Click button to edit...");
  } else {
    QStringList lines;
    for (const std::string& l : header_) lines << QString::fromStdString(l);
    MemoTestDescription->setPlainText(lines.join("\n"));
  }
}

// Makes the file name fit the format and the mode. It runs after a choice by the user, after a
// mode change and at the end of a test. ByUser decides only whether a refused format is reported;
// the fallback itself happens either way.
void TFormDataAcquisition::ComboBoxDataFileFormatChange(bool ByUser) {
  RebuildHeader();
  const int mode = PageControlNormal_Batch_Mode->currentIndex();
  // The placeholder is swapped for a real name first: the first of the configured file names when
  // there is one, else test.dat in the documents folder. The code below can then change the
  // extension of a proper name.
  if (EditDataFile->text().toStdString() == kPlaceholder) {
    std::string docs = GetSpecialFolderPath(CSIDL_PERSONAL);
    if (!docs.empty() && docs.back() != '/') docs += '/';
    EditDataFile->setText(QString::fromStdString(
        !Setup.DataFileNames.empty() && !Setup.DataFileNames[0].empty() ? Setup.DataFileNames[0]
                                                                        : docs + "test.dat"));
  }
  // Several ASCII files take their names from the channel configuration, so in normal mode the
  // single name is replaced by the placeholder and its controls are locked.
  if (ComboBoxDataFileFormat->currentIndex() == 1) {
    if (mode == 0) {
      EditDataFile->setText(kPlaceholder);
      LabelDataFile->setEnabled(false);
      EditDataFile->setEnabled(false);
      ButtonBrowseFile->setEnabled(false);
      return;
    }
    // In batch and continuous mode the format falls back to one ASCII file, and the steps below
    // then run for that format.
    ComboBoxDataFileFormat->setCurrentIndex(0);
    if (ByUser)
      UiPrompt().Tell("Multiple file only allowed in Normal Mode", TPromptKind::Information);
  }
  LabelDataFile->setEnabled(true);
  // This also runs while the inputs are locked by a test, and must not open them then.
  EditDataFile->setEnabled(!running_);
  ButtonBrowseFile->setEnabled(!running_);
  // In continuous mode the edit holds a folder, which must not get an extension.
  if (mode == 2) return;
  EditDataFile->setText(QString::fromStdString(
      WithExtension(EditDataFile->text().toStdString(),
                    ComboBoxDataFileFormat->currentIndex() == 2 ? ".kvx" : ".dat")));
}

// Adapts captions, visibility and the file name to the mode of the selected tab. It is also used
// to refresh the batch count on the start button, so running it again for the same mode must do no
// harm.
void TFormDataAcquisition::PageControlNormal_Batch_ModeChange() {
  const int mode = PageControlNormal_Batch_Mode->currentIndex();
  Setup.Mode = mode;
  ButtonAddToBatch->setVisible(mode == 1);
  ButtonEditBatch->setVisible(mode == 1);
  LabelAfterTestBreak->setVisible(mode != 0);
  EditAfterTestPause->setVisible(mode != 0);
  // Comes before the folder is taken below, so that a placeholder in the edit has already been
  // replaced by a file name with a folder.
  ComboBoxDataFileFormatChange(false);
  LabelDataFile->setText(mode == 2 ? "Data Folder:" : "Data File Name");
  LabelSampleDuration->setText(mode == 2 ? "Split File After [s]:" : "Sample Duration [s]:");
  ButtonStartSample->setText(mode == 1
                                 ? QString("Start Batch (%1 tests)").arg(Setup.BatchList.size())
                                 : QString("Start Sampling"));
  ButtonStopSample->setText(mode == 1 ? "Stop Batch" : "Stop Sampling");
  // A file name is cut to its folder: "/home/lab/test.dat" becomes "/home/lab/". A text that ends
  // in a separator comes out the same, so a second run keeps it. A folder without the closing
  // separator would lose its last part, which is why OpenProject puts its text back afterwards.
  if (mode == 2) {
    std::string folder = fs::path(EditDataFile->text().toStdString()).parent_path().string();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    EditDataFile->setText(QString::fromStdString(folder));
  }
}

// The values on display belong to the inputs they were measured with. Once an input changes they
// are hidden and the last file is no longer offered for processing.
void TFormDataAcquisition::EditChange() {
  if (running_) return;
  ButtonPostProcessData->setEnabled(false);
  GroupBoxSpectra->hide();
  GroupBoxTimeSeries->hide();
  GroupBoxValue->hide();
}

// Reads the numbers for a start or a batch job. The results are written only after each check has
// passed; at the first bad value its edit gets the focus, one message names it and false is
// returned. A duration of 0 is accepted and means running until the user stops.
bool TFormDataAcquisition::ReadInputs(double& Fs, double& Duration, std::int32_t& Channels,
                                      double& Pause) {
  const auto fs = ParseNumber(EditSampleFreq);
  const auto d = ParseNumber(EditSampleDuration);
  const auto n = ParseNumber(EditNumberOfChannels);
  // Normal mode hides the break, so its edit is not read there and a bad text in it cannot block
  // the start.
  const auto p = PageControlNormal_Batch_Mode->currentIndex() == 0
                     ? std::optional<double>(0.0)
                     : ParseNumber(EditAfterTestPause);
  const auto refuse = [](QLineEdit* e, const char* what) {
    e->setFocus();
    UiPrompt().Tell(std::string(what) + ": one or more of the inputs are not valid",
                    TPromptKind::Information);
    return false;
  };
  if (!fs || *fs <= 0) return refuse(EditSampleFreq, "Sample Frequency");
  if (!d || *d < 0) return refuse(EditSampleDuration, "Sample Duration");
  // The number must be whole and from 1 to 100000, so 2.5 is refused. The upper limit also keeps
  // the later cast to a 32-bit integer within range.
  if (!n || *n < 1 || std::floor(*n) != *n || *n > 100000)
    return refuse(EditNumberOfChannels, "Number of Channels");
  if (!p || *p < 0) return refuse(EditAfterTestPause, "Break After Test");
  Fs = *fs;
  Duration = *d;
  Channels = static_cast<std::int32_t>(*n);
  Pause = *p;
  return true;
}

void TFormDataAcquisition::ShowBoardStatus() {
  if (running_) return;  // the test's progress shows meanwhile
  LabelStatusBar3->setText(QString::fromStdString(ManufacturerStatus(
      Setup.Options.DAQManufacturer, Setup.DemoBoards, Setup.DTBoards, Setup.NIBoards)));
}

// Asks the run itself, while running_ tells whether the inputs are locked. The two differ for a
// moment at the end: the run is already idle while TestEnded has yet to unlock.
bool TFormDataAcquisition::TestRunning() const { return run_ && !run_->Idle(); }

// Sets running_, on which other methods base their behaviour, together with the controls. Advanced
// Options stays usable during a test, since ApplyOptions knows how to hold options back.
void TFormDataAcquisition::LockInputs(bool Locked) {
  running_ = Locked;
  for (QWidget* w : std::initializer_list<QWidget*>{
           ComboBoxDataFileFormat, EditDataFile, ButtonBrowseFile, EditSampleFreq,
           EditSampleDuration, EditNumberOfChannels, EditAfterTestPause, ButtonTestDescription,
           EditPostAnalysesProject, ButtonBrowsePostAnalysesProject, ButtonAddToBatch,
           ButtonEditBatch, PageControlNormal_Batch_Mode, ButtonStartSample,
           ButtonConfigureBoardsAndChannels})
    w->setEnabled(!Locked);
  ConfigureBoardsChannels1->setEnabled(!Locked);
  ButtonStopSample->setEnabled(Locked);
  MainMenuStartCalculation->setEnabled(!Locked);
  MainMenuStopCalculation->setEnabled(Locked);
  // Unlocking does not enable this button; TestEnded does so, and only when there is a data file.
  if (Locked) ButtonPostProcessData->setEnabled(false);
}

void TFormDataAcquisition::EditSampleFreqExit() {
  ValidateFloatEdit(EditSampleFreq, false, true, false, false, false, 0, 0);
}

// Differs from the frequency check in one flag, as the break does. ReadInputs makes the same
// distinction: it takes 0 for these two but not for the frequency.
void TFormDataAcquisition::EditSampleDurationExit() {
  ValidateFloatEdit(EditSampleDuration, false, true, false, true, false, 0, 0);
}

void TFormDataAcquisition::EditAfterTestPauseExit() {
  ValidateFloatEdit(EditAfterTestPause, false, true, false, true, false, 0, 0);
}

void TFormDataAcquisition::EditNumberOfChannelsExit() {
  ValidateIntegerEdit(EditNumberOfChannels, false, true, false, false, false, 0, 0);
}

// Returns false when the value in the edit being left was refused, so that the caller stops
// without a second message. It is needed because a shortcut or menu entry does not take the focus
// from the edit, and its exit check would not have run.
bool TFormDataAcquisition::FocusMovedTo(QPushButton* Button) {
  // Leaving an edit runs its check; a refused value takes the focus back to its edit.
  QWidget* focus = QApplication::focusWidget();
  const bool input = focus == EditSampleFreq || focus == EditSampleDuration ||
                     focus == EditAfterTestPause || focus == EditNumberOfChannels;
  // Moving the focus emits the edit's editingFinished, and its check runs within this call.
  Button->setFocus(Qt::OtherFocusReason);
  // A hidden or disabled button cannot take the focus, so an unmoved focus says nothing about the
  // value then. ReadInputs still checks the numbers.
  if (!input || !Button->isVisible() || !Button->isEnabled()) return true;
  return QApplication::focusWidget() != focus;
}

void TFormDataAcquisition::CloseByEscape() {
  // A running test is not ended by a key: Stop Sampling or the window's close box ask first.
  if (TestRunning()) return;
  TWindowBase::CloseByEscape();
}

void TFormDataAcquisition::ButtonStartSampleClick() {
  // The program is ending on a termination signal: nothing starts.
  if (TestRunning() || termination_signals::Ending() != 0) return;
  // Comes before the inputs are read, so that a refused value is reported once, by its own edit.
  if (!FocusMovedTo(ButtonStartSample)) return;
  double fsv = 0, duration = 0, pause = 0;
  std::int32_t channels = 0;
  if (!ReadInputs(fsv, duration, channels, pause)) return;
  // The edits are copied into Setup because the configuration is made from it.
  Setup.DataFileFormat = ComboBoxDataFileFormat->currentIndex();
  Setup.DataFile = EditDataFile->text().toStdString();
  Setup.PostAnalysesProject = EditPostAnalysesProject->text().toStdString();
  // The header depends on the format, so it is built anew for the format in use before the
  // configuration takes it.
  RebuildHeader();
  TAcquisitionRunConfig cfg = MakeRunConfig(Setup, fsv, duration, channels, pause, header_);
  // The override goes into this start's configuration only; the options in Setup keep their
  // trigger.
  if (!ForcedSoftwareTrigger.empty()) {
    cfg.TriggerMode = "Software";
    cfg.SoftwareTrigger = ForcedSoftwareTrigger;
  }
  // The run is made at the first start and used again for later ones. The services are handed over
  // here once, so replacing one of these members afterwards has no effect on an existing run.
  if (!run_) {
    if (!dispatcher_) dispatcher_ = std::make_unique<TQtQueuedDispatcher>(this);
    TAcquisitionServices sv;
    // A box of the run closes first a question that the run's end has answered.
    sv.Prompt = &QuestionClosingPrompt();
    sv.Dispatcher = dispatcher_.get();
    sv.AddRecentFile = [](const std::string& f) { HostAddRecentFile(f); };
    sv.Clock = RunClock;
    sv.Random = RunRandom;
    sv.KeepAwake = RunKeepAwake;
    sv.PostAnalyses = RunPostAnalyses;
    sv.PacingClock = RunPacingClock;
    sv.OpenDataFile = RunOpenDataFile;
    // A software trigger chosen during the run is kept in the options, so that the next start uses
    // it.
    sv.SoftwareTriggerChosen = [this](const std::string& SoftwareTrigger) {
      Setup.Options.TriggerMode = "Software";
      Setup.Options.SoftwareTrigger = SoftwareTrigger;
    };
    sv.DelayedWaitEnded = [this] { CloseDelayedStartDialog(); };
    sv.StatusChanged = [this] { ShowRunStatus(); };
    run_ = std::make_unique<TAcquisitionRun>(sv);
  }
  // A start was refused only when it returns false and the run is idle. When it returns false with
  // the run still at work, the window goes on and follows the run to its end like any other.
  if (!run_->Start(cfg) && run_->Idle()) {
    // The comparison needs the run's exact wording; with another text the focus would just not
    // move to the project edit.
    const std::string& refused = run_->RefusalText();
    if (refused == "Post analysis project file does not exists" ||
        refused == "Not a valid post analysis project file")
      EditPostAnalysesProject->setFocus();
    return;
  }
  LockInputs(true);
  // Until this test ends there is no file to process, and the previous one must not be offered in
  // its place.
  LastDataFile.clear();
  PrepareDisplay();
  // Records the start that PrepareDisplay has just served, so that the first timer round does not
  // prepare the display a second time.
  boardStartsSeen_ = run_->BoardStarts();
  if (!run_->StatusText().empty()) ShowStatusText();
  TimerUpdateGraphics.start();
  // A start that waits for a trigger shows its dialog at once, not only with the first timer
  // round.
  SyncDelayedStartDialog();
}

// Brings the waiting dialog and its fast timer in line with the phase of the run. It is called
// after a start and in each timer round, so the dialog opens when the wait begins and goes when
// the wait is over, whatever ended it.
void TFormDataAcquisition::SyncDelayedStartDialog() {
  const bool waiting = run_ && run_->Phase() == TRunPhase::DelayedWait;
  if (waiting) {
    if (!FormWaitForTriggerBeforeSampling) {
      auto* dialog = new TFormWaitForTriggerBeforeSampling(this);
      dialog->setAttribute(Qt::WA_DeleteOnClose);
      // The callback looks at run_ when it is called, since the run may have gone by then.
      dialog->OnAnswer = [this](std::int32_t wait) {
        if (run_) run_->DelayedStartAnswer(wait);
      };
      dialog->OwnerActive = [this] {
        const QWidget* w = window();
        return w && w->isActiveWindow() && (isActiveWindow() || isVisible());
      };
      FormWaitForTriggerBeforeSampling = dialog;
      dialog->show();
    }
    FormWaitForTriggerBeforeSampling->ShowRound(DelayedStartSpinner(run_->DelayedRounds())[0]);
    // start() on a running timer begins its interval anew, so it is called only when the timer
    // stands still.
    if (!TimerDelayedStart.isActive()) TimerDelayedStart.start();
    return;
  }
  CloseDelayedStartDialog();
}

void TFormDataAcquisition::CloseDelayedStartDialog() {
  TimerDelayedStart.stop();
  if (!FormWaitForTriggerBeforeSampling) return;
  // The wait has ended (trigger, an answer or a stop): the dialog goes without answering, and
  // at once, before a box of the test's end can take it as its parent.
  TFormWaitForTriggerBeforeSampling* dialog = FormWaitForTriggerBeforeSampling.data();
  // The member is cleared before the dialog closes. Should closing lead back into this method, it
  // finds no dialog and returns.
  FormWaitForTriggerBeforeSampling = nullptr;
  dialog->OnAnswer = nullptr;
  if (dialog->Wait == 0) dialog->Wait = 1;
  dialog->close();
  // With WA_DeleteOnClose, close() merely schedules the deletion. Deleting here removes the dialog
  // now, and Qt drops the scheduled deletion along with the object.
  delete dialog;
}

// Only tells the run to stop. The inputs are unlocked later, when a timer round finds the run idle
// and calls TestEnded.
void TFormDataAcquisition::ButtonStopSampleClick() {
  if (run_) run_->Stop();
}

// Takes up to Count scans without waiting for the clock. The phase is tested before each one,
// because a scan can end the test: with 40 scans left and a Count of 100 the loop stops early.
void TFormDataAcquisition::SampleScans(std::int32_t Count) {
  if (!run_) return;
  for (std::int32_t i = 0; i < Count && run_->Phase() == TRunPhase::Running; ++i) run_->Sample();
}

// Sets up list, switches and charts from the state of the run. It runs at the start and again for
// each later test of a series. The shown channels are fixed first, because rows, boxes and curves
// are all numbered by them.
void TFormDataAcquisition::PrepareDisplay() {
  const TAcquisitionRunState& s = run_->State();
  const TAcquisitionOptions& o = Setup.Options;
  shownChannels_ = s.Channels;
  // Shows as many channels as are sampled but not more than are configured: with 7 configured and
  // 3 sampled, 3 are shown.
  const auto n = static_cast<std::int32_t>(
      std::min<std::size_t>(shownChannels_.size(), static_cast<std::size_t>(s.NumberOfChannels)));
  shownChannels_.resize(static_cast<std::size_t>(std::max(0, n)));
  TOnlineDisplayParams p;
  // A missing frequency is replaced by 1 so that times can be computed without dividing by zero.
  p.SampleFreq = s.SampleFreq > 0 ? s.SampleFreq : 1.0;
  p.NumberOfSamples = s.NumberOfSamples;
  p.RunTillAborted = s.RunTillAbortedByUser;
  p.NumberOfChannels = n;
  p.SoftwareBufferSize = s.SoftwareBufferSize;
  // Files split while the boards run: the values and spectra shown are the running file's.
  p.FileScans = run_->SplitsWithoutStop() ? s.NumberOfSamples : 0;
  p.Spectra = o.EnablegraphicalSpectraOutput;
  p.TimeSeries = o.EnablegraphicalTimeSeriesOutput;
  p.TimeSeriesUpdateMethod = o.TimeSeriesUpdateMethod;
  p.TimeSeriesLengtOfXAxis = o.TimeSeriesLengtOfXAxis;
  p.TimeSeriesMaximumUpdateFreq = o.TimeSeriesMaximumUpdateFreq;
  p.SpectraMaximumUpdateFreq = o.SpectraMaximumUpdateFreq;
  p.SpectraDataNoInFFTBlockAutomatic = o.SpectraDataNoInFFTBlockAutomatic;
  p.SpectraDataNoInFFTBlock = o.SpectraDataNoInFFTBlock;
  p.SpectraTaperWidth = o.SpectraTaperWidth;
  p.SpectraOverlap = o.SpectraOverlap;
  // Manufacturer 1 stands for Data Translation and 2 for National Instruments; other values use
  // the demo boards. The lists come from the run's own state, which is what is being measured.
  const TBoardArray& boards = s.DAQManufacturer == 1   ? s.DTBoards
                              : s.DAQManufacturer == 2 ? s.NIBoards
                                                       : s.DemoBoards;
  ChannelRangeMarks(shownChannels_, boards, p.UpperMark, p.LowerMark);
  display_.Prepare(p);

  // Text list.
  std::vector<std::string> columns{"Channel"};
  // The order of these columns must match the order in which DrawTick fills them, since it counts
  // the columns up by the same three options.
  if (o.EnableTextOutputCurrentValue) columns.push_back("Current");
  if (o.EnableTextOutputMeanValue) columns.push_back("Mean");
  if (o.EnableTextOutputVariance) columns.push_back("Variance");
  ListViewOutput->clear();
  ListViewOutput->SetColumns(columns);
  for (const TChannelsElement& c : shownChannels_) {
    std::vector<std::string> cells{c.Name};
    // Starts at 1 because the channel name already fills the first column.
    for (std::size_t k = 1; k < columns.size(); ++k) cells.push_back("0.000");
    ListViewOutput->AddRow(cells);
  }
  for (const TOutputRulePumpCtrlRecord& r : s.OutputRulesPumpControl)
    ListViewOutput->AddRow({r.RuleName, "OFF", "", ""});
  ListViewOutput->AdjustColumnWidthOfListView();

  // Channel switches.
  for (QCheckBox* c : CheckBoxActiveArray) delete c;
  CheckBoxActiveArray.clear();
  // The switches keep their positions from one test to the next. Additional channels start
  // switched on, and entries beyond the shown channels are dropped: going from 3 to 5 channels
  // adds two that are on.
  Setup.LastActive.resize(shownChannels_.size(), true);
  for (std::size_t i = 0; i < shownChannels_.size(); ++i) {
    auto* c = new QCheckBox(QString(" Channel %1").arg(i + 1), ScrollBox1->widget());
    c->setObjectName(QString("CheckBoxActive%1").arg(i));
    c->setChecked(Setup.LastActive[i]);
    QPalette pal = c->palette();
    pal.setColor(QPalette::WindowText, ToQColor(shownChannels_[i].Color));
    c->setPalette(pal);
    // Connected only after setChecked above. Otherwise setting the first state could run the click
    // handler, which looks the box up in an array it has not joined yet.
    connect(c, &QCheckBox::toggled, this,
            [this, i] { CheckBoxActiveClick(static_cast<std::int32_t>(i)); });
    c->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(c, &QWidget::customContextMenuRequested, this, [this, i, c](const QPoint& at) {
      // The popup menu is shared by all channel boxes, so the clicked one is noted for
      // ChannelsPopupClick.
      popupChannel_ = static_cast<std::int32_t>(i);
      PopupMenuChannels->popup(c->mapToGlobal(at));
    });
    auto* boxes = static_cast<QVBoxLayout*>(ScrollBox1->widget()->layout());
    boxes->insertWidget(boxes->count() - 1, c);  // above the closing stretch
    CheckBoxActiveArray.push_back(c);
  }

  // Charts.
  notRecordingShown_ = false;
  ChartTimeSeries->SetChartTitle("");
  while (ChartTimeSeries->SeriesCount() > 0) ChartTimeSeries->RemoveSeries(0);
  while (ChartSpektra->SeriesCount() > 0) ChartSpektra->RemoveSeries(0);
  // The series have just been removed from the charts, so these pointers no longer lead anywhere
  // and must go before they are used again.
  timeSeries_.clear();
  spectraSeries_.clear();
  const bool cal = IncludeCalibrationCoefficientTimeSeriesOutput->isChecked();
  // The first pass adds the raw curves and the second the calibrated ones, which gives the layout
  // n raw, then n calibrated that the other methods rely on. Only the half chosen in the context
  // menu is shown.
  for (int e = 0; e < 2; ++e)
    for (std::size_t i = 0; i < shownChannels_.size(); ++i) {
      TChartSeries* ser = ChartTimeSeries->AddSeries(TSeriesKind::Line, shownChannels_[i].Name);
      ser->SetColor(ToQColor(shownChannels_[i].Color));
      ser->SetActive(Setup.LastActive[i] && (e == 1) == cal);
      ser->SetShowInLegend((e == 1) == cal);
      timeSeries_.push_back(ser);
    }
  // Each spectrum point stands at its bin's left edge (BinEdge): a stair from there to the next
  // point centres each step on its bin's frequency.
  for (std::size_t i = 0; i < shownChannels_.size(); ++i) {
    TChartSeries* ser = ChartSpektra->AddSeries(TSeriesKind::Area, shownChannels_[i].Name);
    ser->SetColor(ToQColor(shownChannels_[i].Color));
    ser->Graph()->setLineStyle(QCPGraph::lsStepLeft);
    ser->SetActive(Setup.LastActive[i]);
    spectraSeries_.push_back(ser);
  }
  // Made anew with each display, since the old series went with the others. It stays out of the
  // legend and keeps its place behind the channel spectra.
  standardSpectrum_ = ChartSpektra->AddSeries(TSeriesKind::Line, "Standard Spectrum");
  standardSpectrum_->SetColor(Qt::black);
  standardSpectrum_->SetShowInLegend(false);
  // With update method 0 and a known end, the axis covers the whole test from the beginning: 1000
  // samples at 100 Hz give 0 to 10 s. Otherwise it starts with the configured length.
  ChartTimeSeries->BottomAxis()->setRange(
      0, o.TimeSeriesUpdateMethod == 0 && !s.RunTillAbortedByUser && s.SampleFreq > 0
             ? static_cast<double>(s.NumberOfSamples) / s.SampleFreq
             : o.TimeSeriesLengtOfXAxis);
  ChartSpektra->hide();
  ChartSpektra->SetChartTitle("");
  LabelSpectraNotEnoughData->setText("Waiting for Data to Calculate Spectra...");
  ProgressBarSpectraData->show();
  LabelSpectraNotEnoughData->parentWidget()->show();
  // Counts in thousandths, matching the factor 1000 in DrawTick.
  ProgressBarSpectraData->setRange(0, 1000);
  ProgressBarSpectraData->setValue(0);
  GroupBoxValue->setVisible(o.EnableTextOutputOnScreen);
  GroupBoxTimeSeries->setVisible(o.EnablegraphicalTimeSeriesOutput);
  GroupBoxSpectra->setVisible(o.EnablegraphicalSpectraOutput);
  LabelStatusBar2->show();
  ProgressBarTotal->show();
  ProgressBarTotal->setValue(0);
  // The notice text was set again above, so its font and width are fitted anew.
  FormResize();
  ChartTimeSeries->replot();
}

// Stores the switch for the next display and applies it to the spectrum and to the time curve now
// in use, raw or calibrated. The other curve of the pair stays off; the menu handler moves the
// state across when the user switches.
void TFormDataAcquisition::CheckBoxActiveClick(std::int32_t i) {
  const auto k = static_cast<std::size_t>(i);
  const bool on = CheckBoxActiveArray[k]->isChecked();
  if (k < Setup.LastActive.size()) Setup.LastActive[k] = on;
  if (k < spectraSeries_.size()) spectraSeries_[k]->SetActive(on);
  const std::size_t n = shownChannels_.size();
  const bool cal = IncludeCalibrationCoefficientTimeSeriesOutput->isChecked();
  if ((cal ? n + k : k) < timeSeries_.size()) timeSeries_[cal ? n + k : k]->SetActive(on);
  RescaleSpectra();
  ChartTimeSeries->replot();
}

// Fits the axis to the highest active series, a standard spectrum included, with a tenth to spare:
// a peak of 2.0 gives an axis up to 2.2. Without data or with zeros only, the axis ends at 1.
void TFormDataAcquisition::RescaleSpectra() {
  double top = 0;
  for (int i = 0; i < ChartSpektra->SeriesCount(); ++i) {
    const TChartSeries* s = ChartSpektra->Series(i);
    if (!s->Active()) continue;
    const TDynamicVector& y = s->YValues();
    // Starts at index 1, so the first point does not set the scale; a large value there would
    // flatten the rest of the curve.
    for (std::size_t j = 1; j < y.size(); ++j) top = std::max(top, y[j]);
  }
  ChartSpektra->LeftAxis()->setRange(0, top > 0 ? 1.1 * top : 1.0);
  ChartSpektra->replot();
}

// Loads the latest spectra from the display into the chart. It is also called when the calibration
// is switched, and can therefore run before a spectrum exists; the title is then left alone.
void TFormDataAcquisition::DrawSpectra() {
  const bool cal = IncludeCalibrationCoefficientSpectraOutput->isChecked();
  const std::int32_t N = display_.N();
  for (std::size_t i = 0; i < spectraSeries_.size(); ++i) {
    const std::vector<double>& S = display_.Spectrum(static_cast<std::int32_t>(i), cal);
    TDynamicVector x(S.size()), y(S.size());
    for (std::size_t j = 0; j < S.size(); ++j) {
      // The points stand at the left edges of their bins, as the stair-shaped series made in
      // PrepareDisplay expects.
      x[j] = display_.BinEdge(static_cast<std::int32_t>(j));
      y[j] = S[j];
    }
    spectraSeries_[i]->SetData(std::move(x), std::move(y));
  }
  if (display_.NumOfSubSeries() > 0)
    ChartSpektra->SetChartTitle(SubSeriesTitle(display_.NumOfSubSeries(), N));
  ChartSpektra->BottomAxis()->setRange(
      0, display_.SpectraAxisMaximum(Setup.Options.SpectraLengthOfXAxis));
  RescaleSpectra();
}

// Draws what the display holds after its Tick, which must have run before for the same F, the
// number of scans. Progress is shown even with no scan taken; values and curves need at least one.
void TFormDataAcquisition::DrawTick(std::int64_t F) {
  const TAcquisitionOptions& o = Setup.Options;
  ShowTestProgress();
  if (F <= 0) return;
  const bool cal = IncludeCalibrationCoefficientValueOutput->isChecked();
  if (o.EnableTextOutputOnScreen) {
    for (std::size_t i = 0; i < shownChannels_.size(); ++i) {
      QTreeWidgetItem* item = ListViewOutput->topLevelItem(static_cast<int>(i));
      if (!item) break;
      const auto c = static_cast<std::int32_t>(i);
      // Calibrated values are shown without a unit, because the physical unit of a channel is not
      // known here.
      const std::string unit = cal ? "" : Unit(c);
      // Column 0 holds the name. The counter moves on only for columns that are switched on, in
      // the order in which PrepareDisplay made them.
      int col = 1;
      if (o.EnableTextOutputCurrentValue)
        item->setText(col++,
                      QString::fromStdString(FormatDisplayValue(display_.Current(c, cal), unit)));
      if (o.EnableTextOutputMeanValue)
        item->setText(col++,
                      QString::fromStdString(FormatDisplayValue(display_.Mean(c, cal), unit)));
      if (o.EnableTextOutputVariance)
        item->setText(
            col++, QString::fromStdString(FormatDisplayVariance(display_.Variance(c, cal), unit)));
      // The run marks the channels from every raw scan; the list shows its marks.
      const QColor color = run_->ChannelOutOfRange(c) ? QColor(250, 58, 0) : QColor(0, 255, 0);
      for (int k = 0; k < item->columnCount(); ++k) item->setForeground(k, color);
    }
    const TOutputRuleEngine& rules = run_->Rules();
    (void)rules;
    // The widths are fitted with the first scan only; doing it in each round would make the
    // columns jump.
    if (F <= 1) ListViewOutput->AdjustColumnWidthOfListView();
  }
  if (o.EnablegraphicalTimeSeriesOutput) {
    const std::size_t n = shownChannels_.size();
    // Start values that any real value replaces. If lo is still infinite after the loop, no shown
    // curve had a finite minimum.
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    const bool calTs = IncludeCalibrationCoefficientTimeSeriesOutput->isChecked();
    // Both halves get their data in each round, so switching the calibration shows complete curves
    // at once. Only the active curve counts for the range of the axis.
    for (std::size_t i = 0; i < n && 2 * n <= timeSeries_.size(); ++i) {
      display_.Points(static_cast<std::int32_t>(i), points_);
      TDynamicVector x(points_.size()), yr(points_.size()), yc(points_.size());
      for (std::size_t k = 0; k < points_.size(); ++k) {
        x[k] = points_[k].T;
        yr[k] = points_[k].Raw;
        yc[k] = points_[k].Calibrated;
      }
      TDynamicVector x2 = x;
      timeSeries_[i]->SetData(std::move(x), std::move(yr));
      timeSeries_[n + i]->SetData(std::move(x2), std::move(yc));
      if (timeSeries_[calTs ? n + i : i]->Active()) {
        lo = std::min(lo, display_.MinValue(static_cast<std::int32_t>(i), calTs));
        hi = std::max(hi, display_.MaxValue(static_cast<std::int32_t>(i), calTs));
      }
    }
    double xmin = 0, xmax = 0;
    display_.TimeAxis(xmin, xmax);
    ChartTimeSeries->BottomAxis()->setRange(xmin, xmax);
    // With no curve switched on there is no range to fit, so the axis takes -10 to 10.
    if (!std::isfinite(lo)) {
      lo = -10;
      hi = 10;
    }
    // Leaves 2.5 percent free at both ends: values from -4 to 4 give a margin of 0.2 and an axis
    // from -4.2 to 4.2. A constant signal has no height, so the axis stays as it was. A limit that
    // is not automatic comes from the options.
    if (hi > lo) {
      const double margin = 0.025 * (hi - lo);
      ChartTimeSeries->LeftAxis()->setRange(
          o.TimeSeriesYAxisAutomaticMinimum ? lo - margin : o.TimeSeriesYAxisMinimum,
          o.TimeSeriesYAxisAutomaticMaximum ? hi + margin : o.TimeSeriesYAxisMaximum);
    }
    ChartTimeSeries->replot();
  }
  if (o.EnablegraphicalSpectraOutput) {
    // The chart is redrawn only when this round brought a new spectrum, since most of the work
    // would otherwise be repeated for the same data.
    if (display_.SpectrumChangedInLastTick()) {
      ChartSpektra->show();
      LabelSpectraNotEnoughData->parentWidget()->hide();
      DrawSpectra();
    } else if (display_.NumOfSubSeries() == 0) {
      // A new file of a split series waits for its own first spectrum.
      if (!ChartSpektra->isHidden()) {
        ChartSpektra->hide();
        LabelSpectraNotEnoughData->parentWidget()->show();
      }
      // The fill is shown in thousandths of the block length: 256 of 1024 values give 250. max(1,
      // ...) keeps a length of 0 from being a divisor.
      ProgressBarSpectraData->setValue(
          static_cast<int>(1000.0 * display_.SpectraFill() / std::max(1, display_.N())));
    }
  }
}

// One round of the window. The run works first, then the waiting dialog and the display follow its
// new state, then the status fields, and the end of the run is handled last, when the final scans
// have been drawn. Both the normal timer and the one for the trigger wait come here.
void TFormDataAcquisition::TimerUpdateGraphicsTimer() {
  // A message box of the run is open and its event loop runs the timers: the tick that showed
  // it finishes first.
  if (!run_ || inTimer_) return;
  inTimer_ = true;
  // Clears the flag on each way out of the method, also when something throws. A flag left set
  // would stop later rounds for good.
  struct TDone {
    bool& Flag;
    ~TDone() { Flag = false; }
  } done{inTimer_};
  run_->Tick();
  SyncDelayedStartDialog();
  // A changed count means that boards were started since the last look. An idle run is left out,
  // because its results should stay on show.
  if (run_->BoardStarts() != boardStartsSeen_ && !run_->Idle()) {
    // The next test of a series has started its boards: a new display.
    boardStartsSeen_ = run_->BoardStarts();
    PrepareDisplay();
  }
  // The two finishing phases are included, so that scans taken before the inputs stopped still
  // reach the display.
  if (run_->Phase() == TRunPhase::Running || run_->Phase() == TRunPhase::FinishOutputs ||
      run_->Phase() == TRunPhase::FinishStore) {
    const TAcquisitionRunState& s = run_->State();
    std::int64_t F = s.ReadSampleNo();
    // Boards deliver in blocks and may pass the end of the test: with 1000 samples wanted and 1024
    // read, 1000 are shown.
    if (!s.RunTillAbortedByUser) F = std::min(F, s.NumberOfSamples);
    // A display that cannot keep up with the scans is passed to the run as an error, and the run
    // decides how to end.
    if (!display_.Tick(s, F)) run_->MutableState().RaiseError(acquisition_error::StoringTooSlow);
    DrawTick(F);
  }
  if (!run_->NotRecording().empty()) ShowNotRecording();
  if (!run_->StatusText().empty()) ShowStatusText();
  UpdateOutputRulesStatus();
  UpdatePostAnalysesStatus();
  // Comes last because it stops the timer and may apply waiting options or schedule the close.
  if (run_->Idle()) TestEnded();
}

// Called in each round while the run has a reason for not recording. The labels are set again each
// time; emptying the list and the curves is done once.
void TFormDataAcquisition::ShowNotRecording() {
  // No elapsed time of a test that does not run: its room goes to the status and its reason.
  LabelStatusBar2->setText("");
  LabelStatusBar2->hide();
  LabelStatusBar3->setText("Not recording");
  ProgressBarTotal->hide();
  // PrepareDisplay resets this flag, so the next display can be emptied again.
  if (notRecordingShown_) return;
  notRecordingShown_ = true;
  // No values and no curves of a test that does not run.
  for (std::size_t i = 0; i < shownChannels_.size(); ++i) {
    QTreeWidgetItem* item = ListViewOutput->topLevelItem(static_cast<int>(i));
    if (!item) break;
    for (int k = 1; k < item->columnCount(); ++k) item->setText(k, "-");
  }
  for (TChartSeries* ser : timeSeries_) ser->SetData(TDynamicVector{}, TDynamicVector{});
  for (TChartSeries* ser : spectraSeries_) ser->SetData(TDynamicVector{}, TDynamicVector{});
  ChartTimeSeries->SetChartTitle("Not recording");
  ChartTimeSeries->replot();
  ChartSpektra->hide();
  LabelSpectraNotEnoughData->setText("Not recording");
  ProgressBarSpectraData->hide();
  LabelSpectraNotEnoughData->parentWidget()->show();
}

// Fills the elapsed time and the percentage. A run without an end shows no bar, since there is no
// total to measure against.
void TFormDataAcquisition::ShowTestProgress() {
  if (!run_->NotRecording().empty()) {
    ShowNotRecording();
    return;
  }
  const TAcquisitionRunState& s = run_->State();
  // One count of scans for both fields, so that the time and the percentage agree.
  std::int64_t taken = s.ReadSampleNo();
  bool tillAborted = s.RunTillAbortedByUser;
  if (run_->SplitsWithoutStop()) {
    // A continuous file split while the boards run: the progress of the running file.
    taken -= run_->FileFirstScan();
    tillAborted = false;
  }
  // Keeps the count between 0 and the total, so that neither a block read past the end nor the
  // moment of a file change gives an impossible time. For a running file that began at scan 6000,
  // a count of 6500 stands for 500 scans.
  if (!tillAborted) taken = std::clamp<std::int64_t>(taken, 0, s.NumberOfSamples);
  LabelStatusBar2->show();
  LabelStatusBar2->setText(
      QString::fromStdString(ElapsedText(taken, s.SampleFreq, s.NumberOfSamples, tillAborted)));
  if (tillAborted) {
    LabelStatusBar3->setText("Run Till Aborted by User");
    ProgressBarTotal->hide();
  } else {
    LabelStatusBar3->setText("Test Progress:");
    ProgressBarTotal->show();
    ProgressBarTotal->setValue(ProgressPercent(taken, s.NumberOfSamples));
  }
}

// Hands the status over in parts, each with its priority, instead of as one text.
void TFormDataAcquisition::ShowStatusText() {
  std::vector<TElidedLabel::TPart> parts;
  for (const TStatusPart& part : run_->StatusParts())
    parts.push_back({QString::fromStdString(part.Text), static_cast<int>(part.Priority)});
  LabelStatusBar1->SetParts(parts);
}

// Called by the run whenever its status changes, also in the middle of a Tick or while a box is
// open, when no timer round would update the labels.
void TFormDataAcquisition::ShowRunStatus() {
  if (!run_) return;
  if (!run_->StatusText().empty()) ShowStatusText();
  // Once the inputs have stopped the scans of the test are all taken: the fields show them
  // before any box of the end waits.
  if (running_ && run_->Phase() != TRunPhase::Running && run_->Phase() != TRunPhase::ScheduleWait &&
      run_->Phase() != TRunPhase::DelayedWait && run_->State().SampleFreq > 0)
    ShowTestProgress();
}

// True from the moment a run has post analyses until they have ended; a run without any counts as
// finished.
bool TFormDataAcquisition::PostAnalysesPending() const {
  return run_ && run_->HasPostAnalyses() && !run_->PostProgress().Ended;
}

// Shows how the post analyses stand and steers its own timer: it starts the timer while work is
// left and stops it afterwards. So it can be called from anywhere, and the work is also followed
// after the series has ended.
void TFormDataAcquisition::UpdatePostAnalysesStatus() {
  if (!run_ || !run_->HasPostAnalyses()) {
    LabelPostAnalyses->hide();
    TimerPostAnalyses.stop();
    return;
  }
  const TPostRunnerProgress p = run_->PostProgress();
  LabelPostAnalyses->setText(QString::fromStdString(PostAnalysesStatusText(p)));
  LabelPostAnalyses->show();
  if (!p.Ended) {
    if (!TimerPostAnalyses.isActive()) TimerPostAnalyses.start();
    return;
  }
  TimerPostAnalyses.stop();
  if (closeAfterPostAnalyses_) {
    // The close waited for the post analyses: the window goes now (and the program, when its
    // close was the one that waited).
    closeAfterPostAnalyses_ = false;
    // Walks up from this widget to the sub-window or top-level window that frames it. Closing just
    // this widget would leave an empty frame.
    QWidget* frame = this;
    while (frame->parentWidget() && !frame->isWindow() && !qobject_cast<QMdiSubWindow*>(frame)) {
      frame = frame->parentWidget();
    }
    QWidget* program = closeProgramAfterPostAnalyses_ ? window() : nullptr;
    closeProgramAfterPostAnalyses_ = false;
    // The close is put off until the event loop runs again, so that the window is not closed in
    // the middle of its own method. With the frame as context, the call is dropped if the frame
    // has gone by then.
    QTimer::singleShot(0, frame, [frame, program] {
      if (program && program != frame) {
        program->close();
      } else {
        frame->close();
      }
    });
  }
}

// Returns true when the close may go on now. Yes returns false although the window will close:
// UpdatePostAnalysesStatus closes it once the work is done. Cancel, too, returns false and changes
// nothing.
bool TFormDataAcquisition::AskPostAnalysesForClose(bool ClosingProgram) {
  if (!PostAnalysesPending()) return true;
  // One snapshot serves the whole text, so that its numbers agree with each other.
  const TPostRunnerProgress p = run_->PostProgress();
  const std::size_t pending = p.Pending();
  // The box cannot follow the work behind it: its figures are those of the moment it opened,
  // and it says so.
  std::string text = "When this question opened, the post analyses of " + std::to_string(pending) +
                     (pending == 1 ? " data file were" : " data files were") + " not done yet";
  if (!p.Current.empty()) {
    text += " (" + std::filesystem::path(p.Current).filename().string() +
            " was being analysed, step " + std::to_string(p.Step) + " of " +
            std::to_string(p.Steps) + ")";
  }
  text +=
      ". They go on while this question is open; the status bar shows where they stand.\r\rWait "
      "for them to finish? Yes waits and closes the window when they are done; No stops them "
      "now (the file in work is left partly analysed; the acquisition log names every file left "
      "unanalysed); Cancel keeps the window open.";
  const TPromptAnswer a = UiPrompt().Ask(text, TPromptKind::Warning, TPromptButtons::YesNoCancel);
  if (a == TPromptAnswer::Yes) {
    closeAfterPostAnalyses_ = true;
    closeProgramAfterPostAnalyses_ = ClosingProgram;
    // Also covers analyses that finished while the question was open: the close is then scheduled
    // right here, without waiting for the timer.
    UpdatePostAnalysesStatus();
    return false;
  }
  if (a == TPromptAnswer::No) {
    run_->StopPostAnalyses();
    UpdatePostAnalysesStatus();
    return true;
  }
  return false;
}

void TFormDataAcquisition::UpdateOutputRulesStatus() {
  // One row per shown channel, then one per output rule: "Disabled", "ON" or "OFF".
  const auto& rules = run_->State().OutputRulesPumpControl;
  const auto& status = run_->Rules().OldPumpStatus();
  // Rule i has its row behind the channels: with 3 channels, rule 0 is in row 3. If a row is
  // missing, the rest are missing too and the loop ends.
  for (std::size_t i = 0; i < rules.size(); ++i) {
    QTreeWidgetItem* row =
        ListViewOutput->topLevelItem(static_cast<int>(shownChannels_.size() + i));
    if (!row) break;
    // A disabled rule is shown as such whatever its last state. A rule for which no state is known
    // yet counts as off.
    const char* text = !rules[i].Enabled                     ? "Disabled"
                       : i < status.size() && status[i] == 1 ? "ON"
                                                             : "OFF";
    // This runs in each round, so the text is set only when it changed; setting it would redraw
    // the row each time.
    if (row->text(1) != text) row->setText(1, text);
  }
}

// Puts the window back after a run: final progress, unlocked inputs, then the things that had to
// wait, first the options and then the close. The order matters, because several steps depend on
// running_ being set or cleared.
void TFormDataAcquisition::TestEnded() {
  TimerUpdateGraphics.stop();
  // The status tells how the series ended and the last test's scans; no text of the running
  // test stays behind.
  if (running_ && run_->State().SampleFreq > 0) ShowTestProgress();
  ProgressBarTotal->hide();
  ShowStatusText();
  const TAcquisitionRunState& s = run_->State();
  // The first file stands for the test when several were written; without a file the text is
  // empty.
  LastDataFile = s.DataFileNames.empty() ? std::string() : s.DataFileNames[0];
  // Must come before the next call, since ShowBoardStatus does nothing while running_ is set.
  LockInputs(false);
  ShowBoardStatus();
  UpdatePostAnalysesStatus();
  // Unlocking has enabled the file name edit in any case. This call locks it again when the format
  // takes its names from the channels, and brings back the placeholder.
  ComboBoxDataFileFormatChange(false);
  ButtonPostProcessData->setEnabled(!LastDataFile.empty());
  // The options are copied and the member is emptied first. running_ is false by now, so
  // ApplyOptions takes them over in full instead of holding them back again.
  if (pendingOptions_) {
    const TAcquisitionOptions o = *pendingOptions_;
    pendingOptions_.reset();
    ApplyOptions(o);
  }
  // A close that was asked for during the test is carried out now, after the state has been tidied
  // up.
  if (closeRequested_) {
    // The frame the user closed: the sub-window (or top-level window) that holds the window's
    // host, not the host alone, which would leave an empty frame behind.
    QWidget* frame = this;
    while (frame->parentWidget() && !frame->isWindow() && !qobject_cast<QMdiSubWindow*>(frame)) {
      frame = frame->parentWidget();
    }
    // A program close that waited for the run closes the program (its other windows ask their
    // own questions).
    QWidget* program = closeProgramAfterRun_ ? window() : nullptr;
    closeProgramAfterRun_ = false;
    QTimer::singleShot(0, frame, [frame, program] {
      if (program && program != frame) {
        program->close();
      } else {
        frame->close();
      }
    });
  }
}

// Returns true when the window may close now. If the run cannot end at once, false is returned and
// the close is remembered; TestEnded carries it out later.
bool TFormDataAcquisition::AskAbortForClose(bool ClosingProgram) {
  if (!TestRunning()) return true;
  // The question goes when the test ends while it is open (before the box of the end opens);
  // the window then closes as after any ended test.
  const TPromptAnswer answer =
      AskWhile("Abort current job?", TPromptKind::Warning, TPromptButtons::YesNoCancel,
               [this] { return TestRunning() && !run_->WaitsOnClosingBox(); });
  // The test may have ended while the question was open. Nothing is left to abort then, and the
  // close goes on whatever the answer was.
  if (!TestRunning()) return true;
  if (answer != TPromptAnswer::Yes) return false;
  closeRequested_ = true;
  // True means that the run has ended already, so no further timer round is needed and the caller
  // can close at once.
  if (run_->RequestClose()) {
    TimerUpdateGraphics.stop();
    return true;
  }
  // Notes whether the whole program was being closed, so that TestEnded later closes the right
  // window.
  closeProgramAfterRun_ = ClosingProgram;
  // The timer has to run for the end to be noticed, because TestEnded is reached through its
  // rounds.
  TimerUpdateGraphics.start();
  return false;
}

// Applies the defaults at once and returns them for the dialog to show. The counts of the boards
// found go in, unlike at the first set-up. During a test the header template is left alone.
TAcquisitionOptions TFormDataAcquisition::DefaultOptionsNow() {
  TAcquisitionOptions d = DefaultAcquisitionOptions(Setup.DTBoards.size(), Setup.NIBoards.size(),
                                                    GetSpecialFolderPath(CSIDL_LOCAL_APPDATA));
  ApplyOptions(d);
  if (!running_) Setup.ASCIIHeader = AcquisitionASCIIHeaderTemplate();
  return d;
}

// During a test only the options that may change meanwhile are taken over, and the full set waits
// in pendingOptions_. A second Apply replaces the waiting set, so the last one counts. Without a
// test the options apply at once.
void TFormDataAcquisition::ApplyOptions(const TAcquisitionOptions& O) {
  if (running_) {
    // The run keeps its snapshot; display and sound options apply now, the rest after the test.
    Setup.Options = OptionsApplicableDuringTest(Setup.Options, O);
    pendingOptions_ = O;
    return;
  }
  // Compared before Setup.Options is overwritten. A new manufacturer brings other boards, so the
  // channel list is built anew from them and replaces the earlier channels.
  const bool manufacturerChanged = O.DAQManufacturer != Setup.Options.DAQManufacturer;
  Setup.Options = O;
  if (manufacturerChanged)
    DefaultChannelsConfig(Setup.Channels, Setup.BoardsOf(O.DAQManufacturer),
                          AcquisitionDefaultSeriesColors());
  ShowBoardStatus();
  // The axis shows the window of length L that holds the newest point: with L = 10 and a last time
  // of 37 s it runs from 30 to 40. Without data it starts at 0. L is checked because it is used as
  // a divisor.
  const double L = O.TimeSeriesLengtOfXAxis;
  double min = 0;
  if (ChartTimeSeries->SeriesCount() > 0 && ChartTimeSeries->Series(0)->Count() > 0 && L > 0) {
    const TDynamicVector& x = ChartTimeSeries->Series(0)->XValues();
    min = std::floor(*std::max_element(x.begin(), x.end()) / L) * L;
  }
  ChartTimeSeries->BottomAxis()->setRange(min, min + L);
}

// The dialog works through callbacks and deletes itself on closing. open() returns at once, so a
// running test goes on behind it.
void TFormDataAcquisition::MainMenuAdvancedOptionsClick() {
  auto* dialog = new TFormMoreOptionsDataAcquistition(this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  OptionsDialog = dialog;
  dialog->OnApply = [this](const TAcquisitionOptions& o) { ApplyOptions(o); };
  dialog->OnSave = [](const TAcquisitionOptions& o) {
    TQtAcquisitionSettings settings;
    WriteAcquisitionOptions(settings, o);
  };
  dialog->OnDefaults = [this] { return DefaultOptionsNow(); };
  dialog->OnTestEMail = [this, dialog] {
    ButtonContinousTestEMailClick(
        dialog->EditContinousEMailAddress->text().trimmed().toStdString());
  };
  dialog->SetMoreOptionsValues(Setup.Options);
  // Comes after the values are filled in and locks what cannot change during a test.
  if (running_) dialog->DisableMoreOptionsComponentsRunningMode();
  dialog->open();
}

void TFormDataAcquisition::ButtonConfigureBoardsAndChannelsClick() {
  if (running_) return;
  // One dialog at a time: a second request brings the open one to the front.
  if (ConfigureDialog) {
    ConfigureDialog->raise();
    return;
  }
  // The dialog works on copies of the set-up; the rest of the program waits until it closes.
  auto* dialog = new TFormDataAcqConfigureBoardsAndChannels(Setup, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::ApplicationModal);
  ConfigureDialog = dialog;
  dialog->DataFileFormat = ComboBoxDataFileFormat->currentIndex();
  // Fills the array that the dialog passes in, not the boards in Setup. A failing Data Translation
  // detection is told here, so that the exception does not reach the dialog.
  dialog->DetectBoards = [](std::int32_t Manufacturer, TBoardArray& Board) {
    TQtAcquisitionSettings settings;
    if (Manufacturer == 1) {
      try {
        DetectDTBoards(Board, settings, UiPrompt(), DefaultOpenLayersBackend());
      } catch (const std::exception& e) {
        UiPrompt().Tell(e.what(), TPromptKind::Error);
      }
    } else if (Manufacturer == 2) {
      DetectNIBoards(Board, settings, UiPrompt());
    } else {
      DetectDemoBoards(Board, settings);
    }
  };
  dialog->OpenSettings = [] {
    return std::unique_ptr<TAcquisitionSettingsStore>(new TQtAcquisitionSettings);
  };
  // Apply may have changed the maker of the boards in use.
  dialog->OnApplied = [this] { ShowBoardStatus(); };
  // Called after the file format and the hooks are set, so that the form is filled with them in
  // place.
  dialog->SetBoardsAndChannelsOptionsForm();
  dialog->show();
}

// The description in Setup changes only when the dialog is accepted. The header is then rebuilt,
// so that the memo shows the new text.
void TFormDataAcquisition::ButtonTestDescriptionClick() {
  TFormEditTestDescription dialog(this);
  dialog.ChooseFile = [&dialog] {
    return QFileDialog::getOpenFileName(&dialog, "Import", QString(),
                                        "Sorvex test description header (*.qzh);;All files (*)")
        .toStdString();
  };
  dialog.Fill(Setup.Description);
  if (dialog.exec() != QDialog::Accepted) return;
  dialog.ReadBack(Setup.Description);
  RebuildHeader();
}

void TFormDataAcquisition::ButtonAddToBatchClick() {
  // Lets the exit check of the edit being left run first; a refused value ends the method without
  // a second message.
  if (!FocusMovedTo(ButtonAddToBatch)) return;
  if (ComboBoxDataFileFormat->currentIndex() == 1) {
    UiPrompt().Tell("Multiple ASCII files not supported in batch mode at the moment",
                    TPromptKind::Warning);
    return;
  }
  // Empty edits are caught first with a general message, and then ReadInputs checks the values and
  // names the bad one.
  for (QLineEdit* e :
       {EditSampleFreq, EditSampleDuration, EditNumberOfChannels, EditAfterTestPause})
    if (e->text().trimmed().isEmpty()) {
      e->setFocus();
      UiPrompt().Tell("One or more of the inputs are not valid", TPromptKind::Information);
      return;
    }
  double fsv = 0, duration = 0, pause = 0;
  std::int32_t channels = 0;
  if (!ReadInputs(fsv, duration, channels, pause)) return;
  // A batch runs its tests one after the other, and a test without an end would keep the next ones
  // from starting.
  if (duration == 0) {
    EditSampleDuration->setFocus();
    UiPrompt().Tell("Run till aborted by user is not possible in batch mode",
                    TPromptKind::Information);
    return;
  }
  TDynamicVectorString lines;
  for (const QString& l : MemoTestDescription->toPlainText().split('\n'))
    lines.push_back(l.toStdString());
  AddBatchJob(Setup.BatchList, ComboBoxDataFileFormat->currentIndex(),
              EditDataFile->text().toStdString(), fsv, duration, channels, lines, pause);
  // The button shows the number of jobs, so it has to follow each addition.
  ButtonStartSample->setText(QString("Start Batch (%1 tests)").arg(Setup.BatchList.size()));
}

void TFormDataAcquisition::ButtonEditBatchClick() {
  TFormEditBatch dialog(this);
  dialog.SetBatchList(Setup.BatchList);
  if (dialog.exec() != QDialog::Accepted) return;
  // The dialog edited its own list, which replaces the old one only after acceptance.
  Setup.BatchList = dialog.BatchList;
  // Refreshes the count on the start button through the same code as a change of the tab.
  PageControlNormal_Batch_ModeChange();
}

// A hook that nobody has set converts to false, and its entry is disabled with a hint. The map's
// keys must equal the captions in BuildControls; an unknown caption also leads to a disabled
// entry.
void TFormDataAcquisition::UpdatePostProcessItems() {
  // A target is offered while its component takes hand-overs.
  const std::map<std::string, bool> available = {
      {"Show Signal", static_cast<bool>(OpenInShowSignalHook())},
      {"Wave Gauge Calibration", static_cast<bool>(OpenInWaveGaugeCalibrationHook())},
      {"Filtering", static_cast<bool>(OpenInFilteringHook())},
      {"Pressure to Elevation", static_cast<bool>(OpenInPressureToElevationHook())},
      {"Time Series Analysis", static_cast<bool>(OpenInTimeSeriesAnalysisHook())},
      {"Reflection Analysis", static_cast<bool>(OpenInReflectionAnalysisHook())},
      {"3D Wave Analysis", static_cast<bool>(OpenIn3DWaveAnalysisHook())}};
  for (QAction* a : PopupMenuPostProcessData->actions()) {
    const auto it = available.find(a->text().toStdString());
    const bool on = it != available.end() && it->second;
    a->setEnabled(on);
    a->setToolTip(on ? QString() : QString(kTargetNotAvailable));
  }
}

// Hands the first file of the last test over to the chosen component. The hook is tested again
// here, and a target without one leads to a message instead of an empty call.
void TFormDataAcquisition::OpenLastFileIn(const std::string& Target) {
  std::string file = LastDataFile;
  if (file.empty()) return;
  // With compression on, the data lies in an archive of the same name, and the file is addressed
  // inside it: "d/run.dat" becomes "d/run.zip\run.dat".
  if (Setup.Options.ZipCompressFiles)
    file = WithExtension(file, ".zip") + "\\" + fs::path(LastDataFile).filename().string();
  TTimeSeriesHandOverFile f;
  f.FileName = file;
  // The frequency comes from the run that wrote the file, because the edit may have been changed
  // since. Without a run it is 0.
  f.SampleFreq = run_ ? run_->State().SampleFreq : 0.0;
  if (Target == "Wave Gauge Calibration" && OpenInWaveGaugeCalibrationHook()) {
    TSignalHandOver h;
    h.DataFile = file;
    OpenInWaveGaugeCalibrationHook()(h);
  } else if (Target == "Show Signal" && OpenInShowSignalHook()) {
    TSignalHandOver h;
    h.DataFile = file;
    OpenInShowSignalHook()(h);
  } else if (Target == "Filtering" && OpenInFilteringHook()) {
    TSignalHandOver h;
    h.DataFile = file;
    OpenInFilteringHook()(h);
  } else if (Target == "Pressure to Elevation" && OpenInPressureToElevationHook()) {
    OpenInPressureToElevationHook()(TimeSeriesHandOverOfFiles({f}));
  } else if (Target == "Time Series Analysis" && OpenInTimeSeriesAnalysisHook()) {
    OpenInTimeSeriesAnalysisHook()(TimeSeriesHandOverOfFiles({f}));
  } else if (Target == "Reflection Analysis" && OpenInReflectionAnalysisHook()) {
    OpenInReflectionAnalysisHook()(ReflectionHandOverOfFiles({f}, false, false));
  } else if (Target == "3D Wave Analysis" && OpenIn3DWaveAnalysisHook()) {
    OpenIn3DWaveAnalysisHook()(HandOverOfFiles({f}));
  } else {
    UiPrompt().Tell(kTargetNotAvailable, TPromptKind::Information);
  }
}

// Works on a copy of the set-up with the present edit texts put in, so asking for the bytes
// changes nothing in the window and writes no file.
std::string TFormDataAcquisition::ProjectBytes() const {
  TAcquisitionSetup s = Setup;
  s.DataFileFormat = ComboBoxDataFileFormat->currentIndex();
  s.DataFile = EditDataFile->text().toStdString();
  s.SampleFreq = EditSampleFreq->text().toStdString();
  s.SampleDuration = EditSampleDuration->text().toStdString();
  s.NumberOfChannels = EditNumberOfChannels->text().toStdString();
  s.AfterTestPause = EditAfterTestPause->text().toStdString();
  s.Mode = PageControlNormal_Batch_Mode->currentIndex();
  s.PostAnalysesProject = EditPostAnalysesProject->text().toStdString();
  return AcquisitionProjectBytes(s, 0);
}

// Returns true only when the file has been written. Each refusal tells its reason first, and the
// recorded version and format of the project then stay as they were.
bool TFormDataAcquisition::SaveProject(const std::string& FileName, std::int32_t Format) {
  if (TestRunning()) {
    UiPrompt().Tell("The project cannot be saved while a test is running.", TPromptKind::Warning);
    return false;
  }
  // The edits must hold their kind of value; a bad one is named.
  const std::pair<QLineEdit*, const char*> edits[] = {{EditSampleFreq, "Sample Frequency"},
                                                      {EditSampleDuration, "Sample Duration"},
                                                      {EditNumberOfChannels, "Number of Channels"},
                                                      {EditAfterTestPause, "Break After Test"}};
  // An empty edit is allowed in a saved project; only a text that is no number is refused. The
  // texts are saved as typed, so range checks are left to the start.
  for (const auto& [e, name] : edits)
    if (!e->text().trimmed().isEmpty() && !ParseNumber(e)) {
      e->setFocus();
      UiPrompt().Tell(std::string("The project was not saved: ") + name + " is not a valid number.",
                      TPromptKind::Warning);
      return false;
    }
  // Asked before anything is written, so that declining leaves the existing file alone.
  if (!ConfirmOverwriteOfOlderProject(FileName, ProjectState, UiPrompt())) return false;
  TAcquisitionSetup s = Setup;
  s.DataFileFormat = ComboBoxDataFileFormat->currentIndex();
  s.DataFile = EditDataFile->text().toStdString();
  s.SampleFreq = EditSampleFreq->text().toStdString();
  s.SampleDuration = EditSampleDuration->text().toStdString();
  s.NumberOfChannels = EditNumberOfChannels->text().toStdString();
  s.AfterTestPause = EditAfterTestPause->text().toStdString();
  s.Mode = PageControlNormal_Batch_Mode->currentIndex();
  s.PostAnalysesProject = EditPostAnalysesProject->text().toStdString();
  try {
    WriteFileAtomically(FileName, AcquisitionProjectBytes(s, Format));
  } catch (const std::exception& e) {
    UiPrompt().Tell(std::string("The project was not saved: ") + e.what(), TPromptKind::Error);
    return false;
  }
  // Updated after the write succeeded, since these values describe the file as it now is.
  ProjectState.ProjectVersion = MarelogVersion;
  ProjectState.ProjectFormat = Format;
  return true;
}

// Reads the project into a copy and replaces Setup only after that went well or the partly read
// content was accepted; then it fills the edits. A file that cannot be opened throws, while a read
// that failed returns false.
bool TFormDataAcquisition::OpenProject(const std::string& FileName, std::int32_t Format) {
  std::string bytes;
  {
    std::ifstream in(FileName, std::ios::binary);
    if (!in) throw EFileIOError("Cannot open file " + FileName);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Starts from the present set-up, so whatever the project does not contain keeps its value.
  TAcquisitionSetup s = Setup;
  TAcquisitionProjectExtras x;
  bool newer = false;
  try {
    ProjectState.ProjectVersion = ReadAcquisitionProjectBytes(bytes, Format, s, x, newer);
  } catch (const std::exception&) {
    // The user or the state decides whether what could be read is used. In any other case the
    // window stays as it was.
    if (ProjectReadFailed(newer, ProjectState, UiPrompt()) != TOpenProjectResult::OpenedPartly)
      return false;
  }
  ApplyOldDescription(x, s);
  ProjectState.ProjectFormat = Format;
  Setup = s;
  // A number outside the list is brought to the nearest entry: a stored 5 selects entry 2.
  ComboBoxDataFileFormat->setCurrentIndex(std::clamp(Setup.DataFileFormat, 0, 2));
  EditDataFile->setText(QString::fromStdString(Setup.DataFile));
  EditSampleFreq->setText(QString::fromStdString(Setup.SampleFreq));
  EditSampleDuration->setText(QString::fromStdString(Setup.SampleDuration));
  EditNumberOfChannels->setText(QString::fromStdString(Setup.NumberOfChannels));
  EditAfterTestPause->setText(QString::fromStdString(Setup.AfterTestPause));
  EditPostAnalysesProject->setText(QString::fromStdString(Setup.PostAnalysesProject));
  {
    // The mode handler would otherwise run in the middle of the filling. It is called once below,
    // when the edits hold the project's values.
    const QSignalBlocker block(PageControlNormal_Batch_Mode);
    PageControlNormal_Batch_Mode->setCurrentIndex(std::clamp(Setup.Mode, 0, 2));
  }
  // Kept aside because the mode handler cuts a continuous folder to its parent when the closing
  // separator is missing: "/data/run" would become "/data/". The stored text is put back
  // afterwards.
  const std::string file = Setup.DataFile;
  PageControlNormal_Batch_ModeChange();
  if (Setup.Mode == 2) EditDataFile->setText(QString::fromStdString(file));
  RebuildHeader();
  ShowBoardStatus();
  // A project that starts sampling by itself drives outputs and writes files: it starts at once
  // only for the content the user confirmed before, else it asks (and remembers a Yes).
  if (Setup.Options.AutomaticallyStartInContiniousModeOnOpenProject && Setup.Mode == 2 &&
      termination_signals::Ending() == 0) {
    TSettingsAutomaticStartApprovals approvals;
    // The approval is tied to the content that was read, not just to the file's name. The start is
    // put off to the event loop, so that opening has finished before sampling begins.
    if (ConfirmAutomaticStart(FileName, bytes, UiPrompt(), approvals))
      QTimer::singleShot(0, this, [this] { ButtonStartSampleClick(); });
  }
  return true;
}

// Acts on the clicked channel and those after it, or on those before it and the clicked one. With
// 5 channels and index 2 clicked, Following covers 2 to 4 and the other direction 0 to 2.
void TFormDataAcquisition::ChannelsPopupClick(bool Following, int Op) {
  const auto n = static_cast<std::int32_t>(CheckBoxActiveArray.size());
  const std::int32_t t = popupChannel_;
  // The remembered channel may stem from an earlier display with more boxes, so it is checked
  // against the present number.
  if (t < 0 || t >= n) return;
  // Every box changed runs its click handler (the toggled signal).
  for (std::int32_t k = Following ? t : 0; k <= (Following ? n - 1 : t); ++k) {
    QCheckBox* c = CheckBoxActiveArray[static_cast<std::size_t>(k)];
    // setChecked emits toggled only for a real change, so boxes that already have the wanted state
    // cost no redraw.
    c->setChecked(Op == 0 ? true : Op == 1 ? false : !c->isChecked());
  }
}

// Runs on a resize of the window or the pane and after the notice text has changed. It starts from
// 11 points each time, so the notice grows again when there is more room.
void TFormDataAcquisition::FormResize() {
  // The notice starts at 11 points and shrinks while it is wider than 0.85 of the pane's width
  // beside the channel switches (not below 4 points); the progress bar takes its width.
  const int free = GroupBoxSpectra->width() - PanelActive->width();
  const QString text = LabelSpectraNotEnoughData->text();
  QFont f = LabelSpectraNotEnoughData->font();
  int size = 11;
  f.setPointSize(size);
  // Reads f at the time of the call, so after each step down it measures the smaller font. The
  // margins and 4 spare pixels are part of the width: for a free width of 400 the text may take
  // 340.
  const auto wide = [&] {
    return QFontMetrics(f).horizontalAdvance(text) + 2 * LabelSpectraNotEnoughData->margin() + 4;
  };
  while (wide() > 0.85 * free && size > 4) f.setPointSize(--size);
  LabelSpectraNotEnoughData->setFont(f);
  LabelSpectraNotEnoughData->setFixedWidth(wide());
  ProgressBarSpectraData->setFixedWidth(wide());
}

void TFormDataAcquisition::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  FormResize();
}

void TFormDataAcquisition::ButtonBrowseFileClick() {
  // The chooser starts in the folder of the edit, or in the program's data-files folder when
  // that folder does not exist.
  const bool continuous = PageControlNormal_Batch_Mode->currentIndex() == 2;
  const std::string text = EditDataFile->text().toStdString();
  std::string folder = continuous ? text : fs::path(text).parent_path().string();
  std::error_code ec;
  // The error code overload of is_directory is used, so a bad path counts as no folder instead of
  // throwing.
  if (folder.empty() || !fs::is_directory(folder, ec)) folder = MainSettings().DefaultDataFilesDir;
  const QString chosen =
      ChooseDataFile ? ChooseDataFile(this, QString::fromStdString(folder), continuous) : QString();
  if (chosen.isEmpty()) return;
  std::string t = chosen.toStdString();
  if (continuous) {
    // chosen was not empty, so back() is valid. The closing separator marks the text as a folder.
    if (t.back() != '/' && t.back() != '\\') t += "/";
  } else {
    // The folder of a chosen file is remembered as the next start folder; a folder for continuous
    // mode is not.
    HostSetDefaultDataFilesDir(FolderWithSeparator(t));
    if (ComboBoxDataFileFormat->currentIndex() == 2) t = WithExtension(t, ".kvx");
  }
  EditDataFile->setText(QString::fromStdString(t));
  // setText() does not emit textEdited, so the handler for changed inputs is called by hand.
  EditChange();
}

bool TFormDataAcquisition::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == MemoTestDescription && Event->type() == QEvent::FocusIn) {
    // The placeholder is selected on entry, so that typing replaces it.
    const QString t = MemoTestDescription->toPlainText();
    // Selecting is put off until the event has been handled, because the mouse click that brought
    // the focus would otherwise clear the selection again.
    if (t == "Enter Description Here..." || t == "Click button to edit...")
      QTimer::singleShot(0, MemoTestDescription, [m = MemoTestDescription] { m->selectAll(); });
  }
  if (Watched == GroupBoxSpectra &&
      (Event->type() == QEvent::Resize || Event->type() == QEvent::Show))
    FormResize();
  // The event is only watched. Passing it on lets the widgets handle it as usual.
  return QWidget::eventFilter(Watched, Event);
}

void TFormDataAcquisition::ButtonContinousTestEMailClick(const std::string& Address) {
  // mailThread_ is set while a message is on its way and cleared in the finished handler below.
  if (mailThread_) return;  // one test e-mail at a time
  TEMailSender* sender = DefaultEMailSender();
  const QDateTime now = QDateTime::currentDateTime();
  const QLocale locale = QLocale::system();  // dates and times in the user's formats
  const std::vector<std::string> body{
      "Marelog3 Test E-mail Generated on " +
          (locale.toString(now.date(), QLocale::ShortFormat) + " " +
           locale.toString(now.time(), QLocale::LongFormat))
              .toStdString(),
      "If you received this e-mail the configuration in Marelog is ok"};
  // Why the e-mail was not sent; empty once it was.
  auto failed = std::make_shared<std::string>(TNoEMailSender::kNoEMailSender);
  // A mail program may take its time (up to its timeout): the window stays responsive.
  QThread* thread = QThread::create([sender, Address, body, failed] {
    // Returning here leaves the text that failed was created with, so a missing sender is reported
    // as a failure. The thread writes the text and the window reads it only after the thread has
    // finished, so no lock is needed.
    if (!sender) return;
    try {
      *failed = sender->SendEMailTellingWhy(Address, "Marelog3 Test E-mail", body);
    } catch (const std::exception& e) {
      *failed = e.what();
    } catch (...) {
      *failed = "the e-mail sender failed";
    }
  });
  thread->setObjectName("TestEMailSender");
  mailThread_ = thread;
  // The button is locked while the message is sent. The dialog may be closed meanwhile, hence the
  // test here and again at the end.
  if (OptionsDialog) OptionsDialog->ButtonContinousTestEMail->setEnabled(false);
  connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  // With this window as context the handler runs in the window's thread, where boxes may be
  // opened, and it is dropped if the window has gone. The shared text stays alive as long as the
  // thread or the handler needs it.
  connect(thread, &QThread::finished, this, [this, failed] {
    mailThread_ = nullptr;
    // The button returns to the state that the dialog's check box asks for, which may have changed
    // in the meantime.
    if (OptionsDialog)
      OptionsDialog->ButtonContinousTestEMail->setEnabled(
          OptionsDialog->CheckBoxContinousSendErrorMails->isChecked());
    if (!failed->empty()) {
      UiPrompt().Tell("Error sending e-mail\r" + *failed, TPromptKind::Warning);
    } else {
      UiPrompt().Tell(
          "Sending e-mail seems successful, check your inbox and verify e-mail was delivered",
          TPromptKind::Information);
    }
  });
  // Started after the connections are made, so that even a thread that ends at once is noticed.
  thread->start();
}
