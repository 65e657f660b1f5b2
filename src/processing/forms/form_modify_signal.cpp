/*
 * Lets the user apply one modification function to the channels of a list of data files, with
 * optional calibration and offset, and runs the work in batch workers. The widgets and the model
 * are kept in step by a fixed cycle: the edits are read into the model, core functions check or
 * change it, and the model is written back to the edits. Starting a run freezes one input record
 * per file and gives copies of them to the batch run, which a timer and queued calls then poll
 * until it ends and the controls are released. The details dialog edits per-file values in the
 * same model, and project files are written from it and read back into it.
 */
#include "processing/forms/form_modify_signal.h"

#include <QApplication>
#include <QVBoxLayout>
#include <fstream>
#include <sstream>

#include "datafiles/forms/data_file_host.h"
#include "datafiles/forms/form_add_file.h"
#include "datafiles/forms/form_specify_new_directory.h"
#include "datafiles/zip_members.h"
#include "presentation/channel_hints.h"
#include "presentation/edit_rules.h"
#include "processing/filtering_details.h"
#include "processing/modify_project.h"
#include "processing/modify_signals_worker.h"
#include "types/atomic_file.h"
#include "types/number_text.h"
#include "ui/forms/edit_controls.h"
#include "ui/forms/qt_text.h"
#include "ui/forms/ui_prompt.h"
#include "ui/forms/velmar_string_grid.h"

namespace {

// Leading text of the channel edit's tooltip; UpdateChannelHint passes it on together with the
// channels of the listed files.
constexpr const char* kChannelHintBase =
    "Channel numbers to load. For multiple channels seperate each by semicolon. For all channels "
    "simply type all.";
// Shown in the status strip from construction until the first run ends, when EndRun replaces it.
constexpr const char* kIdleText = "Generates one modified data file for each input data file";

// The owner edit of a details code.
QLineEdit* DetailsEdit(TFormModifySignal* w, std::int32_t code) {
  // The offset edit is the default branch, so dvOffsets lands there, and so would a code that is
  // not listed. A new details code needs its own case here and in DetailsLabel, or the dialog
  // would write its text into the offset edit.
  switch (code) {
    case dvHeadLines:
      return w->EditNoHeadlines;
    case dvChannels:
      return w->EditGauge1CoulumnNo;
    case dvSampleFreq:
      return w->EditSampleFreq;
    case dvCalibFunctions:
      return w->EditGauge1CalibCoef;
    default:
      return w->EditOffset;
  }
}
// Must map the codes in the same way as DetailsEdit, because the dialog takes its caption from
// this label and writes its result to that edit.
QLabel* DetailsLabel(TFormModifySignal* w, std::int32_t code) {
  switch (code) {
    case dvHeadLines:
      return w->LabelNumberOfHeadLines;
    case dvChannels:
      return w->LabelGauge1ColumnNumber;
    case dvSampleFreq:
      return w->LabelSampleFreq;
    case dvCalibFunctions:
      return w->LabelCalib1;
    default:
      return w->LabelOffset;
  }
}

}  // namespace

// =============================================================================================
// Details

TFormShowDetailsModifySignal::TFormShowDetailsModifySignal(TFormModifySignal* Owner,
                                                           std::int32_t DetailsVar)
    : TShowDetailsDialog(
          Owner, "FormShowDetailsModifySignal", S(DetailsLabel(Owner, DetailsVar)->text()),
          [Owner, DetailsVar](const std::string& t) {
            // setText does not emit editingFinished, so the window's exit check does not run on
            // this text. ShowDetailsClick reads it into the model once the dialog has closed.
            DetailsEdit(Owner, DetailsVar)->setText(Q(t));
          },
          [Owner] { Owner->EditChange(); }),
      owner_(Owner),
      code_(DetailsVar) {
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  // Fills the grid during construction, so the rows are there before the dialog is executed.
  FormShow();
}

// Gives the grid one row per listed file, with the file name and its value for this details code.
// The loop stops at the shorter of the two lists, so a file without a matching cell keeps an empty
// row instead of reading past the end.
void TFormShowDetailsModifySignal::FormShow() {
  const TBatchFileArrays& F = owner_->Model.Files();
  const std::vector<std::string> cells = DetailsCells(F, code_);
  StringGridViewDetails->SetRowCount(static_cast<int>(F.FileNames.size()));
  for (std::size_t i = 0; i < F.FileNames.size() && i < cells.size(); ++i)
    SetDetailsRow(static_cast<int>(i), F.FileNames[i], cells[i]);
}

