/*
 * Lets the user pick one decaying stretch of a recorded channel and shows its eigen frequencies
 * and damping ratio. Loading a file stores its description and fills the edits. The exit handler
 * then reads the channel into Series1, which afterwards serves both as the drawn curve and as the
 * input of the calculation. The window is held twice, as skip counts in two edits and as a
 * coloured band in seconds on the chart, and a change to one is carried over to the other. Any
 * edit hides the results and envelopes, so those on screen belong to the current inputs.
 */
#include "analysis/shared/forms/form_get_eigen_freq.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>
#include <cmath>

#include "datafiles/file_list.h"
#include "datafiles/forms/data_file_host.h"
#include "datafiles/zip_members.h"
#include "presentation/edit_rules.h"
#include "types/main_settings.h"
#include "types/number_text.h"
#include "ui/charts/chart.h"
#include "ui/forms/edit_controls.h"
#include "ui/forms/ui_prompt.h"

namespace {
// Adds one labelled row. The edit gets an object name as well as a tool tip, so it can be found by
// name among the dialog's children.
QLineEdit* AddEdit(QFormLayout* form, QWidget* parent, const char* name, const char* label,
                   const char* text = "", const char* hint = "") {
  auto* e = new QLineEdit(text, parent);
  e->setObjectName(name);
  e->setToolTip(hint);
  form->addRow(label, e);
  return e;
}
}  // namespace

