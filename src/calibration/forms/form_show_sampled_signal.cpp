/*
 * Plots the channels of one data file page by page, with a mean and an RMS per channel for the
 * time range in view. Edits are copied to the model, checked by rule functions and written back. A
 * plot run then starts a worker that a timer polls on the window's thread. The finished samples go
 * to Data, from which PlotPage fills the chart series. Series, rows of controls and Data share one
 * index, the place in the list of selected channels. running_ blocks edits and second runs,
 * inExit_ keeps focus moves from starting checks, and updatingRows_ holds back the statistics
 * while ranges are set.
 */
#include "calibration/forms/form_show_sampled_signal.h"

#include <QApplication>
#include <QClipboard>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "calibration/signal_pages.h"
#include "datafiles/file_list.h"
#include "datafiles/forms/data_file_host.h"
#include "datafiles/forms/form_add_file.h"
#include "datafiles/forms/form_kvx_dtx_info.h"
#include "datafiles/forms/save_file_dialog.h"
#include "datafiles/zip_members.h"
#include "presentation/edit_rules.h"
#include "presentation/list_rules.h"
#include "types/number_text.h"
#include "ui/charts/chart_properties_dialog.h"
#include "ui/forms/chart_print.h"
#include "ui/forms/edit_controls.h"
#include "ui/forms/ui_prompt.h"

namespace {

std::string Text(const QLineEdit* e) { return e->text().toStdString(); }
// setText moves the cursor to the end, so a text that is already right is left alone.
void SetText(QLineEdit* e, const std::string& t) {
  if (e->text().toStdString() != t) e->setText(QString::fromStdString(t));
}

// The colours new series take when the main window offers none.
constexpr std::uint32_t kFallbackColors[] = {0xFFFF0000u, 0xFF008000u, 0xFF0000FFu, 0xFFFF8000u,
                                             0xFF800080u, 0xFF008080u, 0xFF808000u, 0xFF000000u};

// The order is a contract: the index is the Target of OpenIn and the index into the availability
// list in BuildControls. 0 and 1 take texts, 2 to 5 take a file list.
constexpr const char* kOpenInTargets[] = {"Wave Gauge Calibration", "Filtering",
                                          "Pressure to Elevation",  "Time Series Analysis",
                                          "Reflection Analysis",    "3D Wave Analysis"};

// The widest text of a Mean or RMS field (five significant digits, sign and exponent), with the
// frame and margins of a line edit.
constexpr const char* kWidestValue = "-8.8888E-308";
// Takes the larger of the design width and the measured text with a frame on both sides and 8
// pixels, so a large font widens the field instead of cutting the number.
int ValueFieldWidth(const QWidget* Reference, int DesignWidth) {
  const int frame = Reference->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) * 2;
  return std::max(DesignWidth,
                  Reference->fontMetrics().horizontalAdvance(QString(kWidestValue)) + frame + 8);
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, const char* text, const char* hint) {
  auto* e = new QLineEdit(QString::fromUtf8(text), parent);
  e->setObjectName(name);
  e->setToolTip(DisplayText(hint));
  e->setProperty("Tag", 100);
  return e;
}

// Auto-default is off because in a Qt dialog Enter in an edit would otherwise press such a button.
QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption,
                        const char* hint = "") {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  if (*hint) b->setToolTip(QString::fromUtf8(hint));
  return b;
}

}  // namespace

// The model is cleared before the controls are built, and the last two calls need the controls:
// they set enabled states and the channel hint from the model.
TFormShowSampledSignal::TFormShowSampledSignal(QWidget* parent) : TWindowBase(parent) {
  setObjectName("FormShowSampledSignal");
  setWindowTitle("Show Sampled Signal");
  ClearDataFileTestParameters(Model.FileTestParameters);
  BuildControls();
  SetUpRunPoll([this] { PollWorker(); });
  ShowInputs();
  UpdateChannelsHint();
}

TFormShowSampledSignal::~TFormShowSampledSignal() {
  DetachEditExits(this);
  // The worker is given up and joined before the window's fields go.
  RunTimer.stop();
  worker_.reset();
  // Deleting a widget also takes it off its parent, so RowsPanel does not delete the rows a second
  // time.
  FreeRows();
}

// Scales a length designed for 96 dpi to the window's resolution: S(20) is 20 at 96 dpi and 30 at
// 144 dpi.
int TFormShowSampledSignal::S(int X) const {
  return static_cast<int>(std::lround(X * logicalDpiX() / 96.0));
}

