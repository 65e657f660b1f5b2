/*
 * Runs a dialog that measures channel voltages at typed positions and turns them into calibration
 * functions and offsets. A click on a position's button starts a TPositionMeasurement, the display
 * timer draws it and detects its end, and EndMeasurement stores the means and variances under that
 * position. Changes to the point count, the order, a position text or a stored measurement lead to
 * CalcCalibsAndUpdateListView, which refits and refills the list, the plot and the report's fit.
 * Measurements are stored by channel index, ratings by place in Measured, and list rows are traced
 * back through their channel number text. The channel list of the caller is written on OK only.
 */
#include "calibration/forms/form_calibrate_wave_gauges.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidgetItem>
#include <QVBoxLayout>
#include <algorithm>

#include "analysis/shared/forms/position_measuring_panel.h"
#include "calibration/calibration_report_values.h"
#include "calibration/forms/form_calibration_dialogs.h"
#include "calibration/reports/calibration_report.h"
#include "datafiles/forms/data_file_host.h"
#include "presentation/edit_rules.h"
#include "presentation/main_window_values.h"
#include "types/number_text.h"
#include "ui/charts/chart.h"
#include "ui/forms/dialog_keys.h"
#include "ui/forms/edit_controls.h"
#include "ui/forms/sort_list_view.h"
#include "ui/forms/ui_prompt.h"
#include "ui/report/report_preview.h"

