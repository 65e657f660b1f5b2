#pragma once
// What the data-file dialogs and the Data File Conversion window use of the main window: the
// recent data files, the settings they change, the program's settings store, the description of
// a data file and the project Save. The main window installs its own hooks; without them the
// dialogs work on the program-wide core settings and keep recent files in memory.
#include <QSettings>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "types/data_file_records.h"

class QMenu;
class QWidget;

struct TDataFileHost {
  std::function<void(const std::string&)> AddRecentFile;
  std::function<std::vector<std::string>()> RecentDataFiles;
  std::function<void(bool)> SetShowDTXKVXWarning;
  std::function<void(const std::string&)> SetDefaultDataFilesDir;
  // The settings store of the program (the dialogs' own group "AddFilesSetup" lives in it).
  std::function<std::unique_ptr<QSettings>()> OpenSettings;
  // Describes one data file (its format, header and channel table); FindFileFormat's rule.
  std::function<void(const std::string&, TDataFileTestParameters&, std::int32_t&)> DescribeFile;
  // The file dialogs; tests install their own.
  std::function<QStringList(QWidget*, const QString& caption, const QString& dir,
                            const QString& filter)>
      ChooseFiles;
  // Hands a file to the desktop's viewer; false when nothing could show it. Tests install their
  // own.
  std::function<bool(const std::string&)> OpenOnDesktop;
};

// The hooks in use; never null. Missing hooks fall back to the defaults described above.
TDataFileHost& DataFileHost();

// The calls through the hooks, with their fallbacks.
void HostAddRecentFile(const std::string& FileName);
std::vector<std::string> HostRecentDataFiles();
void HostSetShowDTXKVXWarning(bool Show);
void HostSetDefaultDataFilesDir(const std::string& Folder);
std::unique_ptr<QSettings> HostOpenSettings();
// A remembered approval in the program's settings: one true value under Group per approved
// fingerprint. Nothing is approved, and nothing remembered, when no settings store opens.
bool HostSettingsApproved(const char* Group, const std::string& Fingerprint);
// Remembers the approval; returns why it could not be stored (the settings file and its error),
// empty when it was. An approval that could not be stored is not approved for the rest of the
// run either.
std::string HostSettingsApprove(const char* Group, const std::string& Fingerprint);
// Why nothing can be remembered in the program's settings now ("the settings file /c/x.conf
// cannot be written (Permission denied)"); empty when it can.
std::string HostSettingsWriteProblem();
// The same for one settings object; Written: after a sync, whose status is looked at too.
std::string SettingsWriteProblem(QSettings& Settings, bool Written = false);
// The name of the dynamic property of a settings object that stands in for a settings path
// that cannot be used (what is written there is never read again); it holds that path.
inline constexpr const char* kSettingsStandInProperty = "marelogSettingsStandInFor";
void HostDescribeFile(const std::string& FileName, TDataFileTestParameters& P,
                      std::int32_t& GammaDataType);
QStringList HostChooseFiles(QWidget* parent, const QString& caption, const QString& dir,
                            const QString& filter);

// Fills a data-file edit's recent-files menu with the recent data files; choosing one calls Pick
// with its name.
void FillRecentDataFilesMenu(QMenu* Menu, std::function<void(const std::string&)> Pick);
// Hands an existing regular data file to the desktop's viewer (never to a command line); else
// warns "The file must exist". When the desktop has no program for it, the user is told that the
// file could not be opened. An empty name does nothing.
void ShowDataFileOnDesktop(const std::string& FileName);

// The folder part of a file name with its trailing separator ("" when it has none).
std::string FolderWithSeparator(const std::string& FileName);
// A filter "Text|patterns|Text|patterns" in the form of the file dialogs.
QString QtFileDialogFilter(const std::string& filter);