// Builds the controls from top to bottom and connects the edits and buttons last, so the start
// texts set on the way run no check.
void TFormShowSampledSignal::BuildControls() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(4, 4, 4, 4);

  // ---- input ----
  GroupBoxInput = new QGroupBox("Input", this);
  GroupBoxInput->setObjectName("GroupBoxInput");
  auto* inputLayout = new QVBoxLayout(GroupBoxInput);
  auto* split = new QSplitter(Qt::Horizontal, GroupBoxInput);
  split->setObjectName("Splitter1");
  split->setChildrenCollapsible(false);
  GroupBoxFileData = new QGroupBox("File Data", split);
  GroupBoxFileData->setObjectName("GroupBoxFileData");
  auto* fileForm = new QFormLayout(GroupBoxFileData);
  EditDataFiles = MakeEdit(GroupBoxFileData, "EditDataFiles", "",
                           "Directory and name of data file (right click for recent files)");
  EditDataFiles->setMinimumWidth(S(260));
  BDataFilePathName = MakeButton(GroupBoxFileData, "BDataFilePathName", "Browse",
                                 "Click to choose directory and name of data file");
  ButtonShowFile = MakeButton(GroupBoxFileData, "ButtonShowFile", "Show file");
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(EditDataFiles, 1);
  fileRow->addWidget(BDataFilePathName);
  fileRow->addWidget(ButtonShowFile);
  fileForm->addRow("Data file", fileRow);
  EditNoHeadlines =
      MakeEdit(GroupBoxFileData, "EditNoHeadlines", "", "Number of headlines in text file");
  LabelNumberOfHeadLines = new QLabel("Number of headlines", GroupBoxFileData);
  LabelNumberOfHeadLines->setObjectName("LabelNumberOfHeadLines");
  fileForm->addRow(LabelNumberOfHeadLines, EditNoHeadlines);
  EditGauge1CoulumnNo =
      MakeEdit(GroupBoxFileData, "EditGauge1CoulumnNo", "All",
               "Channel numbers to plot. For multiple channels seperate each by semicolon. For all "
               "channels simply type all");
  fileForm->addRow("Channels (seperate by semicolon)", EditGauge1CoulumnNo);
  EditSampleFreq = MakeEdit(GroupBoxFileData, "EditSampleFreq", "", "Sample frequency in Hz");
  fileForm->addRow("Sample Freq. [Hz]", EditSampleFreq);

  GroupBoxPlotData = new QGroupBox("Plot Data", split);
  GroupBoxPlotData->setObjectName("GroupBoxPlotData");
  auto* plotForm = new QFormLayout(GroupBoxPlotData);
  CheckBoxIncludeCalib = new QCheckBox("Include Calibration Function", GroupBoxPlotData);
  CheckBoxIncludeCalib->setObjectName("CheckBoxIncludeCalib");
  CheckBoxCustomOffset = new QCheckBox("Use Custom Offset", GroupBoxPlotData);
  CheckBoxCustomOffset->setObjectName("CheckBoxCustomOffset");
  plotForm->addRow(CheckBoxIncludeCalib);
  plotForm->addRow(CheckBoxCustomOffset);
  EditOffset = MakeEdit(GroupBoxPlotData, "EditOffset", "0", "Offset in Volt");
  LabelOffset = new QLabel("Offset [V]", GroupBoxPlotData);
  LabelOffset->setObjectName("LabelOffset");
  plotForm->addRow(LabelOffset, EditOffset);
  EditGauge1CalibCoef = MakeEdit(GroupBoxPlotData, "EditGauge1CalibCoef", "1.0*X+0.0",
                                 "Calibration coefficient of gauge 1 in meter per volt ");
  LabelCalib1 = new QLabel("Calibration Function", GroupBoxPlotData);
  LabelCalib1->setObjectName("LabelCalib1");
  plotForm->addRow(LabelCalib1, EditGauge1CalibCoef);
  EditNoDataPerPage =
      MakeEdit(GroupBoxPlotData, "EditNoDataPerPage", "All", "Number of data to include in plot");
  plotForm->addRow("No. Data Per Page", EditNoDataPerPage);
  split->addWidget(GroupBoxFileData);
  split->addWidget(GroupBoxPlotData);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);
  inputLayout->addWidget(split);
  ButtonPlot = MakeButton(GroupBoxInput, "ButtonPlot", "Plot Signals", "Click to plot the signal");
  ButtonCancel = MakeButton(GroupBoxInput, "ButtonCancel", "Cancel",
                            "Click to cancel the plot signal operation");
  ButtonCancel->setEnabled(false);
  auto* runRow = new QHBoxLayout;
  runRow->addStretch(1);
  runRow->addWidget(ButtonPlot);
  runRow->addSpacing(S(8));
  runRow->addWidget(ButtonCancel);
  runRow->addStretch(1);
  inputLayout->addLayout(runRow);
  root->addWidget(GroupBoxInput);

  // ---- output ----
  GroupBoxOutput = new QGroupBox("Output", this);
  GroupBoxOutput->setObjectName("GroupBoxOutput");
  auto* outLayout = new QVBoxLayout(GroupBoxOutput);
  auto* outSplit = new QSplitter(Qt::Horizontal, GroupBoxOutput);
  outSplit->setObjectName("Splitter2");
  outSplit->setChildrenCollapsible(false);
  Chart1 = new TMarelogChart(outSplit);
  Chart1->setObjectName("Chart1");
  Chart1->setToolTip(
      "Sampled signal. Use left mouse button for zoom and right mouse button for pan.");
  Chart1->setMinimumSize(S(300), S(220));
  TMarelogChart::SetAxisTitle(Chart1->BottomAxis(), "Time [s]");
  Chart1->legend->setVisible(false);
  Chart1->RightAxis()->setVisible(false);
  // Left button: zoom to the dragged rectangle; wheel: zoom; double click: back to the page.
  Chart1->setInteraction(QCP::iRangeZoom, true);
  Chart1->setSelectionRectMode(QCP::srmZoom);
  connect(Chart1, &QCustomPlot::mouseDoubleClick, this, [this](QMouseEvent*) { UndoZoom(); });
  connect(Chart1->BottomAxis(), qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
          [this](const QCPRange&) {
            // Code that sets ranges itself raises updatingRows_ and calls UpdateMeanAndRMS once
            // afterwards. This path therefore serves the user's zooming and ZoomTo.
            if (!updatingRows_) UpdateMeanAndRMS();
          });
  auto* right = new QWidget(outSplit);
  right->setObjectName("PanelChannels");
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  auto* heads = new QWidget(right);
  heads->setFixedHeight(S(20));
  // Value fields wide enough for their longest text (sign first).
  const int valueWidth = ValueFieldWidth(this, S(74));
  // These offsets repeat the ones in MakeRow, since the heads sit outside the scrolled panel;
  // change both together or the heads no longer stand over their columns.
  const std::pair<const char*, int> headLabels[] = {
      {"Active", S(8)}, {"Mean", S(96)}, {"RMS", S(96) + valueWidth + S(6)}};
  for (const auto& [text, x] : headLabels) {
    auto* l = new QLabel(text, heads);
    l->move(x, S(2));
  }
  rightLayout->addWidget(heads);
  ScrollBox1 = new QScrollArea(right);
  ScrollBox1->setObjectName("ScrollBox1");
  RowsPanel = new QWidget;
  RowsPanel->setObjectName("RowsPanel");
  ScrollBox1->setWidget(RowsPanel);
  ScrollBox1->setWidgetResizable(false);
  rightLayout->addWidget(ScrollBox1, 1);
  // Room for both value fields, the gap and the vertical scroll bar, so the rows fit without
  // scrolling sideways.
  right->setMinimumWidth(S(96) + 2 * valueWidth + S(6 + 20) +
                         ScrollBox1->verticalScrollBar()->sizeHint().width());
  outSplit->addWidget(Chart1);
  outSplit->addWidget(right);
  outSplit->setStretchFactor(0, 1);
  outSplit->setStretchFactor(1, 0);
  outLayout->addWidget(outSplit, 1);
  Button1 = MakeButton(GroupBoxOutput, "Button1", "Open File In...");
  BitBtnPreviousPage = MakeButton(GroupBoxOutput, "BitBtnPreviousPage", "Previous page",
                                  "Click to show previous page");
  BitBtnNextPage =
      MakeButton(GroupBoxOutput, "BitBtnNextPage", "Next page ", "Click to show next page");
  auto* pageRow = new QHBoxLayout;
  pageRow->addWidget(Button1);
  pageRow->addStretch(1);
  pageRow->addWidget(BitBtnPreviousPage);
  pageRow->addSpacing(S(16));
  pageRow->addWidget(BitBtnNextPage);
  pageRow->addStretch(1);
  // An empty space as wide as Button1 balances it, which keeps the page buttons in the middle of
  // the row.
  pageRow->addSpacing(Button1->sizeHint().width());
  outLayout->addLayout(pageRow);
  root->addWidget(GroupBoxOutput, 1);
  // Hidden until a run succeeds or a project with a stored plot is opened.
  GroupBoxOutput->hide();

  // ---- status bar ----
  auto* status = new QHBoxLayout;
  LabelStatusBar1 = new QLabel(idleText_, this);
  LabelStatusBar1->setObjectName("LabelStatusBar1");
  LabelStatusBar3 = new QLabel("Total Progress", this);
  LabelStatusBar3->setObjectName("LabelStatusBar3");
  ProgressBarTotal = new QProgressBar(this);
  ProgressBarTotal->setObjectName("ProgressBarTotal");
  ProgressBarTotal->setRange(0, 100);
  ProgressBarTotal->setMaximumWidth(S(200));
  status->addWidget(LabelStatusBar1, 1);
  status->addWidget(LabelStatusBar3);
  status->addWidget(ProgressBarTotal);
  LabelStatusBar3->hide();
  ProgressBarTotal->hide();
  root->addLayout(status);

  // ---- menus ----
  BuildRunMenu("&Calculation", "Plot");
  // BuildRunMenu must come first, as it supplies this action. The shortcut context limits the key
  // to when this window or one of its children has the focus.
  Plot1 = MainMenuStartCalculation;
  Plot1->setObjectName("Plot1");
  Plot1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(Plot1, &QAction::triggered, this, [this] { ButtonPlotClick(); });

  PopupMenuChart = new QMenu(Chart1);
  PopupMenuChart->setObjectName("PopupMenuChart");
  PopupMenuChart->addAction("Copy to Clipboard", this, [this] { PopUpCopytoClipboardClick(); });
  PopupMenuChart->addAction("Save As...", this, [this] { PopUpSaveAsClick(); });
  PopupMenuChart->addAction("Print", this, [this] { PopUpPrintClick(); });
  PopupMenuChart->addAction("Properties", this, [this] { PopUpPropertiesClick(); });
  Chart1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Chart1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenuChart->popup(Chart1->mapToGlobal(at)); });

  PopupMenuPostProcessData = new QMenu(this);
  PopupMenuPostProcessData->setObjectName("PopupMenuPostProcessData");
  PopupMenuPostProcessData->setToolTipsVisible(true);
  for (int t = 0; t < 6; ++t) {
    QAction* a =
        PopupMenuPostProcessData->addAction(kOpenInTargets[t], this, [this, t] { OpenIn(t); });
    OpenInActions.push_back(a);
  }
  // The entries follow the order of kOpenInTargets. The hooks are asked again each time the menu
  // is about to open, so one set after this window was built still enables its entry.
  const auto updateOpenIn = [this] {
    const bool available[] = {
        bool(OpenInWaveGaugeCalibrationHook()), bool(OpenInFilteringHook()),
        bool(OpenInPressureToElevationHook()),  bool(OpenInTimeSeriesAnalysisHook()),
        bool(OpenInReflectionAnalysisHook()),   bool(OpenIn3DWaveAnalysisHook())};
    for (int t = 0; t < 6; ++t) {
      OpenInActions[t]->setEnabled(available[t]);
      OpenInActions[t]->setToolTip(available[t] ? QString() : QString(kTargetNotAvailable));
    }
  };
  updateOpenIn();
  connect(PopupMenuPostProcessData, &QMenu::aboutToShow, this, updateOpenIn);
  connect(Button1, &QPushButton::clicked, this,
          [this] { PopupMenuPostProcessData->popup(QCursor::pos()); });

  PopupMenuChannels = new QMenu(this);
  PopupMenuChannels->setObjectName("PopupMenuChannels");
  const char* modes[] = {"Activate", "Deactivate", "Invert selection"};
  for (bool following : {true, false}) {
    QMenu* sub = PopupMenuChannels->addMenu(following ? "This and following channels"
                                                      : "This and above channels");
    for (int m = 0; m < 3; ++m)
      sub->addAction(modes[m], this, [this, following, m] {
        // One menu serves all the rows: MakeRow's context handler stores the clicked row in the
        // "Row" property just before it opens the menu.
        ChannelsMenuClick(PopupMenuChannels->property("Row").toInt(), following, m);
      });
  }

  PopupMenuRecentFiles = new QMenu(this);
  PopupMenuRecentFiles->setObjectName("PopupMenuRecentFiles");
  EditDataFiles->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(EditDataFiles, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // Filled at each opening, so files used since the last time appear.
    FillRecentDataFilesMenu(PopupMenuRecentFiles,
                            [this](const std::string& name) { RecentFileClick(name); });
    PopupMenuRecentFiles->popup(EditDataFiles->mapToGlobal(at));
  });

  // ---- handlers ----
  const auto exit = [this](QLineEdit* e, bool (TFormShowSampledSignal::*handler)()) {
    connect(e, &QLineEdit::editingFinished, this, [this, handler] {
      // A QLineEdit also reports editingFinished when it loses the focus. Without this test, focus
      // moved by the code itself would start another check, and perhaps a second message.
      if (inExit_ || running_) return;
      (this->*handler)();
    });
  };
  exit(EditDataFiles, &TFormShowSampledSignal::EditDataFilesExit);
  exit(EditNoHeadlines, &TFormShowSampledSignal::EditNoHeadlinesExit);
  exit(EditGauge1CoulumnNo, &TFormShowSampledSignal::EditGauge1CoulumnNoExit);
  exit(EditSampleFreq, &TFormShowSampledSignal::EditSampleFreqExit);
  exit(EditOffset, &TFormShowSampledSignal::EditOffsetExit);
  exit(EditGauge1CalibCoef, &TFormShowSampledSignal::EditGauge1CalibCoefExit);
  // The page size shares the channel handler. CommitFocusedEdit makes the same pairing, so keep
  // the two in step.
  exit(EditNoDataPerPage, &TFormShowSampledSignal::EditGauge1CoulumnNoExit);
  // textEdited comes from typing and not from setText, so WriteEdits does not hide the plot. Code
  // that sets a text in the user's name has to call EditChange itself.
  for (QLineEdit* e : {EditDataFiles, EditNoHeadlines, EditGauge1CoulumnNo, EditSampleFreq,
                       EditOffset, EditGauge1CalibCoef, EditNoDataPerPage})
    connect(e, &QLineEdit::textEdited, this, [this] { EditChange(); });
  // clicked, unlike toggled, is not sent by setChecked, so restoring the boxes in WriteEdits runs
  // no handler.
  connect(CheckBoxIncludeCalib, &QCheckBox::clicked, this,
          &TFormShowSampledSignal::CheckBoxIncludeCalibClick);
  connect(CheckBoxCustomOffset, &QCheckBox::clicked, this,
          &TFormShowSampledSignal::CheckBoxCustomOffsetClick);
  connect(BDataFilePathName, &QPushButton::clicked, this,
          &TFormShowSampledSignal::BDataFilePathNameClick);
  connect(ButtonShowFile, &QPushButton::clicked, this,
          &TFormShowSampledSignal::ButtonShowFileClick);
  connect(ButtonPlot, &QPushButton::clicked, this, &TFormShowSampledSignal::ButtonPlotClick);
  connect(ButtonCancel, &QPushButton::clicked, this, &TFormShowSampledSignal::ButtonCancelClick);
  connect(BitBtnNextPage, &QPushButton::clicked, this,
          &TFormShowSampledSignal::BitBtnNextPageClick);
  connect(BitBtnPreviousPage, &QPushButton::clicked, this,
          &TFormShowSampledSignal::BitBtnPreviousPageClick);
}