// Builds the widgets first and connects the signals last, so nothing set up here can run a handler
// on a half-built dialog.
TFormGetEigenFreqAndDampRatioFromDataFile::TFormGetEigenFreqAndDampRatioFromDataFile(
    QWidget* parent)
    : QDialog(parent) {
  setObjectName("FormGetEigenFreqAndDampRatioFromDataFile");
  setWindowTitle("Get Eigen Frequency and Damping Ratio...");
  auto* layout = new QVBoxLayout(this);
  auto* splitter = new QSplitter(Qt::Vertical, this);
  Chart1 = new TMarelogChart(splitter);
  Chart1->setObjectName("Chart1");
  Chart1->SetChartTitle("Move bands to area to analyse");
  TMarelogChart::SetAxisTitle(Chart1->BottomAxis(), "Time [s]");
  Chart1->TopAxis()->setVisible(true);
  TMarelogChart::SetAxisTitle(Chart1->TopAxis(), "Sample Number");
  Chart1->setMinimumSize(640, 280);
  Series1 = Chart1->AddSeries(TSeriesKind::Line, "Signal");
  Series1->SetColor(Qt::black);
  Series2 = Chart1->AddSeries(TSeriesKind::Line, "Envelope");
  Series3 = Chart1->AddSeries(TSeriesKind::Line, "Envelope");
  Series2->SetColor(Qt::red);
  Series3->SetColor(Qt::red);
  // The band's x is in seconds on the time axis, while its y is a share of the plot's height. It
  // thus spans the full height whatever the signal's range, and follows the time axis when that is
  // rescaled.
  ChartColorBand = new QCPItemRect(Chart1);
  ChartColorBand->topLeft->setTypeX(QCPItemPosition::ptPlotCoords);
  ChartColorBand->topLeft->setTypeY(QCPItemPosition::ptAxisRectRatio);
  ChartColorBand->bottomRight->setTypeX(QCPItemPosition::ptPlotCoords);
  ChartColorBand->bottomRight->setTypeY(QCPItemPosition::ptAxisRectRatio);
  ChartColorBand->setBrush(QColor(255, 255, 160, 128));
  ChartColorBand->setPen(QPen(QColor(200, 160, 0), 2));
  ChartColorBand->setLayer("background");
  PlaceBand(0.0, 0.0);
  // The filter sees the chart's mouse events before the chart does, which lets a drag of a band
  // edge take precedence over the chart's own mouse handling.
  Chart1->installEventFilter(this);

  auto* bottom = new QWidget(splitter);
  auto* row = new QHBoxLayout(bottom);
  GroupBoxInput = new QGroupBox("Input", bottom);
  GroupBoxInput->setObjectName("GroupBoxInput");
  auto* in = new QFormLayout(GroupBoxInput);
  ButtonLoadFile = new QPushButton("Load File", GroupBoxInput);
  ButtonLoadFile->setObjectName("ButtonLoadFile");
  in->addRow(ButtonLoadFile);
  EditNoHeadlines = AddEdit(in, GroupBoxInput, "EditNoHeadlines", "Number of Headlines", "",
                            "Number of headlines in text file");
  EditSampleFreq = AddEdit(in, GroupBoxInput, "EditSampleFreq", "Sample Frequency [Hz]", "",
                           "Sample frequency in Hz");
  EditGauge1CoulumnNo = AddEdit(in, GroupBoxInput, "EditGauge1CoulumnNo", "Channel Number", "",
                                "Column number in the text file.");
  EditPointsToSkipStart =
      AddEdit(in, GroupBoxInput, "EditPointsToSkipStart", "Number of Data Points to Skip at Start",
              "0", "Number of points to skip in the beginning of the timeseries.");
  EditPointsToSkipEnd =
      AddEdit(in, GroupBoxInput, "EditPointsToSkipEnd", "Number of Data Points to Skip at End", "0",
              "Number of points to skip in the end of the timeseries.");
  ButtonStartCalc = new QPushButton("Start Calculation", GroupBoxInput);
  ButtonStartCalc->setObjectName("ButtonStartCalc");
  in->addRow(ButtonStartCalc);
  row->addWidget(GroupBoxInput);
  GroupBoxOutput = new QGroupBox("Output", bottom);
  GroupBoxOutput->setObjectName("GroupBoxOutput");
  auto* out = new QFormLayout(GroupBoxOutput);
  EditDampedEigenFreq =
      AddEdit(out, GroupBoxOutput, "EditDampedEigenFreq", "Damped Eigen Frequency [Hz]");
  EditUnDampedEigenFreq =
      AddEdit(out, GroupBoxOutput, "EditUnDampedEigenFreq", "Undamped Eigen Frequency [Hz]");
  EditDampingRatio = AddEdit(out, GroupBoxOutput, "EditDampingRatio", "Damping Ratio");
  for (QLineEdit* e : {EditDampedEigenFreq, EditUnDampedEigenFreq, EditDampingRatio})
    e->setReadOnly(true);
  ButtonSetValue = new QPushButton("Set Values", GroupBoxOutput);
  ButtonSetValue->setObjectName("ButtonSetValue");
  out->addRow(ButtonSetValue);
  row->addWidget(GroupBoxOutput, 1);
  GroupBoxOutput->setVisible(false);
  layout->addWidget(splitter);

  connect(ButtonLoadFile, &QPushButton::clicked, this,
          &TFormGetEigenFreqAndDampRatioFromDataFile::ButtonLoadFileClick);
  connect(ButtonStartCalc, &QPushButton::clicked, this,
          &TFormGetEigenFreqAndDampRatioFromDataFile::ButtonStartCalcClick);
  connect(EditGauge1CoulumnNo, &QLineEdit::editingFinished, this,
          &TFormGetEigenFreqAndDampRatioFromDataFile::EditGauge1CoulumnNoExit);
  for (QLineEdit* e : {EditNoHeadlines, EditSampleFreq, EditPointsToSkipStart, EditPointsToSkipEnd})
    connect(e, &QLineEdit::editingFinished, this,
            &TFormGetEigenFreqAndDampRatioFromDataFile::EditGauge1CoulumnNoExit);
  // textEdited fires on typing but not on setText. Typing therefore drops old results at once,
  // while the file is read again only when editing finishes; code that sets these texts itself
  // must call the handlers it needs.
  for (QLineEdit* e : {EditNoHeadlines, EditSampleFreq, EditGauge1CoulumnNo, EditPointsToSkipStart,
                       EditPointsToSkipEnd})
    connect(e, &QLineEdit::textEdited, this,
            &TFormGetEigenFreqAndDampRatioFromDataFile::EditChange);
  resize(760, 640);
}

// The child edits are destroyed by the base class, after this class's part is gone. An edit that
// loses the focus then would still call the exit handler on a dead dialog, so the exits are
// detached here first.
TFormGetEigenFreqAndDampRatioFromDataFile::~TFormGetEigenFreqAndDampRatioFromDataFile() {
  DetachEditExits(this);
}

