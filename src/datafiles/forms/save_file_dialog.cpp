/*
 * Runs the save dialog and settles which extension a name without one receives. Filters are
 * written as text and pattern pairs separated by bars; FilterExtension picks the extension out of
 * one pair, and ChosenSaveExtension prefers the request's fixed extension over it. The dialog's
 * default suffix follows the same rule.
 */
#include "datafiles/forms/save_file_dialog.h"

#include <QFileDialog>
#include <filesystem>

#include "datafiles/forms/data_file_host.h"

std::string FilterExtension(const std::string& Filter, std::size_t Index) {
  // Entries are "Text|patterns" pairs; take the patterns of pair Index.
  std::size_t start = 0;
  // The patterns of pair Index come after 2 * Index + 1 bars: in "A|*.a|B|*.b", index 1 skips
  // three bars and lands on "*.b".
  for (std::size_t field = 0; field < 2 * Index + 1; ++field) {
    start = Filter.find('|', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  const std::size_t end = Filter.find('|', start);
  std::string pattern = Filter.substr(start, end == std::string::npos ? end : end - start);
  // Of several patterns the first counts: "*.jpg;*.jpeg" becomes "*.jpg".
  pattern = pattern.substr(0, pattern.find_first_of("; "));
  const std::size_t dot = pattern.rfind('.');
  if (dot == std::string::npos) return {};
  const std::string ext = pattern.substr(dot + 1);
  if (ext.empty() || ext.find_first_of("*?") != std::string::npos) return {};
  return ext;
}

std::string NameWithDefaultExtension(const std::string& FileName, const std::string& Extension) {
  // Whatever follows the last dot counts as an extension, so "run.v2" stays as it is.
  if (FileName.empty() || Extension.empty() || !std::filesystem::path(FileName).extension().empty())
    return FileName;
  return FileName + "." + Extension;
}

std::string ChosenSaveExtension(const TSaveFileRequest& Request, const TSaveFileChoice& Choice) {
  return Request.DefaultExt.empty() ? FilterExtension(Request.Filter, Choice.FilterIndex)
                                    : Request.DefaultExt;
}

TSaveFileChoice ChooseSaveFileWithFilterIndex(QWidget* Parent, const TSaveFileRequest& Request) {
  QFileDialog dialog(Parent, QString::fromStdString(Request.Caption),
                     QString::fromStdString(Request.Folder));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(QtFileDialogFilter(Request.Filter));
  const QStringList filters = dialog.nameFilters();
  // A filter that is not in the list counts as the first one.
  auto suffixFor = [&](const QString& filter) {
    const qsizetype i = filters.indexOf(filter);
    return QString::fromStdString(
        ChosenSaveExtension(Request, {std::string(), static_cast<std::size_t>(i < 0 ? 0 : i)}));
  };
  // The dialog's own overwrite question then sees the name that is written.
  dialog.setDefaultSuffix(suffixFor(dialog.selectedNameFilter()));
  // The signal comes with a change of filter, hence the suffix set beforehand for the initial one.
  // The captured locals outlive the connection, which ends with the dialog.
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                   [&](const QString& filter) { dialog.setDefaultSuffix(suffixFor(filter)); });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  TSaveFileChoice choice;
  choice.FileName = dialog.selectedFiles().front().toStdString();
  // The index is used on Request.Filter, so the Qt filter list must keep the order of its pairs.
  const qsizetype i = filters.indexOf(dialog.selectedNameFilter());
  choice.FilterIndex = static_cast<std::size_t>(i < 0 ? 0 : i);
  return choice;
}