// The output group is still hidden and adds nothing to the size hint, so its height is allowed for
// here with a fixed S(500).
QSize TFormShowSampledSignal::OpeningSize() const {
  const QSize input = GroupBoxInput->sizeHint();
  return {std::max(input.width() + S(16), S(900)), input.height() + S(500)};
}

// ---------------------------------------------------------------------------------------------
// Inputs

void TFormShowSampledSignal::ReadEdits() {
  // Takes over just the texts and check marks. Values worked out from them, such as
  // Model.SampleFreq, stay as they are until a check or PreparePlot deals with them.
  TShowSignalInputs& in = Model.In;
  in.EditDataFiles = Text(EditDataFiles);
  in.EditNoHeadlines = Text(EditNoHeadlines);
  in.EditGauge1CoulumnNo = Text(EditGauge1CoulumnNo);
  in.EditSampleFreq = Text(EditSampleFreq);
  in.CheckBoxIncludeCalib = CheckBoxIncludeCalib->isChecked();
  in.CheckBoxCustomOffset = CheckBoxCustomOffset->isChecked();
  in.EditOffset = Text(EditOffset);
  in.EditGauge1CalibCoef = Text(EditGauge1CalibCoef);
  in.EditNoDataPerPage = Text(EditNoDataPerPage);
}

// The reverse of ReadEdits. Call it after the model's texts change and before the next ReadEdits,
// which would otherwise put the old texts back into the model.
void TFormShowSampledSignal::WriteEdits() {
  const TShowSignalInputs& in = Model.In;
  SetText(EditDataFiles, in.EditDataFiles);
  SetText(EditNoHeadlines, in.EditNoHeadlines);
  SetText(EditGauge1CoulumnNo, in.EditGauge1CoulumnNo);
  SetText(EditSampleFreq, in.EditSampleFreq);
  CheckBoxIncludeCalib->setChecked(in.CheckBoxIncludeCalib);
  CheckBoxCustomOffset->setChecked(in.CheckBoxCustomOffset);
  SetText(EditOffset, in.EditOffset);
  SetText(EditGauge1CalibCoef, in.EditGauge1CalibCoef);
  SetText(EditNoDataPerPage, in.EditNoDataPerPage);
}

// None gives a null pointer, which Report takes to mean that no edit gets the focus.
QLineEdit* TFormShowSampledSignal::EditOf(TSignalEdit Edit) const {
  switch (Edit) {
    case TSignalEdit::DataFiles:
      return EditDataFiles;
    case TSignalEdit::NoHeadlines:
      return EditNoHeadlines;
    case TSignalEdit::Channels:
      return EditGauge1CoulumnNo;
    case TSignalEdit::SampleFreq:
      return EditSampleFreq;
    case TSignalEdit::Offset:
      return EditOffset;
    case TSignalEdit::CalibCoef:
      return EditGauge1CalibCoef;
    case TSignalEdit::NoDataPerPage:
      return EditNoDataPerPage;
    case TSignalEdit::None:
      break;
  }
  return nullptr;
}

// Passes an accepted check through as true. Otherwise it moves the focus to the edit at fault and
// tells the message. The move runs under inExit_, because the edit that loses the focus would
// otherwise start its own check.
bool TFormShowSampledSignal::Report(const TSignalCheck& Check) {
  if (Check.Accepted()) return true;
  inExit_ = true;
  if (QLineEdit* e = EditOf(Check.Focus)) e->setFocus();
  inExit_ = false;
  UiPrompt().Tell(Check.Message, Check.Kind);
  return false;
}