void TFormGetEigenFreqAndDampRatioFromDataFile::ButtonLoadFileClick() {
  std::string name;
  // When ChooseFile is set it replaces the file dialog, and the default data folder is then left
  // as it is.
  if (ChooseFile) {
    name = ChooseFile();
  } else {
    // The data file dialog: it opens in the default data folder, offers the data file types
    // first, and the folder of the chosen file becomes the default data folder.
    const TMainSettings& settings = MainSettings();
    const QStringList files = HostChooseFiles(
        this, "Open", QString::fromStdString(settings.DefaultDataFilesDir),
        QtFileDialogFilter(DataFileOpenDialogFilter(settings.UsedFileMask, settings.AllFileMask)));
    if (!files.isEmpty()) name = files.front().toStdString();
    if (!name.empty()) HostSetDefaultDataFilesDir(FolderWithSeparator(name));
  }
  if (!name.empty()) {
    LoadFile(name);
    return;
  }
  // No file was chosen: the current one is kept and drawn again from the edits.
  EditGauge1CoulumnNoExit();
}

// Checks the file before taking it over. FileName and File are set together and only for a
// supported format, and both must be in place before the exit handler at the end reads them.
void TFormGetEigenFreqAndDampRatioFromDataFile::LoadFile(const std::string& Name) {
  GroupBoxOutput->setVisible(false);
  if (!FileOrZipMemberExists(Name)) {
    UiPrompt().Tell("The file must exist", TPromptKind::Warning);
    return;
  }
  TDataFileTestParameters p;
  std::int32_t gamma = 0;
  try {
    HostDescribeFile(Name, p, gamma);
  } catch (const std::exception&) {
    // A file that cannot be described is treated as one of an unsupported format: the empty text
    // fails the test below.
    p.FormatDataFile.clear();
  }
  // rfind with position 0 is a prefix test, so a format name with something after "BinaerGWK16Bit"
  // is accepted too.
  if (p.FormatDataFile != "ASCII" && p.FormatDataFile != "Binary" &&
      p.FormatDataFile.rfind("BinaerGWK16Bit", 0) != 0) {
    UiPrompt().Tell("File format not supported", TPromptKind::Error);
    // With an empty name the exit handler stops before it reads anything, so the previously loaded
    // file cannot come back under the edits.
    FileName.clear();
    return;
  }
  FileName = Name;
  File = p;
  const bool kvx = p.FormatDataFile.rfind("BinaerGWK16Bit", 0) == 0;
  EditNoHeadlines->setEnabled(p.FormatDataFile == "ASCII");
  if (!kvx) EditNoHeadlines->setText(QString::fromStdString(IntToStr(p.HeadLineNo)));
  // A frequency of zero counts as not given by the file, and the user's own entry stays.
  if (p.SampleFreq != 0.0)
    EditSampleFreq->setText(QString::fromStdString(FloatToStrGeneral(p.SampleFreq)));
  EditGauge1CoulumnNoExit();
}

