/*
 * Two dialogs that carry a gauge set-up from the set-up window to a file and back. Saving collects
 * the cell texts of one of the owner's list views and hands them to WriteGaugeSetupFile. Loading
 * describes the data files as targets, has LoadGaugeSetupFile work on the owner's WaveGaugeSetup
 * and then refreshes lists, column widths and graph. Both browse from the directory kept by the
 * host and store the directory of the picked file there. An EMarelogError is shown and keeps the
 * dialog open, so a dialog is accepted just after a completed save or load.
 */
#include "analysis/directional/forms/gauge_setup_file_dialogs.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "analysis/directional/forms/gauge_setup_window.h"
#include "analysis/directional/gauge_setup_file.h"
#include "types/errors.h"
#include "ui/forms/edit_controls.h"
#include "ui/forms/sort_list_view.h"
#include "ui/forms/ui_prompt.h"

namespace {

// Qt separates the filters by ";;" and starts with the first one.
const char* const kFilter = "Wave Gauge Setup File (*.G3D);;All Files (*.*)";

// Esc closes, Enter moves to the next control; both are consumed. True when the key was one.
bool DialogKey(QDialog* d, QKeyEvent* event, bool& next) {
  next = false;
  if (event->key() == Qt::Key_Escape) {
    d->reject();
    event->accept();
    return true;
  }
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // focusNextChild is a protected QWidget member, out of reach for this free function, so the
    // caller is told to move the focus.
    next = true;
    event->accept();
    return true;
  }
  return false;
}

QPushButton* Button(QWidget* parent, const char* caption, const char* hint) {
  auto* b = new QPushButton(caption, parent);
  b->setToolTip(hint);
  // Keeps Enter from clicking a focused button, so that it reaches DialogKey.
  b->setAutoDefault(false);
  return b;
}

QString StartDir(TFormWaveGaugeSetUp* owner) {
  // The host may hold no directory string; the empty result then makes QFileDialog start in the
  // working directory.
  const std::string* dir = owner->Host().DefaultWaveGaugeSetupDir;
  return dir ? QString::fromStdString(*dir) : QString();
}

void RememberDir(TFormWaveGaugeSetUp* owner, const QString& file) {
  // Writes through the host's pointer, so the next browse in either dialog starts here. For
  // "/data/a/set.G3D" it stores "/data/a".
  if (std::string* dir = owner->Host().DefaultWaveGaugeSetupDir)
    *dir = std::filesystem::path(file.toStdString()).parent_path().string();
}

}  // namespace