// F5, the menu or saving can come while an edit still has the focus, before its editingFinished.
// This runs that edit's check by hand. With the focus elsewhere there is nothing to check and the
// result is true.
bool TFormShowSampledSignal::CommitFocusedEdit() {
  QWidget* f = focusWidget();
  bool ok = true;
  if (f == EditDataFiles)
    ok = EditDataFilesExit();
  else if (f == EditNoHeadlines)
    ok = EditNoHeadlinesExit();
  else if (f == EditGauge1CoulumnNo || f == EditNoDataPerPage)
    ok = EditGauge1CoulumnNoExit();
  else if (f == EditSampleFreq)
    ok = EditSampleFreqExit();
  else if (f == EditOffset)
    ok = EditOffsetExit();
  else if (f == EditGauge1CalibCoef)
    ok = EditGauge1CalibCoefExit();
  if (!ok) return false;
  // Once accepted, the focus goes to the plot button, with inExit_ set so that leaving the edit
  // does not check the same text twice.
  inExit_ = true;
  ButtonPlot->setFocus();
  inExit_ = false;
  return true;
}

// Works out the enabled states afresh from the model, the check boxes and running_, so call it
// after any of these changes.
void TFormShowSampledSignal::ShowInputs() {
  const bool kvx = IsKVXDataSet(Model);
  LabelNumberOfHeadLines->setEnabled(!kvx && !running_);
  EditNoHeadlines->setEnabled(!kvx);
  ButtonShowFile->setEnabled(!kvx);
  LabelCalib1->setEnabled(CheckBoxIncludeCalib->isChecked());
  EditGauge1CalibCoef->setEnabled(CheckBoxIncludeCalib->isChecked());
  LabelOffset->setEnabled(CheckBoxCustomOffset->isChecked());
  EditOffset->setEnabled(CheckBoxCustomOffset->isChecked());
}

void TFormShowSampledSignal::UpdateChannelsHint() {
  EditGauge1CoulumnNo->setToolTip(DisplayText(ChannelsHint(Model)));
}

// The plot no longer matches the inputs, so it is hidden and its samples are dropped. The chart's
// series stay, so the next run can reuse them. During a run nothing happens.
void TFormShowSampledSignal::EditChange() {
  if (running_) return;
  GroupBoxOutput->hide();
  Data.clear();
}

// An empty name clears the file from the model, a file that cannot be found is refused, and
// otherwise the add-file form supplies the header. A header that was taken leads on to the channel
// check, whose result is returned.
bool TFormShowSampledSignal::EditDataFilesExit() {
  ReadEdits();
  const std::string text = Model.In.EditDataFiles;
  bool ok = true;
  if (text.empty()) {
    ClearDataFile(Model);
  } else if (!FileOrZipMemberExists(text)) {
    Report({"The file must exist", TPromptKind::Warning, TSignalEdit::DataFiles});
    ok = false;
  } else {
    bool found = false;
    TDataFileTestParameters header;
    TakeFilesAsNewList(this, {text}, [&](TFormAddFile* d) {
      // Just a result of exactly one file is taken; with any other count the model keeps the
      // header it had.
      if (d->FileTestParameters.size() != 1) return;
      header = d->FileTestParameters[0];
      found = true;
    });
    if (found) {
      HostAddRecentFile(text);
      AcceptDataFileHeader(Model, text, header);
      // Must come before the channel check, which begins with ReadEdits and would replace the
      // values just taken from the header with the old texts.
      WriteEdits();
      ShowInputs();
      ok = EditGauge1CoulumnNoExit();
    }
  }
  UpdateChannelsHint();
  if (Model.FileTestParameters.FormatDataFile == "BinaerGWK16Bit")
    ShowKVXDTXInfoIfNeeded({Model.FileTestParameters.FormatDataFile}, this);
  return ok;
}

bool TFormShowSampledSignal::EditNoHeadlinesExit() {
  // The leading :: reaches the free rule function of the same name; without it the lookup would
  // stop at this member.
  return Report(::EditNoHeadlinesExit(Text(EditNoHeadlines)));
}

// The pattern of the exit handlers: read the edits, let the rule check the model and perhaps
// rewrite the text, show that text, then report. The text is shown first so that it is in place
// when the message appears.
bool TFormShowSampledSignal::EditSampleFreqExit() {
  ReadEdits();
  const TSignalCheck c = ::EditSampleFreqExit(Model);
  SetText(EditSampleFreq, Model.In.EditSampleFreq);
  return Report(c);
}

// Writes all the edits back and not just its own, because the channel rule can also bring in the
// file's calibration functions.
bool TFormShowSampledSignal::EditGauge1CoulumnNoExit() {
  ReadEdits();
  const TSignalCheck c = ::EditGauge1CoulumnNoExit(Model, UiPrompt());
  WriteEdits();
  return Report(c);
}

bool TFormShowSampledSignal::EditOffsetExit() {
  ReadEdits();
  const TSignalCheck c = ::EditOffsetExit(Model);
  SetText(EditOffset, Model.In.EditOffset);
  return Report(c);
}

bool TFormShowSampledSignal::EditGauge1CalibCoefExit() {
  ReadEdits();
  const TSignalCheck c = ::EditGauge1CalibCoefExit(Model);
  SetText(EditGauge1CalibCoef, Model.In.EditGauge1CalibCoef);
  return Report(c);
}

// ShowInputs comes before the check because a disabled edit cannot take the focus that Report may
// want to give it. Switching the box off leaves nothing to check.
void TFormShowSampledSignal::CheckBoxIncludeCalibClick() {
  EditChange();
  ShowInputs();
  if (CheckBoxIncludeCalib->isChecked()) EditGauge1CalibCoefExit();
}

// The same order as for the calibration box: drop the plot, enable the edit, then check it.
void TFormShowSampledSignal::CheckBoxCustomOffsetClick() {
  EditChange();
  ShowInputs();
  if (CheckBoxCustomOffset->isChecked()) EditOffsetExit();
}

// A cancelled choice changes nothing. The folder is remembered before the zip test, so it is kept
// even when the archive holds no usable file.
void TFormShowSampledSignal::BDataFilePathNameClick() {
  const QString filter =
      QtFileDialogFilter(DataFileOpenDialogFilter(Settings.UsedFileMask, Settings.AllFileMask));
  const QStringList chosen =
      HostChooseFiles(this, "Open", QString::fromStdString(Settings.DefaultDataFilesDir), filter);
  if (chosen.isEmpty()) return;
  std::string name = chosen.front().toStdString();
  Settings.DefaultDataFilesDir = FolderWithSeparator(name);
  HostSetDefaultDataFilesDir(Settings.DefaultDataFilesDir);
  if (IsZipArchive(name)) {
    TDynamicVectorString members;
    ListDataFilesInZip(name, Settings.UsedFileMask, members, Settings);
    if (members.empty()) {
      UiPrompt().Tell(
          "No file with extension registered as datafile in Marelog found in zip archive. Add "
          "file extension in Options->File Formats before it can be used inside zip",
          TPromptKind::Information);
      return;
    }
    // Takes the first listed member and joins its bare name to the archive's with a backslash:
    // member "run/a.dat" of "t.zip" gives "t.zip\a.dat".
    std::string member = members.front();
    const std::size_t slash = member.find_last_of("/\\");
    if (slash != std::string::npos) member = member.substr(slash + 1);
    name += "\\" + member;
  }
  EditDataFiles->setText(QString::fromStdString(name));
  // setText does not send textEdited, so the old plot is dropped here before the new file is read.
  EditChange();
  EditDataFilesExit();
}

void TFormShowSampledSignal::ButtonShowFileClick() {
  // Handed to the desktop's viewer as a file name, never through a command line.
  ShowDataFileOnDesktop(Text(EditDataFiles));
}

void TFormShowSampledSignal::RecentFileClick(const std::string& FileName) {
  EditDataFiles->setText(QString::fromStdString(FileName));
  EditChange();
  EditDataFilesExit();
}

// The window plots one file, so the first of the queued files is taken and the others are ignored.
void TFormShowSampledSignal::TakeQueuedDataFiles(const std::vector<std::string>& Files) {
  if (Files.empty()) return;
  RecentFileClick(Files.front());
}