// Reads the channel afresh and redraws it. All curves are cleared first, so an entry that fails a
// check leaves no signal from earlier entries to calculate on. Missing or unreadable numbers end
// it quietly, while a wrong channel number or a read error is told to the user.
void TFormGetEigenFreqAndDampRatioFromDataFile::EditGauge1CoulumnNoExit() {
  Series1->Clear();
  Series2->Clear();
  Series3->Clear();
  std::int32_t channel = 0, heads = 0;
  double fs = 0.0;
  // Written as !(fs > 0.0) so that a NaN is refused along with zero and negative values; fs is a
  // divisor below.
  if (FileName.empty() || !TryEntryToInt(EditGauge1CoulumnNo->text().toStdString(), channel) ||
      !TryEntryToFloat(ReplaceCommas(EditSampleFreq->text().toStdString()), fs) || !(fs > 0.0)) {
    Chart1->Refresh();
    return;
  }
  const bool kvx = File.FormatDataFile.rfind("BinaerGWK16Bit", 0) == 0;
  // In this format a channel is identified by its number in the channel table, which need not run
  // from 1 without gaps, so the table is searched. The other formats take a plain range from 1 to
  // the channel count.
  if (kvx) {
    bool found = false;
    for (const ChannelRecord& c : File.Channel) found = found || c.ChannelNo == channel;
    if (!found) {
      EditGauge1CoulumnNo->setFocus();
      UiPrompt().Tell("Channel " + EditGauge1CoulumnNo->text().toStdString() +
                          " is not a valid channel number.",
                      TPromptKind::Information);
      return;
    }
  } else if (channel < 1 || channel > File.TotalChanNo) {
    UiPrompt().Tell("Must be greater than or equal to 1 and lower than or equal to " +
                        IntToStr(File.TotalChanNo),
                    TPromptKind::Warning);
    return;
  }
  if (File.FormatDataFile == "ASCII" &&
      (!TryEntryToInt(EditNoHeadlines->text().toStdString(), heads) || heads < 0))
    return;
  // Binary files take the header count from the file's description, ASCII files from the edit; for
  // the remaining format it stays 0.
  if (File.FormatDataFile == "Binary") heads = File.HeadLineNo;
  TDynamicVector samples;
  try {
    samples = ReadDecayChannel(FileName, File.FormatDataFile, heads, channel, File.Channel,
                               MainSettings());
  } catch (const std::exception& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
    return;
  }
  TDynamicVector t(samples.size());
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<double>(i) / fs;
  // The count is taken before the samples are moved into the series; after that the vector can no
  // longer be asked.
  const auto N = static_cast<std::int64_t>(samples.size());
  Series1->SetData(std::move(t), std::move(samples));
  Chart1->RescaleToSeries();
  // The top axis shows the same range in samples: at 100 Hz, 0 to 30 s reads 0 to 3000.
  Chart1->TopAxis()->setRange(Chart1->BottomAxis()->range().lower * fs,
                              Chart1->BottomAxis()->range().upper * fs);
  std::int32_t s = 0, e = 0;
  // s and e are each held against N before they are added, which stops huge entries before their
  // 32-bit sum could overflow for signals of ordinary length. With N = 3000, fs = 100, s = 500 and
  // e = 200 the band runs from 5 s to 28 s. If the counts leave no sample, the band stays where it
  // was.
  if (TryEntryToInt(EditPointsToSkipStart->text().toStdString(), s) &&
      TryEntryToInt(EditPointsToSkipEnd->text().toStdString(), e) && s >= 0 && e >= 0 && s < N &&
      e < N && s + e < N)
    PlaceBand(s / fs, static_cast<double>(N - e) / fs);
  Chart1->Refresh();
}

// Moves the band without redrawing; the caller refreshes the chart.
void TFormGetEigenFreqAndDampRatioFromDataFile::PlaceBand(double Start, double End) {
  ChartColorBand->topLeft->setCoords(Start, 0.0);
  ChartColorBand->bottomRight->setCoords(End, 1.0);
}

// The reverse of the band placement in the exit handler: edges in seconds become skip counts. With
// 3000 points at 100 Hz, 5.004 s rounds to 500 skipped at the start, and 28 s gives 3000 - 2800 =
// 200 at the end. An end beyond the signal would give a negative count and is held at 0.
void TFormGetEigenFreqAndDampRatioFromDataFile::ChartColorBandResized(double Start, double End) {
  double fs = 0.0;
  if (!TryEntryToFloat(ReplaceCommas(EditSampleFreq->text().toStdString()), fs) || !(fs > 0.0))
    return;
  Start = std::max(Start, 0.0);
  PlaceBand(Start, End);
  const auto points = static_cast<std::int64_t>(Series1->Count());
  const auto s = static_cast<std::int64_t>(std::nearbyint(Start * fs));
  const std::int64_t e =
      std::max<std::int64_t>(0, points - static_cast<std::int64_t>(std::nearbyint(End * fs)));
  EditPointsToSkipStart->setText(QString::number(s));
  EditPointsToSkipEnd->setText(QString::number(e));
  // setText does not raise textEdited, so the old results are dropped by hand.
  EditChange();
  Chart1->Refresh();
}

// Takes away what a changed input has made stale, the envelopes and the results, but leaves the
// signal and the band.
void TFormGetEigenFreqAndDampRatioFromDataFile::EditChange() {
  Series2->Clear();
  Series3->Clear();
  GroupBoxOutput->setVisible(false);
  Chart1->Refresh();
}