// Rewrites the value column, column 1, in normalised form. Button1Click calls it first, so
// ApplyDetails gets normalised text even for a cell that was still being edited.
void TFormShowDetailsModifySignal::StringGridViewDetailsExit() {
  for (int r = 0; r < StringGridViewDetails->RowCount(); ++r)
    StringGridViewDetails->SetCells(
        1, r, NormaliseDetailsCell(code_, StringGridViewDetails->Cells(1, r)));
}

// Collects the value column in row order, which is file order, and lets ApplyDetails check it and
// store it in the model's file arrays. On an error the dialog stays open with the grid focused,
// and the refused cell gets its earlier text back if one was supplied.
void TFormShowDetailsModifySignal::Button1Click() {
  StringGridViewDetailsExit();
  std::vector<std::string> cells;
  for (int r = 0; r < StringGridViewDetails->RowCount(); ++r)
    cells.push_back(StringGridViewDetails->Cells(1, r));
  const TBatchDetailsApply a = ApplyDetails(owner_->Model.Files(), code_, cells);
  if (a.Error()) {
    UiPrompt().Tell(a.Message, TPromptKind::Error);
    if (!a.RestoredCell.empty()) StringGridViewDetails->SetCells(1, a.BadRow, a.RestoredCell);
    StringGridViewDetails->setFocus();
    return;
  }
  // The change callback clears the run records, so it is called only when a value really changed.
  // Confirming an untouched grid keeps the records, while the owner edit is given its text either
  // way.
  if (a.Changed && editChange_) editChange_();
  if (setEdit_) setEdit_(a.EditText);
  accept();
}

// =============================================================================================
// Window

TFormModifySignal::TFormModifySignal(QWidget* parent) : TAnalysisWindow(parent) {
  // The order of the steps below matters. BuildInputPanel creates the edits and the details
  // buttons, which ShowModel and ShowDetailsButtons then use without null checks, so both must
  // come after it.
  setObjectName("FormModifySignal");
  setWindowTitle("Modify Signals");
  setProperty("HelpContext", 5800);
  Settings = MainSettings();
  // Held in a replaceable function so that the folder question can be answered without the dialog.
  // The test for a negative FileNo comes before the cast, since -1 as a size_t would become a huge
  // index.
  SpecifyNewDirectory = [this](const TDynamicVectorString& Old, std::int32_t FileNo,
                               TDynamicVectorString& New) {
    return FileNo >= 0 &&
           ChooseNewDirectoryForFile(this, ExecDialog, Old, static_cast<std::size_t>(FileNo), New);
  };
  OutputWidth = 0;
  OutputHeight = 0;
  OutputMinWidth = 0;
  EditChanged = [this] { EditChange(); };
  BuildInputPanel();
  auto* output = new QWidget(this);
  output->setObjectName("PanelOutput");
  BuildWindowLayout(output);
  LabelStatusBar1->setText(kIdleText);
  SetUpRunPoll([this] { PollRun(); });
  ShowModel();
  ShowDetailsButtons();
  FitInputBox();
}

TFormModifySignal::~TFormModifySignal() {
  // The edits are child widgets and are destroyed only after this body has run, so their exit
  // handlers are detached first. Otherwise a late exit could call into a window that is already
  // partly gone.
  DetachEditExits(this);
  // A window destroyed during a run gives its workers up; they end at their next stop check.
  run_.reset();
}