// Fills the inputs from another window's values, checking as it goes. The file comes first because
// reading its header overwrites other edits; the handed-over values are then set on top.
void TFormShowSampledSignal::TakeHandOver(const TSignalHandOver& H) {
  // With the focus on the button, no edit can lose it and start a check halfway through.
  ButtonPlot->setFocus();
  EditDataFiles->setText(QString::fromStdString(H.DataFile));
  EditDataFilesExit();
  EditNoHeadlines->setText(QString::fromStdString(H.NoHeadlines));
  EditNoHeadlinesExit();
  // The two kinds of hand-over run the checks in a different order. Here the frequency precedes
  // the channels, and empty channels or functions keep what the file gave.
  if (H.ListExits) {
    EditSampleFreq->setText(QString::fromStdString(H.SampleFreq));
    EditSampleFreqExit();
    // The handed-over functions are set after the channel handler, which takes the file's.
    if (!H.Channels.empty()) EditGauge1CoulumnNo->setText(QString::fromStdString(H.Channels));
    EditGauge1CoulumnNoExit();
    if (!H.Calib.empty()) EditGauge1CalibCoef->setText(QString::fromStdString(H.Calib));
    EditGauge1CalibCoefExit();
    EditOffsetExit();
  } else {
    // The channels are taken even when empty. Function and offset are set last, after the channel
    // check, which could replace them, and get no check of their own here.
    EditGauge1CoulumnNo->setText(QString::fromStdString(H.Channels));
    EditGauge1CoulumnNoExit();
    EditSampleFreq->setText(QString::fromStdString(H.SampleFreq));
    EditSampleFreqExit();
    if (!H.Calib.empty()) EditGauge1CalibCoef->setText(QString::fromStdString(H.Calib));
    if (!H.Offset.empty()) EditOffset->setText(QString::fromStdString(H.Offset));
  }
  // Brings texts that were set without a check, such as the function and offset of the second
  // branch, into the model.
  ReadEdits();
  ButtonPlot->setFocus();
}

// Prepares the hand-over in two forms: the plain texts for targets 0 and 1, and a parsed file
// record for 2 to 5. A target that takes it returns at once; what falls out of the switch ends at
// the message.
void TFormShowSampledSignal::OpenIn(int Target) {
  ReadEdits();
  TSignalHandOver h;
  h.DataFile = Model.In.EditDataFiles;
  h.NoHeadlines = Model.In.EditNoHeadlines;
  h.Channels = Model.In.EditGauge1CoulumnNo;
  h.SampleFreq = Model.In.EditSampleFreq;
  h.Calib = Model.In.EditGauge1CalibCoef;
  h.Offset = Model.In.EditOffset;
  TTimeSeriesHandOverFile file;
  file.FileName = Model.FileName;
  file.TestParameters = Model.FileTestParameters;
  file.TestParameters.ChannelSpecParOverride.clear();
  // Index 0 stands for the window's one file. These outer vectors may be empty, hence the tests.
  if (!Model.Gauge1ChannelNo.empty()) file.ChannelNo = Model.Gauge1ChannelNo[0];
  if (!Model.Gauge1CalibFunction.empty()) file.CalibFunction = Model.Gauge1CalibFunction[0];
  if (!Model.Offset.empty()) file.Offset = Model.Offset[0];
  // Brings the lists to one entry per channel: with three channels and one function, the second
  // and third get "X" and so keep their values unscaled.
  file.CalibFunction.resize(file.ChannelNo.size(), "X");
  file.Offset.resize(file.ChannelNo.size(), 0.0);
  file.WaterDepth.assign(file.ChannelNo.size(), 0.0);
  file.SeaBedSlope.assign(file.ChannelNo.size(), 0.0);
  file.ElevationPressure.assign(file.ChannelNo.size(), 0.0);
  file.SampleFreq = Model.SampleFreq;
  file.HeadLineNo = Model.HeadlineNo;
  std::vector<TTimeSeriesHandOverFile> files;
  // Without a file name the list stays empty instead of carrying a record that names no file.
  if (!file.FileName.empty()) files.push_back(file);
  switch (Target) {
    case 0:
      if (OpenInWaveGaugeCalibrationHook()) return OpenInWaveGaugeCalibrationHook()(h);
      break;
    case 1:
      if (OpenInFilteringHook()) return OpenInFilteringHook()(h);
      break;
    case 2:
    case 3:
    case 4:
    case 5:
      // Menu entries 2 to 5 become enum values 0 to 3, so the order of TFileListTarget has to
      // match kOpenInTargets.
      if (HandFilesTo(static_cast<TFileListTarget>(Target - 2), std::move(files))) return;
      break;
    default:
      break;
  }
  UiPrompt().Tell(kTargetNotAvailable, TPromptKind::Information);
}

// ---------------------------------------------------------------------------------------------
// Plotting

void TFormShowSampledSignal::LockInputs(bool Locked) {
  // The edits become read-only and not disabled, so their texts can still be read and selected
  // during a run.
  for (QLineEdit* e : {EditDataFiles, EditNoHeadlines, EditGauge1CoulumnNo, EditSampleFreq,
                       EditOffset, EditGauge1CalibCoef, EditNoDataPerPage})
    e->setReadOnly(Locked);
  BDataFilePathName->setEnabled(!Locked);
  CheckBoxIncludeCalib->setEnabled(!Locked);
  CheckBoxCustomOffset->setEnabled(!Locked);
  ButtonPlot->setEnabled(!Locked);
  Plot1->setEnabled(!Locked);
  ButtonCancel->setEnabled(Locked);
  ProgressBarTotal->setVisible(Locked);
  LabelStatusBar3->setVisible(Locked);
}

// i is the place in the list of selected channels, not the channel number, which is looked up for
// the name. With channels 2 and 5 selected, i = 1 gives "Channel 5".
TChartSeries* TFormShowSampledSignal::NewSeries(int i) {
  TChartSeries* s = Chart1->AddSeries(
      TSeriesKind::Line,
      "Channel " + IntToStr(Model.Gauge1ChannelNo[0][static_cast<std::size_t>(i)]));
  // The fallback colours repeat after eight series, so series 8 has the colour of series 0.
  const std::uint32_t c = SeriesColor ? SeriesColor(i) : kFallbackColors[i % 8];
  s->SetColor(QColor::fromRgba(c));
  if (QCPGraph* g = s->Graph()) {
    QPen pen(QColor::fromRgba(c));
    pen.setWidthF(1.0);
    g->setPen(pen);
    // Lets QCustomPlot draw fewer points where many samples fall on one pixel column, which keeps
    // long signals quick to draw.
    g->setAdaptiveSampling(true);
  }
  return s;
}

// The four lists are emptied together because they share one index; a leftover entry would point
// to a deleted widget.
void TFormShowSampledSignal::FreeRows() {
  for (QCheckBox* b : CheckBoxActiveArray) delete b;
  for (QFrame* f : ColorForCheckBoxActiveArray) delete f;
  for (QLineEdit* e : EditMeanArray) delete e;
  for (QLineEdit* e : EditRMSArray) delete e;
  CheckBoxActiveArray.clear();
  ColorForCheckBoxActiveArray.clear();
  EditMeanArray.clear();
  EditRMSArray.clear();
}

