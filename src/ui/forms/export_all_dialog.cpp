/*
 * Turns the choices made in a dialog into a run over the owner's entries and a closing message.
 * ButtonExportDataClick settles the target folder, then RunExportAll builds the name for an entry,
 * compares it with the data files and after that asks the owner to write it. Each entry handled
 * without an exception lands in one of the three lists of TExportAllResult, from which
 * ExportAllMessage makes the text and the click handler picks the prompt kind. The kind travels as
 * an index, so the combo box and the owner's list must keep the same order between opening the
 * dialog and exporting.
 */
#include "ui/forms/export_all_dialog.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <system_error>

#include "types/errors.h"
#include "types/main_settings.h"
#include "ui/forms/ui_prompt.h"

namespace fs = std::filesystem;

std::optional<fs::path> PrepareExportFolder(const std::string& Text) {
  if (Text.empty()) return std::nullopt;
  const fs::path folder(Text);
  std::error_code ec;
  // The return value of create_directories is false also for a folder that already exists, so
  // is_directory decides afterwards: an existing folder passes, a plain file of that name is
  // refused. The error_code overloads report a failing path through ec instead of throwing.
  fs::create_directories(folder, ec);
  if (!fs::is_directory(folder, ec)) return std::nullopt;
  return folder;
}

fs::path DataFileFolder(const std::string& DataFile) {
  const auto slash = DataFile.find_last_of('/');
  // Joined with a file name, the empty path leaves the bare name, which is then relative to the
  // current directory.
  if (slash == std::string::npos) return {};
  return fs::path(DataFile.substr(0, slash + 1));
}

namespace {

// Makes two spellings of a path comparable: "/x/d/../d/a" becomes "/x/d/a". This works on the text
// alone, so the file need not exist and links are not resolved; SameFile looks at those on disk.
fs::path Normal(const fs::path& p) {
  std::error_code ec;
  fs::path a = fs::absolute(p, ec);
  if (ec) a = p;
  return a.lexically_normal();
}

bool SameFile(const fs::path& Target, const fs::path& Data) {
  if (Normal(Target) == Normal(Data)) return true;
  std::error_code ec;
  // fs::equivalent compares the files on disk, which finds links but needs both to exist. A target
  // not yet written can therefore match by its path alone.
  if (!fs::exists(Target, ec) || !fs::exists(Data, ec)) return false;
  return fs::equivalent(Target, Data, ec) && !ec;
}

}  // namespace

bool IsDataFileName(const fs::path& Target, const std::vector<std::string>& DataFiles) {
  for (const std::string& d : DataFiles) {
    if (d.empty()) continue;
    if (SameFile(Target, d)) return true;
    // A zip member "archive\member": the archive is a data file too.
    const auto slash = d.find_last_of('/');
    // A backslash separates archive and member when it follows the last '/'. In
    // "/d/set.zip\member.dat" the slash is at 2 and the backslash at 10, so the first 10
    // characters, "/d/set.zip", are compared. A backslash inside a folder name lies before the
    // last '/' and is passed over.
    const auto back = d.find_last_of('\\');
    if (back != std::string::npos && (slash == std::string::npos || back > slash) &&
        SameFile(Target, d.substr(0, back)))
      return true;
  }
  return false;
}