void TFormModifySignal::BuildInputPanel() {
  BuildInputBox();
  GroupBoxInput->setTitle("Input");
  // Works on a copy of the shared row description, so the changed caption and label name apply to
  // this window only.
  TInputRowSpec files = kDataFilesRowSpec;
  files.Caption = "Input Data File";
  files.LabelName = "Label3";
  TInputRow data = AddInputRow(files);
  EditDataFiles = data.Edit;
  BDataFilePathName = AddRowButton(data, "BDataFilePathName", "Browse",
                                   "Click to choose directory and name of data file");
  TInputRow heads = AddInputRow({"Number of headlines", "LabelNumberOfHeadLines", "EditNoHeadlines",
                                 "", "Number of headlines in text file", dvHeadLines,
                                 "Click to specify number of headlines for each file"});
  EditNoHeadlines = heads.Edit;
  LabelNumberOfHeadLines = heads.Label;
  ButtonShowFile = AddRowButton(heads, "ButtonShowFile", "Show file");
  TInputRow channels = AddInputRow({"Channels (separate by semicolon)", "LabelGauge1ColumnNumber",
                                    "EditGauge1CoulumnNo", "All",
                                    "Column number in the text file. For multiple colums seperate "
                                    "by semicolon. For all channels "
                                    "simply type all.",
                                    dvChannels, "Click to specify channel numbers for each file"});
  EditGauge1CoulumnNo = channels.Edit;
  LabelGauge1ColumnNumber = channels.Label;
  TInputRow freq = AddInputRow({"Sample Freq. [Hz]", "LabelSampleFreq", "EditSampleFreq", "",
                                "Sample frequency in Hz", dvSampleFreq,
                                "Click to specify sample frequency for each file"});
  EditSampleFreq = freq.Edit;
  LabelSampleFreq = freq.Label;

  GroupBox2 = new QGroupBox("Include Calibration Functions Before Modification", ScrollPanel);
  GroupBox2->setObjectName("GroupBox2");
  auto* g2 = new QVBoxLayout(GroupBox2);
  CheckBoxIncludeCalib = new QCheckBox("Include Calibration Function", GroupBox2);
  CheckBoxIncludeCalib->setObjectName("CheckBoxIncludeCalib");
  CheckBoxCustomOffset = new QCheckBox("Use Custom Offset", GroupBox2);
  CheckBoxCustomOffset->setObjectName("CheckBoxCustomOffset");
  g2->addWidget(CheckBoxIncludeCalib);
  g2->addWidget(CheckBoxCustomOffset);
  InputRows->addRow(GroupBox2);
  TInputRow calib =
      AddInputRow({"Calibration Function", "LabelCalib1", "EditGauge1CalibCoef", "1.0*X+0.0",
                   "Calibration coefficient of gauge 1 in meter per volt ", dvCalibFunctions,
                   "Click to specify calibration coefficients for each file"});
  EditGauge1CalibCoef = calib.Edit;
  LabelCalib1 = calib.Label;
  TInputRow offset = AddInputRow({"Offset [V]", "LabelOffset", "EditOffset", "0", "Offset in Volt",
                                  dvOffsets, "Click to specify offset for each file"});
  EditOffset = offset.Edit;
  LabelOffset = offset.Label;
  // The order fixes the indexes used elsewhere: 0 headlines, 1 channels, 2 sample frequency, 3
  // calibration, 4 offset. ShowModel and the two check box handlers address 3 and 4 directly, so a
  // new row must not be inserted before them.
  for (const TInputRow* r : {&heads, &channels, &freq, &calib, &offset})
    DetailsButtons.push_back(r->Details);

  auto* modLabel = new QLabel(
      "Modification Function (Use X1, X2,....,XN for signal from channels 1 to N.)", ScrollPanel);
  modLabel->setObjectName("Label1");
  modLabel->setWordWrap(true);
  InputRows->addRow(modLabel);
  TInputRow mod = AddInputRow(
      {"Y =", "Label5", "EditModificationEq", "", "The modification function, e.g. X1*2+X3"});
  EditModificationEq = mod.Edit;
  EditModificationEq->setMinimumWidth(ScaleDimension(260));
  TInputRow out =
      AddInputRow({"Output Data File Ext.", "Label4", "EditDataFilesOut", kDefaultModifyExtension,
                   "Text appended to the name of each data file to name its output"});
  EditDataFilesOut = out.Edit;

  AddRunButtons();
  // An alias for the base's start button, not a second button. Enabling, disabling or renaming one
  // does the same to the other.
  ButtonGenerateModifiedSignal = ButtonStartCalc;
  ButtonGenerateModifiedSignal->setObjectName("ButtonGenerateModifiedSignal");
  ButtonGenerateModifiedSignal->setText("Generate Modified Signals");
  ButtonGenerateModifiedSignal->setToolTip("Click to start calculation");
  ButtonStopCalc->setText("Stop");
  ButtonStopCalc->setToolTip("click to stop calculation");
  ButtonAdvancedOptions->hide();  // the window has no options
  BuildCalculationMenu({}, false);
  MainMenuStartCalculation->setText("&Start Generate Modified Signals");
  MainMenuStopCalculation->setText("S&top Generate Modified Signals");
  MainMenuAdvancedOptions->setVisible(false);

  // An exit check may rewrite the model and the other edits, so editingFinished is ignored while a
  // run is active.
  for (QLineEdit* e : {EditDataFiles, EditNoHeadlines, EditGauge1CoulumnNo, EditSampleFreq,
                       EditModificationEq, EditGauge1CalibCoef, EditOffset, EditDataFilesOut}) {
    e->setProperty("Tag", 100);
    connect(e, &QLineEdit::editingFinished, this, [this, e] {
      if (!Running()) EditExit(e);
    });
  }
  for (QPushButton* b : DetailsButtons) b->setProperty("Tag", 111);
  // Calibration and offset start disabled, matching their unchecked boxes. ShowModel later sets
  // the same widgets from the model.
  for (QWidget* w : {static_cast<QWidget*>(EditGauge1CalibCoef), static_cast<QWidget*>(LabelCalib1),
                     static_cast<QWidget*>(EditOffset), static_cast<QWidget*>(LabelOffset)})
    w->setEnabled(false);
  DetailsClicked = [this](QPushButton* b) { ShowDetailsClick(b); };
  connect(BDataFilePathName, &QPushButton::clicked, this, [this] { BDataFilePathNameClick(); });
  connect(ButtonShowFile, &QPushButton::clicked, this, [this] { ButtonShowFileClick(); });
  // Both boxes listen to clicked, which Qt does not emit for setChecked. ShowModel can therefore
  // set them without clearing the records or starting an exit check.
  connect(CheckBoxIncludeCalib, &QCheckBox::clicked, this, [this] { CheckBoxIncludeCalibClick(); });
  connect(CheckBoxCustomOffset, &QCheckBox::clicked, this, [this] { CheckBoxCustomOffsetClick(); });
  // Setting the text from the menu does not emit editingFinished, so the exit handler is called by
  // hand to load the chosen file.
  AttachRecentFiles(EditDataFiles, [this] {
    FillRecentDataFilesMenu(PopupMenuRecentFiles, [this](const std::string& f) {
      EditDataFiles->setText(Q(f));
      EditDataFilesExit();
    });
  });
}

