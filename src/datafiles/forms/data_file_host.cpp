/*
 * Gives the data-file dialogs one route to what the main window provides, through a single
 * process-wide set of optional hooks. Each wrapper tests its hook at the moment of the call, so
 * hooks may be installed or cleared at run time. Without a hook it falls back to the core
 * settings, an in-memory list or a Qt service. The settings functions build on HostOpenSettings
 * and return a problem as text, where an empty string means success. The rest turns file names and
 * filters into the forms that Qt and the desktop expect.
 */
#include "datafiles/forms/data_file_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "datafiles/conversion_inputs.h"
#include "types/main_settings.h"
#include "ui/forms/ui_prompt.h"

namespace {
// Returned by reference so that HostAddRecentFile edits the one list in place; it lasts as long as
// the process and is not written anywhere.
std::vector<std::string>& LocalRecentFiles() {
  static std::vector<std::string> files;
  return files;
}
}  // namespace

TDataFileHost& DataFileHost() {
  static TDataFileHost host;
  return host;
}

// With a hook installed the local list stays untouched, so AddRecentFile and RecentDataFiles
// belong together: with only one of them set, names would be stored in one place and read from
// another.
void HostAddRecentFile(const std::string& FileName) {
  if (DataFileHost().AddRecentFile) {
    DataFileHost().AddRecentFile(FileName);
    return;
  }
  auto& files = LocalRecentFiles();
  // Removing the name before inserting it keeps the list free of duplicates and moves a reused
  // file to the front: adding c to {a, b, c} gives {c, a, b}.
  files.erase(std::remove(files.begin(), files.end(), FileName), files.end());
  files.insert(files.begin(), FileName);
  if (files.size() > 15) files.resize(15);
}

std::vector<std::string> HostRecentDataFiles() {
  if (DataFileHost().RecentDataFiles) return DataFileHost().RecentDataFiles();
  return LocalRecentFiles();
}

// Unlike the other wrappers, this and the next setter do the default work first and call the hook
// in addition, so MainSettings is already up to date when the hook runs.
void HostSetShowDTXKVXWarning(bool Show) {
  MainSettings().ShowDTXKVXWarning = Show;
  if (DataFileHost().SetShowDTXKVXWarning) DataFileHost().SetShowDTXKVXWarning(Show);
}

void HostSetDefaultDataFilesDir(const std::string& Folder) {
  MainSettings().DefaultDataFilesDir = Folder;
  if (DataFileHost().SetDefaultDataFilesDir) DataFileHost().SetDefaultDataFilesDir(Folder);
}

std::unique_ptr<QSettings> HostOpenSettings() {
  if (DataFileHost().OpenSettings) return DataFileHost().OpenSettings();
  return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, "Marelog3",
                                     "Marelog3");
}

bool HostSettingsApproved(const char* Group, const std::string& Fingerprint) {
  auto s = HostOpenSettings();
  if (!s) return false;
  s->beginGroup(Group);
  return s->value(QString::fromStdString(Fingerprint), false).toBool();
}

std::string SettingsWriteProblem(QSettings& Settings, bool Written) {
  const QVariant standIn = Settings.property(kSettingsStandInProperty);
  if (standIn.isValid())
    return "the settings path " + standIn.toString().toStdString() +
           " is not a regular file, so the settings are not kept";
  const std::string name = QFile::encodeName(Settings.fileName()).toStdString();
  if (name.empty()) return "the program has no settings file";
  const bool failed = Written ? Settings.status() != QSettings::NoError : !Settings.isWritable();
  if (!failed) return {};
  if (Written && Settings.status() == QSettings::FormatError)
    return "the settings file " + name + " cannot be read as settings (format error)";
  // QSettings tells no reason: the file (or, while there is none, its folder) is tried for it.
  std::string reason = "it cannot be written";
  // Without O_CREAT and O_TRUNC the probe neither creates nor empties the file. O_NONBLOCK keeps
  // it from hanging on a pipe that has no reader, and O_NOCTTY from taking over a terminal. If the
  // open succeeds, the general reason stands.
  const int fd = ::open(name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd >= 0) {
    ::close(fd);
  } else if (errno != ENOENT) {
    reason = std::strerror(errno);
  } else {
    // For a missing file the folder decides whether it can be created: /c/x.conf leads to a test
    // of /c. A bare name has no folder part, so the current directory is tested.
    const std::string folder = std::filesystem::path(name).parent_path().string();
    if (::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0)
      reason = "its folder " + folder + ": " + std::strerror(errno);
  }
  return "the settings file " + name + " cannot be written (" + reason + ")";
}