// Series i must exist already, since the row copies its colour and active state. Rows must be made
// in rising order from zero, because they are appended and then found by index.
void TFormShowSampledSignal::MakeRow(int i) {
  TChartSeries* s = Chart1->Series(i);
  const QColor color = s ? s->Color() : QColor(Qt::black);
  const int n = Chart1->SeriesCount();
  auto* square = new QFrame(RowsPanel);
  square->setObjectName(QString("ColorForCheckBoxActive%1").arg(i));
  // Rows are 24 design pixels apart: at 96 dpi the square of row 2 starts at 51.
  square->setGeometry(S(5), S(24 * i + 3), S(19), S(19));
  square->setStyleSheet(QString("background-color: %1;").arg(color.name()));
  square->setProperty("Tag", i);
  auto* box = new QCheckBox(
      QString(" Channel %1").arg(Model.Gauge1ChannelNo[0][static_cast<std::size_t>(i)]), RowsPanel);
  box->setObjectName(QString("CheckBoxActive%1").arg(i));
  box->move(S(8), S(24 * i + 4));
  box->setChecked(s ? s->Active() : true);
  QPalette pal = box->palette();
  pal.setColor(QPalette::WindowText, color);
  box->setPalette(pal);
  box->setProperty("Tag", i);
  box->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(box, &QCheckBox::clicked, this, [this, i] { CheckBoxActiveClick(i); });
  connect(box, &QWidget::customContextMenuRequested, this, [this, box, i](const QPoint& at) {
    PopupMenuChannels->setProperty("Row", i);
    PopupMenuChannels->popup(box->mapToGlobal(at));
  });
  const int valueWidth = ValueFieldWidth(this, S(74));
  const auto edit = [&](const char* name, int x) {
    auto* e = new QLineEdit(RowsPanel);
    e->setObjectName(QString("%1%2").arg(name).arg(i));
    e->setReadOnly(true);
    e->setGeometry(x, S(24 * i + 1), valueWidth, S(22));
    e->setProperty("Tag", i);
    return e;
  };
  QLineEdit* mean = edit("EditMean", S(96));
  QLineEdit* rms = edit("EditRMS", S(96) + valueWidth + S(6));
  square->show();
  box->show();
  // The check box overlaps the coloured square, so it is raised to stay visible and clickable.
  box->raise();
  mean->show();
  rms->show();
  CheckBoxActiveArray.push_back(box);
  ColorForCheckBoxActiveArray.push_back(square);
  EditMeanArray.push_back(mean);
  EditRMSArray.push_back(rms);
  // The height follows the chart's present series count: with three series it is S(80). While new
  // series are being added the panel grows row by row.
  RowsPanel->resize(S(96) + 2 * valueWidth + S(6 + 6), S(24 * n + 8));
}

// Checks the inputs, prepares the series and rows, then hands the reading to a worker and returns.
// PollWorker finishes the job. The inputs are locked only after the checks have passed, so a
// refusal leaves the window usable.
void TFormShowSampledSignal::ButtonPlotClick() {
  // One run at a time: F5 or the menu while a run goes on does nothing.
  if (running_) return;
  StopCalc = false;
  if (!CommitFocusedEdit()) return;
  ReadEdits();
  std::int32_t perPage = kAllDataPerPage;
  // Checks the whole set of inputs and returns the page size; perPage starts as the value for all
  // the data.
  if (!Report(PreparePlot(Model, perPage))) return;
  NoDataPerPage = perPage;
  // Fixes the time base of this plot now, so a frequency edited later does not shift its time
  // axis.
  TakePlotTimeBase();
  const int nch = static_cast<int>(SelectedChannelCount(Model));
  bool countChanged = false;
  // With the same number of channels the series are kept, and with them the colours and pens the
  // user chose. Another number rebuilds them all.
  if (Chart1->SeriesCount() != nch) {
    while (Chart1->SeriesCount() > 0) Chart1->RemoveSeries(0);
    countChanged = true;
  }
  const QString title = Chart1->LeftAxis()->label();
  // A title the user typed survives as long as the channel count does. An empty one, the default
  // "volt" or a new count gives "volt", or no title when the calibration is included.
  if (title.isEmpty() || title == "volt" || countChanged)
    TMarelogChart::SetAxisTitle(Chart1->LeftAxis(), Model.In.CheckBoxIncludeCalib ? "" : "volt");
  GroupBoxOutput->hide();
  FreeRows();
  for (int i = 0; i < nch; ++i) {
    if (i < Chart1->SeriesCount()) {
      Chart1->Series(i)->Clear();
    } else {
      NewSeries(i);
    }
    MakeRow(i);
  }
  Data.clear();
  running_ = true;
  LockInputs(true);
  UpdateStatusBar(0, 0, "Reading Data");

  // Loading: the worker reads, the timer polls.
  const std::string& format = Model.FileTestParameters.FormatDataFile;
  std::int32_t headLines = 0;
  TryEntryToInt(Text(EditNoHeadlines), headLines);
  worker_ = MakeWorker<TCalcSingleFileLoadSignal>(Settings);
  worker_->PassParametersToThread(
      Text(EditDataFiles), format, format == "BinaerGWK16BitMarelog" ? 0 : Settings.KVXFormat,
      headLines, Model.FileTestParameters.Channel, Model.Gauge1ChannelNo[0],
      Model.Gauge1CalibFunction[0], Model.In.CheckBoxCustomOffset, Model.Offset[0]);
  // The worker starts before the timer, so the first poll finds it at work.
  worker_->Start();
  RunTimer.start();
}

// Polls at once instead of waiting for the timer, so the run ends on the click.
void TFormShowSampledSignal::ButtonCancelClick() {
  if (!running_) return;
  StopCalc = true;
  PollWorker();
}

// Ends a run in one of three ways: cancelled, failed or finished. While the worker has no results
// it only moves the progress display.
void TFormShowSampledSignal::PollWorker() {
  if (!running_ || !worker_) return;
  if (StopCalc) {
    worker_.reset();  // given up and joined: the reader stops at its next step
    EndRun(false);
    return;
  }
  TDynamicMatrix rows;
  bool success = false;
  std::string error;
  if (!worker_->PickResults(rows, success, error)) {
    UpdateStatusBar(worker_->ProgressThisFileRead.load(), 0, worker_->Job());
    return;
  }
  // The results have been picked up, so the worker goes before anything else is done with them.
  worker_.reset();
  if (!success) {
    StopCalc = true;
    // The run ends before the message, since a modal prompt goes on handling events and the timer
    // would otherwise keep polling behind it.
    EndRun(false);
    UiPrompt().Tell(std::string("The following errors occurred during calculation:\r\r") + error +
                        "\r" +
                        "If you think this is an error in Marelog please send an error report to " +
                        kSupportEMail,
                    TPromptKind::Information);
    return;
  }
  // The samples are kept as float, 4 bytes instead of 8 each. The double rows are emptied before
  // plotting, so both copies do not stay in memory.
  Data.assign(rows.size(), {});
  for (std::size_t i = 0; i < rows.size(); ++i) {
    Data[i].resize(rows[i].size());
    std::transform(rows[i].begin(), rows[i].end(), Data[i].begin(),
                   [](double v) { return static_cast<float>(v); });
  }
  rows.clear();
  PlotPageNo = 0;
  // Plots while running_ is still set, so PlotPage leaves the status text alone and EndRun can
  // then write "Finished".
  PlotPage(0, NoDataPerPage);
  EndRun(true);
  // A reading that succeeded with a remark (samples missing against the header) is told.
  if (!error.empty()) UiPrompt().Tell(error, TPromptKind::Warning);
}

// Brings the window back from a run. On failure or cancel the series, rows and samples all go, so
// nothing half read stays on show.
void TFormShowSampledSignal::EndRun(bool Success) {
  RunTimer.stop();
  // Reset before ShowInputs, which reads it. ShowInputs in turn has to follow LockInputs to set
  // the states that depend on the file and the boxes.
  running_ = false;
  LockInputs(false);
  if (!Success) {
    while (Chart1->SeriesCount() > 0) Chart1->RemoveSeries(0);
    FreeRows();
    Data.clear();
    LabelStatusBar1->setText(idleText_);
    GroupBoxOutput->hide();
  } else {
    UpdateStatusBar(1, 1, "Finished");
    GroupBoxOutput->show();
  }
  ProgressBarTotal->hide();
  LabelStatusBar3->hide();
  ShowInputs();
}

void TFormShowSampledSignal::UpdateStatusBar(double ProgressRead, double ProgressPlot,
                                             const std::string& Job) {
  LabelStatusBar1->setText(QString::fromStdString(Job));
  // Reading and plotting are passed as separate fractions from 0 to 1 and become a single
  // percentage.
  ProgressBarTotal->setValue(TotalProgressPercent(ProgressRead, ProgressPlot));
}