// Writes the whole model to the widgets, including the enabled state that follows the two check
// boxes. Text typed but not yet taken over by ReadEdits is overwritten, so callers that start from
// user input must call ReadEdits first.
void TFormModifySignal::ShowModel() {
  const TFilteringModel& in = Model.In;
  SetEditText(EditDataFiles, in.EditDataFiles);
  SetEditText(EditNoHeadlines, in.EditNoHeadlines);
  SetEditText(EditGauge1CoulumnNo, in.EditGauge1CoulumnNo);
  SetEditText(EditSampleFreq, in.EditSampleFreq);
  SetEditText(EditGauge1CalibCoef, in.EditGauge1CalibCoef);
  SetEditText(EditOffset, in.EditOffset);
  SetEditText(EditModificationEq, Model.EditModificationEq);
  SetEditText(EditDataFilesOut, Model.EditDataFilesOut);
  CheckBoxIncludeCalib->setChecked(in.CheckBoxIncludeCalib);
  CheckBoxCustomOffset->setChecked(in.CheckBoxCustomOffset);
  LabelCalib1->setEnabled(in.CheckBoxIncludeCalib);
  EditGauge1CalibCoef->setEnabled(in.CheckBoxIncludeCalib);
  DetailsButtons[3]->setEnabled(in.CheckBoxIncludeCalib);
  LabelOffset->setEnabled(in.CheckBoxCustomOffset);
  EditOffset->setEnabled(in.CheckBoxCustomOffset);
  DetailsButtons[4]->setEnabled(in.CheckBoxCustomOffset);
}

// The counterpart of ShowModel: it copies the texts and check boxes as they stand, without
// checking them. A new input has to be added to both methods, or its value is lost on the next
// round trip.
void TFormModifySignal::ReadEdits() {
  TFilteringModel& in = Model.In;
  in.EditDataFiles = S(EditDataFiles->text());
  in.EditNoHeadlines = S(EditNoHeadlines->text());
  in.EditGauge1CoulumnNo = S(EditGauge1CoulumnNo->text());
  in.EditSampleFreq = S(EditSampleFreq->text());
  in.EditGauge1CalibCoef = S(EditGauge1CalibCoef->text());
  in.EditOffset = S(EditOffset->text());
  in.CheckBoxIncludeCalib = CheckBoxIncludeCalib->isChecked();
  in.CheckBoxCustomOffset = CheckBoxCustomOffset->isChecked();
  Model.EditModificationEq = S(EditModificationEq->text());
  Model.EditDataFilesOut = S(EditDataFilesOut->text());
}

// Ends a check: the model is shown first, on success too, because the check may have changed its
// texts. On an error it shows the message, moves the focus to the widget whose object name the
// check gives, if there is one, and returns false.
bool TFormModifySignal::ShowCheck(const TFilteringCheck& Check) {
  ShowModel();
  if (!Check.Error()) return true;
  UiPrompt().Tell(Check.Message, Check.Kind);
  if (QWidget* w = findChild<QWidget*>(Q(Check.Focus))) w->setFocus();
  return false;
}