TFormSaveGaugeSetup::TFormSaveGaugeSetup(TFormWaveGaugeSetUp* Owner)
    : QDialog(Owner), owner_(Owner) {
  setWindowTitle("Save Wave Gauge Setup to File");
  setWindowFlags((windowFlags() | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint));
  auto* grid = new QGridLayout(this);
  EditFileName = new QLineEdit(this);
  EditFileName->setToolTip("Directory and file name of Wave Gauge Setup file");
  ButtonBrowseFiles = Button(this, "Browse", "Browse for file");
  ComboBoxFile = new QComboBox(this);
  ComboBoxFile->setToolTip("Chose the datafile to save wave gauge setup");
  ButtonSave = Button(this, "Save", "Click to save gauge setup");
  ButtonCancel = Button(this, "Cancel", "Click to cancel");
  grid->addWidget(new QLabel("Output file:"), 0, 0);
  grid->addWidget(EditFileName, 0, 1);
  grid->addWidget(ButtonBrowseFiles, 0, 2);
  grid->addWidget(new QLabel("Data File:"), 1, 0);
  grid->addWidget(ComboBoxFile, 1, 1, 1, 2);
  grid->addWidget(ButtonSave, 2, 1);
  grid->addWidget(ButtonCancel, 2, 2);
  connect(ButtonBrowseFiles, &QPushButton::clicked, this, [this] { ButtonBrowseFilesClick(); });
  connect(EditFileName, &QLineEdit::editingFinished, this, [this] { EditFileNameExit(); });
  connect(ButtonSave, &QPushButton::clicked, this, [this] { ButtonSaveClick(); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { reject(); });
}

// Has to happen in this body, before the QWidget base destroys the edits.
TFormSaveGaugeSetup::~TFormSaveGaugeSetup() { DetachEditExits(this); }

void TFormSaveGaugeSetup::ButtonBrowseFilesClick() {
  QFileDialog dialog(this, "Save Wave Gauge Setup to File", StartDir(owner_), kFilter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // A name typed without a suffix gets this one: "array" becomes "array.G3D".
  dialog.setDefaultSuffix("G3D");
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
    const QString file = dialog.selectedFiles().front();
    RememberDir(owner_, file);
    EditFileName->setText(file);
  }
  // setText does not emit editingFinished, so the check is called by hand. It also runs after a
  // cancelled browse, on the name already in the edit.
  EditFileNameExit();
}

void TFormSaveGaugeSetup::EditFileNameExit() {
  const std::string name = EditText(EditFileName);
  if (name.empty()) return;
  // With an error_code, exists() reports a failed query as false instead of throwing, and the
  // probe below then decides.
  std::error_code ec;
  if (std::filesystem::exists(name, ec)) return;  // an existing file is left untouched
  bool ok = false;
  {
    // Whether the name can be written is found by creating the file. The inner scope closes the
    // stream before the removal, since Windows does not normally delete a file that is still open.
    std::ofstream probe(name, std::ios::binary);
    ok = probe.good();
  }
  // Names that exist() found have returned above, so this takes away the empty file the probe
  // made.
  if (ok) std::filesystem::remove(name, ec);
  if (!ok) {
    ShowWarningMessage("The given file name is not valid");
    EditFileName->setFocus();
  }
}

void TFormSaveGaugeSetup::ButtonSaveClick() {
  const std::string name = EditText(EditFileName);
  if (name.empty()) {
    ShowErrorMessage("You have not specified the output file");
    EditFileName->setFocus();
    return;
  }
  // The entry number is used directly as the list view number, without the shift by one that
  // ButtonLoadClick applies.
  const int page = ComboBoxFile->currentIndex();
  std::vector<TGaugeSetupCells> rows;
  if (page >= 0 && page < static_cast<int>(owner_->ListViews.size())) {
    const TSortListView* list = owner_->ListViews[page];
    // Saves the texts as displayed, not the records of WaveGaugeSetup, so the list must be up to
    // date. Column 0 is not saved, and column 2 is cut to its first two characters.
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
      const QTreeWidgetItem* it = list->topLevelItem(r);
      rows.push_back({it->text(1).toStdString(), it->text(2).left(2).toStdString(),
                      it->text(3).toStdString(), it->text(4).toStdString(),
                      it->text(5).toStdString(), it->text(6).toStdString()});
    }
  }
  try {
    WriteGaugeSetupFile(name, rows);
  } catch (const EMarelogError& e) {
    ShowErrorMessage(e.what());
    return;
  }
  accept();
}

void TFormSaveGaugeSetup::keyPressEvent(QKeyEvent* event) {
  bool next = false;
  // Esc also returns true but leaves next false, so nothing more happens after the reject.
  if (!DialogKey(this, event, next)) return QDialog::keyPressEvent(event);
  if (next) focusNextChild();
}

TFormLoadGaugeSetup::TFormLoadGaugeSetup(TFormWaveGaugeSetUp* Owner)
    : QDialog(Owner), owner_(Owner) {
  setWindowTitle("Open Wave Gauge Setup from File");
  setWindowFlags((windowFlags() | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint));
  auto* grid = new QGridLayout(this);
  EditFileName = new QLineEdit(this);
  EditFileName->setToolTip("Directory and name of Wave Gauge Setup file");
  ButtonBrowseFiles = Button(this, "Browse", "Browse for file");
  ComboBoxFile = new QComboBox(this);
  ComboBoxFile->setToolTip("Data file to apply setup file to");
  ComboBoxCalibFct = new QComboBox(this);
  ComboBoxCalibFct->setToolTip("Data file to apply setup file to");
  // ButtonLoadClick depends on this order: index 0 means the set-up file supplies the calibration.
  ComboBoxCalibFct->addItems({"Take values from array set-up file", "Take values from data files"});
  ComboBoxCalibFct->setCurrentIndex(0);
  ButtonLoad = Button(this, "Load", "Click to load gauge setup");
  ButtonCancel = Button(this, "Cancel", "Click to cancel");
  grid->addWidget(new QLabel("Setup file:"), 0, 0);
  grid->addWidget(EditFileName, 0, 1);
  grid->addWidget(ButtonBrowseFiles, 0, 2);
  grid->addWidget(new QLabel("Data File:"), 1, 0);
  grid->addWidget(ComboBoxFile, 1, 1, 1, 2);
  grid->addWidget(new QLabel("Calib Functions:"), 2, 0);
  grid->addWidget(ComboBoxCalibFct, 2, 1, 1, 2);
  grid->addWidget(ButtonLoad, 3, 1);
  grid->addWidget(ButtonCancel, 3, 2);
  connect(ButtonBrowseFiles, &QPushButton::clicked, this, [this] { ButtonBrowseFilesClick(); });
  connect(EditFileName, &QLineEdit::editingFinished, this, [this] { EditFileNameExit(); });
  connect(ButtonLoad, &QPushButton::clicked, this, [this] { ButtonLoadClick(); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { reject(); });
}

TFormLoadGaugeSetup::~TFormLoadGaugeSetup() { DetachEditExits(this); }

void TFormLoadGaugeSetup::ButtonBrowseFilesClick() {
  QFileDialog dialog(this, "Open Wave Gauge Setup from File", StartDir(owner_), kFilter);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // Restricts the choice to a single existing file, so no check of the name follows the browse as
  // it does when saving.
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDefaultSuffix("G3D");
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
    const QString file = dialog.selectedFiles().front();
    RememberDir(owner_, file);
    EditFileName->setText(file);
  }
}