// Works on the samples already drawn, not on the file, so the exit handler must have filled
// Series1 before.
void TFormGetEigenFreqAndDampRatioFromDataFile::ButtonStartCalcClick() {
  double fs = 0.0;
  std::int32_t s = 0, e = 0;
  if (!TryEntryToFloat(ReplaceCommas(EditSampleFreq->text().toStdString()), fs) || !(fs > 0.0) ||
      !TryEntryToInt(EditPointsToSkipStart->text().toStdString(), s) ||
      !TryEntryToInt(EditPointsToSkipEnd->text().toStdString(), e))
    return;
  const TDecayResult r = CalcDecay(Series1->YValues(), fs, s, e);
  if (!r.Ok()) {
    EditChange();
    UiPrompt().Tell(r.Message, TPromptKind::Information);
    return;
  }
  EditDampedEigenFreq->setText(QString::fromStdString(r.DampedText));
  EditUnDampedEigenFreq->setText(QString::fromStdString(r.UnDampedText));
  EditDampingRatio->setText(QString::fromStdString(r.DampingText));
  const auto P = static_cast<std::int64_t>(Series1->Count());
  TDynamicVector x, up, down;
  // The same inclusive window as CalcDecay uses. DecayEnvelope counts time from the window start,
  // hence l - s, while the x values stay on the chart's time axis: for s = 500 at 100 Hz the first
  // point is drawn at 5 s with envelope time 0.
  for (std::int64_t l = s; l <= P - 1 - e; ++l) {
    const double g = DecayEnvelope(r, static_cast<double>(l - s) / fs);
    x.push_back(static_cast<double>(l) / fs);
    up.push_back(r.Mean + g);
    down.push_back(r.Mean - g);
  }
  // Both curves share x, so only the second call may move it away.
  Series2->SetData(x, up);
  Series3->SetData(std::move(x), std::move(down));
  GroupBoxOutput->setVisible(true);
  Chart1->Refresh();
  // Told last, so that the results it speaks of are already on screen behind the prompt.
  if (!r.Warning.empty()) UiPrompt().Tell(r.Warning, TPromptKind::Warning);
}

// Return moves on to the next field; left to QDialog it could press a default button instead.
void TFormGetEigenFreqAndDampRatioFromDataFile::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    focusNextChild();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool TFormGetEigenFreqAndDampRatioFromDataFile::eventFilter(QObject* watched, QEvent* event) {
  if (watched != Chart1) return QDialog::eventFilter(watched, event);
  // The band's edges are dragged with the left button.
  auto* m = dynamic_cast<QMouseEvent*>(event);
  // The cast gives null for events that are not mouse events, and these go on to the chart.
  if (!m) return false;
  const double x = Chart1->BottomAxis()->pixelToCoord(m->position().x());
  const double start = ChartColorBand->topLeft->coords().x();
  const double end = ChartColorBand->bottomRight->coords().x();
  // Six pixels expressed in seconds, so an edge is equally easy to grip at any zoom: with 30 s
  // over 600 pixels it is 0.3 s.
  const double tolerance =
      std::abs(Chart1->BottomAxis()->pixelToCoord(6) - Chart1->BottomAxis()->pixelToCoord(0));
  if (event->type() == QEvent::MouseButtonPress && m->button() == Qt::LeftButton) {
    // dragEdge_ is 0 for no drag, 1 for the start edge and 2 for the end edge. The start edge wins
    // when both are within reach.
    if (std::abs(x - start) <= tolerance)
      dragEdge_ = 1;
    else if (std::abs(x - end) <= tolerance)
      dragEdge_ = 2;
    return dragEdge_ != 0;
  }
  if (event->type() == QEvent::MouseMove && dragEdge_ != 0) {
    // During the drag only the band moves; the edits are written once, on release.
    PlaceBand(dragEdge_ == 1 ? x : start, dragEdge_ == 2 ? x : end);
    Chart1->Refresh();
    return true;
  }
  if (event->type() == QEvent::MouseButtonRelease && dragEdge_ != 0) {
    dragEdge_ = 0;
    ChartColorBandResized(ChartColorBand->topLeft->coords().x(),
                          ChartColorBand->bottomRight->coords().x());
    return true;
  }
  return false;
}