// The written files stay; what goes is the record of the inputs that wrote them, which a saved
// project hands to its post-analysis step.
void TFormModifySignal::EditChange() { Model.Records.clear(); }

// Reads all edits before checking the one that was left, because ShowCheck writes the whole model
// back and would otherwise undo text typed elsewhere. A false result means the text was refused,
// and the start of a run relies on this to stop.
bool TFormModifySignal::EditExit(QLineEdit* Edit) {
  ReadEdits();
  TFilteringModel& in = Model.In;
  if (Edit == EditDataFiles) return EditDataFilesExit();
  if (Edit == EditNoHeadlines) return ShowCheck(EditNoHeadlinesExit(in));
  if (Edit == EditSampleFreq) return ShowCheck(EditSampleFreqExit(in));
  if (Edit == EditGauge1CalibCoef) return ShowCheck(EditGauge1CalibCoefExit(in));
  if (Edit == EditOffset) return ShowCheck(EditOffsetExit(in));
  if (Edit == EditGauge1CoulumnNo) {
    const bool ok = ShowCheck(EditGauge1CoulumnNoExit(in, UiPrompt()));
    UpdateChannelHint();
    return ok;
  }
  return true;  // the modification function and the extension are checked when a run starts
}

// Turns a typed path into a new one-file list. Empty text and a summary such as "3 files selected"
// are not paths, so they pass without an existence test and leave the list alone.
bool TFormModifySignal::EditDataFilesExit() {
  const std::string text = S(EditDataFiles->text());
  if (text.empty() || text.find(" selected") != std::string::npos) return true;
  if (!FileOrZipMemberExists(text)) return RefuseEdit(EditDataFiles, "The file must exist");
  const TBatchFileArrays& F = Model.Files();
  // Leaving the edit with the only listed file unchanged must not load it again, as that would
  // clear the run records and take the file as a new list.
  if (F.FileNames.size() == 1 && F.FileNames[0] == text) return true;
  TakeFilesAsNewList(this, {text}, [this](TFormAddFile* d) { ButtonAddFilesOKClick(d); });
  return true;
}

void TFormModifySignal::BDataFilePathNameClick() {
  RunAddFileDialog(this, Model.Files().FilesTestParameters, ExecDialog,
                   [this](TFormAddFile* d) { ButtonAddFilesOKClick(d); });
}

void TFormModifySignal::TakeQueuedDataFiles(const std::vector<std::string>& Files) {
  TakeFilesAsNewList(this, Files, [this](TFormAddFile* d) { ButtonAddFilesOKClick(d); });
}

// Common end of browsing, typing a path and taking queued files. The records are dropped and the
// edits read before the core takes over the dialog's list, and the messages wait until the new
// state is on screen.
void TFormModifySignal::ButtonAddFilesOKClick(TFormAddFile* Dialog) {
  EditChange();
  ReadEdits();
  const std::vector<TFilteringCheck> messages =
      ::ButtonAddFilesOKClick(Model.In, Dialog->FileList, UiPrompt());
  ShowModel();
  for (const TFilteringCheck& m : messages) UiPrompt().Tell(m.Message, m.Kind);
  UpdateChannelHint();
  ShowDetailsButtons();
}

// The details buttons are for lists of more than one file, and the show button takes their place
// otherwise. With 0 or 1 files the show button is visible, and with 2 it is hidden and the details
// buttons appear.
void TFormModifySignal::ShowDetailsButtons() {
  const bool show = Model.Files().NoDataFiles() > 1;
  for (QPushButton* b : DetailsButtons) b->setVisible(show);
  ButtonShowFile->setVisible(!show);
}

void TFormModifySignal::UpdateChannelHint() {
  ChannelArrayFiles channels;
  for (const TDataFileTestParameters& p : Model.Files().FilesTestParameters)
    channels.push_back(p.Channel);
  // With no files listed the tooltip keeps its previous text.
  if (channels.empty()) return;
  EditGauge1CoulumnNo->setToolTip(
      DisplayText(AvailableChannelsHintFromChannels(channels, kChannelHintBase)));
}

// The model is set here directly because EditExit, which would also read the box, runs only when
// the box is switched on. Switching on runs the edit's check at once, so the function already in
// it is applied to the files without the user having to visit the edit.
void TFormModifySignal::CheckBoxIncludeCalibClick() {
  const bool on = CheckBoxIncludeCalib->isChecked();
  LabelCalib1->setEnabled(on);
  EditGauge1CalibCoef->setEnabled(on);
  DetailsButtons[3]->setEnabled(on);
  Model.In.CheckBoxIncludeCalib = on;
  EditChange();
  if (on) EditExit(EditGauge1CalibCoef);
}