TExportAllResult RunExportAll(TExportAllOwner& Owner, std::int32_t Kind, bool SameFolderAsDataFile,
                              const fs::path& UserFolder,
                              const std::function<void(std::int32_t, std::int32_t)>& Progress) {
  TExportAllResult r;
  const std::vector<TExportKind> kinds = Owner.ExportKinds();
  // An empty combo box gives -1. The result then has no entries, Progress is not called, and the
  // message speaks of 0 files.
  if (Kind < 0 || static_cast<std::size_t>(Kind) >= kinds.size()) return r;
  const TExportKind& kind = kinds[static_cast<std::size_t>(Kind)];
  const std::vector<std::string> dataFiles = Owner.DataFiles();
  r.Entries = Owner.EntryCount(kind.Selector);
  // This first call sets the range before any entry is done; two entries give (0, 2), (1, 2), (2,
  // 2).
  if (Progress) Progress(0, r.Entries);
  for (std::int32_t i = 0; i < r.Entries; ++i) {
    const fs::path folder =
        SameFolderAsDataFile ? DataFileFolder(Owner.EntryDataFile(kind.Selector, i)) : UserFolder;
    const std::string text = Owner.EntryFileText(kind.Selector, i);
    // Text and suffix are joined as strings first: "run1.dat" and "Spectrum.dat" in "out" give
    // "out/run1.datSpectrum.dat". The text must not begin with '/', since joining an absolute path
    // drops the folder.
    const fs::path name = folder / (text + kind.Suffix);
    // The comparison has to come before WriteExport, which may replace the file it is given.
    if (IsDataFileName(name, dataFiles)) {
      r.DataFileHit.push_back(name.string());
    } else if (Owner.WriteExport(Kind, i, name)) {
      r.Written.push_back(name.string());
    } else {
      r.NoResults.push_back(text);
    }
    // Skipped entries count as done too, so the bar reaches its end.
    if (Progress) Progress(i + 1, r.Entries);
  }
  return r;
}

// Lines are parted by "\r", and the double "\r\r" puts an empty line before each group. A group
// without members leaves out its heading as well.
std::string ExportAllMessage(const TExportAllResult& Result) {
  std::string m =
      "Export to " + std::to_string(Result.Written.size()) + " files has been performed";
  if (!Result.NoResults.empty()) {
    m += "\r\rNot exported, no results:";
    for (const std::string& s : Result.NoResults) m += "\r" + s;
  }
  if (!Result.DataFileHit.empty()) {
    m += "\r\rNot written, the name is that of a data file:";
    for (const std::string& s : Result.DataFileHit) m += "\r" + s;
  }
  return m;
}

TFormExportDataAllFiles::TFormExportDataAllFiles(TExportAllOwner& Owner, QWidget* parent)
    : QDialog(parent), owner_(Owner) {
  setObjectName("FormExportDataAllFiles");
  setWindowTitle("Export Data for All Files");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  ComboBoxDataToExport = new QComboBox(this);
  ComboBoxDataToExport->setObjectName("ComboBoxDataToExport");
  ComboBoxFolder = new QComboBox(this);
  ComboBoxFolder->setObjectName("ComboBoxFolder");
  // The order matters: ComboBoxFolderChange takes index 0 as the user's folder, and
  // ButtonExportDataClick takes index 1 as the data file's folder.
  ComboBoxFolder->addItems({"User specified folder", "Same folder as data file"});
  ComboBoxFolder->setCurrentIndex(0);
  EditOutputFolder = new QLineEdit(this);
  EditOutputFolder->setObjectName("EditOutputFolder");
  LabelOutputFolder = new QLabel("Folder to place exported data:", this);
  ButtonBrowse = new QPushButton("Browse", this);
  ButtonBrowse->setObjectName("ButtonBrowse");
  ButtonExportData = new QPushButton("Export Data", this);
  ButtonExportData->setObjectName("ButtonExportData");
  LabelProgress = new QLabel("Total Progress", this);
  ProgressBarTotal = new QProgressBar(this);
  ProgressBarTotal->setObjectName("ProgressBarTotal");
  // A range of 0 to 0 would make Qt show a busy indicator; 0 to 1 with value 0 shows an empty bar.
  ProgressBarTotal->setRange(0, 1);
  ProgressBarTotal->setValue(0);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("Select data to export:", this), 0, 0);
  grid->addWidget(ComboBoxDataToExport, 0, 1, 1, 2);
  grid->addWidget(ComboBoxFolder, 1, 1, 1, 2);
  grid->addWidget(LabelOutputFolder, 2, 0);
  grid->addWidget(EditOutputFolder, 2, 1);
  grid->addWidget(ButtonBrowse, 2, 2);
  grid->setColumnMinimumWidth(1, 260);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ButtonExportData);
  auto* status = new QHBoxLayout;
  status->addWidget(LabelProgress);
  status->addWidget(ProgressBarTotal, 1);
  auto* v = new QVBoxLayout(this);
  v->addLayout(grid);
  v->addLayout(buttons);
  v->addLayout(status);
  // The window keeps to its size hint, so it shrinks and grows as ComboBoxFolderChange hides and
  // shows the folder row.
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  kinds_ = owner_.ExportKinds();
  for (const TExportKind& k : kinds_)
    ComboBoxDataToExport->addItem(QString::fromStdString(k.Caption));
  ComboBoxDataToExport->setCurrentIndex(kinds_.empty() ? -1 : 0);

  // Connected after the boxes are filled, so the handler does not run during construction. The
  // folder row starts visible, which agrees with index 0.
  connect(ComboBoxFolder, &QComboBox::currentIndexChanged, this,
          &TFormExportDataAllFiles::ComboBoxFolderChange);
  connect(ButtonBrowse, &QPushButton::clicked, this, &TFormExportDataAllFiles::ButtonBrowseClick);
  connect(ButtonExportData, &QPushButton::clicked, this,
          &TFormExportDataAllFiles::ButtonExportDataClick);
  ChooseFolder = [this](const std::string& start) {
    return QFileDialog::getExistingDirectory(this, "Folder to place exported data",
                                             QString::fromStdString(start))
        .toStdString();
  };
}