// Fills the series with the samples of one page, counted from zero, then rescales, draws and
// updates the statistics once.
void TFormShowSampledSignal::PlotPage(std::int32_t Page, std::int32_t PerPage) {
  // The smaller count, so that neither a missing series nor a missing row of samples is touched.
  const int n = std::min<int>(Chart1->SeriesCount(), static_cast<int>(Data.size()));
  updatingRows_ = true;
  for (int i = 0; i < n; ++i) {
    UpdateStatusBar(1, n > 0 ? static_cast<double>(i) / n : 0.0, "Plotting Data");
    const TDynamicVectorSingle& row = Data[static_cast<std::size_t>(i)];
    const TPageSpan span = PageSpan(Page, PerPage, static_cast<std::int64_t>(row.size()));
    const double rate = PlotRate(static_cast<std::size_t>(i));
    const std::size_t count = static_cast<std::size_t>(span.Count());
    TDynamicVector x(count), y(count);
    for (std::size_t j = 0; j < count; ++j) {
      const std::int64_t k = span.First + static_cast<std::int64_t>(j);
      // k counts from the start of the signal and not of the page, so at 50 Hz sample 1000 is
      // drawn at 20 s whichever page it is on.
      x[j] = static_cast<double>(k) / rate;
      y[j] = row[static_cast<std::size_t>(k)];
    }
    Chart1->Series(i)->SetData(std::move(x), std::move(y));
  }
  Chart1->RescaleToSeries();
  updatingRows_ = false;
  Chart1->replot();
  UpdateMeanAndRMS();
  // Paging outside a run leaves the idle text, not the plotting job's.
  if (!running_) LabelStatusBar1->setText(idleText_);
}

// Copies the frequency and the skip of each selected channel, so paging and statistics keep using
// the values of the plotted data after the model changes.
void TFormShowSampledSignal::TakePlotTimeBase() {
  PlotSampleFreq = Model.SampleFreq;
  PlotSkips.clear();
  for (std::size_t i = 0; i < SelectedChannelCount(Model); ++i)
    PlotSkips.push_back(ChannelSkip(Model, i));
}

// A channel without a stored skip counts as skip 0.
double TFormShowSampledSignal::PlotRate(std::size_t i) const {
  return ChannelRate(PlotSampleFreq, i < PlotSkips.size() ? PlotSkips[i] : 0);
}

// Works from the samples in Data and the bottom axis range, not from the points in the chart, so
// zooming changes the figures without plotting again.
void TFormShowSampledSignal::UpdateMeanAndRMS() {
  if (Chart1->SeriesCount() == 0) return;
  const QCPRange r = Chart1->BottomAxis()->range();
  // The three lengths can differ: EditChange empties Data while series and rows remain, and n is
  // then 0 and the fields keep their texts.
  const std::size_t n = std::min(
      {static_cast<std::size_t>(Chart1->SeriesCount()), Data.size(), EditMeanArray.size()});
  for (std::size_t i = 0; i < n; ++i) {
    const double rate = PlotRate(i);
    const TStretchStats s = StretchStats(Data[i].data(), static_cast<std::int64_t>(Data[i].size()),
                                         r.lower, r.upper, rate);
    // The start of a text is shown (setText leaves the cursor at its end): the sign first.
    EditMeanArray[i]->setText(QString::fromStdString(StretchValueText(s, false)));
    EditMeanArray[i]->setCursorPosition(0);
    EditRMSArray[i]->setText(QString::fromStdString(StretchValueText(s, true)));
    EditRMSArray[i]->setCursorPosition(0);
  }
}

// Sets no updatingRows_, so the change of range itself brings the mean and RMS up to date.
void TFormShowSampledSignal::ZoomTo(double TMin, double TMax) {
  Chart1->BottomAxis()->setRange(TMin, TMax);
  Chart1->replot();
}

// Goes back to the whole current page, since the series hold just that page. The flag keeps the
// rescaling from working out the statistics as well as the call below.
void TFormShowSampledSignal::UndoZoom() {
  updatingRows_ = true;
  Chart1->RescaleToSeries();
  updatingRows_ = false;
  Chart1->replot();
  UpdateMeanAndRMS();
  // Paging outside a run leaves the idle text, not the plotting job's.
  if (!running_) LabelStatusBar1->setText(idleText_);
}

void TFormShowSampledSignal::BitBtnNextPageClick() {
  // The first channel decides how many pages there are; without data the length is 0.
  const std::int64_t n0 = Data.empty() ? 0 : static_cast<std::int64_t>(Data[0].size());
  if (!NextPageExists(PlotPageNo, NoDataPerPage, n0)) return;
  ++PlotPageNo;
  PlotPage(PlotPageNo, NoDataPerPage);
}

// Pages count from zero. The test comes before the decrement, so the number cannot drop below the
// first page.
void TFormShowSampledSignal::BitBtnPreviousPageClick() {
  if (!PreviousPageExists(PlotPageNo)) return;
  --PlotPageNo;
  PlotPage(PlotPageNo, NoDataPerPage);
}

// The check box leads and the series follows, so the box must already have its new state. An index
// without both a series and a box is ignored.
void TFormShowSampledSignal::CheckBoxActiveClick(int Index) {
  if (Index < 0 || Index >= Chart1->SeriesCount() ||
      static_cast<std::size_t>(Index) >= CheckBoxActiveArray.size())
    return;
  Chart1->Series(Index)->SetActive(
      CheckBoxActiveArray[static_cast<std::size_t>(Index)]->isChecked());
  Chart1->replot();
}

// The clicked row belongs to both ranges: with five rows and Index 2, "following" covers 2 to 4
// and "above" covers 0 to 2. Mode 0 activates, 1 deactivates, and any other value inverts.
void TFormShowSampledSignal::ChannelsMenuClick(int Index, bool Following, int Mode) {
  const int n = static_cast<int>(CheckBoxActiveArray.size());
  if (Index < 0 || Index >= n) return;
  const int from = Following ? Index : 0;
  const int to = Following ? n - 1 : Index;
  for (int i = from; i <= to; ++i) {
    QCheckBox* b = CheckBoxActiveArray[static_cast<std::size_t>(i)];
    const bool want = Mode == 0 ? true : Mode == 1 ? false : !b->isChecked();
    if (b->isChecked() == want) continue;
    b->setChecked(want);
    // setChecked does not send clicked, so the series is switched here by hand. Boxes that already
    // have the wanted state were skipped, which spares a redraw.
    CheckBoxActiveClick(i);
  }
}

void TFormShowSampledSignal::PopUpCopytoClipboardClick() {
  QApplication::clipboard()->setPixmap(Chart1->toPixmap());
}

// An empty name means the choice was cancelled. A name typed without an extension gets the one of
// the chosen filter, and the folder is remembered even if saving then fails.
void TFormShowSampledSignal::PopUpSaveAsClick() {
  const TSaveFileRequest request{"Save As", DefaultGraphDir,
                                 "Bitmap *.bmp|*.bmp|PNG *.png|*.png|PDF *.pdf|*.pdf|"
                                 "SVG vector picture *.svg|*.svg",
                                 ""};
  const TSaveFileChoice choice = ChooseSaveFileWithFilterIndex(this, request);
  if (choice.FileName.empty()) return;
  const std::string name =
      NameWithDefaultExtension(choice.FileName, ChosenSaveExtension(request, choice));
  DefaultGraphDir = FolderWithSeparator(name);
  try {
    SaveChartToFile(Chart1, name);
  } catch (const std::exception& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
  }
}

void TFormShowSampledSignal::PopUpPrintClick() {
  PrintChartOnChosenPrinter(Chart1, this, ChoosePrinter);
}

void TFormShowSampledSignal::PopUpPropertiesClick() {
  auto* d = new TFormChartProperties(Chart1, this);
  d->setWindowTitle("Editing Chart...");
  // Has to return only once the dialog is closed, as the dialog is deleted right after.
  ExecDialog(d);
  delete d;
  // The dialog can switch series on and off, so the boxes are set again from the chart, the
  // opposite direction to CheckBoxActiveClick.
  for (std::size_t i = 0;
       i < CheckBoxActiveArray.size() && static_cast<int>(i) < Chart1->SeriesCount(); ++i)
    CheckBoxActiveArray[i]->setChecked(Chart1->Series(static_cast<int>(i))->Active());
  UpdateMeanAndRMS();
}