namespace {

// The order matters to code that reads cells by number: RowChannel parses column 0, the plot uses
// column 2, and ButtonOKClick hands over columns 0, 2 and 3. The alignment and colour loops also
// count on five columns.
constexpr const char* kColumns[] = {"Ch. No.", "Ch. Name", "Calib. Fct. [m]", "Offset (Pos. 1) [V]",
                                    "Ra^2"};

std::string Text(const QLineEdit* e) { return e->text().toStdString(); }

// Red sits in the lowest byte, then green, then blue: 0x00FF8000 gives red 0, green 128, blue 255.
// Higher bits are ignored.
QColor ChannelColor(TColor c) {
  const auto u = static_cast<std::uint32_t>(c);
  return QColor(static_cast<int>(u & 0xFF), static_cast<int>((u >> 8) & 0xFF),
                static_cast<int>((u >> 16) & 0xFF));
}

// A level that is neither kNoWarning nor kWarning comes out red, so an unexpected rating is
// displayed as critical.
QColor RatingColor(std::int32_t level) {
  if (level == kNoWarning) return QColor(0, 255, 0);
  if (level == kWarning) return QColor(255, 255, 0);
  return QColor(250, 58, 0);
}

void Tell(const std::string& m) { UiPrompt().Tell(m, TPromptKind::Error); }

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in an edit could
  // then press one, for example start a measurement.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

// Channels is kept by reference, so the caller's list must outlive the dialog. The order in the
// body matters: WaveGauges, Measured and the controls have to exist before EditNoPointsExit, which
// builds the position rows and runs the first calculation.
TFormDataAcqCalibrateWaveGauges::TFormDataAcqCalibrateWaveGauges(
    TChannelsArray& Channels, std::shared_ptr<const TAcqCalibBoardSet> Boards,
    std::int32_t DAQManufacturer, std::function<void()> RebuildRows, QWidget* parent)
    : QDialog(parent),
      TCalibrationReportCommands(this),
      channels_(Channels),
      boards_(std::move(Boards)),
      manufacturer_(DAQManufacturer),
      rebuildRows_(std::move(RebuildRows)) {
  MoveFocusOnEnter(this);
  setObjectName("FormDataAcqCalibrateWaveGauges");
  setWindowTitle("Measure Offset and Wave Gauge Calib. Coef.");
  setWindowFlags((windowFlags() | Qt::WindowStaysOnTopHint) & ~Qt::WindowContextHelpButtonHint);
  setModal(false);
  // popup() returns at once instead of waiting for a choice, so the click handler that opens the
  // menu is finished before a command runs.
  PopupMenu = [](QMenu* m) { m->popup(QCursor::pos()); };

  WaveGauges = HasWaveGauges(channels_);
  Measured = MeasuredChannels(channels_);
  BuildControls();
  connect(TimerGraphics, &QTimer::timeout, this,
          &TFormDataAcqCalibrateWaveGauges::TimerGraphicsTimer);

  // With no wave gauge there is no curve to fit, and a single position is enough for the offsets.
  // The disabled edit also tells EditNoPointsExit to skip its 2 to 10 check, which the value 1
  // would fail.
  if (!WaveGauges) {
    EditNoPoints->setText("1");
    EditNoPoints->setEnabled(false);
  }
  // Creates the first position rows, two by default or one without wave gauges.
  // EditPositionArray[0] below does not exist before this call.
  EditNoPointsExit();
  if (!WaveGauges) EditPositionArray[0]->setText("0.0");
  EditPositionArray[0]->setEnabled(WaveGauges);
  LabelPolyOrder->setVisible(WaveGauges);
  EditPolyOrder->setVisible(WaveGauges);
  ButtonOK->setEnabled(false);
  // Stays hidden until the first measurement has started.
  GroupBoxOutput->hide();
  resize(std::max(sizeHint().width(), 1120), std::max(sizeHint().height(), 660));
}

TFormDataAcqCalibrateWaveGauges::~TFormDataAcqCalibrateWaveGauges() {
  // Must come first: destroying an edit that has the focus can make it report the end of editing,
  // and its handler would then work on a half-destroyed dialog.
  DetachEditExits(this);
  if (Measuring()) {
    // Makes EndMeasurement discard the samples and show no messages, as the window is going away.
    CloseCalib = true;
    EndMeasurement();
  }
}

// Creates everything except the position rows, whose number depends on the point count and which
// RebuildPositionRows adds to positionGrid_. The signals are connected last, when the widgets
// their handlers use exist.
void TFormDataAcqCalibrateWaveGauges::BuildControls() {
  auto* main = new QHBoxLayout(this);
  GroupBoxInput = new QGroupBox("Input", this);
  GroupBoxInput->setObjectName("GroupBoxInput");
  auto* in = new QVBoxLayout(GroupBoxInput);
  auto* top = new QGridLayout;
  LabelNoPoints = new QLabel("Number of points", GroupBoxInput);
  EditNoPoints = new QLineEdit("2", GroupBoxInput);
  EditNoPoints->setObjectName("EditNoPoints");
  LabelPolyOrder = new QLabel("Order of polynomial:", GroupBoxInput);
  EditPolyOrder = new QLineEdit("1", GroupBoxInput);
  EditPolyOrder->setObjectName("EditPolyOrder");
  top->addWidget(LabelNoPoints, 0, 0);
  top->addWidget(EditNoPoints, 0, 1);
  top->addWidget(LabelPolyOrder, 1, 0);
  top->addWidget(EditPolyOrder, 1, 1);
  top->setColumnStretch(2, 1);
  in->addLayout(top);
  LabelInstruction = new QLabel(
      "Calibration positions: Input negative values when probes are moved up and positive when "
      "moved down during calibration",
      GroupBoxInput);
  LabelInstruction->setWordWrap(true);
  in->addWidget(LabelInstruction);
  positionGrid_ = new QGridLayout;
  in->addLayout(positionGrid_);
  auto* buttons = new QHBoxLayout;
  ButtonOK = Button(GroupBoxInput, "ButtonOK", "OK");
  ButtonCancel = Button(GroupBoxInput, "ButtonCancel", "Cancel");
  buttons->addWidget(ButtonOK);
  buttons->addWidget(ButtonCancel);
  buttons->addStretch(1);
  in->addLayout(buttons);
  LabelHintMixing = new QLabel(
      "- Make sure the water is well mixed before calibrating the wave gauges", GroupBoxInput);
  LabelHintConductivity =
      new QLabel("- Recalibrate wave gauges if water has changed conductivity", GroupBoxInput);
  LabelHintLinearity =
      new QLabel("- Test linearity of wave gauges before using only two points for calibration",
                 GroupBoxInput);
  LabelHintLinearity->setObjectName("LabelHintLinearity");
  for (QLabel* l : {LabelHintMixing, LabelHintConductivity, LabelHintLinearity}) {
    l->setWordWrap(true);
    in->addWidget(l);
  }
  in->addStretch(1);
  GroupBoxInput->setFixedWidth(390);
  main->addWidget(GroupBoxInput);

  auto* right = new QVBoxLayout;
  GroupBoxOutput = new QGroupBox("Output", this);
  GroupBoxOutput->setObjectName("GroupBoxOutput");
  auto* out = new QVBoxLayout(GroupBoxOutput);
  ListViewCalib = new TSortListView(GroupBoxOutput);
  ListViewCalib->setObjectName("ListViewCalib");
  ListViewCalib->setSelectionMode(QAbstractItemView::SingleSelection);
  // Rows may therefore stand in another order than Measured, which is why a row's channel is read
  // from its text and not from its index.
  ListViewCalib->Sorted = true;
  out->addWidget(ListViewCalib, 1);
  auto* legend = new QHBoxLayout;
  // The legend takes its colours from RatingColor, as the rows do, so the two cannot drift apart.
  const struct {
    const char* text;
    QColor color;
  } entries[] = {{"Red = Critical warnings", RatingColor(kCriticalWarning)},
                 {"Yellow = Warnings", RatingColor(kWarning)},
                 {"Green = No warnings", RatingColor(kNoWarning)}};
  for (const auto& e : entries) {
    auto* l = new QLabel(e.text, GroupBoxOutput);
    l->setStyleSheet(QString("QLabel { background: rgb(64, 64, 64); color: %1; padding: 2px; }")
                         .arg(e.color.name()));
    legend->addWidget(l);
  }
  legend->addStretch(1);
  ButtonCalibrationReport = Button(GroupBoxOutput, "ButtonCalibrationReport", "Calibration report");
  legend->addWidget(ButtonCalibrationReport);
  out->addLayout(legend);
  right->addWidget(GroupBoxOutput, 2);

  Panel = new TPositionMeasuringPanel("Time series (last position)", false, this);
  // These members are shortcuts to controls that the panel holds, kept so that the handlers can
  // reach them directly.
  PageControlChart = Panel->PageControlChart;
  ChartTimeSeries = Panel->ChartTimeSeries;
  ChartModelFit = Panel->ChartModelFit;
  ProgressBar = Panel->ProgressBar;
  TimerGraphics = Panel->TimerGraphics;
  // ListViewCalibSelectItem addresses the series by number, the points as 0 and the curve as 1, so
  // keep this order.
  TChartSeries* points = ChartModelFit->AddSeries(TSeriesKind::Points, "SeriesModelFitPoints");
  points->SetColor(Qt::blue);
  TChartSeries* curve = ChartModelFit->AddSeries(TSeriesKind::Line, "SeriesModelFitCurve");
  curve->SetColor(Qt::red);
  right->addWidget(Panel, 3);
  main->addLayout(right, 1);

  PopupMenuReport = new QMenu(this);
  PopupMenuReport->setObjectName("PopupMenuReport");
  AddReportCommands(PopupMenuReport);

  connect(EditNoPoints, &QLineEdit::editingFinished, this, [this] {
    // A check that moves the focus away from the edit would raise editingFinished again; inExit_
    // stops that second run. rebuilding_ keeps out signals caused by the dialog's own changes to
    // the edits.
    if (inExit_ || rebuilding_) return;
    inExit_ = true;
    EditNoPointsExit();
    inExit_ = false;
  });
  connect(EditPolyOrder, &QLineEdit::editingFinished, this, [this] {
    if (inExit_ || rebuilding_) return;
    inExit_ = true;
    EditPolyOrderChange();
    inExit_ = false;
  });
  // The fit follows the order while it is being typed, not just when the edit is left.
  connect(EditPolyOrder, &QLineEdit::textChanged, this, [this] {
    if (!rebuilding_ && !inExit_) EditPolyOrderChange();
  });
  connect(ButtonOK, &QPushButton::clicked, this, &TFormDataAcqCalibrateWaveGauges::ButtonOKClick);
  connect(ButtonCancel, &QPushButton::clicked, this,
          &TFormDataAcqCalibrateWaveGauges::ButtonCancelClick);
  connect(ButtonCalibrationReport, &QPushButton::clicked, this,
          &TFormDataAcqCalibrateWaveGauges::ButtonCalibrationReportClick);
  connect(ListViewCalib, &QTreeWidget::itemSelectionChanged, this,
          &TFormDataAcqCalibrateWaveGauges::ListViewCalibSelectItem);
}

// ---------------------------------------------------------------------------------------------
// Positions, points and order

void TFormDataAcqCalibrateWaveGauges::EditNoPointsExit() {
  // A refused count returns before anything is resized, so the rows and measurements of the former
  // count remain.
  if (EditNoPoints->isEnabled()) {
    const TEditCheck c =
        CheckIntegerEditText(Text(EditNoPoints), false, true, true, true, true, 2, 10);
    if (!ShowEditCheck(EditNoPoints, c)) return;
  }
  const std::optional<std::int32_t> n = TryStrToInt(Text(EditNoPoints));
  if (!n || *n < 1) return;
  const int N = *n;
  rebuilding_ = true;
  // N points determine a polynomial of order N - 1 at most, so a higher order is lowered: with
  // order 3 and N = 3 it becomes 2. The flag keeps textChanged from recalculating while the arrays
  // still have their old size.
  if (WaveGauges && TryStrToInt(Text(EditPolyOrder)).value_or(1) >= N)
    EditPolyOrder->setText(QString::number(N - 1));
  rebuilding_ = false;
  // Read before the rebuild, because NoPositions counts the existing edits.
  const int old = NoPositions();
  // Positions present in both counts keep their measurements. Going from 4 to 2 drops the last
  // two, and going back to 4 adds them as empty, to be measured again.
  MeanPos.resize(static_cast<std::size_t>(N));
  VarPos.resize(static_cast<std::size_t>(N));
  RebuildPositionRows(old, N);
  CalcCalibsAndUpdateListView();
}

// Only the difference is deleted or created, so the texts and button colours of the remaining rows
// survive. From 2 to 4 it adds p = 2 and 3, labelled Position 3 and Position 4; from 4 to 2 it
// deletes those two.
void TFormDataAcqCalibrateWaveGauges::RebuildPositionRows(int Old, int N) {
  rebuilding_ = true;
  for (int p = N; p < Old; ++p) {
    delete LabelPosionArray[static_cast<std::size_t>(p)];
    delete EditPositionArray[static_cast<std::size_t>(p)];
    delete ButtonMeasurePosArray[static_cast<std::size_t>(p)];
  }
  // Drops the pointers deleted above when shrinking; when growing, the size stays at Old and the
  // loop below appends.
  LabelPosionArray.resize(static_cast<std::size_t>(std::min(Old, N)));
  EditPositionArray.resize(LabelPosionArray.size());
  ButtonMeasurePosArray.resize(LabelPosionArray.size());
  QWidget* panel = GroupBoxInput;
  for (int p = Old; p < N; ++p) {
    auto* label =
        new QLabel(QString("Position %1%2 [m]").arg(p + 1).arg(p == 0 ? " (Offset)" : ""), panel);
    auto* edit = new QLineEdit(panel);
    edit->setObjectName(QString("EditPosition%1").arg(p + 1));
    edit->setProperty("Tag", p);
    auto* measure = Button(panel, "", "Measure position");
    measure->setObjectName(QString("ButtonMeasurePos%1").arg(p + 1));
    measure->setProperty("Tag", p);
    positionGrid_->addWidget(label, p, 0);
    positionGrid_->addWidget(edit, p, 1);
    positionGrid_->addWidget(measure, p, 2);
    LabelPosionArray.push_back(label);
    EditPositionArray.push_back(edit);
    ButtonMeasurePosArray.push_back(measure);
    // Capturing p by value is enough, since rows are added and removed only at the end and a row's
    // index never changes.
    connect(edit, &QLineEdit::textChanged, this, [this, p] {
      if (!rebuilding_) EditPositionChange(p);
    });
    connect(edit, &QLineEdit::editingFinished, this, [this, p] {
      if (inExit_ || rebuilding_) return;
      inExit_ = true;
      EditPositionExit(p);
      inExit_ = false;
    });
    connect(measure, &QPushButton::clicked, this, [this, p] { ButtonStartCalcClick(p); });
    // A row added during a measurement starts with a disabled button; EndMeasurement enables it
    // together with the others.
    measure->setEnabled(!Measuring());
    for (QWidget* w : std::initializer_list<QWidget*>{label, edit, measure}) w->show();
  }
  LabelHintLinearity->setVisible(N == 2);
  rebuilding_ = false;
}

// Returns whether the order is within 1 to N - 1. The calculation runs even after a refusal, so
// the list doesn't go on showing the fit of an earlier order.
bool TFormDataAcqCalibrateWaveGauges::EditPolyOrderChange() {
  const int N = TryStrToInt(Text(EditNoPoints)).value_or(2);
  bool ok = true;
  // Without wave gauges N is 1 and the range would be 1 to 0, which no order could meet.
  if (WaveGauges)
    ok = ShowEditCheck(EditPolyOrder, CheckIntegerEditText(Text(EditPolyOrder), false, true, true,
                                                           true, true, 1, N - 1));
  CalcCalibsAndUpdateListView();
  return ok;
}

// The stored voltages belong to the position typed when they were measured. A new text makes them
// invalid, so they are emptied, the button loses its green colour and the position has to be
// measured again; other positions are untouched.
void TFormDataAcqCalibrateWaveGauges::EditPositionChange(int p) {
  if (p < 0 || static_cast<std::size_t>(p) >= MeanPos.size()) return;
  MeanPos[static_cast<std::size_t>(p)].clear();
  VarPos[static_cast<std::size_t>(p)].clear();
  ButtonMeasurePosArray[static_cast<std::size_t>(p)]->setStyleSheet("");
  CalcCalibsAndUpdateListView();
}

bool TFormDataAcqCalibrateWaveGauges::EditPositionExit(int p) {
  QLineEdit* e = EditPositionArray[static_cast<std::size_t>(p)];
  return ShowEditCheck(e, CheckFloatEditText(Text(e), false, false, false, false, false, 0, 0));
}

// ---------------------------------------------------------------------------------------------
// Measuring

void TFormDataAcqCalibrateWaveGauges::ButtonStartCalcClick(int p) {
  // Checks the position, builds the sampler through the board service and starts it. The dialog's
  // state changes to measuring only after Start has succeeded, so each earlier return leaves the
  // buttons usable.
  if (Measuring() || p < 0 || p >= NoPositions()) return;
  errorString.clear();
  Pos = p;
  QLineEdit* pos = EditPositionArray[static_cast<std::size_t>(p)];
  // An empty text skips this check because the next one has its own message for it.
  if (!Text(pos).empty() && !EditPositionExit(p)) {
    pos->setFocus();
    Tell("Error in position input");
    return;
  }
  if (Text(pos).empty()) {
    pos->setFocus();
    Tell("Position of point not given");
    return;
  }
  TAcqCalibBoards set;
  set.Manufacturer = manufacturer_;
  set.Boards = boards_;
  set.Channels = channels_;
  set.Measured = Measured;
  set.Pos = Pos;
  set.Seed = Seed;
  const TGaugeBoardService& boards = GaugeBoardServiceHook();
  if (!boards.MakeSetupSampler) {
    Tell(kNoBoardAccess);
    return;
  }
  std::unique_ptr<TAcqCalibSampler> sampler;
  try {
    sampler = boards.MakeSetupSampler(set);
  } catch (const std::exception& e) {
    Tell(e.what());
    return;
  }
  // Ownership moves into the measurement on the next line; this pointer is kept so that
  // EndMeasurement can ask for the release errors. It is valid only as long as the measurement
  // lives.
  TAcqCalibSampler* raw = sampler.get();
  auto m = std::make_unique<TPositionMeasurement>(std::move(sampler),
                                                  static_cast<std::int32_t>(Measured.size()));
  try {
    m->Start(true, SampleInterval);
  } catch (const std::exception& e) {
    // The measurement is still local here, so it is finished and then destroyed on return, and
    // Measuring() stays false.
    m->Finish();
    Tell(e.what());
    return;
  }
  for (QPushButton* b : ButtonMeasurePosArray) b->setEnabled(false);
  std::vector<std::pair<std::string, QColor>> series;
  // Series are listed in the order of Measured, so series k belongs to channel Measured[k]. The
  // caption counts from 1: i = 2 gives "Ch. 3 - " and the name.
  for (std::int32_t i : Measured) {
    const TChannelsElement& c = channels_[static_cast<std::size_t>(i)];
    series.emplace_back("Ch. " + IntToStr(std::int64_t{i} + 1) + " - " + c.Name,
                        ChannelColor(c.Color));
  }
  GroupBoxOutput->show();
  // From here on Measuring() is true, which blocks a second start and OK, and turns Cancel into a
  // stop.
  Measurement = std::move(m);
  sampler_ = raw;
  StopCalc = false;
  CloseCalib = false;
  Panel->Begin(Measurement.get(), series);
  LatestUpdatedGraphicsSampleNo = -1;
}

// Runs on each display tick. It draws first and decides afterwards, so the samples taken before a
// stop or a failure still reach the chart.
void TFormDataAcqCalibrateWaveGauges::TimerGraphicsTimer() {
  if (!Measurement) {
    TimerGraphics->stop();
    return;
  }
  if (Measurement->Failed()) {
    // The sampling side stopped on a failed read.
    StopCalc = true;
    // The first error is kept; later ticks do not overwrite it.
    if (errorString.empty()) errorString = Measurement->Error();
  }
  const std::int32_t n = Panel->Draw();
  LatestUpdatedGraphicsSampleNo = Panel->LatestDrawn();
  // Goes on until kPositionSamples are drawn, unless a stop or close was requested. Cancel relies
  // on this: it sets StopCalc, and the next tick ends the measurement.
  if (n < kPositionSamples && !StopCalc && !CloseCalib) return;
  EndMeasurement();
}

// Common end for the timer, closing and the destructor; without a measurement it does nothing. The
// panel lets go first, then sampling finishes, then errors and results are read, and only then is
// the measurement destroyed.
void TFormDataAcqCalibrateWaveGauges::EndMeasurement() {
  if (!Measurement) return;
  Panel->End();
  // The sampling timer is stopped and joined before the boards are released.
  Measurement->Finish();
  // Read after Finish, which releases the boards, and before the reset below, which destroys the
  // sampler.
  const std::vector<std::string> releaseErrors =
      sampler_ ? sampler_->ReleaseErrors() : std::vector<std::string>{};
  // Catches a read that failed after the last display tick.
  if (Measurement->Failed() && errorString.empty()) errorString = Measurement->Error();
  TDynamicVector mean, var;
  // A stopped or closing run is not asked for results, so the position keeps whatever it had
  // before.
  const bool complete = !StopCalc && !CloseCalib && Measurement->Results(mean, var);
  Measurement.reset();
  sampler_ = nullptr;
  if (complete) {
    try {
      ButtonMeasurePosArray[static_cast<std::size_t>(Pos)]->setStyleSheet("color: rgb(0, 160, 0);");
      // One rating per measured channel, reset to no warning before the calculation gets the list.
      Reliabillity.assign(Measured.size(), kNoWarning);
      TDynamicVector& m = MeanPos[static_cast<std::size_t>(Pos)];
      TDynamicVector& v = VarPos[static_cast<std::size_t>(Pos)];
      m.assign(channels_.size(), 0.0);
      v.assign(channels_.size(), 0.0);
      // Converts from place to channel index. With Measured = {0, 2, 5}, mean[1] goes to m[2],
      // while channels 1, 3 and 4 keep 0.0.
      for (std::size_t k = 0; k < Measured.size() && k < mean.size(); ++k) {
        m[static_cast<std::size_t>(Measured[k])] = mean[k];
        v[static_cast<std::size_t>(Measured[k])] = var[k];
      }
      CalcCalibsAndUpdateListView();
    } catch (const std::exception& e) {
      // An error of the update is shown; the measurement still ends below.
      Tell(e.what());
    }
  }
  for (QPushButton* b : ButtonMeasurePosArray) b->setEnabled(true);
  StopCalc = true;
  // No message boxes while the dialog is closing or being destroyed.
  if (CloseCalib) return;
  if (!errorString.empty()) Tell(errorString);
  for (const std::string& e : releaseErrors) Tell(e);
}

// During a measurement the first click only stops it and the dialog stays open; the display tick
// does the rest. A click when nothing is measured closes the dialog.
void TFormDataAcqCalibrateWaveGauges::ButtonCancelClick() {
  if (Measuring()) {
    StopCalc = true;
    Measurement->RequestStop();
    return;
  }
  close();
}

void TFormDataAcqCalibrateWaveGauges::closeEvent(QCloseEvent* event) {
  if (Measuring()) {
    // Ends at once: the timer is joined, so no scan follows the close.
    CloseCalib = true;
    EndMeasurement();
  }
  if (!closedOnce_) {
    // Set before the callback, so OnClosed runs once even if close events repeat or the callback
    // causes another.
    closedOnce_ = true;
    if (OnClosed) OnClosed();
  }
  event->accept();
}

void TFormDataAcqCalibrateWaveGauges::keyPressEvent(QKeyEvent* event) {
  // QDialog would answer Escape with reject(), which hides the dialog without a close event; the
  // measurement would go on and OnClosed would not be called.
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Fit and list

TAcqCalibInputs TFormDataAcqCalibrateWaveGauges::FitInputs() const {
  // The list and the plot both take their inputs from here, so they work on the same state.
  // Positions and order go along as typed; entry p of PositionTexts belongs to MeanPos[p].
  TAcqCalibInputs in;
  in.Channels = channels_;
  in.Measured = Measured;
  in.WaveGauges = WaveGauges;
  in.MeanPos = MeanPos;
  in.VarPos = VarPos;
  for (const QLineEdit* e : EditPositionArray) in.PositionTexts.push_back(Text(e));
  in.OrderText = Text(EditPolyOrder);
  return in;
}

// The text counts channels from 1, so "3" gives index 2. A missing row or unreadable text gives
// -1.
std::int32_t TFormDataAcqCalibrateWaveGauges::RowChannel(int row) const {
  const QTreeWidgetItem* item = ListViewCalib->topLevelItem(row);
  if (!item) return -1;
  const std::optional<std::int32_t> no = TryStrToInt(item->text(0).toStdString());
  return no ? *no - 1 : -1;
}

// The reverse of Measured: with {0, 2, 5}, channel 2 is at place 1 and channel 1 gives -1.
std::int32_t TFormDataAcqCalibrateWaveGauges::PlaceOf(std::int32_t Channel) const {
  const auto it = std::find(Measured.begin(), Measured.end(), Channel);
  return it == Measured.end() ? -1 : static_cast<std::int32_t>(it - Measured.begin());
}

// Refits from the current inputs and refills the list. It ends in one of three states: nothing
// shown, rows shown but incomplete with OK disabled, or complete with the first row selected and
// OK enabled.
void TFormDataAcqCalibrateWaveGauges::CalcCalibsAndUpdateListView() {
  {
    // Clearing the list can raise itemSelectionChanged, and the plot would be rebuilt from a list
    // that is being emptied.
    const QSignalBlocker block(ListViewCalib);
    ListViewCalib->clear();
    ListViewCalib->setColumnCount(0);
  }
  ButtonOK->setEnabled(false);
  ModelData.clear();
  CalcAcqCalibrations(FitInputs(), Reliabillity, Result);
  // ReportFit returns this member, so a report made from now on shows the new fit.
  ModelData = Result.ModelData;
  if (!Result.Error.empty()) Tell(Result.Error);
  if (!Result.Shown) {
    // The list is empty at this point, so this call just clears the plot.
    ListViewCalibSelectItem();
    return;
  }
  PageControlChart->setCurrentIndex(1);
  ListViewCalib->SetColumns(std::vector<std::string>(std::begin(kColumns), std::end(kColumns)));
  {
    const QSignalBlocker block(ListViewCalib);
    for (const TAcqCalibRow& r : Result.Rows) {
      QTreeWidgetItem* item =
          ListViewCalib->AddRow({r.ChannelNo, r.Name, r.Calib, r.Offset, r.Ra2});
      for (int c = 1; c < 5; ++c) item->setTextAlignment(c, Qt::AlignCenter);
    }
  }
  ColourRows();
  ListViewCalib->AdjustColumnWidthOfListView();
  if (!Result.Complete) return;
  if (ListViewCalib->topLevelItemCount() > 0) ListViewCalib->topLevelItem(0)->setSelected(true);
  // Called explicitly as well, so that the plot is brought up to date even if no row could be
  // selected.
  ListViewCalibSelectItem();
  ButtonOK->setEnabled(true);
}

// Every row's colour comes from its channel's rating, found by the row's channel number, so a
// sorted list keeps the colours of its channels.
void TFormDataAcqCalibrateWaveGauges::ColourRows() {
  for (int r = 0; r < ListViewCalib->topLevelItemCount(); ++r) {
    QTreeWidgetItem* item = ListViewCalib->topLevelItem(r);
    const std::int32_t k = PlaceOf(RowChannel(r));
    // Rows without a readable channel number or a rating keep the default colour.
    if (k < 0 || static_cast<std::size_t>(k) >= Reliabillity.size()) continue;
    const QColor color = RatingColor(Reliabillity[static_cast<std::size_t>(k)]);
    for (int c = 0; c < 5; ++c) item->setForeground(c, color);
  }
}

void TFormDataAcqCalibrateWaveGauges::ListViewCalibSelectItem() {
  // Both series are emptied first, so each early return below leaves an empty plot and not the
  // previous channel's curve.
  ChartModelFit->Series(0)->Clear();
  ChartModelFit->Series(1)->Clear();
  const QList<QTreeWidgetItem*> items = ListViewCalib->selectedItems();
  if (items.size() != 1) {
    ChartModelFit->Refresh();
    return;
  }
  QTreeWidgetItem* item = items[0];
  const std::int32_t i = RowChannel(ListViewCalib->indexOfTopLevelItem(item));
  // Other measured channels get an offset but no fitted curve, so there is nothing to plot for
  // them.
  if (i < 0 || static_cast<std::size_t>(i) >= channels_.size() ||
      !channels_[static_cast<std::size_t>(i)].WaveGauge) {
    ChartModelFit->Refresh();
    return;
  }
  ChartModelFit->SetChartTitle("Ch. " + item->text(0).toStdString() + " - " +
                               channels_[static_cast<std::size_t>(i)].Name);
  // The curve is made from the function text in the row's column 2, the same text that OK
  // transfers.
  const TAcqFitPlot plot = MakeAcqFitPlot(FitInputs(), i, item->text(2).toStdString());
  ChartModelFit->Series(0)->SetData(TDynamicVector(plot.PointX.begin(), plot.PointX.end()),
                                    TDynamicVector(plot.PointY.begin(), plot.PointY.end()));
  ChartModelFit->Series(1)->SetData(TDynamicVector(plot.CurveX.begin(), plot.CurveX.end()),
                                    TDynamicVector(plot.CurveY.begin(), plot.CurveY.end()));
  ChartModelFit->RescaleToSeries();
  ChartModelFit->Refresh();
}

// ---------------------------------------------------------------------------------------------
// OK

void TFormDataAcqCalibrateWaveGauges::ButtonOKClick() {
  // Transfers the texts shown in the list into the caller's channels. Messages from the transfer
  // are shown but do not stop it: the rows are still rebuilt, after the write so that they pick up
  // the new values, and the dialog closes.
  if (Measuring()) return;
  std::vector<TAcqCalibListTexts> rows;
  for (int r = 0; r < ListViewCalib->topLevelItemCount(); ++r) {
    const QTreeWidgetItem* item = ListViewCalib->topLevelItem(r);
    rows.push_back(
        {item->text(0).toStdString(), item->text(2).toStdString(), item->text(3).toStdString()});
  }
  for (const std::string& m : TransferCalibrations(rows, channels_)) Tell(m);
  if (rebuildRows_) rebuildRows_();
  close();
}

// ---------------------------------------------------------------------------------------------
// Report

void TFormDataAcqCalibrateWaveGauges::ButtonCalibrationReportClick() {
  // The refusal is judged from the stored measurements; an empty text means that a report can be
  // made.
  const std::string refusal = ReportRefusal(MeanPos);
  if (!refusal.empty()) {
    Tell(refusal);
    return;
  }
  PopupMenu(PopupMenuReport);
}

std::int32_t TFormDataAcqCalibrateWaveGauges::ReportPointCount() const {
  // Falls back to the number of position rows while the edit holds no readable number, for example
  // when it has been emptied for typing.
  return TryStrToInt(Text(EditNoPoints)).value_or(NoPositions());
}