void TFormLoadGaugeSetup::EditFileNameExit() {
  const std::string name = EditText(EditFileName);
  std::error_code ec;
  // An empty name passes here without a warning; ButtonLoadClick refuses it.
  if (!name.empty() && !std::filesystem::exists(name, ec)) {
    ShowWarningMessage("The does not exist");
    EditFileName->setFocus();
  }
}

void TFormLoadGaugeSetup::ButtonLoadClick() {
  const bool calibFromFile = ComboBoxCalibFct->currentIndex() == 0;
  const std::string name = EditText(EditFileName);
  if (name.empty()) {
    ShowErrorMessage("You have not specified the output file");
    EditFileName->setFocus();
    return;
  }
  const TGaugeSetupHost& host = owner_->Host();
  std::vector<TGaugeSetupTarget> targets;
  // Makes one target per entry of WaveGaugeSetup, so an index means the same file in both. Where a
  // host list is shorter, the target keeps its default values.
  for (std::size_t f = 0; f < owner_->WaveGaugeSetup.size(); ++f) {
    TGaugeSetupTarget t;
    if (f < host.DataFileNames.size()) t.FileName = host.DataFileNames[f];
    if (f < host.FilesTestParameters.size()) {
      t.TotalChanNo = host.FilesTestParameters[f].TotalChanNo;
      t.FirstColumnTime = host.FilesTestParameters[f].FirstColumnTime;
      t.Channel = host.FilesTestParameters[f].Channel;
    }
    // t is not used again in this pass, so its channel list can be moved instead of copied.
    targets.push_back(std::move(t));
  }
  std::vector<std::size_t> chosen;
  const int entry = ComboBoxFile->currentIndex();
  // With three targets, entry 0 or no selection gives 0, 1 and 2, entry 2 gives 1, and an entry
  // above 3 chooses nothing.
  if (entry <= 0) {
    for (std::size_t f = 0; f < targets.size(); ++f) chosen.push_back(f);
  } else if (static_cast<std::size_t>(entry - 1) < targets.size()) {
    chosen.push_back(static_cast<std::size_t>(entry - 1));
  }
  // Declared outside the try block because the warnings below still read it.
  TGaugeSetupLoadResult result;
  try {
    result = LoadGaugeSetupFile(name, targets, chosen, calibFromFile, owner_->WaveGaugeSetup);
  } catch (const EMarelogError& e) {
    // A file that cannot be read or holds a format error changes nothing; the dialog stays.
    ShowErrorMessage(e.what());
    return;
  }
  // From here on the load has succeeded. Both warnings can appear one after the other, and neither
  // stops the refresh or the closing of the dialog.
  if (result.MissingCalibration) {
    ShowWarningMessage(
        "No calibration coefficient data in data file for one or more of the files. Missing "
        "calibration function set equal to 1.0*X");
  }
  if (!result.SkipReport.empty())
    ShowWarningMessage("Gauges skipped due to the following error:\r" + result.SkipReport);
  // The lists are refilled first, so that the widths are adjusted to the new contents.
  owner_->UpdateListViews();
  owner_->AdjustAllColumnWidths();
  owner_->UpdateGraph();
  accept();
}

void TFormLoadGaugeSetup::keyPressEvent(QKeyEvent* event) {
  bool next = false;
  if (!DialogKey(this, event, next)) return QDialog::keyPressEvent(event);
  if (next) focusNextChild();
}