// Works as CheckBoxIncludeCalibClick does, for the offset edit and details button 4.
void TFormModifySignal::CheckBoxCustomOffsetClick() {
  const bool on = CheckBoxCustomOffset->isChecked();
  LabelOffset->setEnabled(on);
  EditOffset->setEnabled(on);
  DetailsButtons[4]->setEnabled(on);
  Model.In.CheckBoxCustomOffset = on;
  EditChange();
  if (on) EditExit(EditOffset);
}

void TFormModifySignal::ShowDetailsClick(QPushButton* Button) {
  const std::string name = S(Button->objectName());
  // The details code is the number at the end of the button's object name: the prefix has 13
  // characters, so "ButtonDetails2" gives "2" and then 2. Renaming these buttons would break the
  // lookup.
  DetailsVar = StrToInt(name.substr(std::string("ButtonDetails").size()));
  ReadEdits();
  auto* d = new TFormShowDetailsModifySignal(this, DetailsVar);
  ExecDialog(d);
  delete d;
  // The dialog writes its result to the edit widget, so the edits are read again to bring that
  // text into the model.
  ReadEdits();
}

void TFormModifySignal::ButtonShowFileClick() { ShowDataFileOnDesktop(S(EditDataFiles->text())); }

// ---- the run ----------------------------------------------------------------------------------

void TFormModifySignal::SetInputsReadOnly(bool ReadOnly) {
  // Read-only edits, unlike disabled ones, still let the user select and copy the texts during a
  // run.
  for (QLineEdit* e : {EditDataFiles, EditNoHeadlines, EditGauge1CoulumnNo, EditSampleFreq,
                       EditModificationEq, EditGauge1CalibCoef, EditOffset, EditDataFilesOut})
    e->setReadOnly(ReadOnly);
  BDataFilePathName->setEnabled(!ReadOnly);
}