// ---------------------------------------------------------------------------------------------
// Projects

bool TFormShowSampledSignal::PlotShown() const {
  // isHidden asks about the group itself, so a plot also counts as shown while the window as a
  // whole is not on screen.
  return !GroupBoxOutput->isHidden() && Chart1->SeriesCount() > 0;
}

TSignalChartSettings TFormShowSampledSignal::ChartSettings() const {
  TSignalChartSettings c;
  c.Title = Chart1->ChartTitle();
  const auto axis = [](const QCPAxis* a) {
    TSignalAxisSettings s;
    s.Title = a->label().toStdString();
    // The range in view is stored as a fixed one, so a reopened project shows the same zoom.
    s.Automatic = false;
    s.Minimum = a->range().lower;
    s.Maximum = a->range().upper;
    s.Logarithmic = TMarelogChart::AxisLogarithmic(a);
    return s;
  };
  c.Bottom = axis(Chart1->BottomAxis());
  c.Left = axis(Chart1->LeftAxis());
  for (int i = 0; i < Chart1->SeriesCount(); ++i) {
    const TChartSeries* s = Chart1->Series(i);
    TSignalSeriesSettings ser;
    ser.Color = s->Color().rgba();
    // A series without a graph has no pen to ask, so 1.0 is stored.
    ser.Width = s->Graph() ? s->Graph()->pen().widthF() : 1.0;
    ser.Visible = s->Active();
    c.Series.push_back(ser);
  }
  return c;
}

// Sets titles, scales, colours and line styles, but no axis ranges: PlotPage rescales afterwards,
// so OpenProject sets those itself once the page is drawn.
void TFormShowSampledSignal::ApplyChartSettings(const TSignalChartSettings& c) {
  Chart1->SetChartTitle(c.Title);
  const auto axis = [](QCPAxis* a, const TSignalAxisSettings& s) {
    TMarelogChart::SetAxisTitle(a, s.Title);
    TMarelogChart::SetAxisLogarithmic(a, s.Logarithmic);
  };
  axis(Chart1->BottomAxis(), c.Bottom);
  axis(Chart1->LeftAxis(), c.Left);
  // Pairs settings and series by index and ignores what is left over on either side.
  for (std::size_t i = 0; i < c.Series.size() && static_cast<int>(i) < Chart1->SeriesCount(); ++i) {
    TChartSeries* s = Chart1->Series(static_cast<int>(i));
    const QColor color = QColor::fromRgba(c.Series[i].Color);
    s->SetColor(color);
    if (QCPGraph* g = s->Graph()) {
      QPen pen(color);
      pen.setWidthF(c.Series[i].Width);
      g->setPen(pen);
      g->setLineStyle(c.Series[i].Kind == TSignalSeriesKind::Points ? QCPGraph::lsNone
                                                                    : QCPGraph::lsLine);
      if (c.Series[i].Kind == TSignalSeriesKind::Points)
        g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDot));
    }
  }
}

TShowSignalProject TFormShowSampledSignal::ToProject() const {
  TShowSignalProject P;
  P.Model = Model;
  // A plot is stored only if it is on show and has a row of samples for each series. Otherwise the
  // project carries the inputs alone.
  P.OutputVisible = PlotShown() && Data.size() == static_cast<std::size_t>(Chart1->SeriesCount());
  if (!P.OutputVisible) return P;
  // The stored plot reopens on its own time base.
  P.Model.SampleFreq = PlotSampleFreq;
  P.Chart = ChartSettings();
  for (int i = 0; i < Chart1->SeriesCount(); ++i)
    P.SeriesVisible.push_back(Chart1->Series(i)->Active());
  P.Data = Data;
  P.PlotPageNo = PlotPageNo;
  P.NoDataPerPage = NoDataPerPage;
  return P;
}

// Refused during a run and when the edit being typed in fails its check, so that text is not
// stored unchecked.
bool TFormShowSampledSignal::SaveProject(const std::string& FileName, std::int32_t Format) {
  if (running_) return false;
  if (!CommitFocusedEdit()) return false;
  ReadEdits();
  return SaveShowSignalProject(FileName, Format, ToProject(), ProjectState, UiPrompt());
}

// Both failure returns come before Model is assigned, so a project that cannot be read leaves the
// inputs and the plot as they were.
TOpenProjectResult TFormShowSampledSignal::OpenProject(const std::string& FileName,
                                                       std::int32_t Format) {
  TShowSignalProject P;
  TOpenProjectResult result = TOpenProjectResult::Failed;
  try {
    result = OpenShowSignalProject(FileName, Format, P, ProjectState, UiPrompt());
  } catch (const std::exception& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
    ProjectState.CloseWithoutSave = true;
    return TOpenProjectResult::Failed;
  }
  if (result == TOpenProjectResult::Failed) return result;
  // The inputs as stored; the data file is not read.
  TShowSignalModel stored = P.Model;
  std::string dataFile = stored.In.EditDataFiles;
  // From project version 2.67 on, the data file's path is adapted with the help of the stored
  // project name, provided a rebase function is set.
  if (ProjectState.ProjectVersion >= 2.67 && RebaseFileName)
    dataFile = RebaseFileName(P.StoredProjectFileName, dataFile);
  stored.In.EditDataFiles = dataFile;
  stored.FileName = dataFile;
  Model = stored;
  // Keeps focus events from starting a check while the edits are half old and half new.
  inExit_ = true;
  WriteEdits();
  inExit_ = false;
  ShowInputs();
  // These checks can change the lists of functions and offsets in the model, which is why the
  // stored lists are put back below.
  if (CheckBoxIncludeCalib->isChecked()) EditGauge1CalibCoefExit();
  if (CheckBoxCustomOffset->isChecked()) EditOffsetExit();
  // The rows come from the project, not from the edits.
  Model.Gauge1ChannelNo = stored.Gauge1ChannelNo;
  Model.Gauge1CalibFunction = stored.Gauge1CalibFunction;
  Model.Offset = stored.Offset;
  UpdateChannelsHint();

  while (Chart1->SeriesCount() > 0) Chart1->RemoveSeries(0);
  FreeRows();
  Data.clear();
  GroupBoxOutput->hide();
  if (P.OutputVisible) {
    const int n = static_cast<int>(P.Data.size());
    // The series all come first: the chart settings are matched to them by index, and MakeRow then
    // copies their final colours.
    for (int i = 0; i < n; ++i) NewSeries(i);
    if (P.ChartRead) ApplyChartSettings(P.Chart);
    for (int i = 0; i < n; ++i) {
      // Set before MakeRow, which takes the state of its check box from the series.
      Chart1->Series(i)->SetActive(P.SeriesVisible[static_cast<std::size_t>(i)]);
      MakeRow(i);
    }
    Data = std::move(P.Data);
    // Needs the restored model and must precede PlotPage, which turns sample numbers into times
    // with it.
    TakePlotTimeBase();
    PlotPageNo = P.PlotPageNo;
    NoDataPerPage = P.NoDataPerPage;
    PlotPage(PlotPageNo, NoDataPerPage);
    // The stored ranges go on after PlotPage, whose rescaling would wipe them out. An empty or
    // reversed range is skipped and leaves the rescaled axis.
    if (P.ChartRead) {
      updatingRows_ = true;
      if (!P.Chart.Bottom.Automatic && P.Chart.Bottom.Maximum > P.Chart.Bottom.Minimum)
        Chart1->BottomAxis()->setRange(P.Chart.Bottom.Minimum, P.Chart.Bottom.Maximum);
      if (!P.Chart.Left.Automatic && P.Chart.Left.Maximum > P.Chart.Left.Minimum)
        Chart1->LeftAxis()->setRange(P.Chart.Left.Minimum, P.Chart.Left.Maximum);
      updatingRows_ = false;
      Chart1->replot();
      UpdateMeanAndRMS();
    }
    GroupBoxOutput->show();
  }
  // Told last, when the inputs are already back and the user can plot again from them.
  if (P.PlotLost) UiPrompt().Tell(kPlotMustBeMadeAgain, TPromptKind::Information);
  return result;
}