TFormExportDataAllFiles::~TFormExportDataAllFiles() = default;

void TFormExportDataAllFiles::ComboBoxFolderChange() {
  const bool user = ComboBoxFolder->currentIndex() == 0;
  LabelOutputFolder->setVisible(user);
  EditOutputFolder->setVisible(user);
  ButtonBrowse->setVisible(user);
}

void TFormExportDataAllFiles::ButtonBrowseClick() {
  std::string start = EditOutputFolder->text().toStdString();
  std::error_code ec;
  // An empty text or one that names no existing folder would give the browser no place to start,
  // so it falls back to the default data folder.
  if (start.empty() || !fs::is_directory(start, ec)) start = MainSettings().DefaultDataFilesDir;
  const std::string chosen = ChooseFolder(start);
  if (!chosen.empty()) EditOutputFolder->setText(QString::fromStdString(chosen));
}

void TFormExportDataAllFiles::ButtonExportDataClick() {
  const bool same = ComboBoxFolder->currentIndex() == 1;
  fs::path folder;
  if (!same) {
    const auto f = PrepareExportFolder(EditOutputFolder->text().toStdString());
    if (!f) {
      UiPrompt().Tell(kInvalidFolder, TPromptKind::Error);
      return;
    }
    folder = *f;
  }
  const std::int32_t kind = ComboBoxDataToExport->currentIndex();
  auto progress = [this](std::int32_t done, std::int32_t total) {
    // The range is set before the value because QProgressBar ignores a value outside its range.
    // With no entries the maximum is still 1, which keeps the busy indicator away.
    ProgressBarTotal->setRange(0, std::max(1, total));
    ProgressBarTotal->setValue(done);
  };
  setCursor(Qt::WaitCursor);
  try {
    const TExportAllResult r = RunExportAll(owner_, kind, same, folder, progress);
    // The wait cursor is taken back on both paths before the prompt opens, so the user does not
    // answer it under a busy cursor.
    unsetCursor();
    const bool skipped = !r.NoResults.empty() || !r.DataFileHit.empty();
    UiPrompt().Tell(ExportAllMessage(r), skipped ? TPromptKind::Warning : TPromptKind::Information);
  } catch (const std::exception& e) {
    unsetCursor();
    UiPrompt().Tell(e.what(), TPromptKind::Error);
  }
}