// Starts a run in stages: leave the active edit, find files that have moved, check the inputs,
// freeze the records, switch the controls and begin the batch. Each early return comes before the
// controls are switched, so a refused start leaves the window ready for another try.
void TFormModifySignal::ButtonGenerateModifiedSignalClick() {
  if (Running() || !ButtonGenerateModifiedSignal->isEnabled()) return;
  // The edit being typed in is left first; a refused text keeps its focus and nothing starts.
  QWidget* focused = QApplication::focusWidget();
  // Only an edit inside this window counts; the focus may be in another window of the application.
  if (auto* e = qobject_cast<QLineEdit*>(focused); e && isAncestorOf(e)) {
    if (!EditExit(e)) return;
    // The edit has just been checked, and moving the focus would emit editingFinished and check it
    // a second time. The blocker lasts only to the end of this block.
    const QSignalBlocker quiet(e);
    ButtonGenerateModifiedSignal->setFocus();
  }
  ReadEdits();
  ErrorStrList.clear();
  if (Model.In.EditDataFiles.empty() || Model.Files().FileNames.empty()) {
    ShowCheck({kModifyInvalidInput, TPromptKind::Information, "EditDataFiles"});
    return;
  }
  // Files that moved: the user may name their new folder.
  for (std::int32_t p = FirstMissingModifyFile(Model); p >= 0; p = FirstMissingModifyFile(Model)) {
    // Each pass handles the first file still missing and then searches again, because a chosen
    // folder may supply new names for several files at once. The loop ends when no file is
    // missing, or the start is given up when the user declines.
    EditDataFiles->setFocus();
    const std::string name = Model.Files().FileNames[static_cast<std::size_t>(p)];
    if (UiPrompt().Ask("The file: " + name + " no longer exists\r\rSpecify new directory for file?",
                       TPromptKind::Error, TPromptButtons::YesNo) != TPromptAnswer::Yes)
      return;
    TDynamicVectorString moved;
    if (!SpecifyNewDirectory(Model.Files().FileNames, p, moved)) return;
    TBatchFileArrays& F = Model.Files();
    F.FileNames = moved;
    // The test parameters hold their own copy of each file name and must follow the list, or the
    // two would point to different places.
    for (std::size_t i = 0; i < moved.size() && i < F.FilesTestParameters.size(); ++i)
      F.FilesTestParameters[i].FileName = moved[i];
    if (F.FileNames.size() == 1) Model.In.EditDataFiles = F.FileNames[0];
    ShowModel();
  }
  if (!ShowCheck(CheckModifyInputs(Model))) return;

  const std::int32_t n = Model.Files().NoDataFiles();
  Model.Records.clear();
  // Records are added in file order, so record f belongs to file f; the workers index both lists
  // with the same number.
  for (std::int32_t f = 0; f < n; ++f)
    Model.Records.push_back(FillModifyInputRecord(Model, f, Settings));
  ButtonGenerateModifiedSignal->setEnabled(false);
  ButtonStopCalc->setEnabled(true);
  MainMenuStartCalculation->setEnabled(false);
  MainMenuStopCalculation->setEnabled(true);
  // F5 moves from the start item to the stop item. It is removed from the one before it is given
  // to the other, since Qt treats a shortcut shared by two active actions as ambiguous and
  // triggers neither.
  MainMenuStartCalculation->setShortcut(QKeySequence());
  MainMenuStopCalculation->setShortcut(QKeySequence("F5"));
  SetInputsReadOnly(true);
  ShowTotalProgress(0.0);
  started_ = std::chrono::steady_clock::now();
  // The hooks capture these copies by value. Changes to the model during the run, such as
  // EditChange clearing the records, therefore do not reach the workers.
  const TDynamicVectorString inputs = Model.Files().FileNames;
  const TModifySignalResultsInputArray records = Model.Records;
  const TMainSettings settings = Settings;
  // The slot count is at least 1, even if NumberOfProcessors is 0.
  run_ = std::make_unique<TBatchRun>(
      n, std::max(1, NumberOfProcessors),
      TBatchRun::THooks{
          [records, inputs, settings](std::int32_t f) {
            // Creates a worker and gives it its first file; the worker also gets the full list of
            // input names. Ownership passes from the typed pointer to the base-class pointer
            // through release.
            auto w = MakeWorker<TCalcSingleFileModifySignal>(settings);
            w->PassParametersToThread(records[static_cast<std::size_t>(f)], inputs);
            return TWorkerPtr<TWorkerThread>(w.release());
          },
          [](const TWorkerThread& w) {
            const auto& m = static_cast<const TCalcSingleFileModifySignal&>(w);
            return ModifyProgressThisFile(m.ProgressThisFileRead, m.ProgressThisFileMofify,
                                          m.ProgressThisFileSave);
          },
          [this, inputs](std::int32_t f, TWorkerThread& w) {
            const auto& m = static_cast<const TCalcSingleFileModifySignal&>(w);
            // Prefixes the error with the file's name without its folder, so that the joint
            // message shown by EndRun tells which file failed.
            if (!m.ErrorStr.empty())
              ErrorStrList.push_back(FilePartOfName(inputs[static_cast<std::size_t>(f)]) + ": " +
                                     m.ErrorStr);
          },
          {},
          // One worker per slot for the run; a finished file is picked and its slot given the
          // next file at once, the timer only redraws.
          [records, inputs](std::int32_t f, TWorkerThread& w) {
            static_cast<TCalcSingleFileModifySignal&>(w).PassParametersToThread(
                records[static_cast<std::size_t>(f)], inputs);
          },
          [this] {
            // Queued, so PollRun runs later from the window's event loop and not inside the run's
            // own call. That matters because PollRun may reach EndRun, which destroys the run
            // object.
            QMetaObject::invokeMethod(
                this, [this] { PollRun(); }, Qt::QueuedConnection);
          }});
  BeginWorkerProgress(run_->Slots());
  // A true result means there is nothing to wait for, so the run is closed here and the timer is
  // never started.
  if (run_->Begin()) {
    EndRun();
    return;
  }
  RunTimer.start();
}

// Only asks for the stop. The controls stay in their running state until PollRun finds that the
// workers are gone and calls EndRun.
void TFormModifySignal::ButtonStopCalcClick() {
  if (run_) run_->RequestStop();
}

