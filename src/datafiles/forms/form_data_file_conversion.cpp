/*
 * Lets the user turn a list of data files into another format, with the setup saved and opened as
 * a project. Files arrive by browsing, typing, the recent list or a queue; each way fills
 * State.FileNames and DialogFileName and then calls FindFileFormat, which describes the files and
 * updates the edit field. A start copies the controls into State, settles missing sample
 * frequencies and hands both to a worker. From then on a timer polls the worker for questions,
 * progress and its end, and FinishRun collects the results. Most input handlers do nothing while a
 * run is active.
 */
#include "datafiles/forms/form_data_file_conversion.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>
#include <algorithm>
#include <initializer_list>

#include "datafiles/conversion_inputs.h"
#include "datafiles/file_list.h"
#include "datafiles/forms/data_file_host.h"
#include "datafiles/forms/form_add_file.h"
#include "datafiles/forms/form_kvx_dtx_info.h"
#include "types/main_settings.h"
#include "types/number_text.h"
#include "ui/forms/edit_controls.h"
#include "ui/forms/ui_prompt.h"

namespace {

// Gives the extension with its dot in upper case, or an empty string when the name has none. A dot
// in a folder name does not count: in "/data.v1/rec" the last dot is at 5 and the last separator
// at 8, so the result is empty. Only the last dot matters, so "a.tar.gz" gives ".GZ".
std::string UpperExt(const std::string& name) {
  const std::size_t dot = name.find_last_of('.');
  const std::size_t sep = name.find_last_of("/\\");
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return {};
  std::string ext = name.substr(dot);
  // toupper is undefined for negative values other than EOF, so a char above 127 has to pass
  // through unsigned char first.
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

// Builds the controls as children of the window, so Qt frees them with it. The two change handlers
// are connected last, once the status label they write to exists.
TFormDataFileConversion::TFormDataFileConversion(QWidget* parent) : TWindowBase(parent) {
  setObjectName("FormDataFileConversion");
  setWindowTitle("Data File Conversion - Noname");

  // The window's menu; it joins the main window's menu bar while the window is active.
  BuildRunMenu("&Calculation", "&Start Conversion");
  MainMenuStartCalculation->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(MainMenuStartCalculation, &QAction::triggered, this,
          &TFormDataFileConversion::ButtonStartConversionClick);
  MainMenuStopCalculation = Run1->addAction("S&top Conversion");
  MainMenuStopCalculation->setEnabled(false);
  connect(MainMenuStopCalculation, &QAction::triggered, this,
          &TFormDataFileConversion::ButtonStopConversionClick);
  SetUpRunPoll([this] { TimerCalcTimer(); });

  ComboBoxParameterToConvert = new QComboBox(this);
  ComboBoxParameterToConvert->setObjectName("ComboBoxParameterToConvert");
  ComboBoxParameterToConvert->addItem("Data File Format");
  ComboBoxDataFileFormatOut = new QComboBox(this);
  ComboBoxDataFileFormatOut->setObjectName("ComboBoxDataFileFormatOut");
  // The order of these entries is part of the logic: the index is cast to TConversionOutput at the
  // start, saved in State, and accepted by ControlsFromState only from 0 to 3. A new entry needs
  // changes in all these places.
  ComboBoxDataFileFormatOut->addItems(
      {"ASCII", "Compressed ASCII", "KVX Data File (Binaer)", "Compressed KVX Data File"});
  EditDataFiles = new QLineEdit(this);
  EditDataFiles->setObjectName("EditDataFiles");
  EditDataFiles->setToolTip(DisplayText(
      "Directory and name of data file (right click for recent files). For multiple file "
      "selection click the Browse button."));
  EditDataFiles->setContextMenuPolicy(Qt::CustomContextMenu);
  PopupMenuRecentFiles = new QMenu(this);
  connect(EditDataFiles, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    PopupMenuRecentFilesPopup();
    PopupMenuRecentFiles->popup(EditDataFiles->mapToGlobal(p));
  });
  // editingFinished comes on Return and again when the focus leaves, so EditDataFilesExit must
  // bear repeated calls with the same text.
  connect(EditDataFiles, &QLineEdit::editingFinished, this,
          &TFormDataFileConversion::EditDataFilesExit);
  ButtonBrowseFiles = new QPushButton("Browse", this);
  ButtonBrowseFiles->setObjectName("ButtonBrowseFiles");
  ButtonBrowseFiles->setToolTip("Browse for files (allows multiple file selection)");
  connect(ButtonBrowseFiles, &QPushButton::clicked, this,
          &TFormDataFileConversion::ButtonBrowseFilesClick);
  EditOutputFolder = new QLineEdit(this);
  EditOutputFolder->setObjectName("EditOutputFolder");
  EditOutputFolder->setToolTip("Directory of output files.");
  EditSampleFreq = new QLineEdit(this);
  EditSampleFreq->setObjectName("EditSampleFreq");
  EditSampleFreq->setPlaceholderText("for files that give none");
  {
    // Wide enough for the whole placeholder: its text, the line edit's inner margins (2 px a
    // side), its text and contents margins and the frame the style draws around them.
    QStyleOptionFrame frame;
    frame.initFrom(EditSampleFreq);
    frame.lineWidth =
        EditSampleFreq->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, EditSampleFreq);
    const QMargins text = EditSampleFreq->textMargins(), box = EditSampleFreq->contentsMargins();
    const int inner =
        EditSampleFreq->fontMetrics().horizontalAdvance(EditSampleFreq->placeholderText()) + 4 +
        text.left() + text.right() + box.left() + box.right();
    EditSampleFreq->setMinimumWidth(
        EditSampleFreq->style()
            ->sizeFromContents(QStyle::CT_LineEdit, &frame,
                               QSize(inner, EditSampleFreq->sizeHint().height()), EditSampleFreq)
            .width());
  }
  EditSampleFreq->setToolTip(
      "Sample frequency in Hz of the input files whose header gives none (plain ASCII columns). "
      "Files with their own sample frequency keep it.");
  ButtonBrowseDir = new QPushButton("Browse", this);
  ButtonBrowseDir->setObjectName("ButtonBrowseDir");
  ButtonBrowseDir->setToolTip("Browse for directory");
  connect(ButtonBrowseDir, &QPushButton::clicked, this,
          &TFormDataFileConversion::ButtonBrowseDirClick);
  ButtonStartConversion = new QPushButton("Start Conversion", this);
  ButtonStartConversion->setObjectName("ButtonStartConversion");
  ButtonStartConversion->setFocusPolicy(Qt::StrongFocus);
  connect(ButtonStartConversion, &QPushButton::clicked, this,
          &TFormDataFileConversion::ButtonStartConversionClick);
  ButtonStopConversion = new QPushButton("Stop", this);
  ButtonStopConversion->setObjectName("ButtonStopConversion");
  ButtonStopConversion->setToolTip("Stop the conversion after the current step");
  ButtonStopConversion->setEnabled(false);
  connect(ButtonStopConversion, &QPushButton::clicked, this,
          &TFormDataFileConversion::ButtonStopConversionClick);
  LabelStatusBar1 = new QLabel(kStandingStatus, this);
  LabelStatusBar1->setObjectName("LabelStatusBar1");
  LabelStatusBar1->setTextInteractionFlags(Qt::TextSelectableByMouse);
  ProgressBarFile = new QProgressBar(this);
  ProgressBarFile->setObjectName("ProgressBarFile");
  ProgressBarFile->setRange(0, 100);
  ProgressBarFile->setMaximumWidth(120);
  ProgressBarFile->hide();
  LabelStatusBar3 = new QLabel("Total Progress", this);
  LabelStatusBar3->setObjectName("LabelStatusBar3");
  ProgressBarTotal = new QProgressBar(this);
  ProgressBarTotal->setObjectName("ProgressBarTotal");
  ProgressBarTotal->setRange(0, 100);
  LabelStatusBar3->hide();
  ProgressBarTotal->hide();

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("Change", this), 0, 0);
  grid->addWidget(ComboBoxParameterToConvert, 0, 1);
  grid->addWidget(new QLabel("To", this), 0, 2);
  grid->addWidget(ComboBoxDataFileFormatOut, 0, 3);
  grid->addWidget(new QLabel("Input Data Files", this), 1, 0);
  grid->addWidget(EditDataFiles, 1, 1, 1, 3);
  grid->addWidget(ButtonBrowseFiles, 1, 4);
  grid->addWidget(new QLabel("Output Folder ", this), 2, 0);
  grid->addWidget(EditOutputFolder, 2, 1, 1, 3);
  grid->addWidget(ButtonBrowseDir, 2, 4);
  grid->addWidget(new QLabel("Sample frequency [Hz]", this), 3, 0);
  grid->addWidget(EditSampleFreq, 3, 1);
  grid->addWidget(ButtonStopConversion, 4, 3, Qt::AlignRight);
  grid->addWidget(ButtonStartConversion, 4, 4);
  auto* status = new QHBoxLayout;
  status->addWidget(LabelStatusBar1, 1);
  status->addWidget(ProgressBarFile);
  status->addWidget(LabelStatusBar3);
  status->addWidget(ProgressBarTotal);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addStretch(1);
  layout->addLayout(status);

  // A change of the output or its folder makes the last run's status stale.
  connect(ComboBoxDataFileFormatOut, &QComboBox::currentIndexChanged, this,
          [this] { InputsChanged(); });
  // textEdited reports typing only, not setText, whereas currentIndexChanged above also fires when
  // code sets the index.
  connect(EditOutputFolder, &QLineEdit::textEdited, this, [this] { InputsChanged(); });

  ProjectState.ProjectVersion = 0.0;
  ProjectState.CloseWithoutSave = false;
  resize(640, 220);
}