std::string HostSettingsWriteProblem() {
  auto s = HostOpenSettings();
  if (!s) return "the program has no settings file";
  return SettingsWriteProblem(*s);
}

std::string HostSettingsApprove(const char* Group, const std::string& Fingerprint) {
  auto s = HostOpenSettings();
  if (!s) return "the program has no settings file";
  // QSettings separates groups with a slash, so this key is the one HostSettingsApproved reads
  // after beginGroup: group G and fingerprint ab12 give G/ab12.
  const QString key = QString::fromStdString(Group) + "/" + QString::fromStdString(Fingerprint);
  s->setValue(key, true);
  // setValue alone changes only memory; the sync tries the write, so that the status looked at
  // next tells its result.
  s->sync();
  std::string problem = SettingsWriteProblem(*s, true);
  // What could not be stored is not kept for the rest of this run either (the settings of a
  // process share what is not yet written): the next question comes as it was told.
  if (!problem.empty()) s->remove(key);
  return problem;
}

void HostDescribeFile(const std::string& FileName, TDataFileTestParameters& P,
                      std::int32_t& GammaDataType) {
  if (DataFileHost().DescribeFile) {
    DataFileHost().DescribeFile(FileName, P, GammaDataType);
    return;
  }
  DescribeConversionInput(FileName, P, GammaDataType, MainSettings());
}

QStringList HostChooseFiles(QWidget* parent, const QString& caption, const QString& dir,
                            const QString& filter) {
  if (DataFileHost().ChooseFiles) return DataFileHost().ChooseFiles(parent, caption, dir, filter);
  QString selected;
  const QStringList parts = filter.split(";;");
  // The second filter is preselected when there is one; with a single filter the string stays
  // empty and the choice is left to Qt.
  if (parts.size() > 1) selected = parts[1];  // "All Data File Types"
  return QFileDialog::getOpenFileNames(parent, caption, dir, filter, &selected);
}

// "/data/run.dat" gives "/data/", "/run.dat" gives "/" and "run.dat" gives an empty string.
std::string FolderWithSeparator(const std::string& FileName) {
  const std::size_t pos = FileName.find_last_of('/');
  return pos == std::string::npos ? std::string() : FileName.substr(0, pos + 1);
}

// "Text|*.txt;*.dat" becomes "Text (*.txt *.TXT *.dat *.DAT)". Both cases are listed so that a
// case-sensitive match finds either spelling; a mask without letters, such as "*.*", is listed
// once.
QString QtFileDialogFilter(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split('|');
  QStringList entries;
  // Text and patterns come in pairs, so a last text without patterns is dropped.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(";", " ");
    const QStringList masks = patterns.split(' ', Qt::SkipEmptyParts);
    QStringList both;
    for (const QString& m : masks) {
      both << m.toLower();
      if (m.toUpper() != m.toLower()) both << m.toUpper();
    }
    entries << parts[i] + " (" + both.join(' ') + ")";
  }
  return entries.join(";;");
}

void FillRecentDataFilesMenu(QMenu* Menu, std::function<void(const std::string&)> Pick) {
  Menu->clear();
  for (const std::string& name : HostRecentDataFiles()) {
    QAction* item = Menu->addAction(QString::fromStdString(name));
    // The name and Pick are captured by value because the list being walked is gone by the time an
    // item is chosen.
    QObject::connect(item, &QAction::triggered, Menu, [Pick, name] { Pick(name); });
  }
}

void ShowDataFileOnDesktop(const std::string& FileName) {
  if (FileName.empty()) return;
  std::error_code ec;
  // The error_code overload turns a missing or unreachable path into false instead of an
  // exception.
  if (!std::filesystem::is_regular_file(FileName, ec)) {
    ShowWarningMessage("The file must exist");
    return;
  }
  const bool shown =
      DataFileHost().OpenOnDesktop
          ? DataFileHost().OpenOnDesktop(FileName)
          : QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(FileName)));
  if (!shown)
    ShowWarningMessage("The file " + FileName +
                       " could not be opened: the desktop has no program set up to show it.");
}