void TFormModifySignal::PollRun() {
  // A queued call can arrive after EndRun has released the run, so a null run is a normal case
  // here.
  if (!run_) {
    RunTimer.stop();
    return;
  }
  // Read before Poll, so this pass uses the stop state from before the poll. Once a stop is
  // requested the progress display is left as it is.
  const bool stopping = run_->StopRequested();
  const bool done = run_->Poll();
  if (!stopping && !done) {
    // Removes surplus bars one at a time: with 4 bars on screen and Bars() at 2, the last two are
    // dropped.
    while (static_cast<std::int32_t>(EachCalcProgressBar.size()) > run_->Bars())
      DropLastWorkerProgress();
    const std::vector<TBatchRun::TSlotStatus> status = run_->SlotStatus();
    const TDynamicVectorString& names = Model.Files().FileNames;
    for (std::size_t k = 0; k < status.size(); ++k) {
      // A negative file number turns into a very large index here, which the bounds test below
      // catches, so the slot is shown with an empty name.
      const auto f = static_cast<std::size_t>(status[k].File);
      ShowWorkerProgress(k, Q(status[k].Job), status[k].Progress,
                         f < names.size() ? Q(names[f]) : QString());
    }
    ShowTotalProgress(run_->TotalProgress());
  }
  // Being done is not enough: the run is released only when no worker is left.
  if (done && !run_->WorkersLeft()) EndRun();
}

void TFormModifySignal::EndRun() {
  RunTimer.stop();
  // The stop state and the elapsed time must be read before the reset, which destroys the object
  // that holds them.
  const bool stopped = run_ && run_->StopRequested();
  const std::string elapsed = run_ ? run_->ElapsedText() : std::string();
  run_.reset();
  EndWorkerProgress();
  SetInputsReadOnly(false);
  ButtonGenerateModifiedSignal->setEnabled(true);
  ButtonStopCalc->setEnabled(false);
  MainMenuStartCalculation->setEnabled(true);
  MainMenuStopCalculation->setEnabled(false);
  // Gives F5 back to the start item. The stop item loses it in the next statement, before control
  // returns to the event loop, so no key press can meet both.
  MainMenuStartCalculation->setShortcut(QKeySequence("F5"));
  MainMenuStopCalculation->setShortcut(QKeySequence());
  LabelStatusBar1->show();
  if (stopped) {
    LabelStatusBar1->setText("Calculation Terminated");
  } else {
    LabelStatusBar1->setText(Q("Calculation Finished in " + elapsed));
    // Collected file errors are shown only after a run that was not stopped; a stopped run reports
    // just its termination. CalculationFinished is emitted in both cases.
    const std::string message = ModifyErrorsMessage(ErrorStrList);
    if (!message.empty()) UiPrompt().Tell(message, TPromptKind::Information);
  }
  emit CalculationFinished();
}

// ---- project ----------------------------------------------------------------------------------

bool TFormModifySignal::SaveProject(const std::string& FileName, std::int32_t Format) {
  // Returns false during a run, before the edits are read, and also when the user declines to
  // overwrite an older project.
  if (Running()) return false;
  ReadEdits();
  if (!ConfirmOverwriteOfOlderProject(FileName, ProjectState, UiPrompt())) return false;
  WriteFileAtomically(FileName, ModifyProjectBytes(Model, Format, FileName));
  // Version and format are recorded only after the write has returned, so they describe the file
  // on disk.
  ProjectState.ProjectVersion = MarelogVersion;
  ProjectState.ProjectFormat = Format;
  return true;
}

bool TFormModifySignal::OpenProject(const std::string& FileName, std::int32_t Format) {
  std::string bytes;
  {
    // Binary mode keeps the bytes unchanged, as text mode would translate line ends on Windows.
    // The inner block closes the file before its content is parsed.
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
  // The project is read into a separate model, so a failed read leaves the window's current inputs
  // untouched.
  TModifySignalModel M;
  TModifyProjectOpen open;
  try {
    ReadModifyProject(bytes, Format, M, open, RebaseFileName);
  } catch (const std::exception&) {
    // After a read error, only the OpenedPartly answer continues, with whatever was read into M
    // before the error. The first argument tells whether the file comes from a newer program
    // version than this one.
    if (ProjectReadFailed(open.Version > MarelogVersion, ProjectState, UiPrompt()) !=
        TOpenProjectResult::OpenedPartly)
      return false;
  }
  ProjectState.ProjectVersion = open.Version;
  ProjectState.ProjectFormat = open.Format;
  Model = std::move(M);
  ShowModel();
  UpdateChannelHint();
  ShowDetailsButtons();
  // A checked box applies its edit to every file, as a click does.
  if (Model.In.CheckBoxIncludeCalib && Model.In.EditGauge1CalibCoef != kSeeDetails)
    EditGauge1CalibCoefExit(Model.In);
  // An edit holding kSeeDetails is skipped, as that marker is not an offset that could be applied
  // to the files.
  if (Model.In.CheckBoxCustomOffset && Model.In.EditOffset != kSeeDetails) EditOffsetExit(Model.In);
  // Shown a second time because the two exit checks above may have changed texts in the model.
  ShowModel();
  return true;
}