// The exits are detached in the destructor's body because the child edits are deleted later, by
// QWidget's destructor. This class's members are gone by then, and an exit handler reached through
// a loss of focus would use them.
TFormDataFileConversion::~TFormDataFileConversion() { DetachEditExits(this); }

// During a run the label belongs to the poll, which shows the current job or "Stopping...", so a
// change leaves it alone then.
void TFormDataFileConversion::InputsChanged() {
  if (Calculating()) return;
  LabelStatusBar1->setText(kStandingStatus);
}

// A close during a run is refused, which keeps the window, its worker and the polling timer alive
// until FinishRun.
void TFormDataFileConversion::closeEvent(QCloseEvent* event) {
  if (Calculating()) {
    UiPrompt().Tell(kCalculationRunning, TPromptKind::Error);
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

// When RequestClose is set, closing is left to it; otherwise the window closes itself, which
// passes through closeEvent and its check for a run.
void TFormDataFileConversion::CloseByEscape() {
  if (RequestClose) {
    RequestClose();
  } else {
    close();
  }
}

// Fills the folder only when the field is empty. A folder typed earlier stays, and so does a
// default taken from an earlier file: after files from one folder, choosing files from another
// does not move the output.
void TFormDataFileConversion::SetDefaultOutputFolder(const std::string& FirstFile) {
  if (!EditOutputFolder->text().isEmpty()) return;
  EditOutputFolder->setText(QString::fromStdString(DefaultOutputFolder(FirstFile)));
}

void TFormDataFileConversion::ButtonBrowseFilesClick() {
  const TMainSettings& s = MainSettings();
  const QStringList files =
      HostChooseFiles(this, "Open", QString::fromStdString(s.DefaultDataFilesDir),
                      QtFileDialogFilter(DataFileOpenDialogFilter(s.UsedFileMask, s.AllFileMask)));
  // A cancelled dialog gives an empty list and leaves the current files as they are; it also
  // guards the front() calls below.
  if (files.isEmpty()) return;
  HostSetDefaultDataFilesDir(FolderWithSeparator(files.front().toStdString()));
  State.FileNames.clear();
  for (const QString& f : files) State.FileNames.push_back(f.toStdString());
  DialogFileName = State.FileNames.front();
  NoDataFiles = static_cast<std::int32_t>(State.FileNames.size());
  SetDefaultOutputFolder(DialogFileName);
  FindFileFormat();
}

void TFormDataFileConversion::EditDataFilesExit() {
  if (Calculating()) return;
  const std::string text = EditDataFiles->text().toStdString();
  // With several files the field holds a summary instead of a path. Taking it as a name would
  // replace the whole list by one file that does not exist.
  if (text.find(" files selected") != std::string::npos) return;
  if (text.empty()) {
    State.FileNames.clear();
    NoDataFiles = 0;
    // The per-file vectors in State are resized whenever the list changes here without a call of
    // FindFileFormat, so that they keep matching FileNames.
    SizeConversionVectors(State);
    InputsChanged();
    return;
  }
  // Merely passing through the field does not read the file again. After an unsupported file
  // DialogFileName is empty, so typing the same name once more does try it again.
  if (NoDataFiles == 1 && text == DialogFileName) return;  // unchanged
  State.FileNames = {text};
  DialogFileName = text;
  NoDataFiles = 1;
  SetDefaultOutputFolder(text);
  FindFileFormat();
}

// The menu is rebuilt each time it opens, so it shows the current recent files. Each action
// captures its name by value, because the loop's reference does not outlive this call.
void TFormDataFileConversion::PopupMenuRecentFilesPopup() {
  PopupMenuRecentFiles->clear();
  for (const std::string& name : HostRecentDataFiles()) {
    QAction* item = PopupMenuRecentFiles->addAction(QString::fromStdString(name));
    connect(item, &QAction::triggered, this, [this, name] { RecentFileClick(name); });
  }
}

void TFormDataFileConversion::RecentFileClick(const std::string& Caption) {
  EditDataFiles->setText(QString::fromStdString(Caption));
  // setText emits no editingFinished, so the exit handler is called directly to take the name.
  EditDataFilesExit();
}

void TFormDataFileConversion::ButtonBrowseDirClick() {
  auto* browse = new TFormBrowseDir(this);
  // SelectFolder is false for an empty or vanished folder; the tree then opens at the default data
  // folder.
  if (!browse->ShellTreeView->SelectFolder(EditOutputFolder->text().toStdString())) {
    browse->ShellTreeView->SelectFolder(MainSettings().DefaultDataFilesDir);
  }
  // The dialog leaves its OK button to its creator. The folder is read before the dialog closes,
  // and closing it ends the exec below; Cancel never reaches this handler, so the field keeps its
  // text.
  connect(browse->ButtonOK, &QPushButton::clicked, this, [this, browse] {
    EditOutputFolder->setText(QString::fromStdString(browse->ShellTreeView->SelectedFolder()));
    browse->close();
  });
  browse->exec();
}

// Describes the files in State.FileNames and shows the outcome; callers must have set the list and
// DialogFileName before. An unsupported result empties the field and DialogFileName and puts the
// focus back for another entry.
void TFormDataFileConversion::FindFileFormat() {
  if (Calculating()) return;
  InputsChanged();
  // A file counts as described only when it got a format name and at least one channel; the call's
  // own result is not used.
  const auto describe = [](const std::string& name, TDataFileTestParameters& P,
                           std::int32_t& gammaType) {
    HostDescribeFile(name, P, gammaType);
    return !P.FormatDataFile.empty() && P.TotalChanNo > 0;
  };
  if (DialogFileName.empty() && !State.FileNames.empty()) DialogFileName = State.FileNames.front();
  const TFindInputsResult result =
      FindConversionInputs(State, MainSettings(), UiPrompt(), HostAddRecentFile, describe);
  if (result == TFindInputsResult::Unsupported) {
    EditDataFiles->clear();
    DialogFileName.clear();
    EditDataFiles->setFocus();
    return;
  }
  // setText also clears the field's modified flag, so TakeFocusToStart does not take this text,
  // possibly a summary of several files, for a typed name.
  EditDataFiles->setText(QString::fromStdString(InputEditText(State, DialogFileName)));
  State.EditDataFilesText = EditDataFiles->text().toStdString();
  ShowKVXDTXInfoIfNeeded(State.FormatDataFile, this);
}

void TFormDataFileConversion::TakeQueuedDataFiles(const std::vector<std::string>& Files) {
  if (Files.empty()) return;
  // Only the first file's extension decides the output format for the whole queue. Upper case
  // makes the comparison independent of spelling: "rec.kvx" and "REC.KVX" both give ".KVX" and
  // select index 0, ASCII.
  const std::string ext = UpperExt(Files.front());
  ComboBoxDataFileFormatOut->setCurrentIndex(ext == ".KVX" || ext == ".DTX" ? 0 : 1);
  State.FileNames.assign(Files.begin(), Files.end());
  DialogFileName = Files.front();
  NoDataFiles = static_cast<std::int32_t>(Files.size());
  SetDefaultOutputFolder(DialogFileName);
  FindFileFormat();
}

// Makes sure a name still being typed is taken before a start or a save. It is false while the
// start button is disabled, that is during a run, and both callers then give up.
bool TFormDataFileConversion::TakeFocusToStart() {
  if (!ButtonStartConversion->isEnabled()) return false;
  QWidget* before = QApplication::focusWidget();
  // F5 or a menu command does not move the focus, so the exit handler may not have run yet for the
  // typed text. The setFocus below can trigger it a second time, which then finds the name
  // unchanged.
  if (before == EditDataFiles && EditDataFiles->isModified()) EditDataFilesExit();
  ButtonStartConversion->setFocus();
  // Without a window system the focus may not move; the exit handlers above have run.
  return true;
}

// Must run before a conversion starts and before a project is saved, since both work from State.
// Sizing the vectors at the end lets TakeSampleFrequency index them by file.
void TFormDataFileConversion::StateFromControls() {
  State.ParameterToConvertIndex = ComboBoxParameterToConvert->currentIndex();
  State.DataFileFormatOutIndex = ComboBoxDataFileFormatOut->currentIndex();
  State.EditDataFilesText = EditDataFiles->text().toStdString();
  State.EditOutputFolderText = EditOutputFolder->text().toStdString();
  SizeConversionVectors(State);
}

void TFormDataFileConversion::ControlsFromState() {
  // A combo box without a selection reports -1, which becomes the first entry here. An output
  // index outside 0 to 3 leaves the present choice standing.
  ComboBoxParameterToConvert->setCurrentIndex(std::max(0, State.ParameterToConvertIndex));
  if (State.DataFileFormatOutIndex >= 0 && State.DataFileFormatOutIndex < 4) {
    ComboBoxDataFileFormatOut->setCurrentIndex(State.DataFileFormatOutIndex);
  }
  EditDataFiles->setText(QString::fromStdString(State.EditDataFilesText));
  EditDataFiles->setModified(false);
  EditOutputFolder->setText(QString::fromStdString(State.EditOutputFolderText));
  DialogFileName = State.FileNames.empty() ? std::string() : State.FileNames.front();
}

// The one switch between idle and running: start and stop are always enabled the opposite way. The
// start button's state is also what TakeFocusToStart tests, so it must be restored after each run.
void TFormDataFileConversion::SetRunControls(bool running) {
  MainMenuStartCalculation->setShortcut(running ? QKeySequence() : QKeySequence(Qt::Key_F5));
  MainMenuStartCalculation->setEnabled(!running);
  ButtonStartConversion->setEnabled(!running);
  MainMenuStopCalculation->setEnabled(running);
  ButtonStopConversion->setEnabled(running);
  for (QWidget* w : std::initializer_list<QWidget*>{
           ComboBoxParameterToConvert, ComboBoxDataFileFormatOut, EditDataFiles, ButtonBrowseFiles,
           EditOutputFolder, ButtonBrowseDir})
    w->setEnabled(!running);
  ProgressBarFile->setVisible(running);
}

void TFormDataFileConversion::ButtonStartConversionClick() {
  if (Calculating() || !TakeFocusToStart()) return;
  StateFromControls();
  // Every check that can fail comes before the controls are locked, so a refused start leaves the
  // window usable.
  if (!TakeSampleFrequency()) return;
  SetRunControls(true);
  LabelStatusBar1->setText(kStandingStatus);
  // The total progress is shown for every run: a single large file takes seconds too.
  LabelStatusBar3->show();
  ProgressBarTotal->show();
  ProgressBarTotal->setValue(0);
  ProgressBarFile->setValue(0);
  FWorker = MakeWorker<TConversionWorker>(
      State, static_cast<TConversionOutput>(std::max(0, ComboBoxDataFileFormatOut->currentIndex())),
      EditOutputFolder->text().toStdString(), MainSettings());
  FWorker->Start();
  // Polling begins once the worker exists and has been started; TimerCalcTimer and FinishRun do
  // the rest of the run from here.
  RunTimer.start();
}

// Fills the gaps in State.SampleFreq from the typed value. With 250 typed, {500, 0} becomes {500,
// 250}. With an empty field and ASCII output it stays {500, 0} and the start goes on; with KVX
// output the user is asked and the start is refused.
bool TFormDataFileConversion::TakeSampleFrequency() {
  const QString text = EditSampleFreq->text().trimmed();
  double given = 0.0;
  if (!text.isEmpty()) {
    const auto typed = TryTypedStrToFloat(text.toStdString());
    given = typed.value_or(0.0);
    // Unreadable text was turned into 0 above and so shares this branch with zero and negative
    // numbers. The negated comparison also catches NaN, which "given <= 0" would let through.
    if (!(given > 0.0)) {
      UiPrompt().Tell("The sample frequency must be a number greater than 0 (Hz)",
                      TPromptKind::Information);
      EditSampleFreq->setFocus();
      return false;
    }
  }
  const auto output =
      static_cast<TConversionOutput>(std::max(0, ComboBoxDataFileFormatOut->currentIndex()));
  const bool kvx = output == TConversionOutput::Kvx || output == TConversionOutput::CompressedKvx;
  for (std::size_t i = 0; i < State.SampleFreq.size() && i < State.FileNames.size(); ++i) {
    if (State.SampleFreq[i] > 0.0) continue;
    if (given > 0.0) {
      State.SampleFreq[i] = given;
    } else if (kvx) {
      // A KVX file needs the sample frequency; asking here leaves no half-done run behind.
      UiPrompt().Tell("The file " + State.FileNames[i] +
                          " gives no sample frequency. Enter it in \"Sample frequency [Hz]\".",
                      TPromptKind::Information);
      EditSampleFreq->setFocus();
      return false;
    }
  }
  return true;
}

// Only raises a flag that the worker reads from its own thread. The run is over when a later poll
// finds the worker finished, and until then the stop controls stay disabled.
void TFormDataFileConversion::ButtonStopConversionClick() {
  if (!Calculating()) return;
  FWorker->StopWhenPossible.store(true);
  LabelStatusBar1->setText("Stopping...");
  ButtonStopConversion->setEnabled(false);
  MainMenuStopCalculation->setEnabled(false);
}

void TFormDataFileConversion::TimerCalcTimer() {
  // A message box of the run opens a nested event loop in which the timer fires again.
  if (FInPoll || !FWorker) return;
  FInPoll = true;
  // Clears the flag on every way out, including the early return after a question and an
  // exception. Left set, it would stop all further polling and the run would never be finished.
  struct TLeave {
    bool& flag;
    ~TLeave() { flag = false; }
  } leave{FInPoll};
  // Widgets may be used only in the GUI thread, so the worker's question is asked here and the
  // answer passed back. Progress waits for the next tick.
  if (const auto question = FWorker->PendingQuestion()) {
    FWorker->Answer(UiPrompt().Ask(question->Message, question->Kind, question->Buttons));
    return;
  }
  const std::string job = FWorker->Job();
  // After a stop request "Stopping..." must not be overwritten by a job name; an empty job keeps
  // the previous text.
  if (!job.empty() && !FWorker->StopWhenPossible.load())
    LabelStatusBar1->setText(QString::fromStdString(job));
  // File progress is a fraction: 0.25 shows as 25, and 1.2 is clamped to 100. Total progress
  // already fits the bar's range of 0 to 100.
  ProgressBarFile->setValue(
      static_cast<int>(100.0 * std::clamp(FWorker->FileProgress(), 0.0, 1.0)));
  ProgressBarTotal->setValue(FWorker->TotalProgress());
  // This comes last because FinishRun frees the worker, and nothing after it may touch FWorker.
  if (FWorker->IsFinished()) FinishRun();
}

// The order matters: the timer stops first, the results are fetched while the worker still exists,
// and only then is it freed and the controls unlocked. The end status is written last, from
// LastRun.
void TFormDataFileConversion::FinishRun() {
  RunTimer.stop();
  FWorker->PickResultsFromThread(LastRun, State);
  FWorker->MarkResultsPicked();
  FWorker.reset();
  SetRunControls(false);
  LabelStatusBar1->setText(QString::fromStdString(ConversionEndStatus(LastRun)));
}

// Joins the setup into one text, so that two states can be compared as strings. Line breaks keep
// neighbouring values apart: 1 and 12 would otherwise read like 11 and 2. The file names are added
// because the edit field may show only a summary of them.
std::string TFormDataFileConversion::ProjectStateKey() const {
  std::string key = std::to_string(ComboBoxParameterToConvert->currentIndex()) + "\n" +
                    std::to_string(ComboBoxDataFileFormatOut->currentIndex()) + "\n" +
                    EditDataFiles->text().toStdString() + "\n" +
                    EditOutputFolder->text().toStdString();
  for (const std::string& name : State.FileNames) key += "\n" + name;
  return key;
}

bool TFormDataFileConversion::SaveProject(const std::string& FileName, std::int32_t Format) {
  if (!TakeFocusToStart()) return false;
  StateFromControls();
  return SaveDataFileConversionProject(FileName, Format, State, ProjectState, UiPrompt());
}

void TFormDataFileConversion::OpenProject(const std::string& FileName, std::int32_t Format) {
  // Starting as Failed sends an exception down the same path as a reported failure.
  TOpenProjectResult result = TOpenProjectResult::Failed;
  try {
    result = OpenDataFileConversionProject(FileName, Format, State, ProjectState, UiPrompt());
  } catch (const std::exception& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
    ProjectState.CloseWithoutSave = true;
  }
  SizeConversionVectors(State);
  if (result == TOpenProjectResult::Failed) {
    // Set before the close is requested, so that whatever handles the close already finds it.
    ProjectState.CloseWithoutSave = true;
    if (RequestClose) {
      RequestClose();
    } else {
      close();
    }
    return;
  }
  ControlsFromState();
}
