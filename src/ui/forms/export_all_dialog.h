#pragma once
// "Export Data for All Files": one kind of result (a spectrum, a time series, a distribution, a
// table of individual events) of every entry of an analysis window's file selector, written to
// one text file per entry. The window takes part through a TExportAllOwner: it lists the kinds it
// can export now with their file-name suffixes, the entries of its two file selectors and their
// data files, and writes one kind of one entry. The owner writes what its chart would hold for
// that entry, computed from its results, so the window's own display never changes.
//
// File names: folder + the entry's file text + the kind's suffix, nothing between them. The
// folder is the user's folder or, with "Same folder as data file", the folder of the entry's data
// file. An entry without results is skipped, and a name equal to one of the window's data files is
// never written; both are listed in the closing message. Exports of an earlier run are replaced.
#include <QDialog>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

struct TExportKind {
  std::string Caption;        // the text of the kind in the list
  std::string Suffix;         // appended to the base name
  std::int32_t Selector = 0;  // the file selector the kind walks (the owner's numbering)
};

class TExportAllOwner {
 public:
  virtual ~TExportAllOwner() = default;
  // The kinds the window can export now, in list order.
  virtual std::vector<TExportKind> ExportKinds() const = 0;
  // The number of entries of a file selector.
  virtual std::int32_t EntryCount(std::int32_t Selector) const = 0;
  // The text an entry gives the file name (the selector's text, made fit for a name).
  virtual std::string EntryFileText(std::int32_t Selector, std::int32_t Entry) const = 0;
  // The full name of the data file behind an entry.
  virtual std::string EntryDataFile(std::int32_t Selector, std::int32_t Entry) const = 0;
  // Every data file of the window (full names); none of them is ever written.
  virtual std::vector<std::string> DataFiles() const = 0;
  // Writes kind Kind (an index into ExportKinds) of entry Entry to FileName. False, writing
  // nothing, when the entry has no result of that kind; write failures raise EFileIOError.
  virtual bool WriteExport(std::int32_t Kind, std::int32_t Entry,
                           const std::filesystem::path& FileName) = 0;
};

inline constexpr const char* kInvalidFolder = "Invalid folder";

// The user folder of the export: created with its missing parents. Nullopt when the text is empty
// or the folder cannot be made.
std::optional<std::filesystem::path> PrepareExportFolder(const std::string& Text);

// The folder of a data file: the part of its name up to the last '/' (a member of a zip archive,
// "archive\member", lies in the archive's folder); empty for a name without folder.
std::filesystem::path DataFileFolder(const std::string& DataFile);

// True when Target names one of the data files, or the archive of a zip member among them, also
// through another spelling of the same path or a link to the same file.
bool IsDataFileName(const std::filesystem::path& Target, const std::vector<std::string>& DataFiles);

struct TExportAllResult {
  std::int32_t Entries = 0;              // entries of the walked selector
  std::vector<std::string> Written;      // file names, in entry order
  std::vector<std::string> NoResults;    // entry texts of entries skipped without results
  std::vector<std::string> DataFileHit;  // names not written because they are data files
};

// Exports kind Kind of every entry of its selector. UserFolder is used unless SameFolderAsDataFile;
// Progress (may be empty) gets (entries done, entries) after each entry. A write failure raises
// and ends the export; files written before it stay.
TExportAllResult RunExportAll(TExportAllOwner& Owner, std::int32_t Kind, bool SameFolderAsDataFile,
                              const std::filesystem::path& UserFolder,
                              const std::function<void(std::int32_t, std::int32_t)>& Progress);

// The closing message: "Export to N files has been performed" with N the files written, followed
// by the skipped entries and names, each group on its own lines.
std::string ExportAllMessage(const TExportAllResult& Result);

// The dialog. The owner must outlive it.
class TFormExportDataAllFiles : public QDialog {
  Q_OBJECT
 public:
  TFormExportDataAllFiles(TExportAllOwner& Owner, QWidget* parent = nullptr);
  ~TFormExportDataAllFiles() override;

  QComboBox *ComboBoxDataToExport, *ComboBoxFolder;
  QLineEdit* EditOutputFolder;
  QPushButton *ButtonBrowse, *ButtonExportData;
  QLabel *LabelOutputFolder, *LabelProgress;
  QProgressBar* ProgressBarTotal;

  void ComboBoxFolderChange();
  void ButtonBrowseClick();
  void ButtonExportDataClick();

  // The folder browser; tests replace it. Gets the start folder, returns the chosen one or empty.
  std::function<std::string(const std::string&)> ChooseFolder;

 private:
  TExportAllOwner& owner_;
  std::vector<TExportKind> kinds_;
};
